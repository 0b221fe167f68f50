/*
 * Checks that a started TerminationSignals hands a SIGTERM sent to this process to its callback,
 * and that Stop returns with no second delivery.
 */
#include "platform/TerminationSignals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace inkbridge {
namespace {

TEST(TerminationSignalsTest, SignalsReachTheWaiterAndStopEndsIt) {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<int> seen;
  {
    TerminationSignals signals;
    ASSERT_TRUE(signals.Start([&](int signal) {
      std::lock_guard lock(mutex);
      seen.push_back(signal);
      arrived.notify_all();
    }));
    // The callback may run on another thread, so the result passes through a mutex and a condition
    // variable with a 10 s limit.
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return !seen.empty(); }));
    EXPECT_EQ(seen.front(), SIGTERM);
    lock.unlock();
    signals.Stop();  // returns: the waiter is joined
  }
  // After the object has gone out of scope, exactly one signal has been seen.
  EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
}  // namespace inkbridge
