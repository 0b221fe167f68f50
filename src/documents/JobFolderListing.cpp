/*
 * List serves the cached names while the folder's write time is unchanged, fetching each name's
 * size and time afresh; otherwise it lists the folder by pattern.
 */
#include "documents/JobFolderListing.h"

#include <optional>

#include "documents/JobFileScan.h"

namespace inkbridge {

std::vector<FolderEntry> JobFolderListing::List(const std::string& folder) {
  FileSystem& files = FileSystem::Current();
  // Read before the folder's time: a change after this moment gives the folder a later time.
  const std::int64_t now = clock_.NowMs();
  const std::optional<std::int64_t> folderWriteMs = files.LastWriteMs(folder);
  if (!folderWriteMs) {
    // A missing folder drops its cached names, so a folder recreated later is listed afresh.
    trusted_.erase(folder);
    return {};
  }

  const auto known = trusted_.find(folder);
  if (known != trusted_.end() && known->second.folderWriteMs == *folderWriteMs) {
    std::vector<FolderEntry> entries;
    for (const std::string& name : known->second.names) {
      const std::string path = FileSystem::Join(folder, name);
      const std::optional<std::uint64_t> size = files.Size(path);
      const std::optional<std::int64_t> lastWriteMs = files.LastWriteMs(path);
      if (!size || !lastWriteMs) continue;  // gone since the listing
      entries.push_back(FolderEntry{name, files.IsDirectory(path), *size, *lastWriteMs});
    }
    return entries;
  }

  std::vector<FolderEntry> entries = files.List(folder, JobFileScan::kPattern);
  // A folder written at 10000 ms and looked at at 11500 ms is listed but not kept, so the next
  // look lists it again. At 12001 ms the listing is kept.
  if (now - *folderWriteMs > kTimeGrainMs) {
    Listed listed{*folderWriteMs, {}};
    for (const FolderEntry& entry : entries) listed.names.push_back(entry.name);
    trusted_[folder] = std::move(listed);
  } else {
    trusted_.erase(folder);
  }
  return entries;
}

}  // namespace inkbridge
