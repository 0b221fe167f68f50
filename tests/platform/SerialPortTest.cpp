/*
 * Tests SerialPort, which opens a line from a name, baud rate, parity text, data bits and stop
 * bits, reports failures as fixed error texts, and keeps the last read's bytes in Received(). A
 * pseudo-terminal linked as dev/COM3 under a temporary folder is the line, and each SerialPort
 * gets that folder so that COM3 is found there. The tests cover open failures and their texts,
 * whole and byte-wise reads, discarding input, line and port changes, hang-ups, and the event
 * monitor posting to a MessageLoop. They also cover a demo mode that opens nothing, and network
 * adapter names.
 */
#include "platform/SerialPort.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "PseudoTerminal.h"
#include "TempFolder.h"
#include "platform/MessageLoop.h"
#include "platform/SerialDeviceName.h"
#include "platform/SerialMessages.h"

namespace inkbridge {
namespace {

using test::PseudoTerminal;
using test::WaitUntil;

// Turns received bytes into a string so EXPECT_EQ can compare them with literals and print them on
// failure.
std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(line_.ok());
    ASSERT_TRUE(line_.LinkAs(folder_ / "dev/COM3"));
  }
  // Opens COM3 with 8 data bits and 1 stop bit. A successful open must leave the error text empty,
  // and the check sits here so every caller gets it.
  bool OpenCom3(SerialPort& port, int baud = 57600, const std::string& parity = "n") {
    std::string error;
    const bool opened = port.Open("COM3", baud, parity, 8, 1, error, false, false, 8192);
    EXPECT_EQ(error, "");
    return opened;
  }

  test::TempFolder folder_;
  PseudoTerminal line_;
};

TEST_F(SerialPortTest, OpenRefusesBadParametersWithTheirText) {
  struct Case {
    int baud;
    const char* parity;
    int dataBits;
    int stopBits;
    const char* text;
  };
  // The text repeats the parameters: parity is upper-cased ('x' shows as X), and an empty parity
  // leaves an empty field between the commas.
  const Case cases[] = {
      {9600, "N", 9, 1, "Fehlerhafter Parameter in ('COM3',9600,N,9,1)"},
      {9600, "N", 8, 3, "Fehlerhafter Parameter in ('COM3',9600,N,8,3)"},
      {50, "E", 7, 1, "Fehlerhafter Parameter in ('COM3',50,E,7,1)"},
      {9600, "x", 8, 1, "Fehlerhafter Parameter in ('COM3',9600,X,8,1)"},
      {9600, "", 8, 1, "Fehlerhafter Parameter in ('COM3',9600,,8,1)"},
  };
  SerialPort port(folder_.path());
  for (const Case& c : cases) {
    std::string error;
    // Each refusal leaves the port closed, so the same object can try the next case.
    EXPECT_FALSE(port.Open("COM3", c.baud, c.parity, c.dataBits, c.stopBits, error, false, false, 0));
    EXPECT_EQ(error, c.text);
    EXPECT_FALSE(port.IsOpen());
  }
}

TEST_F(SerialPortTest, OpenFailuresOfTheLineAndOfAnOpenPort) {
  SerialPort port(folder_.path());
  std::string error;
  // A name with no link behind it gets the same text as a line that is in use.
  EXPECT_FALSE(port.Open("COM4", 9600, "N", 8, 1, error, false, false, 0));
  EXPECT_EQ(error, "Handle für 'COM4' konnte nicht erzeugt werden !!!\nVermutlich ist der Port in Gebrauch !");
  // A rate the line does not know.
  EXPECT_FALSE(port.Open("COM3", 12345, "N", 8, 1, error, false, false, 0));
  EXPECT_EQ(error, "Device-Control Block für 'COM3' konnte nicht verbunden werden !!!");
  // After the failed open, both writes fail: WriteText returns only false, while Write also fills
  // in the not-initialised text.
  EXPECT_FALSE(port.WriteText("x"));
  std::uint8_t byte = 0;
  EXPECT_FALSE(port.Write(&byte, 1, error));
  EXPECT_EQ(error, "Schnittstelle 'COM3' ist nicht initialisert !!!");

  ASSERT_TRUE(OpenCom3(port));
  // A second Open on a port that is already open fails even with valid settings.
  EXPECT_FALSE(port.Open("COM3", 9600, "N", 8, 1, error, false, false, 0));
  EXPECT_EQ(error, "Schnittstelle 'COM3' ist bereits initialisert !!!");
  // Another program (another port object) cannot share the line.
  SerialPort other(folder_.path());
  EXPECT_FALSE(other.Open("COM3", 9600, "N", 8, 1, error, false, false, 0));
  EXPECT_EQ(error, "Handle für 'COM3' konnte nicht erzeugt werden !!!\nVermutlich ist der Port in Gebrauch !");
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  // Once the first object closes, the other can take the line.
  EXPECT_TRUE(OpenCom3(other));
}

TEST_F(SerialPortTest, WritesAndReadsWholeAndByteWise) {
  SerialPort port(folder_.path());
  ASSERT_TRUE(OpenCom3(port));
  std::string error;
  // The frame has a NUL in the middle; all five bytes are counted as written and reach the far end
  // unchanged.
  const std::uint8_t frame[] = {0x02, 'K', '1', 0x00, 0x03};
  ASSERT_TRUE(port.Write(frame, sizeof frame, error)) << error;
  EXPECT_EQ(port.LastWritten(), sizeof frame);
  EXPECT_EQ(line_.Receive(5), std::string(reinterpret_cast<const char*>(frame), 5));

  int got = -1;
  // With nothing coming, the read fails after 20 ms and sets got to 0 over its -1.
  EXPECT_FALSE(port.Read(4, got, 20, false));  // nothing came
  EXPECT_EQ(got, 0);

  ASSERT_TRUE(line_.Send("ABCDEF"));
  // Asking for 4 of the 6 waiting bytes leaves "EF" for the next read.
  ASSERT_TRUE(port.Read(4, got, 2000, false));
  EXPECT_EQ(got, 4);
  EXPECT_EQ(Text(port.Received()), "ABCD");
  // Byte-wise: ends at the first byte that does not come.
  ASSERT_TRUE(port.Read(10, got, 50, true));
  EXPECT_EQ(Text(port.Received()), "EF");

  // The drivers' way: what is waiting, byte-wise with no wait.
  ASSERT_TRUE(line_.Send("xyz"));
  ASSERT_TRUE(WaitUntil([&] { return port.BytesWaiting() == 3; }));
  // Wanting exactly what BytesWaiting reports, with no wait, takes all three bytes.
  ASSERT_TRUE(port.Read(port.BytesWaiting(), got, 0, true));
  EXPECT_EQ(Text(port.Received()), "xyz");

  // A negative time-out is refused without touching what the last read brought; 0 wanted is done.
  EXPECT_FALSE(port.Read(4, got, -1, false));
  EXPECT_EQ(Text(port.Received()), "xyz");
  EXPECT_TRUE(port.Read(0, got, 10, false));
  EXPECT_EQ(got, 0);
}

TEST_F(SerialPortTest, DiscardAndPurgeEmptyTheInput) {
  SerialPort port(folder_.path());
  // A port that was never opened reports -1.
  EXPECT_EQ(port.BytesWaiting(), -1);
  ASSERT_TRUE(OpenCom3(port));
  // Round 0 empties the input with Discard and round 1 with PurgeInput. The round number is
  // printed if the five stale bytes remain.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(line_.Send("stale"));
    ASSERT_TRUE(WaitUntil([&] { return port.BytesWaiting() == 5; }));
    if (round == 0) {
      port.Discard();
    } else {
      port.PurgeInput();
    }
    EXPECT_EQ(port.BytesWaiting(), 0) << round;
  }
}

TEST_F(SerialPortTest, LineChangesReachTheLine) {
  SerialPort port(folder_.path());
  // SetBaudRate returns false on a closed port and for the rate already set, and true only when it
  // changes the line.
  EXPECT_FALSE(port.SetBaudRate(9600));  // closed
  ASSERT_TRUE(OpenCom3(port, 9600));
  EXPECT_FALSE(port.SetBaudRate(9600));  // already set
  EXPECT_TRUE(port.SetBaudRate(19200));
  termios seen = line_.Line();
  EXPECT_EQ(cfgetospeed(&seen), B19200);

  // Full hardware flow sets CRTSCTS on the line, and this SetOutputFlow call clears it again.
  EXPECT_TRUE(port.SetFullHardwareFlow());
  EXPECT_NE(line_.Line().c_cflag & CRTSCTS, 0u);
  EXPECT_TRUE(port.SetOutputFlow(true, false, true, false));
  EXPECT_EQ(line_.Line().c_cflag & CRTSCTS, 0u);
  // These two calls are checked only for success; their effect on the line is not looked at.
  EXPECT_TRUE(port.SetDtrRts(true, false, false, false));
  EXPECT_TRUE(port.SetRtsEnableDtrHandshake());

  EXPECT_FALSE(port.Reconfigure("COM3", 19200, "N", 8, 1));  // nothing differs
  // New baud and stop bits make Reconfigure return true, and both show in the line's termios.
  EXPECT_TRUE(port.Reconfigure("COM3", 4800, "N", 8, 2));
  seen = line_.Line();
  EXPECT_EQ(cfgetospeed(&seen), B4800);
  EXPECT_NE(seen.c_cflag & CSTOPB, 0u);

  // Reconfigure can also move the port to another name. With a second pseudo-terminal at COM5,
  // Name follows and writes reach the new line.
  PseudoTerminal second;
  ASSERT_TRUE(second.ok());
  ASSERT_TRUE(second.LinkAs(folder_ / "dev/COM5"));
  EXPECT_TRUE(port.Reconfigure("COM5", 2400, "E", 7, 1));
  EXPECT_EQ(port.Name(), "COM5");
  ASSERT_TRUE(port.WriteText("on 5"));
  EXPECT_EQ(second.Receive(4), "on 5");
}

TEST_F(SerialPortTest, AHungUpLineFailsReadsAndWritesAndOpensAgainWhenBack) {
  SerialPort port(folder_.path());
  ASSERT_TRUE(OpenCom3(port));
  line_.HangUp();
  int got = 0;
  // The hang-up ends the 60 s read early, and LastStatus keeps the device status behind the false.
  EXPECT_FALSE(port.Read(5, got, 60000, false));
  EXPECT_EQ(port.LastStatus(), SerialStatus::HungUp);
  std::string error;
  const std::uint8_t byte = 0x05;
  EXPECT_FALSE(port.Write(&byte, 1, error));
  // Only the ends of the text are fixed: it must start with the prefix and name the port, with the
  // part between left unchecked.
  EXPECT_EQ(error.rfind("Fehler '", 0), 0u) << error;
  EXPECT_NE(error.find("' beim Zugriff auf 'COM3'"), std::string::npos) << error;
  port.Close();

  PseudoTerminal back;
  ASSERT_TRUE(back.ok());
  ASSERT_TRUE(back.LinkAs(folder_ / "dev/COM3"));
  ASSERT_TRUE(OpenCom3(port));
  ASSERT_TRUE(back.Send("hi"));
  EXPECT_TRUE(port.Read(2, got, 2000, false));
  EXPECT_EQ(Text(port.Received()), "hi");
}

TEST_F(SerialPortTest, TheMonitorPostsEachEventAsItsMessage) {
  // A single event bit maps to one message number. Received falls in the kMsgSerial range,
  // TransmitEmpty is its last value, and two bits at once map to 0.
  EXPECT_EQ(SerialPort::EventMessage(kSerialEventBreak), 0x83e8u);
  EXPECT_EQ(SerialPort::EventMessage(kSerialEventLineError), 0x83ebu);
  EXPECT_EQ(SerialPort::EventMessage(kSerialEventReceived), kMsgSerialReceived);
  EXPECT_EQ(SerialPort::EventMessage(kSerialEventTransmitEmpty), kMsgSerialLast);
  EXPECT_EQ(SerialPort::EventMessage(kSerialEventReceived | kSerialEventCts), 0u);

  MessageLoop loop;
  std::multiset<unsigned> seen;
  // A handler is set for every message in the range; each records its message and checks that
  // wParam is 0.
  for (unsigned message = kMsgSerialFirst; message <= kMsgSerialLast; ++message) {
    loop.SetHandler(message, [&seen, message](MessageParam wParam) {
      EXPECT_EQ(wParam, 0u);
      seen.insert(message);
    });
  }
  SerialPort port(folder_.path());
  // StartMonitor fails while the port is closed. Once the port is open, it posts each event
  // through the given function into the loop.
  EXPECT_FALSE(port.StartMonitor([&loop](unsigned m, MessageParam w) { return loop.Post(m, w); }));
  ASSERT_TRUE(OpenCom3(port));
  ASSERT_TRUE(port.StartMonitor([&loop](unsigned m, MessageParam w) { return loop.Post(m, w); }));

  ASSERT_TRUE(line_.Send("data"));
  // Posted messages are handled only when the loop runs, so each poll runs it until idle before
  // looking at what was seen.
  ASSERT_TRUE(WaitUntil([&] {
    loop.RunUntilIdle();
    return seen.count(kMsgSerialReceived) > 0;
  }));
  ASSERT_TRUE(port.WriteText("answer"));
  ASSERT_EQ(line_.Receive(6), "answer");
  ASSERT_TRUE(WaitUntil([&] {
    loop.RunUntilIdle();
    return seen.count(kMsgSerialLast) > 0;
  }));
  line_.HangUp();
  ASSERT_TRUE(WaitUntil([&] {
    loop.RunUntilIdle();
    return seen.count(0x83eb) > 0;
  }));
  // The first StopMonitor stops the running monitor; the second finds none and returns false.
  EXPECT_TRUE(port.StopMonitor());
  EXPECT_FALSE(port.StopMonitor());
  // Close stops a running monitor too.
  ASSERT_TRUE(port.StartMonitor([&loop](unsigned m, MessageParam w) { return loop.Post(m, w); }));
  port.Close();
  EXPECT_FALSE(port.MonitorRunning());
}

TEST_F(SerialPortTest, DemoModeOpensNothingAndSucceeds) {
  // The second constructor argument turns on the demo mode this test is named for.
  SerialPort port(folder_.path(), true);
  std::string error;
  // Opening twice succeeds here, unlike on a real port.
  EXPECT_TRUE(port.Open("COM3", 9600, "N", 8, 1, error, false, false, 8192));
  EXPECT_TRUE(port.Open("COM3", 9600, "N", 8, 1, error, false, false, 8192));
  EXPECT_TRUE(port.IsOpen());
  EXPECT_TRUE(port.WriteText("preset"));
  int got = -1;
  // Reads succeed with 0 bytes received.
  EXPECT_TRUE(port.Read(10, got, 100, false));
  EXPECT_EQ(got, 0);
  EXPECT_TRUE(port.Reconfigure("COM3", 4800, "E", 7, 1));
  // StartMonitor succeeds even without a post function.
  EXPECT_TRUE(port.StartMonitor(nullptr));
  // Everything else is as for a closed port.
  EXPECT_EQ(port.BytesWaiting(), -1);
  EXPECT_FALSE(port.SetBaudRate(19200));
  EXPECT_FALSE(port.StopMonitor());
  // The line itself was never taken.
  SerialPort real(folder_.path());
  EXPECT_TRUE(OpenCom3(real));
}

TEST(SerialPortNameTest, NetworkAdapterNamesOpenLikeLines) {
  // A refused connection is an open failure with the usual text.
  SerialPort port;
  std::string error;
  EXPECT_FALSE(port.Open("tcp:127.0.0.1:1", 9600, "N", 8, 1, error, false, false, 0));
  EXPECT_EQ(error, "Handle für 'tcp:127.0.0.1:1' konnte nicht erzeugt werden !!!\nVermutlich ist der Port in Gebrauch !");
}

}  // namespace
}  // namespace inkbridge
