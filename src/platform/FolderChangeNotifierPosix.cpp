#include "platform/FolderChangeNotifier.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/inotify.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/OsHandlePosix.h"

namespace inkbridge {

namespace {

// A folder we wait in: what happens to the files in it.
constexpr std::uint32_t kFolderMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO |
                                      IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A parent of a missing folder: only folders appearing in it, so a busy /tmp costs nothing.
constexpr std::uint32_t kParentMask =
    IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string DeepestExisting(const std::string& folder) {
  std::filesystem::path path(folder);
  while (!FileSystem::Current().IsDirectory(path.string())) {
    std::filesystem::path parent = path.parent_path();
    if (parent.empty()) return ".";
    if (parent == path) return path.string();
    path = parent;
  }
  return path.string();
}

}  // namespace

FolderChangeNotifier::FolderChangeNotifier(Clock& clock) : clock_(clock) {}

FolderChangeNotifier::~FolderChangeNotifier() = default;

bool FolderChangeNotifier::Open(const std::vector<std::string>& folders, std::string& reason) {
  folders_.clear();
  for (const std::string& folder : folders) folders_.push_back(NormalFolder(folder));
  watchedItself_.assign(folders_.size(), false);
  if (!notifier_) notifier_ = AdoptDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!notifier_) {
    reason = std::string("no change notification (") + std::strerror(errno) +
             "), folders are looked at once a second";
    return false;
  }
  std::vector<Change> ignored;
  Resync(ignored, true);
  lastRetryMs_ = clock_.SteadyMs();
  if (failed_.empty()) return true;
  reason = "cannot watch";
  for (const std::string& path : failed_) reason += " " + path;
  reason += ", looked at once a second instead";
  return false;
}

void FolderChangeNotifier::Wake() {
  wake_.Signal();
}

bool FolderChangeNotifier::AnyPolled() const {
  return !notifier_ || !failed_.empty();
}

std::vector<FolderChangeNotifier::Change> FolderChangeNotifier::Wait(std::int64_t timeoutMs) {
  std::vector<Change> out;
  bool polled = AnyPolled();
  std::int64_t timeout = timeoutMs;
  if (polled) {
    std::int64_t untilRetry =
        std::max<std::int64_t>(0, lastRetryMs_ + kRetryMs - clock_.SteadyMs());
    if (timeout < 0 || timeout > untilRetry) timeout = untilRetry;
  }
  WakeSignal::WaitResult result = wake_.Wait(notifier_.get(), timeout);
  if (result == WakeSignal::WaitResult::Woken) return out;
  if (result == WakeSignal::WaitResult::Ready) ReadEvents(out);
  if (polled && clock_.SteadyMs() - lastRetryMs_ >= kRetryMs) {
    lastRetryMs_ = clock_.SteadyMs();
    if (notifier_) Resync(out, false);
    for (std::size_t i = 0; i < folders_.size(); ++i) {
      if (!watchedItself_[i]) out.push_back({i, std::string()});
    }
  }
  return out;
}

void FolderChangeNotifier::ReadEvents(std::vector<Change>& out) {
  alignas(inotify_event) char buffer[16384];
  bool resync = false;
  for (;;) {
    ssize_t n = ::read(notifier_->fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        // Events were lost: every folder gets a fresh look.
        for (std::size_t i = 0; i < folders_.size(); ++i) out.push_back({i, std::string()});
        resync = true;
        continue;
      }
      auto paths = pathsOfWd_.find(event->wd);
      if (paths == pathsOfWd_.end()) continue;
      if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
        // The folder went away or now lives under another name; wait for its path again.
        Unwatch(event->wd);
        resync = true;
        continue;
      }
      if (event->mask & IN_ISDIR) {
        if (event->mask & (IN_CREATE | IN_MOVED_TO)) resync = true;
        continue;
      }
      if (event->len == 0) continue;
      std::string name(event->name);
      for (std::size_t i = 0; i < folders_.size(); ++i) {
        if (paths->second.count(folders_[i])) out.push_back({i, name});
      }
    }
  }
  if (resync) Resync(out, false);
}

void FolderChangeNotifier::Unwatch(int wd) {
  auto paths = pathsOfWd_.find(wd);
  if (paths == pathsOfWd_.end()) return;
  for (const std::string& path : paths->second) {
    wdOfPath_.erase(path);
    maskOfPath_.erase(path);
  }
  pathsOfWd_.erase(paths);
  ::inotify_rm_watch(notifier_->fd, wd);  // fails harmlessly when the kernel dropped it already
}

void FolderChangeNotifier::UnwatchPath(const std::string& path) {
  auto known = wdOfPath_.find(path);
  if (known == wdOfPath_.end()) return;
  int wd = known->second;
  wdOfPath_.erase(known);
  maskOfPath_.erase(path);
  auto aliases = pathsOfWd_.find(wd);
  if (aliases == pathsOfWd_.end()) return;
  aliases->second.erase(path);
  if (aliases->second.empty()) {
    pathsOfWd_.erase(aliases);
    ::inotify_rm_watch(notifier_->fd, wd);
  }
}

void FolderChangeNotifier::AddWatch(const std::string& path, std::uint32_t mask) {
  auto known = maskOfPath_.find(path);
  if (known != maskOfPath_.end() && known->second == mask) return;
  // Adding again with another mask changes the watch in place, so no event is lost meanwhile.
  int wd = ::inotify_add_watch(notifier_->fd, path.c_str(), mask);
  if (wd < 0) {
    failed_.insert(path);
    return;
  }
  std::set<std::string>& aliases = pathsOfWd_[wd];
  if (!aliases.empty() && !aliases.count(path)) {
    // The same folder under a second path: one watch serves both and must want what both want.
    std::uint32_t both = mask;
    for (const std::string& alias : aliases) both |= maskOfPath_[alias];
    ::inotify_add_watch(notifier_->fd, path.c_str(), both);
  }
  aliases.insert(path);
  wdOfPath_[path] = wd;
  maskOfPath_[path] = mask;
}

void FolderChangeNotifier::Resync(std::vector<Change>& out, bool first) {
  std::vector<std::string> target(folders_.size());
  // A folder created while its parent's watch was being set up sends no event to anyone, so the
  // folders are looked at again until the picture holds still.
  for (int round = 0; round < kMaxResyncRounds; ++round) {
    std::map<std::string, std::uint32_t> needed;
    for (std::size_t i = 0; i < folders_.size(); ++i) {
      target[i] = DeepestExisting(folders_[i]);
      needed[target[i]] |= target[i] == folders_[i] ? kFolderMask : kParentMask;
    }
    failed_.clear();
    // New watches first, old ones after, so there is no moment without one.
    for (const auto& [path, mask] : needed) AddWatch(path, mask);
    std::vector<std::string> stale;
    for (const auto& [path, wd] : wdOfPath_) {
      if (!needed.count(path)) stale.push_back(path);
    }
    for (const std::string& path : stale) UnwatchPath(path);
    bool still = true;
    for (std::size_t i = 0; i < folders_.size() && still; ++i) {
      still = DeepestExisting(folders_[i]) == target[i];
    }
    if (still) break;
  }
  for (std::size_t i = 0; i < folders_.size(); ++i) {
    bool itself = target[i] == folders_[i] && wdOfPath_.count(folders_[i]) > 0;
    // A folder that has just appeared may hold files already, written before the watch began.
    if (itself && !watchedItself_[i] && !first) out.push_back({i, std::string()});
    watchedItself_[i] = itself;
  }
}

}  // namespace inkbridge
