/*
 * Decides for each folder entry whether it is a job file, by kind, name length and pattern.
 */
#include "documents/JobFileScan.h"

namespace inkbridge {

bool JobFileScan::IsJobFile(const FolderEntry& entry) const {
  return !entry.isDirectory && entry.name.size() >= minNameLength &&
         FileSystem::MatchesPattern(entry.name, kPattern);
}

}  // namespace inkbridge
