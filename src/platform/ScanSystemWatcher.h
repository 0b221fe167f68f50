#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileWatcher.h"
#include "platform/MessageLoop.h"
#include "platform/WatchEntry.h"

namespace inkbridge {

// The helper thread that notices a new measurement log of the scan system: it posts its message
// when a file newer than every file seen so far matches one of the patterns, then keeps quiet for
// a second.
class ScanSystemWatcher {
 public:
  // A log is written in a few pieces; it is taken once it has been quiet this long.
  static constexpr std::int64_t kSettleMs = 100;
  static constexpr std::int64_t kHoldoffMs = 1000;

  explicit ScanSystemWatcher(MessageLoop& loop, Clock& clock = Clock::System());

  // Starts watching the patterns (at most two are used). knownNewestMs is the time of the last
  // log already taken over (LastDate, whole seconds); empty means the newest log there is now. With
  // no patterns nothing is watched and the result is true. note as FileWatcher::Start.
  bool Start(std::vector<WatchPattern> patterns, unsigned message,
             std::optional<std::int64_t> knownNewestMs, std::string& note);
  void Stop();
  bool IsRunning() const;

 private:
  FileWatcher watcher_;
};

}  // namespace inkbridge
