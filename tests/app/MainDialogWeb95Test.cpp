// What the job loop does for the System 95 web console beyond the common cycle: the keep-alive
// schedule and the poll for keys the stations send on their own.
#include <gtest/gtest.h>

#include "MainDialogBench.h"
#include "app/LoopMessages.h"

namespace inkbridge {
namespace {

using test::Bench;

TEST(MainDialogWeb95Test, TheKeepAliveLeavesOnceEveryKeepAliveTimerTicksAndNeverInDemoMode) {
  for (const bool demo : {false, true}) {
    Bench b("MAN LoopWeb", 1, demo);
    b.config.AssignInteger("KeepAliveTimer", 30, ConfigSource::Ini);
    ASSERT_TRUE(b.Dialog().Start());
    EXPECT_TRUE(b.loop.HasTimer(kTimerWebArcnet));
    EXPECT_TRUE(b.loop.HasTimer(kTimerArcnetKeepAlive));
    const std::int64_t start = b.clock.NowMs();
    b.loop.RunFor(1000 * 95 + 10);
    if (demo) {
      EXPECT_TRUE(b.driver->keepAliveTimes.empty());
      continue;
    }
    ASSERT_EQ(b.driver->keepAliveTimes.size(), 3u);
    // The counter reaches 30 on the 31st tick, and then every 30 ticks.
    EXPECT_EQ(b.driver->keepAliveTimes[0] - start, 31 * 1000);
    EXPECT_EQ(b.driver->keepAliveTimes[1] - b.driver->keepAliveTimes[0], 30 * 1000);
    EXPECT_EQ(b.driver->keepAliveTimes[2] - b.driver->keepAliveTimes[1], 30 * 1000);

    // A stopped loop sends nothing.
    b.Dialog().Stop();
    b.loop.RunFor(1000 * 40);
    EXPECT_EQ(b.driver->keepAliveTimes.size(), 3u);
  }
}

TEST(MainDialogWeb95Test, TheStationsAreListenedToOnlyWhileTheLoopRunsAndNoTransferDoes) {
  Bench b("MAN LoopWeb", 1);
  b.Dialog();
  b.Post(kMsgSystem95Poll);
  EXPECT_EQ(b.driver->polls, 0);
  ASSERT_TRUE(b.Dialog().Start());
  b.Post(kMsgSystem95Poll);
  EXPECT_GE(b.driver->polls, 1);
  const int before = b.driver->polls;
  b.loop.Send(kMsgTransferBusy, 1);
  b.Post(kMsgSystem95Poll);
  b.loop.Send(kMsgTransferBusy, 0);
  b.Dialog().Stop();
  b.Post(kMsgSystem95Poll);
  EXPECT_EQ(b.driver->polls, before);
}

}  // namespace
}  // namespace inkbridge
