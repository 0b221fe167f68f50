#include "platform/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Clock.h"

namespace inkbridge {
namespace {

using Fired = std::vector<std::pair<std::int64_t, unsigned>>;  // (clock time, timer id)

class MessageLoopTimerTest : public ::testing::Test {
 protected:
  MessageLoopTimerTest() {
    loop.SetTimerHandler([this](unsigned id) { fired.emplace_back(clock.SteadyMs(), id); });
  }

  FakeClock clock;
  MessageLoop loop{clock};
  Fired fired;
};

TEST_F(MessageLoopTimerTest, TimersFireInPeriodOrderAndTiesInTheOrderTheyWereSet) {
  loop.SetTimer(0x700, 500);
  loop.SetTimer(0x300, 1000);
  loop.SetTimer(0x111, 1000);
  loop.RunFor(2000);
  Fired want = {{500, 0x700},  {1000, 0x700}, {1000, 0x300}, {1000, 0x111},
                {1500, 0x700}, {2000, 0x700}, {2000, 0x300}, {2000, 0x111}};
  EXPECT_EQ(fired, want);
}

TEST_F(MessageLoopTimerTest, SetTimerOfAnExistingIdReplacesItAndKillTimerStopsIt) {
  loop.SetTimer(0x300, 1000);
  loop.RunFor(600);
  loop.SetTimer(0x300, 400);  // restarts from now with the new period
  loop.RunFor(900);
  EXPECT_EQ(fired, (Fired{{1000, 0x300}, {1400, 0x300}}));

  EXPECT_TRUE(loop.HasTimer(0x300));
  EXPECT_TRUE(loop.KillTimer(0x300));
  EXPECT_FALSE(loop.HasTimer(0x300));
  EXPECT_FALSE(loop.KillTimer(0x300));
  loop.RunFor(5000);
  EXPECT_EQ(fired.size(), 2u);
}

TEST_F(MessageLoopTimerTest, TimerKilledOrReplacedByItsOwnHandlerObeys) {
  int ticks = 0;
  loop.SetTimerHandler([&](unsigned id) {
    fired.emplace_back(clock.SteadyMs(), id);
    if (id == 0x700 && ++ticks == 2) loop.KillTimer(0x700);  // Komori stops its timer mid-transfer
    if (id == 0x2000) loop.SetTimer(0x2000, 3000);
  });
  loop.SetTimer(0x700, 500);
  loop.SetTimer(0x2000, 1000);
  loop.RunFor(5000);
  EXPECT_EQ(fired, (Fired{{500, 0x700}, {1000, 0x700}, {1000, 0x2000}, {4000, 0x2000}}));
}

TEST_F(MessageLoopTimerTest, OverdueTimerFiresOnceAndKeepsItsGrid) {
  // The first tick blocks the loop for 3.5 s, as a console exchange does.
  loop.SetTimerHandler([this](unsigned id) {
    fired.emplace_back(clock.SteadyMs(), id);
    if (fired.size() == 1) clock.SleepMs(3500);
  });
  loop.SetTimer(0x300, 1000);
  loop.RunFor(6000);
  EXPECT_EQ(fired, (Fired{{1000, 0x300}, {4500, 0x300}, {5000, 0x300}, {6000, 0x300}}));
}

TEST_F(MessageLoopTimerTest, PeriodsBelowTheMinimumAreRaised) {
  loop.SetTimer(0x2000, 0);
  loop.RunFor(35);
  EXPECT_EQ(fired, (Fired{{10, 0x2000}, {20, 0x2000}, {30, 0x2000}}));
}

TEST_F(MessageLoopTimerTest, PostedWorkGoesBeforeATimerThatIsDue) {
  std::vector<std::string> order;
  loop.SetTimerHandler([&](unsigned) {
    order.push_back("timer");
    loop.Post(1);
  });
  loop.SetHandler(1, [&](MessageParam) { order.push_back("message"); });
  loop.SetTimer(0x300, 1000);
  clock.Advance(1000);
  loop.Post(1);
  loop.RunUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"message", "timer", "message"}));
}

// Under a flood of folder changes the keep-alive keeps its period, the changes that pile up
// during a long exchange are one pending tick, and a stop overtakes them.
TEST_F(MessageLoopTimerTest, AFloodOfPostsNeitherStarvesTimersNorGrowsTheQueueNorDelaysAStop) {
  std::vector<std::string> order;
  int ticks = 0;
  loop.SetHandler(1, [&](MessageParam) {
    order.push_back("tick");
    // Each tick is a 300 ms exchange during which three more changes arrive, for ten ticks.
    ++ticks;
    for (int i = 0; i < 3; ++i) {
      clock.Advance(100);
      if (ticks <= 10) loop.PostOnce(1);
    }
    if (ticks == 10) loop.PostFirst([&] { order.push_back("stop"); });
  });
  loop.SetTimerHandler([&](unsigned) { order.push_back("keep-alive"); });
  loop.SetTimer(0x300, 1000);
  EXPECT_TRUE(loop.PostOnce(1));
  EXPECT_TRUE(loop.PostOnce(1));  // already waiting: not queued twice
  loop.RunFor(3000);

  // A tick every 300 ms, eleven in all (the changes during one tick are one more tick); the
  // keep-alive once it is due, after at most one tick; the stop before the tick waiting.
  const std::vector<std::string> want = {"tick", "tick", "tick",       "tick",       "keep-alive",
                                         "tick", "tick", "tick",       "keep-alive", "tick",
                                         "tick", "tick", "keep-alive", "stop",       "tick"};
  EXPECT_EQ(order, want);
}

TEST(MessageLoopTest, PostsFromSeveralThreadsAreHandledOnTheLoopThreadInOrderPerSender) {
  constexpr int kSenders = 4;
  constexpr int kEach = 500;
  MessageLoop* loopPtr = nullptr;
  std::promise<MessageLoop*> made;
  std::map<MessageParam, std::vector<MessageParam>> seen;  // only touched on the loop thread
  std::atomic<bool> offThread{false};
  std::thread::id loopThread;
  std::promise<void> sendersDone;

  std::thread runner([&] {
    MessageLoop loop;
    loopThread = std::this_thread::get_id();
    int total = 0;
    auto record = [&](MessageParam wParam) {
      if (std::this_thread::get_id() != loopThread) offThread = true;
      seen[wParam / 10000].push_back(wParam % 10000);
      if (++total == kSenders * kEach) loop.Quit();
    };
    loop.SetHandler(0x8450, record);
    made.set_value(&loop);
    loop.Run();
    sendersDone.get_future().wait();  // the loop outlives every thread that posts to it
  });
  loopPtr = made.get_future().get();

  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&, s] {
      for (int i = 0; i < kEach; ++i) {
        MessageParam wParam = static_cast<MessageParam>(s * 10000 + i);
        if (s == kSenders - 1 && i % 2 == 1) {
          // Closures share the queue with messages and keep their place in it.
          loopPtr->PostTask([loopPtr, wParam] { loopPtr->Send(0x8450, wParam); });
        } else {
          loopPtr->Post(0x8450, wParam);
        }
      }
    });
  }
  for (std::thread& t : senders) t.join();
  sendersDone.set_value();
  runner.join();

  EXPECT_FALSE(offThread);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kSenders));
  for (const auto& [sender, values] : seen) {
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kEach)) << sender;
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(values[i], static_cast<MessageParam>(i)) << sender;
  }
}

TEST(MessageLoopTest, SendOnTheLoopThreadRunsTheHandlerAtOnce) {
  FakeClock clock;
  MessageLoop loop(clock);
  std::vector<std::string> order;
  loop.SetHandler(0x844c, [&](MessageParam busy) { order.push_back(busy ? "busy" : "idle"); });
  loop.SetTimerHandler([&](unsigned) {
    EXPECT_TRUE(loop.Send(0x844c, 1));
    order.push_back("write");
    EXPECT_TRUE(loop.Send(0x844c, 0));
  });
  loop.SetTimer(0x300, 1000);
  loop.RunFor(1000);
  EXPECT_EQ(order, (std::vector<std::string>{"busy", "write", "idle"}));

  EXPECT_FALSE(loop.Send(0x9999)) << "no handler, nothing ran";
  loop.SetHandler(0x844c, nullptr);
  EXPECT_FALSE(loop.Send(0x844c, 1)) << "an empty handler removes it";
  EXPECT_EQ(order.size(), 3u);
}

class RunningLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    std::promise<void> running;
    thread_ = std::thread([this, &running] {
      loop_.PostTask([&running] { running.set_value(); });
      loop_.Run();
    });
    running.get_future().wait();  // from here on the loop thread is the runner
  }
  void TearDown() override {
    loop_.Quit();
    if (thread_.joinable()) thread_.join();
  }

  MessageLoop loop_;
  std::thread thread_;
};

TEST_F(RunningLoop, SendFromAnotherThreadWaitsUntilTheLoopHandledIt) {
  std::thread::id handledOn;
  bool done = false;
  loop_.SetHandler(0x8455, [&](MessageParam) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    handledOn = std::this_thread::get_id();
    done = true;
  });
  EXPECT_FALSE(loop_.IsLoopThread());
  EXPECT_TRUE(loop_.Send(0x8455));
  EXPECT_TRUE(done);
  EXPECT_EQ(handledOn, thread_.get_id());

  int local = 0;  // the closure may use the caller's frame: Invoke returns only after it ran
  EXPECT_TRUE(loop_.Invoke([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    local = 42;
  }));
  EXPECT_EQ(local, 42);
  EXPECT_FALSE(loop_.Send(0x9999)) << "no handler";
}

TEST_F(RunningLoop, QuitEndsRunWhileATimerIsFarAway) {
  loop_.SetTimer(0x300, 24LL * 3600 * 1000);
  loop_.Quit();
  thread_.join();  // would hang if Run kept waiting for the timer
  EXPECT_TRUE(loop_.HasQuit());
}

TEST(MessageLoopTest, QuitFromAHandlerDropsQueuedWorkAndRefusesMore) {
  MessageLoop loop;
  std::vector<MessageParam> handled;
  loop.SetHandler(1, [&](MessageParam w) {
    handled.push_back(w);
    if (w == 2) loop.Quit();
  });
  for (MessageParam w = 1; w <= 4; ++w) ASSERT_TRUE(loop.Post(1, w));
  loop.Run();
  EXPECT_EQ(handled, (std::vector<MessageParam>{1, 2}));
  EXPECT_FALSE(loop.Post(1, 5));
  EXPECT_FALSE(loop.PostTask([] {}));
  loop.Run();  // returns at once after a quit
  EXPECT_EQ(handled.size(), 2u);
}

TEST(MessageLoopTest, SendFromAnotherThreadIsReleasedWhenTheLoopQuits) {
  MessageLoop loop;  // owned by this thread, which never runs it
  bool ran = false;
  loop.SetHandler(0x8452, [&](MessageParam) { ran = true; });
  std::promise<bool> result;
  std::thread sender([&] { result.set_value(loop.Send(0x8452)); });
  loop.Quit();
  EXPECT_FALSE(result.get_future().get());
  sender.join();
  EXPECT_FALSE(ran);
  bool invoked = true;
  std::thread late([&] { invoked = loop.Invoke([] {}); });
  late.join();
  EXPECT_FALSE(invoked) << "refused at once after the quit";
  EXPECT_TRUE(loop.Invoke([] {})) << "the loop's own thread still runs a closure at once";
}

}  // namespace
}  // namespace inkbridge
