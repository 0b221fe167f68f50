#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/OsHandle.h"
#include "platform/WakeSignal.h"

namespace inkbridge {

// Tells which names in a set of folders changed, through the OS's change notification (inotify
// here). A folder that does not exist yet is waited for from its nearest existing parent, and a
// folder that is deleted or moved away is waited for again, so files in folders created later are
// seen. Where a folder cannot be watched (no notification, or the OS's watch limit reached) it is
// reported for a fresh look once a second instead, so changes are late there but never missed.
class FolderChangeNotifier {
 public:
  struct Change {
    std::size_t folder = 0;  // index into the folders given to Open
    std::string name;        // the entry that changed; empty: look at the whole folder again
  };

  static constexpr std::int64_t kRetryMs = 1000;
  static constexpr int kMaxResyncRounds = 8;

  explicit FolderChangeNotifier(Clock& clock = Clock::System());
  ~FolderChangeNotifier();
  FolderChangeNotifier(const FolderChangeNotifier&) = delete;
  FolderChangeNotifier& operator=(const FolderChangeNotifier&) = delete;

  // Starts watching. Paths may use "\" as a separator. False, with the reason, when some folder
  // could only be polled; the notifier works either way.
  bool Open(const std::vector<std::string>& folders, std::string& reason);
  // Waits up to timeoutMs (negative: no limit) and returns what changed; empty after a time-out
  // or a Wake().
  std::vector<Change> Wait(std::int64_t timeoutMs);
  // Any thread: makes a Wait() return now.
  void Wake();

  // The form in which a folder is compared: native separators, no "." or "..", no trailing "/".
  static std::string NormalFolder(const std::string& folder);

 private:
  void ReadEvents(std::vector<Change>& out);
  // Watches each folder, or its nearest existing parent while it is missing; reports folders
  // that became watched themselves, as files may already be in them.
  void Resync(std::vector<Change>& out, bool first);
  void AddWatch(const std::string& path, std::uint32_t mask);
  // Forgets a watch the kernel has ended, under every path it served.
  void Unwatch(int wd);
  void UnwatchPath(const std::string& path);
  bool AnyPolled() const;

  Clock& clock_;
  WakeSignal wake_;
  OwnedOsHandle notifier_;
  std::vector<std::string> folders_;
  std::vector<bool> watchedItself_;
  std::map<std::string, int> wdOfPath_;
  std::map<std::string, std::uint32_t> maskOfPath_;
  std::map<int, std::set<std::string>> pathsOfWd_;
  std::set<std::string> failed_;
  std::int64_t lastRetryMs_ = 0;
};

}  // namespace inkbridge
