#pragma once

#include <string>

#include "log/ActivityLog.h"

namespace inkbridge::test {

// The log switched on in folder, with the header fields of a MAN installation.
inline ActivityLogSettings TestLogSettings(const std::string& folder) {
  ActivityLogSettings settings;
  settings.applicationFolder = folder;
  settings.enabled = true;
  settings.titleSuffix = " - v10.25.11.04";
  settings.loopDelay = 15;
  settings.com1 = 1;
  settings.com2 = 2;
  return settings;
}

}  // namespace inkbridge::test
