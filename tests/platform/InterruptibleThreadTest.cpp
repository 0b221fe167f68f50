#include "platform/InterruptibleThread.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>

namespace inkbridge {
namespace {

// The body sleeps in a call that only a signal ends, as the kernel's wait for modem lines does.
// Stopping must end it whether the call is under way or not yet entered.
TEST(InterruptibleThreadTest, StopEndsABodyBlockedInACallNoDescriptorCanWake) {
  for (const bool waitUntilBlocked : {true, false}) {
    SCOPED_TRACE(waitUntilBlocked ? "blocked in the call" : "stopped at once");
    InterruptibleThread thread;
    std::atomic<int> interrupted{0};
    std::atomic<bool> entered{false};
    thread.Start([&](const std::atomic<bool>& stopping) {
      while (!stopping) {
        entered = true;
        ::pause();  // returns only when a handled signal arrives
        ++interrupted;
      }
    });
    EXPECT_TRUE(thread.IsRunning());
    if (waitUntilBlocked) {
      while (!entered) ::usleep(1000);
    }
    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.Stop());
    if (waitUntilBlocked) {
      EXPECT_GE(interrupted, 1);
    }
  }
}

}  // namespace
}  // namespace inkbridge
