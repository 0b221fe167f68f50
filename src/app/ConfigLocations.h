#pragma once

#include <string>

#include "platform/SpecialFolders.h"

namespace inkbridge {

// Where the configuration finds the suite's files, and whether it may touch them.
struct ConfigLocations {
  std::string documents;        // the documents special folder
  std::string applicationData;  // the application-data special folder
  std::string suiteDataFolder;  // "/NR/<installation>/", see SuiteDataFolder
  // Look at the suite's files without making the ".sil" copies beside them and never save the
  // INI file: for showing the configuration without changing anything.
  bool readOnly = false;

  // The special folders a bridge was given (this machine's where none was given).
  static ConfigLocations For(const SpecialFolderPaths& special, std::string suiteDataFolder);
};

}  // namespace inkbridge
