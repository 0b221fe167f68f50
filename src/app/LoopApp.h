#pragma once

#include <string>
#include <vector>

#include "app/ConfigLocations.h"
#include "app/InstallationFamily.h"
#include "app/LoopConfig.h"
#include "app/SuiteDataFolder.h"
#include "app/TouchscreenActions.h"
#include "i18n/LanguageTable.h"
#include "log/ActivityLog.h"
#include "platform/Clock.h"
#include "platform/SpecialFolders.h"

namespace inkbridge {

struct LoopAppOptions {
  std::string applicationFolder;  // empty: the current folder
  std::string family;             // the --family option; empty: the INI file present decides
  bool endOlderCopy = true;
  // The program whose older copy is ended; empty: this program.
  std::string executable;
  // The special folders the bridge uses; an entry left empty is this machine's.
  SpecialFolderPaths specialFolders{};
};

// The application object: its start-up fixes the folders, ends an older copy of the bridge that
// would hold the same ports, picks the INI file of the installation family, loads the
// configuration with the suite's overrides and the touch-screen actions, and selects the language.
// The window comes after it.
class LoopApp {
 public:
  explicit LoopApp(LoopAppOptions options, Clock& clock = Clock::System(),
                   LanguageTable& languages = LanguageTable::Instance());

  // The steps that only look: the suite's data folder and the title suffix, the application
  // folder, the family and its INI file. Nothing is written. False with a reason when the family
  // option names no family, or when no option names one and the folder holds no family INI file.
  bool Prepare(std::string& reason);
  // Every start-up step before the window, in order. Fails on what Prepare refuses and on a
  // configuration the bridge cannot work with (ConfigCheck); every other step does what it can
  // and goes on, its problems kept in notes().
  bool Start(std::string& reason);

  const std::string& applicationFolder() const { return applicationFolder_; }
  const SuiteDataFolder& suiteDataFolder() const { return suiteDataFolder_; }
  const std::string& applicationData() const { return applicationData_; }
  const SpecialFolderPaths& specialFolders() const { return options_.specialFolders; }
  // " - v" and the version, for the window title.
  const std::string& titleSuffix() const { return titleSuffix_; }
  const InstallationFamily& family() const { return family_; }
  // How the family was chosen.
  const std::string& familyReason() const { return familyReason_; }
  std::string iniPath() const;
  std::string logsFolder() const;
  std::string touchscreenPath() const;
  ConfigLocations Locations(bool readOnly) const;

  LoopConfig& config() { return config_; }
  const LoopConfig& config() const { return config_; }
  TouchscreenActions& touchscreenActions() { return touchscreenActions_; }

  // The activity log, set up from the configuration at start-up.
  ActivityLog& log() { return log_; }
  // What the activity log needs of a configuration.
  static ActivityLogSettings LogSettings(const LoopConfig& config,
                                         const std::string& applicationFolder,
                                         const std::string& titleSuffix);

  struct Note {
    std::string text;
    int colour;  // as the activity log's: 1 red for what needs attention, 4 gray otherwise
  };
  // What start-up did, also written to the activity log: an older copy ended or left alone,
  // values of the INI file that were not taken as written, placeholder addresses in force.
  const std::vector<Note>& notes() const { return notes_; }

  static constexpr const char* kLogsFolder = "Logs";
  static constexpr const char* kNoIniFile = "no CVLoop*.ini here; `inkbridge init` makes one";

  // Whether a command line of this program runs a bridge. The other verbs (the log viewer, the
  // console simulator, the configuration report...) hold no console line and are left running.
  static bool RunsABridge(const std::vector<std::string>& arguments);

 private:
  void CreateFolders();
  void WriteVersionFile();
  void EndOlderCopy();
  void LoadTouchscreenActions();
  void SelectLanguage();

  LoopAppOptions options_;
  Clock& clock_;
  LanguageTable& languages_;
  std::string applicationFolder_;
  std::string applicationData_;
  SuiteDataFolder suiteDataFolder_;
  std::string titleSuffix_;
  InstallationFamily family_;
  std::string familyReason_;
  LoopConfig config_;
  TouchscreenActions touchscreenActions_;
  ActivityLog log_;
  std::vector<Note> notes_;
};

}  // namespace inkbridge
