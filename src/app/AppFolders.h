#pragma once

#include <string>
#include <string_view>

#include "platform/SpecialFolders.h"

namespace inkbridge {

class LoopApp;

// The roots every path of a console driver is built on, fixed at start-up.
struct AppFolders {
  std::string applicationFolder;  // the program's folder: Templates, Logs, demo
  std::string applicationData;    // the application-data special folder
  std::string suiteDataFolder;    // "/NR/<installation>/", see SuiteDataFolder
  // The special folders the bridge was given; an entry left empty is this machine's.
  SpecialFolderPaths specialFolders{};

  static AppFolders Of(const LoopApp& app);

  // A configured folder as a path to open: the suite's drive-relative form completed with the
  // application-data folder (ConfiguredPath), a relative path taken from the application folder.
  // Empty stays empty: no folder is configured.
  std::string Configured(std::string_view path) const;

  // Where the suite looks for the job as last read from the press.
  std::string CurrentJobFile() const;
  std::string TemplateFile() const;
  // The copy of the last job sent to a MAN console.
  std::string PresetHistoryFile() const;
  // The folder of the dated copies, with its trailing separator.
  std::string LogsFolder() const;
  // The keys DemoMode "reads" from the press.
  std::string DemoKeysFile() const;
};

}  // namespace inkbridge
