/*
 * Checks a poster that keeps posting one message to a MessageLoop at a fixed period until it is
 * stopped. The test pumps the loop itself to handle the posts.
 */
#include "platform/PeriodicPoster.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "PseudoTerminal.h"

namespace inkbridge {
namespace {

TEST(PeriodicPosterTest, PostsUntilStoppedAndStopsPromptly) {
  MessageLoop loop;
  std::atomic<int> posts{0};
  loop.SetHandler(0x8453, [&](MessageParam) { ++posts; });
  PeriodicPoster poster;
  // With a 10 ms period, three posts should come well within the 2000 ms limit.
  poster.Start(loop, 0x8453, 10);
  EXPECT_TRUE(poster.Running());
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        loop.RunUntilIdle();
        return posts >= 3;
      },
      2000));

  // A long period does not hold up the stop.
  poster.Start(loop, 0x8453, 60000);
  const auto before = std::chrono::steady_clock::now();
  poster.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_FALSE(poster.Running());
  // Posts queued before the stop are handled first. The count after 50 ms more must be unchanged,
  // so nothing was posted after Stop returned.
  loop.RunUntilIdle();
  const int afterStop = posts;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  loop.RunUntilIdle();
  EXPECT_EQ(posts, afterStop);
}

}  // namespace
}  // namespace inkbridge
