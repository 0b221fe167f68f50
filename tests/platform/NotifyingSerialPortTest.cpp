/*
 * Tests a serial port driver that finds a named port through a link under an application folder
 * and reports line events through a callback given to Open. A pseudo terminal linked as dev/COM1
 * in a temporary folder plays the other end of the line, so the test can check line settings from
 * that side and send, receive and hang up. Notifications reach the test only through a
 * MessageLoop, so the test pumps the loop until the handler has seen a post and then reads. Demo
 * mode opens nothing, and the line stays free for a real port.
 */
#include "platform/NotifyingSerialPort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PseudoTerminal.h"
#include "TempFolder.h"
#include "platform/MessageLoop.h"
#include "platform/SerialMessages.h"

namespace inkbridge {
namespace {

using test::WaitUntil;

TEST(NotifyingSerialPortTest, TheListenerPostsAndTheDriverReadsWhatCame) {
  test::TempFolder folder;
  test::PseudoTerminal line;
  ASSERT_TRUE(line.ok());
  // Open("COM1") below is expected to reach the terminal through this link, under the folder given
  // to the port's constructor.
  ASSERT_TRUE(line.LinkAs(folder / "dev/COM1"));

  MessageLoop loop;
  std::vector<MessageParam> posted;
  loop.SetHandler(kMsgSerialNotify, [&](MessageParam wParam) { posted.push_back(wParam); });
  NotifyingSerialPort port(folder.path());
  // Each notification is forwarded to the loop as a post. Open returns 0 on success, and a fresh
  // port reports 9600 baud with parity 'N'.
  ASSERT_EQ(port.Open("COM1", [&loop](unsigned m, MessageParam w) { return loop.Post(m, w); }), 0);
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(port.BaudRate(), 9600);
  EXPECT_EQ(port.Parity(), 'N');

  // Seven data bits, even parity and two stop bits, as seen from the terminal side: CSTOPB is set
  // and even parity turns on input parity checking.
  ASSERT_EQ(port.Setup(9600, 7, 'E', 2), 0);
  termios seen = line.Line();
  EXPECT_NE(seen.c_cflag & CSTOPB, 0u);
  EXPECT_NE(seen.c_iflag & INPCK, 0u);
  // An unknown parity letter is refused with BadSettings. Going back to 8N1 must clear INPCK
  // again.
  EXPECT_EQ(port.Setup(9600, 8, 'Q', 1), static_cast<int>(SerialStatus::BadSettings));
  ASSERT_EQ(port.Setup(9600, 8, 'N', 1), 0);
  EXPECT_EQ(line.Line().c_iflag & INPCK, 0u);

  std::uint8_t buffer[32];
  // got starts at 7, so the check proves that Read writes zero when nothing is waiting and the
  // timeout is 0 ms.
  std::size_t got = 7;
  EXPECT_EQ(port.Read(buffer, sizeof buffer, got, 0), 0);  // nothing there is no failure
  EXPECT_EQ(got, 0u);

  ASSERT_TRUE(line.Send("ACK"));
  // The post is only delivered while the loop runs, so each poll drains the pending work before it
  // looks at what the handler recorded.
  ASSERT_TRUE(WaitUntil([&] {
    loop.RunUntilIdle();
    return !posted.empty();
  }));
  // The first post carries the received-data flag, and its upper 16 bits are zero.
  EXPECT_NE(posted.front() & kSerialEventReceived, 0u);
  EXPECT_EQ(posted.front() >> 16, 0u);
  ASSERT_EQ(port.Read(buffer, sizeof buffer, got, 1000), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "ACK");

  std::size_t written = 0;
  const std::uint8_t frame[] = {'R', '0', '1', '\r'};
  // Write reports in written how many bytes it took, and the terminal must get exactly the frame.
  ASSERT_EQ(port.Write(frame, sizeof frame, written, 1000), 0);
  EXPECT_EQ(written, sizeof frame);
  EXPECT_EQ(line.Receive(4), "R01\r");

  // The port's post is awaited first, so "old" has surely reached the port before Purge, and the
  // Read after it must find nothing.
  const std::size_t before = posted.size();
  ASSERT_TRUE(line.Send("old"));
  ASSERT_TRUE(WaitUntil([&] {
    loop.RunUntilIdle();
    return posted.size() > before;
  }));
  EXPECT_EQ(port.Purge(), 0);
  EXPECT_EQ(port.Read(buffer, sizeof buffer, got, 0), 0);
  EXPECT_EQ(got, 0u);

  line.HangUp();
  // Once the other end hangs up, a Read with a 60 s timeout returns HungUp, and LastError then
  // holds a nonzero code.
  EXPECT_EQ(port.Read(buffer, sizeof buffer, got, 60000), static_cast<int>(SerialStatus::HungUp));
  EXPECT_NE(port.LastError(), 0);
  port.Close();
  EXPECT_FALSE(port.IsOpen());
}

TEST(NotifyingSerialPortTest, OpenFailuresReturnTheirCode) {
  test::TempFolder folder;
  NotifyingSerialPort port(folder.path());
  // A path that does not exist gives NotFound, and the port stays closed. A null callback is
  // accepted.
  EXPECT_EQ(port.Open(folder / "dev/none", nullptr), static_cast<int>(SerialStatus::NotFound));
  EXPECT_FALSE(port.IsOpen());
}

TEST(NotifyingSerialPortTest, DemoModeOpensNothing) {
  test::TempFolder folder;
  test::PseudoTerminal line;
  ASSERT_TRUE(line.ok());
  ASSERT_TRUE(line.LinkAs(folder / "dev/COM1"));
  // The second constructor argument turns on demo mode. Open succeeds, writes report every byte as
  // taken and reads report none.
  NotifyingSerialPort port(folder.path(), true);
  EXPECT_FALSE(port.IsOpen());
  ASSERT_EQ(port.Open("COM1", nullptr), 0);
  EXPECT_TRUE(port.IsOpen());
  std::size_t done = 0;
  const std::uint8_t frame[] = {1, 2, 3};
  EXPECT_EQ(port.Write(frame, sizeof frame, done, 100), 0);
  EXPECT_EQ(done, sizeof frame);
  std::uint8_t buffer[4];
  EXPECT_EQ(port.Read(buffer, sizeof buffer, done, 100), 0);
  EXPECT_EQ(done, 0u);
  // The line is free for anyone else.
  NotifyingSerialPort real(folder.path());
  // The demo port is still open here, yet a real port can open the same link, so demo mode never
  // opened the device.
  EXPECT_EQ(real.Open("COM1", nullptr), 0);
}

}  // namespace
}  // namespace inkbridge
