#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace inkbridge {

// The job files of exchange folders, looked at every tick without reading the whole folder every
// tick. The suite leaves previews beside every preset, and a folder that is never cleaned can hold
// tens of thousands of them: reading its listing each second would cost far more than the rest of
// an idle loop. So the names matching JobFileScan::kPattern are kept, and the folder is listed
// again only when its own last-write time has moved (a file was added, removed or renamed). The
// names kept are looked at one by one every time, so a job rewritten in place shows its new size
// and time at once.
//
// A folder time only moves in steps of the file system's time grain: a listing taken within
// kTimeGrainMs of the folder's last change could miss a file added in the same step, so it is not
// trusted and the folder is listed again at the next look.
class JobFolderListing {
 public:
  // The coarsest file times an exchange folder may have (FAT's two seconds).
  static constexpr std::int64_t kTimeGrainMs = 2000;

  explicit JobFolderListing(Clock& clock) : clock_(clock) {}

  // The entries of folder matching JobFileScan::kPattern, sorted by name, with their size and time
  // as they are now; empty when the folder is missing.
  std::vector<FolderEntry> List(const std::string& folder);

 private:
  struct Listed {
    std::int64_t folderWriteMs = 0;
    std::vector<std::string> names;
  };

  Clock& clock_;
  // Only listings taken well after their folder's last change.
  std::map<std::string, Listed> trusted_;
};

}  // namespace inkbridge
