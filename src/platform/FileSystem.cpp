#include "platform/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace inkbridge {

namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

std::int64_t ToMs(const struct timespec& ts) {
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool Stat(const std::string& native, struct stat& st) {
  return ::stat(native.c_str(), &st) == 0;
}

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

std::string FileSystem::NativePath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string FileSystem::Join(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  if (!IsSeparator(out.back())) out += '/';
  while (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
  out += name;
  return out;
}

std::string FileSystem::FileName(std::string_view path) {
  auto pos = path.find_last_of("/\\");
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string FileSystem::Parent(std::string_view path) {
  auto pos = path.find_last_of("/\\");
  return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos));
}

std::string FileSystem::CurrentFolder() {
  std::error_code ec;
  std::string folder = std::filesystem::current_path(ec).string();
  return ec ? std::string() : folder;
}

bool FileSystem::Exists(std::string_view path) {
  struct stat st {};
  return Stat(NativePath(path), st);
}

bool FileSystem::IsFile(std::string_view path) {
  struct stat st {};
  return Stat(NativePath(path), st) && S_ISREG(st.st_mode);
}

bool FileSystem::IsDirectory(std::string_view path) {
  struct stat st {};
  return Stat(NativePath(path), st) && S_ISDIR(st.st_mode);
}

bool FileSystem::DeleteFile(std::string_view path) {
  std::string native = NativePath(path);
  struct stat st {};
  if (::lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(native.c_str()) == 0;
}

bool FileSystem::CopyFile(std::string_view from, std::string_view to, bool overwrite) {
  std::error_code ec;
  auto options = overwrite ? std::filesystem::copy_options::overwrite_existing
                           : std::filesystem::copy_options::none;
  std::filesystem::path src(NativePath(from));
  std::filesystem::path dst(NativePath(to));
  if (!std::filesystem::is_regular_file(src, ec)) return false;
  return std::filesystem::copy_file(src, dst, options, ec) && !ec;
}

bool FileSystem::MoveFile(std::string_view from, std::string_view to) {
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

bool FileSystem::ReplaceFile(std::string_view from, std::string_view to) {
  return ::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

bool FileSystem::CreateFolder(std::string_view path) {
  std::string native = NativePath(path);
  if (::mkdir(native.c_str(), 0777) == 0) return true;
  return errno == EEXIST && IsDirectory(native);
}

bool FileSystem::CreateFolders(std::string_view path) {
  std::error_code ec;
  std::string native = NativePath(path);
  if (native.empty()) return false;
  std::filesystem::create_directories(native, ec);
  return IsDirectory(native);
}

bool FileSystem::MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Iterative wildcard match with one back-tracking point for the last '*'.
  std::size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<FolderEntry> FileSystem::List(std::string_view folder, std::string_view pattern) {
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

std::optional<std::int64_t> FileSystem::LastWriteMs(std::string_view path) {
  struct stat st {};
  if (!Stat(NativePath(path), st)) return std::nullopt;
  return ToMs(st.st_mtim);
}

std::optional<std::uint64_t> FileSystem::Size(std::string_view path) {
  struct stat st {};
  if (!Stat(NativePath(path), st)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::string> FileSystem::ReadBytes(std::string_view path) {
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

std::optional<std::string> FileSystem::ReadRange(std::string_view path, std::uint64_t offset,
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

bool FileSystem::WriteBytes(std::string_view path, std::string_view bytes, bool sync) {
  int fd = ::open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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

std::optional<std::string> FileSystem::ReadExclusive(std::string_view path) {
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

}  // namespace inkbridge
