#include "devices/TouchscreenSync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DatagramReceiver.h"
#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

// A fake clock that writes down, in one timeline, the datagrams that reached the receiver and
// each wait: before a wait it takes what arrived (loopback datagrams are in the receiver's queue
// as soon as they are sent), so the order of commands and pauses is exactly what the receiver
// saw. Consecutive waits are added up into one "wait N" entry.
class TimelineClock final : public Clock {
 public:
  explicit TimelineClock(test::DatagramReceiver& receiver) : receiver_(receiver) {}

  std::int64_t NowMs() const override { return fake_.NowMs(); }
  std::int64_t SteadyMs() const override { return fake_.SteadyMs(); }
  void SleepMs(std::int64_t ms) override {
    std::lock_guard lock(mutex_);
    TakeArrived();
    if (!timeline_.empty() && timeline_.back().starts_with("wait ")) {
      waited_ += ms;
      timeline_.back() = "wait " + std::to_string(waited_);
    } else {
      waited_ = ms;
      timeline_.push_back("wait " + std::to_string(ms));
    }
    fake_.SleepMs(ms);
  }

  std::vector<std::string> Timeline() {
    std::lock_guard lock(mutex_);
    TakeArrived();
    return timeline_;
  }

 private:
  void TakeArrived() {
    for (std::string& text : receiver_.Take()) timeline_.push_back(std::move(text));
  }

  test::DatagramReceiver& receiver_;
  FakeClock fake_;
  std::mutex mutex_;
  std::vector<std::string> timeline_;
  std::int64_t waited_ = 0;
};

class TouchscreenSyncTest : public ::testing::Test {
 protected:
  TouchscreenSyncTest() {
    run.settings.mode = 2;
    run.settings.width = 800;
    run.settings.height = 600;
    run.settings.ip = "127.0.0.1";
    run.settings.port = receiver.port();
    run.units = 2;
    run.unitValues = {11, 22};
  }

  std::vector<std::string> Lines() {
    std::lock_guard lock(logMutex);
    return logLines;
  }
  bool Logged(const std::string& text) {
    const auto lines = Lines();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }

  test::DatagramReceiver receiver;
  TimelineClock clock{receiver};
  std::mutex logMutex;
  std::vector<std::string> logLines;
  TouchscreenSync sync{clock, [this](int, const std::string& text) {
                         std::lock_guard lock(logMutex);
                         logLines.push_back(text);
                       }};
  TouchscreenRun run;
};

TouchscreenScript Script(std::string start, std::vector<std::string> units, std::string end) {
  units.resize(16);
  return {std::move(start), std::move(units), std::move(end)};
}

TEST_F(TouchscreenSyncTest, AScriptedRunSendsItsCommandsInOrderWithTheirPauses) {
  // U3 is configured but the press has two units: it never runs.
  run.scripts = {
      Script("s;1;10;20;100#s;3;ignored", {"u;2;VALUE;5", "u;1;30;40", "u;2;NEVER"}, "e;2;RETURN")};
  sync.RunScripted(run);
  EXPECT_EQ(clock.Timeline(),
            (std::vector<std::string>{"wait 1000", "800x600s", "wait 500", "10x20a", "--c",
                                      "wait 110",  // the click, then the type-3 item
                                      "11k", "wait 5", "30x40a", "100x100c", "wait 10", "RETURNk",
                                      "wait 1510"}));
  EXPECT_FALSE(Logged("keyboard: NEVER"));
  for (const char* line : {"click: 10 x 20", "click d: 100", "keyboard: 11", "keyboard d: 5",
                           "click: 30 x 40", "click d: 10", "keyboard: RETURN"}) {
    EXPECT_TRUE(Logged(line)) << line;
  }
}

TEST_F(TouchscreenSyncTest, ScriptsOfARunFollowOneAnotherOnOneConnection) {
  run.units = 1;
  run.scripts = {Script("", {"a;2;VALUE;0"}, ""), Script("b;2;D;0", {"c;2;VALUE;0"}, "d;2;E;0")};
  sync.RunScripted(run);
  EXPECT_EQ(clock.Timeline(), (std::vector<std::string>{"wait 1000", "800x600s", "wait 500", "11k",
                                                        "Dk", "11k", "Ek", "wait 1500"}));
}

TEST_F(TouchscreenSyncTest, AReceiverThatIsGoneCostsLogLinesNotTheScript) {
  receiver.Close();
  run.scripts = {Script("", {"u;2;A;0", "u;2;B;0"}, "e;2;C;0")};
  sync.RunScripted(run);
  // The first datagram goes out; the refusal that comes back fails the following sends.
  EXPECT_TRUE(Logged("Failed write. Send function."));
  EXPECT_TRUE(Logged("keyboard: C"));

  logLines.clear();
  run.settings.ip = "no address";
  sync.RunScripted(run);
  const auto lines = Lines();
  EXPECT_TRUE(Logged("Failed connect Soket 22"));
  // The size and each of the three keys: every send reports the missing socket.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Failed write. Invalid socket."), 4);
  EXPECT_TRUE(Logged("keyboard: C"));
}

TEST_F(TouchscreenSyncTest, OnlyItsOwnModeStartsAWorker) {
  run.settings.ip = "no address";
  run.scripts = {Script("s;2;X;0", {}, "")};
  run.settings.mode = 0;
  EXPECT_FALSE(sync.StartScripted(run, {}));
  EXPECT_FALSE(sync.StartKeySequence(run, {}));
  run.settings.mode = 1;
  EXPECT_FALSE(sync.StartScripted(run, {}));
  run.settings.mode = 2;
  EXPECT_FALSE(sync.StartKeySequence(run, {}));
  // No connection was ever tried: a connect to "no address" would have failed aloud.
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"exit sync touchscreen 2!", "exit sync touchscreen 2!"}));
  EXPECT_TRUE(clock.Timeline().empty());
}

TEST_F(TouchscreenSyncTest, TheKeySequenceSendsEachCombinationAndLeavesATrace) {
  test::TempFolder folder;
  TouchscreenSync traced(clock, {}, folder.path());
  run.settings.mode = 1;
  run.settings.keySequence = "CTRL&ALT&w#F10#RETURN";
  std::atomic<bool> done{false};
  ASSERT_TRUE(traced.StartKeySequence(run, [&] { done = true; }));
  // The fake clock runs through the waits at once.
  for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(done);
  EXPECT_FALSE(traced.Running());
  EXPECT_EQ(clock.Timeline(),
            (std::vector<std::string>{"wait 3000", "CTRL&ALT&w&k", "wait 200", "F10&k", "wait 200",
                                      "RETURN&k", "wait 200"}));
  EXPECT_EQ(FileSystem::Current().ReadBytes(folder / "1.txt").value_or(""), "start sync 1\n");
  EXPECT_EQ(FileSystem::Current().ReadBytes(folder / "2.txt").value_or(""),
            "keys CTRL&ALT&w#F10#RETURN\n");
}

TEST(TouchscreenSyncStopTest, AWorkerInALongPauseIsStoppedAndASecondStartRefused) {
  std::vector<std::string> lines;
  std::mutex mutex;
  TouchscreenSync sync(Clock::System(), [&](int, const std::string& text) {
    std::lock_guard lock(mutex);
    lines.push_back(text);
  });
  TouchscreenRun run;
  run.settings.mode = 2;
  run.settings.ip = "127.0.0.1";
  run.settings.port = 9;
  run.units = 0;
  run.scripts = {TouchscreenScript{"s;2;A;600000", {}, ""}};
  std::atomic<bool> done{false};
  ASSERT_TRUE(sync.StartScripted(run, [&] { done = true; }));
  EXPECT_TRUE(sync.Running());
  EXPECT_FALSE(sync.StartScripted(run, {}));
  sync.Stop();
  EXPECT_FALSE(sync.Running());
  EXPECT_FALSE(done);  // a stopped run has not synchronised anything
  std::lock_guard lock(mutex);
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "The touch-screen synchronisation is still running"),
      lines.end());
}

}  // namespace
}  // namespace inkbridge
