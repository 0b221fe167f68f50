/*
 * Holds the pointer that lets a test put another file system in place, together with the text-only
 * path helpers. Current reads that pointer atomically. ScopedUse swaps its replacement in and,
 * when it ends, restores whatever was there before, which is why nested scopes must end in reverse
 * order. The helpers treat "/" and "\" alike and never touch a file.
 */
#include "platform/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace inkbridge {

namespace {

// Null while the system's own file system is in use.
std::atomic<FileSystem*> replaced{nullptr};

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

FileSystem& FileSystem::Current() {
  FileSystem* current = replaced.load();
  return current != nullptr ? *current : System();
}

FileSystem::ScopedUse::ScopedUse(FileSystem& replacement)
    : previous_(replaced.exchange(&replacement)) {}

FileSystem::ScopedUse::~ScopedUse() {
  replaced.store(previous_);
}

std::string FileSystem::NativePath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string FileSystem::Join(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  // Example: "C:\Data\" joined with "\x" gives "C:\Data\x". An empty folder returns name
  // unchanged, leading separators included.
  if (!IsSeparator(out.back())) out += '/';
  while (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
  out += name;
  return out;
}

std::string FileSystem::FileName(std::string_view path) {
  auto pos = path.find_last_of("/\\");
  // A path that ends in a separator gives an empty name.
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string FileSystem::Parent(std::string_view path) {
  auto pos = path.find_last_of("/\\");
  return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos));
}

bool FileSystem::MatchesPattern(std::string_view name, std::string_view pattern) {
  // "*" and "*.*" are accepted at once, so "*.*" also matches names that have no dot.
  if (pattern == "*.*" || pattern == "*") return true;
  // Iterative wildcard match with one back-tracking point for the last '*'.
  std::size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    // '?' consumes any one character; all other pattern characters are compared after lowering
    // ASCII case.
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

}  // namespace inkbridge
