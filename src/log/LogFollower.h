#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "log/LogDecoder.h"
#include "platform/Clock.h"

namespace inkbridge {

// Reads an activity log file record by record as it grows, also across rotations (the file is
// deleted and started anew): only what was added since the last read is read and decoded.
class LogFollower {
 public:
  struct Batch {
    bool readable = false;           // false while the file is missing or cannot be read
    bool restarted = false;          // the file was started anew since the last read
    std::vector<LogRecord> records;  // offsets count from the start of the file
    std::size_t skipped = 0;         // bytes that were no whole record
  };

  explicit LogFollower(std::string path);

  // Reads and decodes what was added. atEnd: nothing more is coming, so a record cut short at the
  // end counts as skipped instead of waiting for its rest.
  Batch Poll(bool atEnd);

  // Polls until stop() returns true, handing every batch to sink and sleeping pollMs on clock
  // between two polls.
  void Follow(const std::function<void(const Batch&)>& sink, const std::function<bool()>& stop,
              Clock& clock, std::int64_t pollMs);

 private:
  // True when the file at path_ is no longer the one read so far.
  bool WasReplaced(std::uint64_t size) const;

  std::string path_;
  std::uint64_t offset_ = 0;  // bytes of the file read so far
  std::string head_;          // its first bytes, to notice a new file of the same name
  std::string pending_;       // read, but not yet a whole record
};

}  // namespace inkbridge
