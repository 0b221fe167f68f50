#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageLoop.h"

namespace inkbridge {

// Files in one folder: a wildcard pattern as FileSystem::List takes it ("*.csv", "LogFile_*.log",
// or a plain name, matched without regard to case).
struct WatchPattern {
  std::string folder;
  std::string pattern;

  bool operator==(const WatchPattern&) const = default;
};

// One thing a FileWatcher looks after, and the message it posts when that thing changed.
struct WatchEntry {
  enum class Kind {
    File,    // one file: posts when it exists and differs (time, size, identity) from last time
    Folder,  // files arriving in a folder: posts when a matching file was written or moved in
    Newest,  // the newest last-write time among the patterns: posts when a newer file appears
  };

  Kind kind = Kind::File;
  std::vector<WatchPattern> patterns;
  unsigned message = 0;
  MessageParam wParam = 0;
  std::int64_t settleMs = 0;   // quiet time after the last change before acting
  std::int64_t holdoffMs = 0;  // no second post sooner than this after a post
  // Runs on the watcher thread just before the post, e.g. to re-import a configuration file.
  std::function<void()> beforePost;
  // Newest only: the time of the last file already taken over, compared in whole seconds; a
  // file of a later second posts at start. Empty means the newest file at start.
  std::optional<std::int64_t> knownNewestMs;

  static WatchEntry File(const std::string& path, unsigned message, std::int64_t settleMs,
                         std::int64_t holdoffMs, std::function<void()> beforePost = {});
  static WatchEntry Folder(const std::string& folder, const std::string& pattern, unsigned message,
                           std::int64_t settleMs);
  static WatchEntry Newest(std::vector<WatchPattern> patterns, unsigned message,
                           std::int64_t settleMs, std::int64_t holdoffMs,
                           std::optional<std::int64_t> knownNewestMs = std::nullopt);

  // The newest last-write time (ms since 1970 UTC) of the files matching any of the patterns;
  // empty when none matches.
  static std::optional<std::int64_t> NewestWriteMs(const std::vector<WatchPattern>& patterns);
};

}  // namespace inkbridge
