#pragma once

#include <cstdint>
#include <mutex>

namespace inkbridge {

// Calendar time split into fields, as the logs and file names want it.
struct BrokenDownTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int weekday = 4;  // 0 = Sunday
  int yearday = 0;  // 0..365
};

// Every wait and every time rule of the bridge goes through a Clock, so tests can replace it
// instead of sleeping.
class Clock {
 public:
  virtual ~Clock() = default;

  // Wall-clock time in milliseconds since 1970-01-01 UTC.
  virtual std::int64_t NowMs() const = 0;
  // A tick count that never goes back (the loop's time-outs and intervals use it).
  virtual std::int64_t SteadyMs() const = 0;
  virtual void SleepMs(std::int64_t ms) = 0;

  std::int64_t NowSeconds() const;
  BrokenDownTime Utc() const;
  BrokenDownTime Local() const;
  // Local time of any instant, in this clock's time zone.
  virtual BrokenDownTime LocalAt(std::int64_t epochMs) const;

  // The process's real clock.
  static Clock& System();

  static BrokenDownTime ToUtc(std::int64_t epochMs);
  static BrokenDownTime ToLocal(std::int64_t epochMs);
};

class SystemClock final : public Clock {
 public:
  std::int64_t NowMs() const override;
  std::int64_t SteadyMs() const override;
  void SleepMs(std::int64_t ms) override;
};

// A clock that only moves when told to. Sleeping advances it at once, so code that waits runs
// through its waits immediately in tests. Local time is UTC shifted by a fixed offset, so tests do
// not depend on the machine's time zone.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::int64_t epochMs = 0, int utcOffsetMinutes = 0);

  std::int64_t NowMs() const override;
  std::int64_t SteadyMs() const override;
  void SleepMs(std::int64_t ms) override;
  BrokenDownTime LocalAt(std::int64_t epochMs) const override;

  void Advance(std::int64_t ms);
  void SetNowMs(std::int64_t epochMs);
  // Total time spent in SleepMs, to check what a sequence would have waited.
  std::int64_t SleptMs() const;

 private:
  mutable std::mutex mutex_;
  std::int64_t now_;
  std::int64_t steady_ = 0;
  std::int64_t slept_ = 0;
  int offsetMinutes_;
};

}  // namespace inkbridge
