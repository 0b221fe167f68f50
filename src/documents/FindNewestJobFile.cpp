/*
 * Picks the newest job file in one pass, deleting each candidate as soon as a newer one displaces
 * it, or at once when it is older.
 */
#include "documents/FindNewestJobFile.h"

#include "documents/DeleteJobFile.h"

namespace inkbridge {

namespace {

bool IsNewer(const FolderEntry& a, const FolderEntry& b) {
  // On equal write times, "b.xml" beats "a.xml".
  if (a.lastWriteMs != b.lastWriteMs) return a.lastWriteMs > b.lastWriteMs;
  return a.name > b.name;
}

}  // namespace

std::string FindNewestJobFile(std::string_view folder, const JobFileScan& scan) {
  // An empty name returns before any listing, so no folder is searched.
  if (folder.empty()) return {};
  return FindNewestJobFile(folder, scan, FileSystem::Current().List(folder, JobFileScan::kPattern));
}

std::string FindNewestJobFile(std::string_view folderName, const JobFileScan& scan,
                              const std::vector<FolderEntry>& entries) {
  if (folderName.empty()) return {};
  const std::string folder(folderName);
  const FolderEntry* newest = nullptr;
  for (const FolderEntry& entry : entries) {
    if (!scan.IsJobFile(entry)) continue;
    if (newest == nullptr) {
      newest = &entry;
    } else if (IsNewer(entry, *newest)) {
      // The path is joined with "/" here, not with FileSystem::Join.
      DeleteJobFile(folder + "/" + newest->name);
      newest = &entry;
    } else {
      DeleteJobFile(folder + "/" + entry.name);
    }
  }
  return newest != nullptr ? newest->name : std::string();
}

}  // namespace inkbridge
