/*
 * Factory functions that build WatchEntry values for the File, Folder and Newest kinds, each
 * setting only the fields its kind uses. NewestWriteMs lists every pattern through the current
 * FileSystem and finds the latest write time among the matching files.
 */
#include "platform/WatchEntry.h"

#include <algorithm>
#include <utility>

#include "platform/FileSystem.h"

namespace inkbridge {

WatchEntry WatchEntry::File(const std::string& path, unsigned message, std::int64_t settleMs,
                            std::int64_t holdoffMs, std::function<void()> beforePost) {
  WatchEntry entry;
  entry.kind = Kind::File;
  // A bare file name has an empty parent, so the current folder "." is watched instead.
  std::string folder = FileSystem::Parent(path);
  // The file name becomes the pattern, so the folder listing matches only that file.
  entry.patterns.push_back(
      {folder.empty() ? std::string(".") : folder, FileSystem::FileName(path)});
  entry.message = message;
  entry.settleMs = settleMs;
  entry.holdoffMs = holdoffMs;
  entry.beforePost = std::move(beforePost);
  return entry;
}

// Folder entries keep holdoffMs at 0 and have no beforePost.
WatchEntry WatchEntry::Folder(const std::string& folder, const std::string& pattern,
                              unsigned message, std::int64_t settleMs) {
  WatchEntry entry;
  entry.kind = Kind::Folder;
  entry.patterns.push_back({folder, pattern});
  entry.message = message;
  entry.settleMs = settleMs;
  return entry;
}

WatchEntry WatchEntry::Newest(std::vector<WatchPattern> patterns, unsigned message,
                              std::int64_t settleMs, std::int64_t holdoffMs,
                              std::optional<std::int64_t> knownNewestMs) {
  WatchEntry entry;
  entry.kind = Kind::Newest;
  entry.patterns = std::move(patterns);
  entry.message = message;
  entry.settleMs = settleMs;
  entry.holdoffMs = holdoffMs;
  entry.knownNewestMs = knownNewestMs;
  return entry;
}

// Directories that match are skipped; no patterns or no matching file gives nullopt, and files
// written at 1000 and 2500 ms give 2500.
std::optional<std::int64_t> WatchEntry::NewestWriteMs(const std::vector<WatchPattern>& patterns) {
  std::optional<std::int64_t> newest;
  for (const WatchPattern& p : patterns) {
    for (const FolderEntry& file : FileSystem::Current().List(p.folder, p.pattern)) {
      if (file.isDirectory) continue;
      // The first matching file seeds the result; each later one can only raise it.
      newest = newest ? std::max(*newest, file.lastWriteMs) : file.lastWriteMs;
    }
  }
  return newest;
}

}  // namespace inkbridge
