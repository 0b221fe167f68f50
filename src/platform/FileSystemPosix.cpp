#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace inkbridge {

namespace {

std::int64_t ToMs(const struct timespec& ts) {
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool Stat(const std::string& native, struct stat& st) {
  return ::stat(native.c_str(), &st) == 0;
}

class PosixAppender final : public FileSystem::Appender {
 public:
  explicit PosixAppender(int fd) : fd_(fd) {}
  ~PosixAppender() override { ::close(fd_); }
  PosixAppender(const PosixAppender&) = delete;
  PosixAppender& operator=(const PosixAppender&) = delete;

  bool Append(std::string_view bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::string CurrentFolder() override;
  bool Exists(std::string_view path) override;
  bool IsFile(std::string_view path) override;
  bool IsDirectory(std::string_view path) override;
  bool IsLink(std::string_view path) override;
  std::string ResolvedPath(std::string_view path) override;
  bool DeleteFile(std::string_view path) override;
  bool CopyFile(std::string_view from, std::string_view to, bool overwrite) override;
  bool MoveFile(std::string_view from, std::string_view to) override;
  bool ReplaceFile(std::string_view from, std::string_view to) override;
  bool CreateFolder(std::string_view path) override;
  bool CreateFolders(std::string_view path) override;
  std::vector<FolderEntry> List(std::string_view folder, std::string_view pattern) override;
  std::optional<std::int64_t> LastWriteMs(std::string_view path) override;
  std::optional<std::uint64_t> Size(std::string_view path) override;
  std::optional<std::string> ReadBytes(std::string_view path) override;
  std::optional<std::string> ReadRange(std::string_view path, std::uint64_t offset,
                                       std::size_t maxBytes) override;
  bool WriteBytes(std::string_view path, std::string_view bytes, bool sync) override;
  std::unique_ptr<Appender> OpenForAppend(std::string_view path, bool truncate) override;
  std::optional<std::string> ReadExclusive(std::string_view path) override;
};

std::string PosixFileSystem::CurrentFolder() {
  std::error_code ec;
  std::string folder = std::filesystem::current_path(ec).string();
  return ec ? std::string() : folder;
}

bool PosixFileSystem::Exists(std::string_view path) {
  struct stat st {};
  return Stat(NativePath(path), st);
}

bool PosixFileSystem::IsFile(std::string_view path) {
  struct stat st {};
  return Stat(NativePath(path), st) && S_ISREG(st.st_mode);
}

bool PosixFileSystem::IsDirectory(std::string_view path) {
  struct stat st {};
  return Stat(NativePath(path), st) && S_ISDIR(st.st_mode);
}

bool PosixFileSystem::IsLink(std::string_view path) {
  struct stat st {};
  return ::lstat(NativePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string PosixFileSystem::ResolvedPath(std::string_view path) {
  char* resolved = ::realpath(NativePath(path).c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string out(resolved);
  std::free(resolved);
  return out;
}

bool PosixFileSystem::DeleteFile(std::string_view path) {
  std::string native = NativePath(path);
  struct stat st {};
  if (::lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(native.c_str()) == 0;
}

bool PosixFileSystem::CopyFile(std::string_view from, std::string_view to, bool overwrite) {
  // The copy is written whole to a temporary of its own beside the target and then put in its
  // place in one step: whoever reads the target (the suite, a restarted bridge) sees the old file
  // or the new one, never half of it, even if the bridge is killed in between. The temporary is
  // created exclusively and never through a link, and the rename replaces a link at the target
  // itself instead of writing into the file it points to.
  const std::string src = NativePath(from);
  const std::string dst = NativePath(to);
  struct stat st {};
  if (!Stat(src, st) || !S_ISREG(st.st_mode)) return false;
  struct stat target {};
  if (!overwrite && ::lstat(dst.c_str(), &target) == 0) return false;
  const std::optional<std::string> bytes = ReadBytes(from);
  if (!bytes) return false;

  std::string temporary = dst + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, st.st_mode & 0777) == 0;
  for (std::size_t done = 0; ok && done < bytes->size();) {
    const ssize_t n = ::write(fd, bytes->data() + done, bytes->size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && overwrite) ok = ::rename(temporary.c_str(), dst.c_str()) == 0;
  // Without overwrite the target must not exist: a hard link fails if it does, where a rename
  // would replace it.
  if (ok && !overwrite) ok = ::link(temporary.c_str(), dst.c_str()) == 0;
  if (!ok || !overwrite) ::unlink(temporary.c_str());
  return ok;
}

bool PosixFileSystem::MoveFile(std::string_view from, std::string_view to) {
  std::string src = NativePath(from);
  std::string dst = NativePath(to);
  struct stat st {};
  if (!Stat(src, st)) return false;
  if (::lstat(dst.c_str(), &st) == 0) return false;
  if (::rename(src.c_str(), dst.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  // Across file systems: copy, then remove the source.
  if (!CopyFile(from, to, false)) return false;
  return ::unlink(src.c_str()) == 0;
}

bool PosixFileSystem::ReplaceFile(std::string_view from, std::string_view to) {
  return ::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

bool PosixFileSystem::CreateFolder(std::string_view path) {
  std::string native = NativePath(path);
  if (::mkdir(native.c_str(), 0777) == 0) return true;
  return errno == EEXIST && IsDirectory(native);
}

bool PosixFileSystem::CreateFolders(std::string_view path) {
  std::error_code ec;
  std::string native = NativePath(path);
  if (native.empty()) return false;
  std::filesystem::create_directories(native, ec);
  return IsDirectory(native);
}

std::vector<FolderEntry> PosixFileSystem::List(std::string_view folder, std::string_view pattern) {
  std::vector<FolderEntry> out;
  std::string native = NativePath(folder.empty() ? std::string_view(".") : folder);
  DIR* dir = ::opendir(native.c_str());
  if (dir == nullptr) return out;
  while (struct dirent* d = ::readdir(dir)) {
    std::string_view name(d->d_name);
    if (name == "." || name == ".." || name.find('\\') != std::string_view::npos) continue;
    if (!MatchesPattern(name, pattern)) continue;
    struct stat st {};
    if (!Stat(Join(native, name), st)) continue;
    FolderEntry e;
    e.name = std::string(name);
    e.isDirectory = S_ISDIR(st.st_mode);
    e.size = static_cast<std::uint64_t>(st.st_size);
    e.lastWriteMs = ToMs(st.st_mtim);
    out.push_back(std::move(e));
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return out;
}

std::optional<std::int64_t> PosixFileSystem::LastWriteMs(std::string_view path) {
  struct stat st {};
  if (!Stat(NativePath(path), st)) return std::nullopt;
  return ToMs(st.st_mtim);
}

std::optional<std::uint64_t> PosixFileSystem::Size(std::string_view path) {
  struct stat st {};
  if (!Stat(NativePath(path), st)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::string> PosixFileSystem::ReadBytes(std::string_view path) {
  // Plain reads: an error while reading (a folder, an I/O error on a share, a process that ended
  // while its /proc file was read) is a failed read, never an exception out of a stream buffer.
  const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return data;
}

std::optional<std::string> PosixFileSystem::ReadRange(std::string_view path, std::uint64_t offset,
                                                  std::size_t maxBytes) {
  int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data(maxBytes, '\0');
  std::size_t done = 0;
  bool ok = true;
  while (done < maxBytes) {
    ssize_t n = ::pread(fd, data.data() + done, maxBytes - done,
                        static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  data.resize(done);
  return data;
}

bool PosixFileSystem::WriteBytes(std::string_view path, std::string_view bytes, bool sync) {
  // Never through a link: a file the bridge writes is its own, and a link placed at its name
  // must not send the bytes to another file. Writers that must replace a link write a temporary
  // and rename it.
  int fd =
      ::open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (ok && sync && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  return ok;
}

std::unique_ptr<FileSystem::Appender> PosixFileSystem::OpenForAppend(std::string_view path,
                                                                    bool truncate) {
  int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
  if (truncate) flags |= O_TRUNC;
  const int fd = ::open(NativePath(path).c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixAppender>(fd);
}

std::optional<std::string> PosixFileSystem::ReadExclusive(std::string_view path) {
  std::string native = NativePath(path);
  struct stat st {};
  if (!Stat(native, st) || !S_ISREG(st.st_mode)) return std::nullopt;
  // The read-only attribute of the suite's systems: no write permission for the owner. Checked on
  // the mode because the super-user may open any file for writing.
  if ((st.st_mode & S_IWUSR) == 0) return std::nullopt;

  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  // A read lease is refused (EAGAIN) while any process has the file open for writing: that is the
  // writer the system's exclusive open would collide with. Where a lease cannot be taken at all
  // (a file of another user without CAP_LEASE, network file systems, lease support switched off)
  // the system cannot tell, and the file is read as it is. A writer that has closed the file
  // between two writes is not seen either; the callers' pauses cover that case.
  // A writer opening the file while we hold the lease makes the kernel signal us (SIGIO by
  // default, which would end the process); we give the lease back right after reading, so the
  // signal is not needed.
  static std::once_flag ignoreSigio;
  std::call_once(ignoreSigio, [] {
    struct sigaction current {};
    if (::sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      ::signal(SIGIO, SIG_IGN);
    }
  });
  bool leased = false;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    leased = true;
  } else if (errno == EAGAIN) {
    ::close(fd);
    return std::nullopt;
  }

  std::string data;
  bool ok = true;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  if (leased) ::fcntl(fd, F_SETLEASE, F_UNLCK);
  ::close(fd);
  if (!ok) return std::nullopt;
  return data;
}

}  // namespace

FileSystem& FileSystem::System() {
  static PosixFileSystem system;
  return system;
}

}  // namespace inkbridge
