// Where the special folders are on a POSIX machine: the XDG folders of the user and fixed places.
#include "platform/SpecialFolders.h"

#include <cstdlib>
#include <string_view>

#include <pwd.h>
#include <unistd.h>

#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

// An unset variable and one set to empty both come back as an empty string, which callers treat as
// not set.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// Strips trailing '/' or '\\' but keeps a lone character, so "/" stays "/" and "/opt//" becomes
// "/opt".
std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

// HOME comes first, then the password database entry of the real user, and "/" when neither gives
// a folder.
std::string Home() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  if (const struct passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir) {
    return entry->pw_dir;
  }
  return "/";
}

// XDG_DOCUMENTS_DIR from the user's user-dirs.dirs ("$HOME/..." or an absolute path), else
// ~/Documents.
std::string XdgDocuments() {
  std::string home = Home();
  std::string configHome = Environment("XDG_CONFIG_HOME");
  if (configHome.empty()) configHome = FileSystem::Join(home, ".config");
  std::string text =
      FileSystem::Current().ReadBytes(FileSystem::Join(configHome, "user-dirs.dirs")).value_or(std::string());
  // Scans the file line by line; a missing or unreadable file gives empty text and so the
  // ~/Documents default.
  std::string_view rest(text);
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
    // Only lines starting exactly with XDG_DOCUMENTS_DIR=" count, so a line with leading spaces is
    // skipped.
    if (line.substr(0, kKey.size()) != kKey) continue;
    std::string_view value = line.substr(kKey.size());
    value = value.substr(0, value.find('"'));
    constexpr std::string_view kHome = "$HOME";
    // Example: "$HOME/Docs" with home /home/a gives /home/a/Docs; a value that neither starts with
    // $HOME nor is absolute is passed over, and the scan goes on.
    if (value.substr(0, kHome.size()) == kHome)
      return home + std::string(value.substr(kHome.size()));
    if (!value.empty() && value.front() == '/') return std::string(value);
  }
  return FileSystem::Join(home, "Documents");
}

std::string DataHome() {
  std::string dataHome = Environment("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, just like an unset one.
  if (!dataHome.empty() && dataHome.front() == '/') return dataHome;
  return FileSystem::Join(Home(), ".local/share");
}

}  // namespace

std::string SpecialFolders::Path(SpecialFolder folder) {
  std::string overridden = Environment(OverrideVariable(folder));
  // The override wins over the computed folder and is trimmed the same way.
  if (!overridden.empty()) return WithoutTrailingSeparator(overridden);
  switch (folder) {
    case SpecialFolder::Documents:
      return WithoutTrailingSeparator(XdgDocuments());
    case SpecialFolder::ApplicationData:
      return WithoutTrailingSeparator(DataHome());
    case SpecialFolder::ProgramFiles:
      return "/opt";
    case SpecialFolder::CommonApplicationData:
      return "/var/lib";
  }
  return std::string();
}

}  // namespace inkbridge
