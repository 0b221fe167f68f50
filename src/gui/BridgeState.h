#pragma once

#include <string>
#include <vector>

#include "app/AppFolders.h"
#include "app/SettingsValues.h"

namespace inkbridge {

class BridgeSession;

// A console command the operator can run, and what is asked before it runs (empty: nothing).
struct DiagnosticCommand {
  std::string name;
  std::string question;
};

// The console as the loop page shows it: which system, what it is reached through, and whether
// the link is open now.
struct ConsoleState {
  std::string system;
  std::string device;  // the port or address as resolved here
  bool linkOpen = false;

  // Loop thread.
  static ConsoleState Take(BridgeSession& session);
};

// What the window shows of the bridge, copied on the loop thread so the window never reads the
// configuration while the loop changes it.
struct BridgeState {
  SettingsValues settings;
  int units = 0;
  int inkKeys = 0;
  int perfector = 0;
  std::vector<std::string> systems;    // the systems the installation runs
  std::vector<std::string> languages;  // the names of the language files
  AppFolders folders;
  std::string logPath;
  ConsoleState console;
  bool running = false;
  bool saveFile = false;  // the system offers "Save File"
  std::vector<DiagnosticCommand> diagnostics;

  // Loop thread.
  static BridgeState Take(BridgeSession& session);
};

}  // namespace inkbridge
