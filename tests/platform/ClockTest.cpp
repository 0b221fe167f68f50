/*
 * Checks the broken-down UTC conversion against fixed instants, the fake clock, which moves only
 * when slept or advanced, and that the system clock's steady time grows across a real sleep.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace inkbridge {
namespace {

TEST(ClockTest, BrokenDownUtcOfKnownInstants) {
  struct Case {
    std::int64_t ms;
    BrokenDownTime want;
  };
  // weekday counts from Sunday as 0 and yearday from 0 on 1 January, so 29 February is 31 + 28 =
  // 59; a negative time is floored to the earlier second, leaving 500 ms.
  const Case cases[] = {
      {0, {1970, 1, 1, 0, 0, 0, 0, 4, 0}},
      // 2024-02-29 23:59:59.999, a leap day, Thursday.
      {1709251199999, {2024, 2, 29, 23, 59, 59, 999, 4, 59}},
      // Half a second before the epoch rounds down to the previous second.
      {-500, {1969, 12, 31, 23, 59, 59, 500, 3, 364}},
  };
  for (const auto& c : cases) {
    BrokenDownTime t = Clock::ToUtc(c.ms);
    EXPECT_EQ(t.year, c.want.year) << c.ms;
    EXPECT_EQ(t.month, c.want.month) << c.ms;
    EXPECT_EQ(t.day, c.want.day) << c.ms;
    EXPECT_EQ(t.hour, c.want.hour) << c.ms;
    EXPECT_EQ(t.minute, c.want.minute) << c.ms;
    EXPECT_EQ(t.second, c.want.second) << c.ms;
    EXPECT_EQ(t.millisecond, c.want.millisecond) << c.ms;
    EXPECT_EQ(t.weekday, c.want.weekday) << c.ms;
    EXPECT_EQ(t.yearday, c.want.yearday) << c.ms;
  }
}

TEST(ClockTest, FakeClockSleepsWithoutWaitingAndKeepsOffset) {
  // The second argument is the local offset in minutes, and the steady clock starts at 0.
  // 1709251199000 + 1500 is one instant after 2024-02-29 23:59:59.999 UTC, namely 2024-03-01
  // 00:00:00.500 UTC, so local time is 01:00 on 1 March.
  FakeClock clock(1709251199000, 60);  // UTC+1
  clock.SleepMs(1500);
  clock.SleepMs(-5);  // a negative wait is no wait
  EXPECT_EQ(clock.NowMs(), 1709251200500);
  EXPECT_EQ(clock.SteadyMs(), 1500);
  EXPECT_EQ(clock.SleptMs(), 1500);
  EXPECT_EQ(clock.NowSeconds(), 1709251200);

  BrokenDownTime local = clock.Local();
  EXPECT_EQ(local.month, 3);
  EXPECT_EQ(local.day, 1);
  EXPECT_EQ(local.hour, 1);
  EXPECT_EQ(clock.Utc().hour, 0);

  clock.Advance(1000);
  EXPECT_EQ(clock.SleptMs(), 1500) << "Advance is not a sleep";
  EXPECT_EQ(clock.SteadyMs(), 2500);
}

TEST(ClockTest, SystemClockMovesForward) {
  Clock& clock = Clock::System();
  std::int64_t before = clock.SteadyMs();
  clock.SleepMs(5);
  EXPECT_GE(clock.SteadyMs() - before, 5);
  EXPECT_GT(clock.NowMs(), 1700000000000);
}

}  // namespace
}  // namespace inkbridge
