#include "platform/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace inkbridge {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::int64_t ToMs(const struct timespec& ts) {
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool Stat(const std::string& native, struct stat& st) { return ::stat(native.c_str(), &st) == 0; }

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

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
    if (name == "." || name == "..") continue;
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

bool FileSystem::WriteBytes(std::string_view path, std::string_view bytes) {
  std::ofstream out(NativePath(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace inkbridge
