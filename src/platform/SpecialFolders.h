#pragma once

#include <string>

namespace inkbridge {

// The folders the Windows shell names by CSIDL number, as this machine has them.
enum class SpecialFolder {
  Documents,              // CSIDL 5, personal documents
  ApplicationData,        // CSIDL 26, per-user application data
  ProgramFiles,           // CSIDL 38
  CommonApplicationData,  // CSIDL 35, application data of all users
};

// Where each special folder is: INKBRIDGE_DOCUMENTS, INKBRIDGE_APPDATA, INKBRIDGE_PROGRAMFILES and
// INKBRIDGE_COMMONAPPDATA override it when set and not empty; otherwise the XDG documents folder,
// $XDG_DATA_HOME (else ~/.local/share), /opt and /var/lib. Paths come without a trailing separator,
// as the shell gives them, so callers append "/NR/..." style tails directly.
class SpecialFolders {
 public:
  static std::string Path(SpecialFolder folder);

  // The environment variable that overrides folder.
  static const char* OverrideVariable(SpecialFolder folder);
};

}  // namespace inkbridge
