#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace inkbridge::test {

// 2024-03-15 10:00:00 UTC: the suite's files in these tests are dated from then, well before any
// file or folder a test makes without a date.
constexpr std::int64_t kTenOClock = 1710496800000;
constexpr std::int64_t kMinute = 60000;

// Gives a file or folder a last-write time.
inline bool Date(const std::string& path, std::int64_t lastWriteMs) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(lastWriteMs / 1000);
  times[0].tv_nsec = static_cast<long>(lastWriteMs % 1000) * 1000000;
  times[1] = times[0];
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 &&
         FileSystem::Current().LastWriteMs(path) == lastWriteMs;
}

// Writes a file and dates it, as a file the suite left some time ago would be.
inline bool PutFile(const std::string& path, std::int64_t lastWriteMs,
                    std::string_view content = "<x/>") {
  return FileSystem::Current().WriteBytes(path, content) && Date(path, lastWriteMs);
}

// Asks look() until it no longer wants to be asked again later, moving the clock on by the time it
// names each time (a few times at most): what a loop sees once the suite's files have settled.
template <typename Look>
auto LookUntilSettled(FakeClock& clock, Look look) {
  auto found = look();
  for (int again = 0; again < 4 && found.recheckMs > 0; ++again) {
    clock.Advance(found.recheckMs);
    found = look();
  }
  return found;
}

}  // namespace inkbridge::test
