#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/AppFolders.h"
#include "app/LoopConfig.h"

namespace inkbridge {

// What the settings page edits: the system, the language, the scan system, the two serial ports
// and the exchange folders, as the configuration holds them.
struct SettingsValues {
  std::string system;
  std::string lang;
  int scanSystem = 0;
  int com1 = 0;
  int com2 = 0;
  std::string pathPresetRcv;
  std::string pathLoopKeysSnd;
  std::string pathLoopKeysRcv;
  std::string pathScanSnd;
  std::string pathScanRcv;
  std::string pathCommands;
  std::string pathCurrentJob;
  std::string pathSynchronize;  // used by "MAN LoopLink" only

  static SettingsValues Of(const LoopConfig& config);
  void ApplyTo(LoopConfig& config) const;

  // Why the values cannot be taken (a folder that does not exist, a port out of range, a system
  // the installation does not run); empty when they can. allowedSystems: the installation's.
  std::string Problem(const AppFolders& folders,
                      const std::vector<std::string>& allowedSystems) const;

  // A serial port number as the operator typed it: blanks around it are fine, nothing else.
  static bool ParsePort(std::string_view text, int& port);
  static constexpr int kHighestPort = 255;

  // The texts of the scan systems, by ScanSystem value.
  static const std::vector<std::string>& ScanSystemNames();

  bool operator==(const SettingsValues&) const = default;
};

}  // namespace inkbridge
