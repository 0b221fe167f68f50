/*
 * Decides whether a configured path lacks only its drive and, when it does, puts the
 * application-data folder in front of it.
 */
#include "platform/ConfiguredPath.h"

#include "platform/FileSystem.h"

namespace inkbridge {

bool ConfiguredPath::IsDriveRelative(std::string_view path) {
  if (path.empty()) return false;
  if (path.front() == '\\') return true;
  if (path.front() != '/') return false;
  std::string_view rest = path.substr(1);
  // The first component ends at either separator, so "/Data\in" checks "/Data". The check goes
  // through FileSystem::Current, which lets a test decide what exists.
  std::string_view first = rest.substr(0, rest.find_first_of("/\\"));
  // "/" alone, or "//..." (no first component), is the root as it stands.
  if (first.empty()) return false;
  return !FileSystem::Current().Exists("/" + std::string(first));
}

std::string ConfiguredPath::Resolve(std::string_view path, std::string_view applicationData) {
  if (!IsDriveRelative(path)) return std::string(path);
  // This is a plain concatenation that leaves separators as they are: "/var/app" and "\Scan\in"
  // give "/var/app\Scan\in".
  return std::string(applicationData) + std::string(path);
}

}  // namespace inkbridge
