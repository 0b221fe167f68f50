#pragma once

#include <string>
#include <utility>
#include <vector>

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

// The special folders one bridge uses, as a value: a caller that runs a bridge on folders of its
// own (the demo) gives them here instead of changing the environment of the whole process. An
// empty entry is this machine's folder (SpecialFolders::Path).
struct SpecialFolderPaths {
  std::string documents;
  std::string applicationData;
  std::string programFiles;
  std::string commonApplicationData;

  std::string Path(SpecialFolder folder) const;
  // The given entries as the variables that override them, for a program started to use the
  // same folders.
  std::vector<std::pair<std::string, std::string>> AsOverrides() const;
};

}  // namespace inkbridge
