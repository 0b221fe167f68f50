#pragma once

#include <string>

#include "app/LoopConfig.h"
#include "app/Shell.h"
#include "i18n/LanguageTable.h"
#include "log/ActivityLog.h"
#include "platform/Clock.h"

namespace inkbridge {

class TouchscreenActions;

// What every console driver is built with: the settings it reads at each operation, where it
// reports, the time it waits by, and the installation it runs in. The references must outlive
// the drivers built with them; a driver takes what it needs and ignores the rest.
struct DriverContext {
  const LoopConfig& config;
  Shell& shell;
  ActivityLog& log;
  Clock& clock;
  LanguageTable& languages;
  // Where the device links ("dev/COMn") and the logs of the installation are.
  std::string applicationFolder;
  // The start of every window title a driver sets when it reports a problem.
  std::string applicationTitle = "inkbridge";
  // The touch-screen actions the MAN WIN console replays; null for none.
  const TouchscreenActions* touchscreenActions = nullptr;
};

}  // namespace inkbridge
