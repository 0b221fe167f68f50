#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace inkbridge {

// Tells when a file the suite drops into an exchange folder may be taken, as hot-folder software
// does: its size and last-write time have stayed the same for kSettleMs, nobody holds it open for
// writing as far as the system can tell, and it parses as XML. The suite may write a job in place
// and in pieces, so a file that merely exists can still be half a job.
//
// A file that holds still but cannot be read or does not parse is given kUnreadableMs more: a
// writer may pause between pieces for longer than kSettleMs. After that it is handed over all the
// same, so that the job loop fails it as it fails any bad job (status, archived copy, deleted)
// instead of waiting for it forever. Any change of the file starts its time again.
//
// The settling time runs from the file's last write as its time stamp tells, when the watch
// first sees the file shortly after it (at most kWriteCreditMs after); the rest of it the watch
// sees for itself, so the file is looked at again, unchanged, at least kSettleMs - kWriteCreditMs
// after the first look.
//
// The watch remembers each file between looks, so the loop never sleeps for it; it is asked again
// at the next tick or when Check says. Time comes from the clock's steady count; only the credit
// compares the file's time stamp with the wall clock.
class StableFileWatch {
 public:
  static constexpr std::int64_t kSettleMs = 300;
  static constexpr std::int64_t kUnreadableMs = 5000;
  // At most this much of the time since the file's last write, before the watch first saw it, is
  // counted towards kSettleMs.
  static constexpr std::int64_t kWriteCreditMs = 50;

  struct Verdict {
    enum State { kReady, kWaiting, kGone } state = kGone;
    // kWaiting: look again after this long.
    std::int64_t recheckMs = 0;
    // kReady: false when the grace ran out and the file is still no whole XML document (or is
    // still held open for writing): it must be failed, not read for whatever part of it parses.
    bool whole = true;
  };

  explicit StableFileWatch(Clock& clock) : clock_(clock) {}

  Verdict Check(const std::string& path);

 private:
  struct Seen {
    std::uint64_t size = 0;
    std::int64_t lastWriteMs = 0;
    std::int64_t sinceMs = 0;      // steady time at which this size and time were first seen
    std::int64_t lastCheckMs = 0;  // for forgetting files nobody asks about any more
  };

  // True when the file can be read as the job loop will read it and parses as XML.
  static bool Readable(const std::string& path);
  // The XML model reads a text cut short after some of its elements without complaint (closing
  // tags missing at the end are no error), and a job still being written is exactly that: here
  // the first element must be closed as well.
  static bool IsWholeElement(std::string_view text);
  void ForgetOld(std::int64_t nowMs);

  Clock& clock_;
  std::map<std::string, Seen> files_;
};

}  // namespace inkbridge
