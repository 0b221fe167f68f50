#pragma once

#include <string>
#include <string_view>

namespace inkbridge {

// Paths the suite and the INI files configure. On Windows a path beginning with "/" or "\" lacks
// only its drive, and the bridge completes it with the application-data folder. Here every absolute
// path begins with "/", so a path beginning with "/" is taken as it stands when its first component
// exists on this machine (/home, /mnt, /tmp, ...) and is otherwise the suite's drive-relative form.
// A path beginning with "\" is always drive-relative.
class ConfiguredPath {
 public:
  static bool IsDriveRelative(std::string_view path);
  // applicationData + path for a drive-relative path; any other path unchanged.
  static std::string Resolve(std::string_view path, std::string_view applicationData);
};

}  // namespace inkbridge
