/*
 * Copies the settings page's values out of a LoopConfig and back into it, and checks them before
 * they are taken. Of and ApplyTo mirror each other field by field, except that ApplyTo turns an
 * empty language into English. Problem checks the system, then the scan system, then both ports,
 * then the folders, and returns the text of the first check that fails.
 */
#include "app/SettingsValues.h"

#include <algorithm>
#include <charconv>

#include "app/ExchangeFolders.h"
#include "app/PressSystem.h"

namespace inkbridge {

SettingsValues SettingsValues::Of(const LoopConfig& config) {
  SettingsValues v;
  v.system = config.GetSystem();
  v.lang = config.GetLang();
  v.scanSystem = config.GetScanSystem();
  v.com1 = config.GetCOM1();
  v.com2 = config.GetCOM2();
  v.pathPresetRcv = config.GetPathPresetRCV();
  v.pathLoopKeysSnd = config.GetPathLoopKeysSND();
  v.pathLoopKeysRcv = config.GetPathLoopKeysRCV();
  v.pathScanSnd = config.GetPathScanSND();
  v.pathScanRcv = config.GetPathScanRCV();
  v.pathCommands = config.GetPathCommands();
  v.pathCurrentJob = config.GetPathCurrentJob();
  v.pathSynchronize = config.GetPathSynchronize();
  return v;
}

void SettingsValues::ApplyTo(LoopConfig& config) const {
  config.SetSystem(system);
  // An empty language becomes "English", so Of after ApplyTo gives "English" where the page had
  // nothing.
  config.SetLang(lang.empty() ? "English" : lang);
  config.SetScanSystem(scanSystem);
  config.SetCOM1(com1);
  config.SetCOM2(com2);
  config.SetPathPresetRCV(pathPresetRcv);
  config.SetPathLoopKeysSND(pathLoopKeysSnd);
  config.SetPathLoopKeysRCV(pathLoopKeysRcv);
  config.SetPathScanSND(pathScanSnd);
  config.SetPathScanRCV(pathScanRcv);
  config.SetPathCommands(pathCommands);
  config.SetPathCurrentJob(pathCurrentJob);
  config.SetPathSynchronize(pathSynchronize);
}

std::string SettingsValues::Problem(const AppFolders& folders,
                                    const std::vector<std::string>& allowedSystems) const {
  // The system passes when any allowed name equals it without regard to case; an empty allowed
  // list refuses every system.
  if (std::none_of(allowedSystems.begin(), allowedSystems.end(),
                   [this](const std::string& s) { return PressSystem::Is(s, system); })) {
    return "The system \"" + system + "\" is not one this installation runs";
  }
  // The range follows the names table: six names give 0 to 5, the same values
  // ScanSystemFiles::Patterns handles.
  if (scanSystem < 0 || scanSystem >= static_cast<int>(ScanSystemNames().size())) {
    return "Unknown scan system " + std::to_string(scanSystem);
  }
  for (int port : {com1, com2}) {
    if (port < 0 || port > kHighestPort) {
      return "The serial port " + std::to_string(port) + " is out of range (0 to " +
             std::to_string(kHighestPort) + ")";
    }
  }
  struct Folder {
    const char* name;
    const std::string* value;
  };
  std::vector<Folder> list = {
      {"PathPresetRCV", &pathPresetRcv},     {"PathLoopKeysSND", &pathLoopKeysSnd},
      {"PathLoopKeysRCV", &pathLoopKeysRcv}, {"PathScanSND", &pathScanSnd},
      {"PathScanRCV", &pathScanRcv},         {"PathCommands", &pathCommands},
      {"PathCurrentJob", &pathCurrentJob}};
  // PathSynchronize is checked only for MAN LoopLink; for other systems any value passes.
  if (PressSystem::Is(system, PressSystem::kManLoopLink)) {
    list.push_back({"PathSynchronize", &pathSynchronize});
  }
  // Folders are checked in list order and the first non-empty problem is returned, so a later bad
  // folder goes unreported until the earlier ones pass.
  for (const Folder& f : list) {
    std::string problem = ExchangeFolders::Problem(f.name, *f.value, folders);
    if (!problem.empty()) return problem;
  }
  return {};
}

bool SettingsValues::ParsePort(std::string_view text, int& port) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return false;
  int value = 0;
  // from_chars takes no leading '+' and the end check refuses trailing characters: " 12\t" gives
  // 12, while "12a" and "256" give false, and port is left as it was whenever the parse fails.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (value < 0 || value > kHighestPort) return false;
  port = value;
  return true;
}

const std::vector<std::string>& SettingsValues::ScanSystemNames() {
  static const std::vector<std::string> names = {
      "Standard (CVMove, Lattice, ..)", "X-Rite SW with ITX",   "X-Rite SW with ETX",
      "Tessera with any instrument",    "X-Rite SW with ITX 2", "X-Rite SW with eXact AutoScan"};
  return names;
}

}  // namespace inkbridge
