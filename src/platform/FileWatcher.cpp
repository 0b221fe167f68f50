/*
 * Runs a helper thread that turns folder notifications into loop messages. Start maps each
 * normalized folder to the (entry, pattern) pairs that live in it, opens the notifier, records
 * each entry's present state and starts the thread. ThreadMain feeds matching changes to the
 * debouncer and, once an entry is due, posts its message only if Check finds a real change. The
 * thread reads entries_, stamps_, newest_ and routesOfFolder_ without a lock, so Start sets them
 * all before the thread exists and Stop joins it before they are replaced.
 */
#include "platform/FileWatcher.h"

#include <map>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "platform/FileSystem.h"
#include "platform/FixedFileName.h"

namespace inkbridge {

FileWatcher::FileWatcher(MessageLoop& loop, Clock& clock) : loop_(loop), clock_(clock) {}

FileWatcher::~FileWatcher() {
  Stop();
}

bool FileWatcher::IsRunning() const {
  return thread_.joinable();
}

bool FileWatcher::Start(std::vector<WatchEntry> entries, std::string& note) {
  Stop();
  note.clear();
  entries_ = std::move(entries);

  std::vector<std::string> folders;
  std::map<std::string, std::size_t> indexOfFolder;
  routesOfFolder_.clear();
  std::vector<ChangeDebouncer::Timing> timings;
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    const WatchEntry& entry = entries_[e];
    for (std::size_t p = 0; p < entry.patterns.size(); ++p) {
      std::string folder = FolderChangeNotifier::NormalFolder(entry.patterns[p].folder);
      // emplace keeps the first index, so "in/./" and "in" share one notifier folder, and folders
      // stays parallel to routesOfFolder_.
      auto [it, added] = indexOfFolder.emplace(folder, folders.size());
      if (added) {
        folders.push_back(folder);
        routesOfFolder_.emplace_back();
      }
      routesOfFolder_[it->second].push_back({e, p});
    }
    // One timing per entry, in entry order, since the debouncer is addressed by entry index.
    timings.push_back({entry.settleMs, entry.holdoffMs});
  }

  // The watches are in place before the present state is taken, so a change made right after
  // Start returns is never missed.
  notifier_ = std::make_unique<FolderChangeNotifier>(clock_);
  std::string reason;
  // A failed Open still leaves a working notifier that polls some folders, so Start goes on and
  // only records why.
  if (!notifier_->Open(folders, reason)) note = reason;
  debouncer_ = std::make_unique<ChangeDebouncer>(std::move(timings));
  stamps_.assign(entries_.size(), FileStamp{});
  newest_.assign(entries_.size(), std::nullopt);
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    const WatchEntry& entry = entries_[e];
    if (entry.kind == WatchEntry::Kind::File && !entry.patterns.empty()) {
      stamps_[e] = StampOf(entry.patterns.front());
    } else if (entry.kind == WatchEntry::Kind::Newest) {
      newest_[e] = WatchEntry::NewestWriteMs(entry.patterns);
      // A log that appeared while the bridge was not looking is news too. The time taken over
      // is kept in whole seconds, so only a later second counts.
      if (entry.knownNewestMs && newest_[e] && *newest_[e] / 1000 > *entry.knownNewestMs / 1000) {
        // Keeping the older known time lets Check later see the newest file as newer and post it.
        newest_[e] = entry.knownNewestMs;
        debouncer_->Changed(e, clock_.SteadyMs());
      }
    }
  }

  // A previous Stop left this true; it must be cleared before the thread starts, or the loop would
  // end at once.
  stopping_ = false;
  try {
    thread_ = std::thread([this] { ThreadMain(); });
  } catch (const std::system_error& error) {
    note = std::string("cannot start the watcher thread: ") + error.what();
    notifier_.reset();
    return false;
  }
  return true;
}

void FileWatcher::Stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  // Wait may block with no limit, so without the wake the join could hang.
  notifier_->Wake();
  thread_.join();
  notifier_.reset();
  debouncer_.reset();
}

void FileWatcher::ThreadMain() {
  while (!stopping_) {
    std::optional<std::int64_t> due = debouncer_->NextDueMs();
    // No pending entry waits without limit; a due time already past waits 0. Due 1500 at now 1200
    // waits 300 ms.
    std::int64_t timeout = due ? std::max<std::int64_t>(0, *due - clock_.SteadyMs()) : -1;
    std::vector<FolderChangeNotifier::Change> changes = notifier_->Wait(timeout);
    if (stopping_) break;
    std::int64_t now = clock_.SteadyMs();
    for (const FolderChangeNotifier::Change& change : changes) {
      if (change.folder >= routesOfFolder_.size()) continue;
      for (const Route& route : routesOfFolder_[change.folder]) {
        const WatchPattern& pattern = entries_[route.entry].patterns[route.pattern];
        // An empty name asks for a fresh look at the whole folder, so every route of that folder
        // counts.
        if (change.name.empty() || FileSystem::MatchesPattern(change.name, pattern.pattern)) {
          debouncer_->Changed(route.entry, now);
        }
      }
    }
    for (std::size_t e : debouncer_->TakeDue(now)) {
      if (stopping_) break;
      // Drops changes that leave nothing new, such as a deleted file or a touch that changed no
      // stamp field.
      if (!Check(e)) continue;
      const WatchEntry& entry = entries_[e];
      if (entry.beforePost) entry.beforePost();
      loop_.PostOnce(entry.message, entry.wParam);
      debouncer_->Posted(e, clock_.SteadyMs());
    }
  }
}

bool FileWatcher::Check(std::size_t e) {
  const WatchEntry& entry = entries_[e];
  switch (entry.kind) {
    case WatchEntry::Kind::File: {
      if (entry.patterns.empty()) return false;
      FileStamp stamp = StampOf(entry.patterns.front());
      // A deleted file never posts, but its default stamp is stored, so the file's return differs
      // and posts.
      bool changed = stamp.exists && !(stamp == stamps_[e]);
      stamps_[e] = stamp;
      return changed;
    }
    case WatchEntry::Kind::Folder:
      for (const WatchPattern& pattern : entry.patterns) {
        // Folder entries post whenever any plain file matches, new or not.
        if (AnyFile(pattern)) return true;
      }
      return false;
    case WatchEntry::Kind::Newest: {
      // Only a newer file is a new measurement; deleting the newest one is not.
      std::optional<std::int64_t> newest = WatchEntry::NewestWriteMs(entry.patterns);
      // With no newest recorded at Start, any file found counts as new.
      if (!newest || (newest_[e] && *newest <= *newest_[e])) return false;
      newest_[e] = newest;
      return true;
    }
  }
  return false;
}

FileWatcher::FileStamp FileWatcher::StampOf(const WatchPattern& file) {
  // The suite's names are not always spelled as configured; take the file whatever its case.
  const std::string name = FindFixedFileName(file.folder, file.pattern);
  if (name.empty()) return FileStamp{};
  const std::string path = FileSystem::NativePath(FileSystem::Join(file.folder, name));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FileStamp{};
  FileStamp stamp;
  stamp.exists = true;
  // Nanosecond time plus size, device and inode, so a same-size replacement by rename within one
  // second still differs by inode.
  stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  return stamp;
}

bool FileWatcher::AnyFile(const WatchPattern& pattern) {
  for (const FolderEntry& entry : FileSystem::Current().List(pattern.folder, pattern.pattern)) {
    if (!entry.isDirectory) return true;
  }
  return false;
}

}  // namespace inkbridge
