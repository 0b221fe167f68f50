#include "documents/FindNewestJobFile.h"

#include <vector>

namespace inkbridge {

namespace {

bool IsNewer(const FolderEntry& a, const FolderEntry& b) {
  if (a.lastWriteMs != b.lastWriteMs) return a.lastWriteMs > b.lastWriteMs;
  return a.name > b.name;
}

void DeleteJobFile(const std::string& folder, const std::string& name) {
  FileSystem::Current().DeleteFile(folder + "/" + name);
  const std::string base = folder + "/" + name.substr(0, name.size() - 4);
  FileSystem::Current().DeleteFile(base + ".png");
  FileSystem::Current().DeleteFile(base + "_back.png");
}

}  // namespace

std::string FindNewestJobFile(std::string_view folderName, const JobFileScan& scan) {
  if (folderName.empty()) return {};
  const std::string folder(folderName);
  const std::vector<FolderEntry> entries = FileSystem::Current().List(folder, scan.pattern);
  const FolderEntry* newest = nullptr;
  for (const FolderEntry& entry : entries) {
    if (!scan.IsJobFile(entry)) continue;
    if (newest == nullptr) {
      newest = &entry;
    } else if (IsNewer(entry, *newest)) {
      DeleteJobFile(folder, newest->name);
      newest = &entry;
    } else {
      DeleteJobFile(folder, entry.name);
    }
  }
  return newest != nullptr ? newest->name : std::string();
}

}  // namespace inkbridge
