// The relay between two console lines, each a pseudo-terminal whose far end the test plays: bytes
// go on as they come, a listened line is only heard, and an owner holding the lock has the lines
// to itself.
#include "serial/SerialRelay.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "PseudoTerminal.h"
#include "TempFolder.h"
#include "platform/Clock.h"

namespace inkbridge {
namespace {

using test::PseudoTerminal;
using test::WaitUntil;

class SerialRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int n = 1;
    for (PseudoTerminal* line : {&first_, &second_, &third_}) {
      ASSERT_TRUE(line->ok());
      ASSERT_TRUE(line->LinkAs(folder_ / ("dev/COM" + std::to_string(n))));
      std::string error;
      SerialPort& port = n == 1 ? port1_ : n == 2 ? port2_ : port3_;
      ASSERT_TRUE(port.Open("COM" + std::to_string(n), 9600, "O", 8, 1, error, false, false, 8192))
          << error;
      ++n;
    }
  }

  // What the owner saw of a stream so far.
  std::string Seen(const std::string& stream) {
    std::lock_guard lock(seenLock_);
    return stream;
  }

  test::TempFolder folder_;
  PseudoTerminal first_;
  PseudoTerminal second_;
  PseudoTerminal third_;
  SerialPort port1_{folder_.path()};
  SerialPort port2_{folder_.path()};
  SerialPort port3_{folder_.path()};
  std::mutex seenLock_;
  std::string fromFirst_;
  std::string fromSecond_;
  std::string heard_;
  FakeClock clock_;
  ActivityLog log_{clock_};
};

TEST_F(SerialRelayTest, BytesGoOnAsTheyComeAndAListenedLineIsOnlyHeard) {
  SerialRelay relay(log_);
  const auto keep = [this](std::string& into) {
    return [this, &into](std::span<const std::uint8_t> bytes) {
      std::lock_guard lock(seenLock_);
      into.append(bytes.begin(), bytes.end());
    };
  };
  relay.SetListened(&port3_, keep(heard_));
  relay.Start(port1_, port2_, keep(fromFirst_), keep(fromSecond_), nullptr);

  ASSERT_TRUE(first_.Send("console\r"));
  EXPECT_EQ(second_.Receive(8), "console\r");
  ASSERT_TRUE(second_.Send("press"));
  EXPECT_EQ(first_.Receive(5), "press");
  ASSERT_TRUE(third_.Send("sync"));
  EXPECT_TRUE(WaitUntil([&] { return Seen(heard_) == "sync"; }));
  EXPECT_EQ(first_.Receive(1, 100) + second_.Receive(1, 100), "") << "heard, never passed on";
  EXPECT_EQ(Seen(fromFirst_), "console\r");
  EXPECT_EQ(Seen(fromSecond_), "press");

  // While the owner holds the lock the lines are its own: nothing goes on until it lets go.
  {
    std::lock_guard lock(relay.Lock());
    ASSERT_TRUE(first_.Send("later"));
    EXPECT_EQ(second_.Receive(5, 200), "");
  }
  EXPECT_EQ(second_.Receive(5), "later");
  relay.Stop();
  EXPECT_FALSE(relay.Running());
  EXPECT_FALSE(port1_.MonitorRunning());
}

// A line that hangs up stays readable for good; the relay leaves it and goes on with the others
// (a relay that kept waking for it would also never sleep again).
TEST_F(SerialRelayTest, AHungUpLineIsLeftAndTheOthersGoOn) {
  SerialRelay relay(log_);
  int passes = 0;
  relay.SetListened(&port3_, nullptr);
  relay.Start(port1_, port2_, nullptr, nullptr, [&passes] {
    ++passes;
    return std::int64_t{-1};
  });
  third_.HangUp();
  ASSERT_TRUE(first_.Send("still"));
  EXPECT_EQ(second_.Receive(5), "still");
  // The pass that moved the bytes has ended once the lock is free again.
  int settled = 0;
  {
    std::lock_guard lock(relay.Lock());
    settled = passes;
  }
  // The kernel may deliver the pseudo-terminal's hang-up a moment after the bytes: that is one
  // pass more. Then, with nothing more happening, the relay sleeps: its passes stay put (a relay
  // that kept waking for the hung-up line would make many in each wait).
  EXPECT_EQ(first_.Receive(1, 500), "");
  {
    std::lock_guard lock(relay.Lock());
    EXPECT_LE(passes, settled + 1);
    settled = passes;
  }
  EXPECT_EQ(first_.Receive(1, 200), "");
  std::lock_guard lock(relay.Lock());
  EXPECT_EQ(passes, settled);
}

}  // namespace
}  // namespace inkbridge
