#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ChangeDebouncer.h"
#include "platform/Clock.h"
#include "platform/FolderChangeNotifier.h"
#include "platform/MessageLoop.h"
#include "platform/WatchEntry.h"

namespace inkbridge {

// A helper thread that watches files and folders through the OS's change notification and posts
// each entry's message to the loop once the change has settled. It does nothing else: the work a
// message asks for happens on the loop thread (an entry's beforePost is the one exception).
class FileWatcher {
 public:
  explicit FileWatcher(MessageLoop& loop, Clock& clock = Clock::System());
  // Stops the thread.
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  // Takes the present state of every entry (what is there now posts nothing) and starts the
  // thread; a running watcher is stopped first. True when the thread runs. note is empty when
  // every folder is watched through the OS, else it says which are looked at once a second.
  bool Start(std::vector<WatchEntry> entries, std::string& note);
  // Ends the thread and waits for it; returns promptly, pending changes are dropped. A
  // beforePost that is running is let finish.
  void Stop();
  bool IsRunning() const;

 private:
  struct FileStamp {
    bool exists = false;
    std::int64_t mtimeNs = 0;
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
  };
  struct Route {
    std::size_t entry = 0;
    std::size_t pattern = 0;
  };

  void ThreadMain();
  // Whether entry really changed since it last posted; remembers what it saw.
  bool Check(std::size_t entry);
  static FileStamp StampOf(const WatchPattern& file);
  static bool AnyFile(const WatchPattern& pattern);

  MessageLoop& loop_;
  Clock& clock_;
  std::vector<WatchEntry> entries_;
  std::vector<std::vector<Route>> routesOfFolder_;  // by folder index of the notifier
  std::vector<FileStamp> stamps_;
  std::vector<std::optional<std::int64_t>> newest_;
  std::unique_ptr<FolderChangeNotifier> notifier_;
  std::unique_ptr<ChangeDebouncer> debouncer_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace inkbridge
