#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/AppFolders.h"
#include "app/LoopConfig.h"

namespace inkbridge {

// One exchange folder of the configuration, as a path to open.
struct ExchangeFolder {
  const char* key;
  std::string value;  // as configured
  std::string path;
  // Written in the INI file. Such a folder must exist: the bridge never makes it, since a typing
  // error would otherwise send the suite's files where nobody looks for them. A folder left at
  // its default is the installation's own layout, made when missing.
  bool given;
};

// The one rule both programs follow for the exchange folders: the settings page checks what the
// operator typed with Problem, the loop's start checks the configuration with Missing.
class ExchangeFolders {
 public:
  // Every exchange folder of config; PathSynchronize for every system (the loop clears it).
  static std::vector<ExchangeFolder> Of(const LoopConfig& config, const AppFolders& folders);
  // Why a folder given for key cannot be used: none given, or it does not exist. Empty when it
  // can.
  static std::string Problem(std::string_view key, std::string_view value,
                             const AppFolders& folders);
  // The first folder written in the INI file that does not exist; empty when there is none.
  static std::string Missing(const LoopConfig& config, const AppFolders& folders);
};

}  // namespace inkbridge
