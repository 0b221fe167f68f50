#pragma once

#include <string>

namespace inkbridge {

// The per-user folder for things that live only while the bridge runs (the "Driver" pipe).
class RuntimeFolder {
 public:
  // $XDG_RUNTIME_DIR when it names a folder of ours; else /tmp/inkbridge-<uid>, made private.
  // Empty, with the reason, when neither can be had.
  static std::string Path(std::string& reason);
  // Makes path a folder only we can enter: creates it with mode 0700, or takes an existing folder
  // that we own (not a link) and removes the permissions of group and others. False, with the
  // reason, for anything else at that path.
  static bool MakePrivate(const std::string& path, std::string& reason);
};

}  // namespace inkbridge
