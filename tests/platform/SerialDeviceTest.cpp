/*
 * Exercises SerialDevice against two kinds of line: a pseudo-terminal linked into a temporary
 * folder as dev/COM3 and resolved through SerialDeviceName, and a TCP listener on the loopback
 * interface that plays a network serial adapter. The terminal tests read the line's termios back
 * to check that Open applies speed, parity, stop bits and flow control in raw mode. They also
 * check that Open refuses bad settings and missing or non-terminal paths, and that one holder at a
 * time keeps a line. Reads, writes, BytesWaiting, Purge, WaitEvents and hang-ups are driven from
 * the pseudo-terminal's far end. The TCP tests repeat the operations over a socket and check which
 * adapter names Open rejects.
 */
#include "platform/SerialDevice.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "PseudoTerminal.h"
#include "TempFolder.h"
#include "platform/FileSystem.h"
#include "platform/SerialDeviceName.h"

namespace inkbridge {
namespace {

using test::PseudoTerminal;
using test::WaitUntil;

// Gathers count bytes by repeated Reads, each asking only for what is still missing, so the buffer
// of count bytes is never overrun. The first status other than Ok ends the loop, so a time-out
// returns what came so far, for example 2 of 4 bytes. Each Read gets the full timeoutMs, so the
// whole call can take longer than one time-out.
std::string ReadAll(SerialDevice& device, std::size_t count, std::int64_t timeoutMs) {
  std::string got;
  std::vector<std::uint8_t> buffer(count);
  while (got.size() < count) {
    std::size_t n = 0;
    if (device.Read(buffer.data(), count - got.size(), n, timeoutMs) != SerialStatus::Ok) break;
    got.append(reinterpret_cast<const char*>(buffer.data()), n);
  }
  return got;
}

// Writes the whole string with a one-second limit; the written count is discarded, so callers see
// only the status.
SerialStatus WriteText(SerialDevice& device, const std::string& text) {
  std::size_t written = 0;
  return device.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), written, 1000);
}

// Each test gets a fresh temporary folder with the pseudo-terminal linked at dev/COM3 under it.
// path_ holds what SerialDeviceName makes of COM3 with that folder as the root.
class SerialDeviceTtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion in SetUp skips the test body, so no test runs without a linked line.
    ASSERT_TRUE(line_.ok());
    ASSERT_TRUE(line_.LinkAs(folder_ / "dev/COM3"));
    path_ = SerialDeviceName::Resolve("COM3", folder_.path());
  }

  test::TempFolder folder_;
  PseudoTerminal line_;
  std::string path_;
  SerialDevice device_;
};

TEST_F(SerialDeviceTtyTest, TheLineTakesTheSettings) {
  // Pairs the settings with the speed constant and parity flags termios should show. The settings
  // fields are read below as baud, parity letter, data bits, stop bits and CTS flow.
  struct Case {
    SerialLineSettings settings;
    speed_t speed;
    tcflag_t parity;  // PARENB, PARODD, CMSPAR as set
  };
  // Mark parity 'M' is PARENB|PARODD|CMSPAR and space parity 'S' is PARENB|CMSPAR, the Linux form
  // of sticky parity; the 57600 case also turns on CTS flow.
  const Case cases[] = {
      {{9600, 'N', 8, 1, false}, B9600, 0},
      {{57600, 'N', 8, 1, true}, B57600, 0},
      {{9600, 'E', 7, 1, false}, B9600, PARENB},
      {{9600, 'O', 8, 2, false}, B9600, PARENB | PARODD},
      {{19200, 'M', 8, 1, false}, B19200, PARENB | PARODD | CMSPAR},
      {{1200, 'S', 7, 2, false}, B1200, PARENB | CMSPAR},
  };
  for (const Case& c : cases) {
    // The baud rate goes into the failure message so a failing case can be told apart.
    ASSERT_EQ(device_.Open(path_, c.settings), SerialStatus::Ok) << c.settings.baudRate;
    // The termios comes from the line itself, so the checks see what Open applied, not what was
    // asked.
    const termios seen = line_.Line();
    EXPECT_EQ(cfgetospeed(&seen), c.speed);
    EXPECT_EQ(cfgetispeed(&seen), c.speed);
    // A Linux pseudo-terminal forces CS8 and clears PARENB, so the character size and the parity
    // enable cannot be seen here; the rest of the parity is.
    EXPECT_EQ(seen.c_cflag & (PARODD | CMSPAR), c.parity & (PARODD | CMSPAR));
    // CSTOPB must be set exactly for two stop bits, CRTSCTS exactly when ctsFlow is on, and INPCK
    // exactly for a parity other than 'N'.
    EXPECT_EQ((seen.c_cflag & CSTOPB) != 0, c.settings.stopBits == 2);
    EXPECT_EQ((seen.c_cflag & CRTSCTS) != 0, c.settings.ctsFlow);
    EXPECT_EQ((seen.c_iflag & INPCK) != 0, c.settings.parity != 'N');
    // Raw bytes both ways: no echo, no line editing, no translation.
    EXPECT_EQ(seen.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(seen.c_oflag & OPOST, 0u);
    EXPECT_EQ(seen.c_iflag & (ICRNL | IXON), 0u);
    // Closing before the next case lets the next Open take the line again.
    device_.Close();
  }
}

TEST_F(SerialDeviceTtyTest, SettingsTheLineCannotTakeAreRefusedAndLeaveItClosed) {
  for (const SerialLineSettings& bad :
       {SerialLineSettings{50, 'N', 8, 1}, SerialLineSettings{9600, 'X', 8, 1},
        SerialLineSettings{9600, 'N', 9, 1}, SerialLineSettings{9600, 'N', 8, 3}}) {
    // A 50 baud rate, parity letter 'X', 9 data bits and 3 stop bits are each refused as
    // BadSettings, and none leaves the device open.
    EXPECT_EQ(device_.Open(path_, bad), SerialStatus::BadSettings);
    EXPECT_FALSE(device_.IsOpen());
  }
}

TEST_F(SerialDeviceTtyTest, MissingOrNonTerminalDevicesAreNotFound) {
  // COM4 was never linked, so nothing is at that path; the plain file below exists but is no
  // terminal, and it gets the same NotFound.
  EXPECT_EQ(device_.Open(folder_ / "dev/COM4", {}), SerialStatus::NotFound);
  ASSERT_TRUE(FileSystem::Current().WriteBytes(folder_ / "plain", "x"));
  EXPECT_EQ(device_.Open(folder_ / "plain", {}), SerialStatus::NotFound);
  EXPECT_FALSE(device_.IsOpen());
}

TEST_F(SerialDeviceTtyTest, ALineIsHeldByOneOpenAtATime) {
  ASSERT_EQ(device_.Open(path_, {}), SerialStatus::Ok);
  SerialDevice second;
  // The second object is refused with InUse while the first holds the line, and gets it once the
  // first has closed.
  EXPECT_EQ(second.Open(path_, {}), SerialStatus::InUse);
  device_.Close();
  EXPECT_EQ(second.Open(path_, {}), SerialStatus::Ok);
}

TEST_F(SerialDeviceTtyTest, BytesTravelBothWaysAndReadsWaitNoLongerThanAsked) {
  ASSERT_EQ(device_.Open(path_, {}), SerialStatus::Ok);
  // The six bytes include CR LF and arrive unchanged, so output processing is off.
  ASSERT_EQ(WriteText(device_, "\x02" "A1\r\n\x03"), SerialStatus::Ok);
  EXPECT_EQ(line_.Receive(6), "\x02" "A1\r\n\x03");

  std::uint8_t buffer[16];
  // got starts at 99 so the next check proves a timed-out Read sets it to 0.
  std::size_t got = 99;
  // A zero wait looks once and finds nothing; the 30 ms read then shows that a real wait also ends
  // with TimedOut.
  EXPECT_EQ(device_.Read(buffer, sizeof buffer, got, 0), SerialStatus::TimedOut);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(device_.Read(buffer, sizeof buffer, got, 30), SerialStatus::TimedOut);

  // The explicit length keeps the NUL in the string. 0x11, CR, NUL and 0xff all come through
  // unchanged, so IXON and ICRNL do not act on input.
  ASSERT_TRUE(line_.Send(std::string("\x11\r\0\xff", 4)));
  EXPECT_EQ(ReadAll(device_, 4, 2000), std::string("\x11\r\0\xff", 4));
}

TEST_F(SerialDeviceTtyTest, BytesWaitingAndPurge) {
  // Before Open the count is -1, which keeps a closed device apart from an open one with nothing
  // pending (0).
  EXPECT_EQ(device_.BytesWaiting(), -1);
  ASSERT_EQ(device_.Open(path_, {}), SerialStatus::Ok);
  EXPECT_EQ(device_.BytesWaiting(), 0);
  ASSERT_TRUE(line_.Send("12345"));
  // The pseudo-terminal does not deliver at once, so the count is polled until all five bytes are
  // in.
  ASSERT_TRUE(WaitUntil([&] { return device_.BytesWaiting() == 5; }));
  // With the first argument set, Purge drops the five pending bytes: the count falls to 0 and a
  // no-wait Read finds nothing.
  EXPECT_EQ(device_.Purge(true, false), SerialStatus::Ok);
  EXPECT_EQ(device_.BytesWaiting(), 0);
  std::uint8_t byte = 0;
  std::size_t got = 0;
  EXPECT_EQ(device_.Read(&byte, 1, got, 0), SerialStatus::TimedOut);
  // Purging both ways on an input that is already empty still returns Ok.
  EXPECT_EQ(device_.Purge(true, true), SerialStatus::Ok);
}

TEST_F(SerialDeviceTtyTest, AHungUpLineIsAnErrorAndTheLineCanBeOpenedAgainWhenItIsBack) {
  ASSERT_EQ(device_.Open(path_, {}), SerialStatus::Ok);
  line_.HangUp();
  std::uint8_t byte = 0;
  std::size_t got = 0;
  // Without a wait the line is looked at once; with one, the wait ends at the hang-up (an
  // undetected hang-up would run out the time and say TimedOut).
  EXPECT_EQ(device_.Read(&byte, 1, got, 0), SerialStatus::HungUp);
  EXPECT_EQ(device_.Read(&byte, 1, got, 60000), SerialStatus::HungUp);
  // Only a failed write after the hang-up is checked, not which status it gives.
  EXPECT_NE(WriteText(device_, "x"), SerialStatus::Ok);
  device_.Close();

  // A new pseudo-terminal linked under the same name plays the line coming back. The name is
  // resolved afresh against the folder before the reopen.
  PseudoTerminal back;
  ASSERT_TRUE(back.ok());
  ASSERT_TRUE(back.LinkAs(folder_ / "dev/COM3"));
  ASSERT_EQ(device_.Open(SerialDeviceName::Resolve("COM3", folder_.path()), {}), SerialStatus::Ok);
  ASSERT_EQ(WriteText(device_, "ok"), SerialStatus::Ok);
  EXPECT_EQ(back.Receive(2), "ok");
}

TEST_F(SerialDeviceTtyTest, EventsReportArrivalsOnceAndAHangUpOnce) {
  ASSERT_EQ(device_.Open(path_, {}), SerialStatus::Ok);
  WakeSignal stop;
  bool stopped = false;
  // With nothing on the line, a 20 ms wait returns no events.
  EXPECT_EQ(device_.WaitEvents(kSerialEventAll, stop, 20, stopped), 0u);

  ASSERT_TRUE(line_.Send("abc"));
  unsigned events = 0;
  // Events are ORed over polls because an arrival can show up in any one of several 20 ms waits.
  ASSERT_TRUE(WaitUntil([&] {
    events |= device_.WaitEvents(kSerialEventAll, stop, 20, stopped);
    return (events & kSerialEventReceived) != 0;
  }));
  // Unread bytes are not reported again.
  EXPECT_EQ(device_.WaitEvents(kSerialEventReceived, stop, 20, stopped), 0u);
  // The three bytes are still there to read after the arrival has been reported.
  EXPECT_EQ(ReadAll(device_, 3, 1000), "abc");

  ASSERT_EQ(WriteText(device_, "out"), SerialStatus::Ok);
  // The far end has taken all of "out" before TransmitEmpty is awaited.
  ASSERT_EQ(line_.Receive(3), "out");
  events = 0;
  ASSERT_TRUE(WaitUntil([&] {
    events |= device_.WaitEvents(kSerialEventAll, stop, 20, stopped);
    return (events & kSerialEventTransmitEmpty) != 0;
  }));

  line_.HangUp();
  events = 0;
  ASSERT_TRUE(WaitUntil([&] {
    events |= device_.WaitEvents(kSerialEventAll, stop, 20, stopped);
    return (events & kSerialEventLineError) != 0;
  }));
  // The next wait after the reported hang-up gives no second LineError.
  EXPECT_EQ(device_.WaitEvents(kSerialEventAll, stop, 20, stopped) & kSerialEventLineError, 0u);

  stop.Signal();
  // With the stop signalled, even a 60 s wait returns no events and sets stopped.
  EXPECT_EQ(device_.WaitEvents(kSerialEventAll, stop, 60000, stopped), 0u);
  EXPECT_TRUE(stopped);
}

// The event monitor waits without a limit: every event must end that wait by itself. Bytes that
// arrive while older ones sit unread are seen once the owner reads, since the owner's reads and
// writes nudge the wait; a hang-up ends it even with bytes unread.
TEST_F(SerialDeviceTtyTest, AWaitWithoutLimitEndsForArrivalsWritesAndAHangUp) {
  ASSERT_EQ(device_.Open(path_, {}), SerialStatus::Ok);
  WakeSignal stop;
  // These are atomics because the monitor thread writes them while the test thread polls them.
  std::atomic<unsigned> seen{0};
  std::atomic<int> arrivals{0};
  std::thread monitor([&] {
    for (;;) {
      bool stopped = false;
      // A wait of -1 has no limit, and the loop ends only when stopped comes back set.
      const unsigned events = device_.WaitEvents(kSerialEventAll, stop, -1, stopped);
      if (stopped) return;
      if (events & kSerialEventReceived) ++arrivals;
      seen |= events;
    }
  });
  // A failed check ends the test early; the monitor is stopped all the same.
  const auto stopMonitor = [&] {
    stop.Signal();
    monitor.join();
  };
  // The destructor runs stopMonitor, so an ASSERT that returns early still signals and joins the
  // thread. Destroying a std::thread that is still joinable would call std::terminate.
  struct AtExit {
    std::function<void()> run;
    ~AtExit() { run(); }
  } atExit{stopMonitor};

  ASSERT_TRUE(line_.Send("ab"));
  // "ab" must count as exactly one arrival before more bytes are sent.
  ASSERT_TRUE(WaitUntil([&] { return arrivals == 1; }));
  ASSERT_TRUE(line_.Send("c"));
  // "c" came while "ab" sat unread; reading all three sets up the next check.
  EXPECT_EQ(ReadAll(device_, 3, 1000), "abc");
  const int before = arrivals;
  ASSERT_TRUE(line_.Send("d"));
  // An arrival after a read must push the count past its value before "d" was sent.
  EXPECT_TRUE(WaitUntil([&] { return arrivals > before; })) << "an arrival after a read is reported";

  ASSERT_EQ(WriteText(device_, "out"), SerialStatus::Ok);
  ASSERT_EQ(line_.Receive(3), "out");
  EXPECT_TRUE(WaitUntil([&] { return (seen & kSerialEventTransmitEmpty) != 0; }));

  // Reading "d" leaves the input empty, so "unread" is a fresh arrival. It is left unread, and the
  // hang-up must end the wait all the same.
  EXPECT_EQ(ReadAll(device_, 1, 1000), "d");
  const int beforeUnread = arrivals;
  ASSERT_TRUE(line_.Send("unread"));
  ASSERT_TRUE(WaitUntil([&] { return arrivals > beforeUnread; }));
  line_.HangUp();
  EXPECT_TRUE(WaitUntil([&] { return (seen & kSerialEventLineError) != 0; }));
}

// A network serial adapter on the loopback interface, played by the test.
class LoopbackAdapter {
 public:
  LoopbackAdapter() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  // Closes the accepted connection before the listener; descriptors already at -1 are skipped.
  ~LoopbackAdapter() {
    Drop();
    StopListening();
  }
  std::string Target() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  bool Accept() {
    // Blocks until a connection is queued. The backlog of 1 lets the device's connect complete
    // before Accept is called, which is why the tests open the device first.
    peer_ = ::accept(listener_, nullptr, nullptr);
    return peer_ >= 0;
  }
  bool Send(const std::string& bytes) const {
    // MSG_NOSIGNAL makes a send on a closed connection fail instead of raising SIGPIPE and ending
    // the test process. A partial send counts as failure.
    return ::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // Loops because recv may return fewer bytes than asked. A closed peer (0) or an error (-1) ends
  // the loop, and the string shrinks to what came, for example 3 of 5.
  std::string Receive(std::size_t count) const {
    std::string got(count, '\0');
    std::size_t have = 0;
    while (have < count) {
      const ssize_t n = ::recv(peer_, got.data() + have, count - have, 0);
      if (n <= 0) break;
      have += static_cast<std::size_t>(n);
    }
    got.resize(have);
    return got;
  }
  void Drop() {
    // Closing the peer is how the tests play an adapter that goes away. Setting peer_ to -1 keeps
    // the destructor from closing it a second time.
    if (peer_ >= 0) ::close(peer_);
    peer_ = -1;
  }
  void StopListening() {
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
  }

 private:
  int listener_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

TEST(SerialDeviceTcpTest, ANetworkAdapterOffersTheSameOperations) {
  LoopbackAdapter adapter;
  ASSERT_NE(adapter.port(), 0);
  SerialDevice device;
  // On a network line, even E parity with 7 data bits and 2 stop bits opens Ok.
  ASSERT_EQ(device.Open(adapter.Target(), {57600, 'E', 7, 2}), SerialStatus::Ok);
  ASSERT_TRUE(adapter.Accept());
  EXPECT_TRUE(device.IsNetwork());

  ASSERT_EQ(WriteText(device, "hello"), SerialStatus::Ok);
  EXPECT_EQ(adapter.Receive(5), "hello");
  ASSERT_TRUE(adapter.Send("xyz"));
  // The bytes cross a socket, so the count is polled until all three are there.
  ASSERT_TRUE(WaitUntil([&] { return device.BytesWaiting() == 3; }));
  EXPECT_EQ(ReadAll(device, 3, 1000), "xyz");

  // Line settings and modem lines are the adapter's business: accepted, and the lines are up.
  EXPECT_EQ(device.Configure({9600, 'N', 8, 1}), SerialStatus::Ok);
  // The call's first argument shows up as DTR and its second as RTS, while CTS, DSR and carrier
  // read as up while connected.
  EXPECT_EQ(device.SetModemLines(false, true), SerialStatus::Ok);
  SerialModemLines lines;
  ASSERT_EQ(device.GetModemLines(lines), SerialStatus::Ok);
  EXPECT_TRUE(lines.cts && lines.dsr && lines.carrier);
  EXPECT_FALSE(lines.dtr);
  EXPECT_TRUE(lines.rts);

  ASSERT_TRUE(adapter.Send("drop"));
  ASSERT_TRUE(WaitUntil([&] { return device.BytesWaiting() == 4; }));
  // Purging both ways drops the four bytes that were waiting.
  EXPECT_EQ(device.Purge(true, true), SerialStatus::Ok);
  EXPECT_EQ(device.BytesWaiting(), 0);

  adapter.Drop();
  std::uint8_t byte = 0;
  std::size_t got = 0;
  // Once the adapter closes its side, the 60 s read ends with HungUp instead of running out, and
  // carrier then reads as down.
  EXPECT_EQ(device.Read(&byte, 1, got, 60000), SerialStatus::HungUp);
  ASSERT_TRUE(device.GetModemLines(lines) == SerialStatus::Ok);
  EXPECT_FALSE(lines.carrier);
}

TEST(SerialDeviceTcpTest, AnAdapterThatIsNotThereFailsWithoutWaiting) {
  int port = 0;
  {
    // A listener that is bound and then closed at the end of this scope leaves a loopback port
    // with nothing listening on it.
    LoopbackAdapter closed;
    port = closed.port();
  }
  ASSERT_NE(port, 0);
  SerialDevice device;
  // Refused at once by the loopback interface; the long time-out would only show if it hung.
  EXPECT_EQ(device.Open("tcp:127.0.0.1:" + std::to_string(port), {}, 60000),
            SerialStatus::NotFound);
  EXPECT_FALSE(device.IsOpen());
  // The names lack a host, a port, or a numeric port, and each is refused with NotFound.
  for (const char* bad : {"tcp:", "tcp:127.0.0.1", "tcp:127.0.0.1:", "tcp::4001", "tcp:h:p1"}) {
    EXPECT_EQ(device.Open(bad, {}), SerialStatus::NotFound) << bad;
  }
}

}  // namespace
}  // namespace inkbridge
