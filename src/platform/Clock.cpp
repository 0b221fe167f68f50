/*
 * Turns epoch milliseconds into calendar fields through the C library, and supplies the real clock
 * and a test clock. The base class builds NowSeconds, Utc and Local from NowMs and LocalAt, so a
 * subclass that overrides those two changes the derived results as well. FakeClock's LocalAt
 * shifts UTC by its fixed offset instead of consulting the machine's time zone. FakeClock guards
 * all its counters with one mutex, so a test may drive it from several threads.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace inkbridge {

namespace {

BrokenDownTime FromTm(const std::tm& tm, std::int64_t epochMs) {
  BrokenDownTime t;
  // std::tm counts years from 1900 and months from 0, while BrokenDownTime holds the calendar year
  // and months 1..12.
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  // For an instant before 1970 the remainder is negative: -1 ms gives -1, turned into 999, which
  // matches the floored second -1 from FloorSeconds (23:59:59.999).
  std::int64_t ms = epochMs % 1000;
  t.millisecond = static_cast<int>(ms < 0 ? ms + 1000 : ms);
  t.weekday = tm.tm_wday;
  t.yearday = tm.tm_yday;
  return t;
}

std::time_t FloorSeconds(std::int64_t epochMs) {
  std::int64_t s = epochMs / 1000;
  // Integer division truncates toward zero, so -1500 / 1000 gives -1, and the negative remainder
  // steps it down to -2.
  if (epochMs % 1000 < 0) --s;
  return static_cast<std::time_t>(s);
}

}  // namespace

std::int64_t Clock::NowSeconds() const {
  return static_cast<std::int64_t>(FloorSeconds(NowMs()));
}

BrokenDownTime Clock::Utc() const {
  return ToUtc(NowMs());
}

BrokenDownTime Clock::Local() const {
  return LocalAt(NowMs());
}

BrokenDownTime Clock::LocalAt(std::int64_t epochMs) const {
  return ToLocal(epochMs);
}

BrokenDownTime Clock::ToUtc(std::int64_t epochMs) {
  std::time_t s = FloorSeconds(epochMs);
  std::tm tm{};
  gmtime_r(&s, &tm);
  return FromTm(tm, epochMs);
}

BrokenDownTime Clock::ToLocal(std::int64_t epochMs) {
  std::time_t s = FloorSeconds(epochMs);
  std::tm tm{};
  localtime_r(&s, &tm);
  return FromTm(tm, epochMs);
}

Clock& Clock::System() {
  // A function-local static is built on first use, and C++ makes that initialisation happen once
  // even when several threads call at the same time.
  static SystemClock clock;
  return clock;
}

std::int64_t SystemClock::NowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::SteadyMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepMs(std::int64_t ms) {
  // A zero or negative duration returns at once instead of reaching sleep_for.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

FakeClock::FakeClock(std::int64_t epochMs, int utcOffsetMinutes)
    : now_(epochMs), offsetMinutes_(utcOffsetMinutes) {}

std::int64_t FakeClock::NowMs() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::int64_t FakeClock::SteadyMs() const {
  std::lock_guard lock(mutex_);
  return steady_;
}

void FakeClock::SleepMs(std::int64_t ms) {
  if (ms <= 0) return;
  std::lock_guard lock(mutex_);
  // Sleeping moves wall time and steady time together and adds to the slept total. Advance moves
  // the same two values without counting sleep, while SetNowMs moves only wall time, so steady
  // time never goes back.
  now_ += ms;
  steady_ += ms;
  slept_ += ms;
}

BrokenDownTime FakeClock::LocalAt(std::int64_t epochMs) const {
  // The offset is applied before the UTC conversion: with an offset of 120 minutes, epoch 0 reads
  // as 02:00.
  return ToUtc(epochMs + static_cast<std::int64_t>(offsetMinutes_) * 60000);
}

void FakeClock::Advance(std::int64_t ms) {
  std::lock_guard lock(mutex_);
  now_ += ms;
  steady_ += ms;
}

void FakeClock::SetNowMs(std::int64_t epochMs) {
  std::lock_guard lock(mutex_);
  now_ = epochMs;
}

std::int64_t FakeClock::SleptMs() const {
  std::lock_guard lock(mutex_);
  return slept_;
}

}  // namespace inkbridge
