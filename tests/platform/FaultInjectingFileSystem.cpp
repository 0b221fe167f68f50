/*
 * Wraps another FileSystem and sends each read and each changing call through Fails, which counts
 * it by kind and checks it against the added faults before the call reaches the target. Exists,
 * Size, LastWriteMs and the other queries pass straight through uncounted. A failed write or copy
 * leaves half the bytes in the target, while the other failures leave it untouched. Appenders from
 * OpenForAppend hold a reference to this object and check every Append, so it must outlive them.
 * Faults, vanishing patterns and counts share one mutex.
 */
#include "platform/FaultInjectingFileSystem.h"

#include <algorithm>

namespace inkbridge::test {

namespace {

bool Matches(std::string_view path, const std::string& pattern) {
  // Both the path and the pattern go through NativePath first, so they are compared in the same
  // form.
  return FileSystem::MatchesPattern(FileSystem::NativePath(path), FileSystem::NativePath(pattern));
}

// Hands each append to the file system's fault check before the real file sees it.
class FaultInjectingAppender final : public FileSystem::Appender {
 public:
  FaultInjectingAppender(FaultInjectingFileSystem& owner, std::string path,
                         std::unique_ptr<FileSystem::Appender> target)
      : owner_(owner), path_(std::move(path)), target_(std::move(target)) {}

  bool Append(std::string_view bytes) override {
    // The fault check comes first and short-circuits, so a failed append writes nothing at all,
    // unlike WriteBytes, which leaves half.
    return !owner_.Fails(FileOperation::Write, path_) && target_->Append(bytes);
  }

 private:
  FaultInjectingFileSystem& owner_;
  std::string path_;
  std::unique_ptr<FileSystem::Appender> target_;
};

}  // namespace

FaultInjectingFileSystem::FaultInjectingFileSystem(FileSystem& target) : target_(target) {}

void FaultInjectingFileSystem::Add(FileFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(ActiveFault{std::move(fault)});
}

void FaultInjectingFileSystem::Vanish(std::string pattern) {
  std::lock_guard<std::mutex> lock(mutex_);
  vanishing_.push_back(std::move(pattern));
}

void FaultInjectingFileSystem::Heal() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
  vanishing_.clear();
}

int FaultInjectingFileSystem::Count(FileOperation operation) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = counts_.find(operation);
  return found == counts_.end() ? 0 : found->second;
}

bool FaultInjectingFileSystem::Fails(FileOperation operation, std::string_view path,
                                     std::string_view otherPath) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted before any fault is looked at, so calls that fail and calls that pass both count.
  ++counts_[operation];
  bool fails = false;
  // The loop does not stop at the first fault that fires, so every matching fault advances its own
  // counters on each call.
  for (ActiveFault& active : faults_) {
    const FileFault& fault = active.fault;
    if (fault.operation != operation) continue;
    if (!Matches(path, fault.pattern) && (otherPath.empty() || !Matches(otherPath, fault.pattern))) {
      continue;
    }
    // seen grows on every matching call, even after the fault has run out. With skip 2 and times
    // 1, the first two calls pass, the third fails, and the fourth and later pass.
    if (active.seen++ < fault.skip) continue;
    if (fault.times >= 0 && active.failed >= fault.times) continue;
    ++active.failed;
    fails = true;
  }
  return fails;
}

bool FaultInjectingFileSystem::ReadFails(std::string_view path) {
  bool vanishes = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock is released before DeleteFile and Fails run; Fails takes the same non-recursive
    // mutex, so holding it across that call would deadlock.
    vanishes = std::any_of(vanishing_.begin(), vanishing_.end(),
                           [path](const std::string& pattern) { return Matches(path, pattern); });
  }
  // Deleting through target_ rather than through this object keeps the vanishing out of the Delete
  // count and out of reach of Delete faults.
  if (vanishes) target_.DeleteFile(path);
  return Fails(FileOperation::Read, path);
}

std::string FaultInjectingFileSystem::CurrentFolder() {
  return target_.CurrentFolder();
}

bool FaultInjectingFileSystem::Exists(std::string_view path) {
  return target_.Exists(path);
}

bool FaultInjectingFileSystem::IsFile(std::string_view path) {
  return target_.IsFile(path);
}

bool FaultInjectingFileSystem::IsDirectory(std::string_view path) {
  return target_.IsDirectory(path);
}

bool FaultInjectingFileSystem::IsLink(std::string_view path) {
  return target_.IsLink(path);
}

std::string FaultInjectingFileSystem::ResolvedPath(std::string_view path) {
  return target_.ResolvedPath(path);
}

bool FaultInjectingFileSystem::DeleteFile(std::string_view path) {
  return !Fails(FileOperation::Delete, path) && target_.DeleteFile(path);
}

bool FaultInjectingFileSystem::CopyFile(std::string_view from, std::string_view to,
                                        bool overwrite) {
  // Only the destination is checked, as a Write; the source read and the partial write below go
  // straight to the target and are not counted.
  if (!Fails(FileOperation::Write, to)) return target_.CopyFile(from, to, overwrite);
  // A full disk stops the copy part way.
  if (overwrite || !target_.Exists(to)) {
    if (auto bytes = target_.ReadBytes(from)) {
      target_.WriteBytes(to, std::string_view(*bytes).substr(0, bytes->size() / 2), false);
    }
  }
  return false;
}

bool FaultInjectingFileSystem::MoveFile(std::string_view from, std::string_view to) {
  // The pattern is tried against both paths, so a fault naming either the source or the
  // destination fails the move.
  return !Fails(FileOperation::Rename, from, to) && target_.MoveFile(from, to);
}

bool FaultInjectingFileSystem::ReplaceFile(std::string_view from, std::string_view to) {
  return !Fails(FileOperation::Rename, from, to) && target_.ReplaceFile(from, to);
}

bool FaultInjectingFileSystem::CreateFolder(std::string_view path) {
  return !Fails(FileOperation::CreateFolder, path) && target_.CreateFolder(path);
}

bool FaultInjectingFileSystem::CreateFolders(std::string_view path) {
  return !Fails(FileOperation::CreateFolder, path) && target_.CreateFolders(path);
}

std::vector<FolderEntry> FaultInjectingFileSystem::List(std::string_view folder,
                                                        std::string_view pattern) {
  // A failed listing returns no entries, so it looks the same as an empty folder.
  if (Fails(FileOperation::List, folder)) return {};
  return target_.List(folder, pattern);
}

std::optional<std::int64_t> FaultInjectingFileSystem::LastWriteMs(std::string_view path) {
  return target_.LastWriteMs(path);
}

std::optional<std::uint64_t> FaultInjectingFileSystem::Size(std::string_view path) {
  return target_.Size(path);
}

std::optional<std::string> FaultInjectingFileSystem::ReadBytes(std::string_view path) {
  if (ReadFails(path)) return std::nullopt;
  return target_.ReadBytes(path);
}

std::optional<std::string> FaultInjectingFileSystem::ReadRange(std::string_view path,
                                                               std::uint64_t offset,
                                                               std::size_t maxBytes) {
  if (ReadFails(path)) return std::nullopt;
  return target_.ReadRange(path, offset, maxBytes);
}

bool FaultInjectingFileSystem::WriteBytes(std::string_view path, std::string_view bytes,
                                          bool sync) {
  if (!Fails(FileOperation::Write, path)) return target_.WriteBytes(path, bytes, sync);
  // A full disk takes the first part of the bytes and then no more.
  target_.WriteBytes(path, bytes.substr(0, bytes.size() / 2), sync);
  return false;
}

std::unique_ptr<FileSystem::Appender> FaultInjectingFileSystem::OpenForAppend(
    std::string_view path, bool truncate) {
  // A Write fault here fails the open itself and hands out nothing; after a successful open, each
  // Append is checked again through the wrapping appender.
  if (Fails(FileOperation::Write, path)) return nullptr;
  std::unique_ptr<Appender> target = target_.OpenForAppend(path, truncate);
  if (target == nullptr) return nullptr;
  return std::make_unique<FaultInjectingAppender>(*this, std::string(path), std::move(target));
}

std::optional<std::string> FaultInjectingFileSystem::ReadExclusive(std::string_view path) {
  if (ReadFails(path)) return std::nullopt;
  return target_.ReadExclusive(path);
}

}  // namespace inkbridge::test
