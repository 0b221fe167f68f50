#pragma once

#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace inkbridge {

// Dated copies of the files the bridge handled (job files, the configuration, the activity log),
// kept in an archive folder ("Logs") for whoever has to find out later what happened.
class ArchiveCopy {
 public:
  // Copies sourcePath into folder under DatedName(local now, name), then waits 50 ms. With prune,
  // first deletes the dated copies older than ten days (see Prune). An empty sourcePath only
  // prunes. An earlier copy with the same dated name and other content is never overwritten: the
  // copy then takes the next free second. True when a copy was made.
  static bool Make(Clock& clock, std::string_view folder, std::string_view name,
                   std::string_view sourcePath, bool prune);

  // Deletes every file in folder whose name is at least 9 characters long and begins with eight
  // digits that, read as a date number (YYYYMMDD), are at least 1 and below the local date ten days
  // ago. Returns how many files were deleted.
  static int Prune(const Clock& clock, std::string_view folder);

  // "%Y%m%d_%H%M%S_" + name.
  static std::string DatedName(const BrokenDownTime& local, std::string_view name);
};

}  // namespace inkbridge
