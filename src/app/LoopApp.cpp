#include "app/LoopApp.h"

#include <set>

#include "app/ConfigCheck.h"
#include "app/Version.h"
#include "documents/ArchiveCopy.h"
#include "log/LogColour.h"
#include "platform/CaselessCompare.h"
#include "platform/FileSystem.h"
#include "platform/Processes.h"

namespace inkbridge {

LoopApp::LoopApp(LoopAppOptions options, Clock& clock, LanguageTable& languages)
    : options_(std::move(options)), clock_(clock), languages_(languages), log_(clock) {}

ActivityLogSettings LoopApp::LogSettings(const LoopConfig& config,
                                         const std::string& applicationFolder,
                                         const std::string& titleSuffix) {
  ActivityLogSettings settings;
  settings.applicationFolder = applicationFolder;
  settings.enabled = config.GetAvailableLogs();
  settings.titleSuffix = titleSuffix;
  settings.loopDelay = config.GetLoopDelay();
  settings.com1 = config.GetCOM1();
  settings.com2 = config.GetCOM2();
  return settings;
}

std::string LoopApp::iniPath() const {
  return FileSystem::Join(applicationFolder_, family_.IniFileName());
}

std::string LoopApp::logsFolder() const {
  return FileSystem::Join(applicationFolder_, kLogsFolder);
}

std::string LoopApp::touchscreenPath() const {
  return FileSystem::Join(applicationFolder_, TouchscreenActions::kFileName);
}

ConfigLocations LoopApp::Locations(bool readOnly) const {
  ConfigLocations locations =
      ConfigLocations::For(options_.specialFolders, suiteDataFolder_.folder());
  locations.applicationData = applicationData_;
  locations.readOnly = readOnly;
  return locations;
}

bool LoopApp::Prepare(std::string& reason) {
  applicationData_ = options_.specialFolders.Path(SpecialFolder::ApplicationData);
  suiteDataFolder_ = SuiteDataFolder::Locate(applicationData_);
  titleSuffix_ = std::string(" - v") + kVersionText;
  applicationFolder_ = options_.applicationFolder.empty() ? FileSystem::Current().CurrentFolder()
                                                          : options_.applicationFolder;
  if (!InstallationFamily::Choose(options_.family, applicationFolder_, family_, familyReason_)) {
    reason = familyReason_;
    return false;
  }
  // Without a family INI file nothing says which press this folder serves: a bridge started here
  // would write the default exchange folders for a system nobody chose.
  if (options_.family.empty() && !InstallationFamily::AnyIniFile(applicationFolder_)) {
    reason = std::string(kNoIniFile) + " (" + applicationFolder_ + ")";
    return false;
  }
  return true;
}

bool LoopApp::Start(std::string& reason) {
  if (!Prepare(reason)) return false;
  // The folders come before the version file, which lives in "Logs".
  CreateFolders();
  WriteVersionFile();
  if (options_.endOlderCopy) EndOlderCopy();
  ArchiveCopy(logsFolder(), "cfg.cfg", iniPath(), true, clock_);
  config_.Load(iniPath(), Locations(false), clock_);
  log_.Configure(LogSettings(config_, applicationFolder_, titleSuffix_));
  // The operator hears once, here, of every value the load did not take as written; a value the
  // bridge cannot work with ends the start-up with its reason.
  std::string fatal;
  for (const auto& problem : ConfigCheck::Problems(config_, family_.Systems())) {
    if (problem.fatal)
      fatal += (fatal.empty() ? "" : "; ") + problem.text;
    else
      notes_.push_back({problem.text, kRed});
  }
  if (!fatal.empty()) {
    reason = "the bridge cannot start with this configuration: " + fatal;
    for (const auto& note : notes_) log_.LogText(note.text, note.colour);
    log_.LogText(reason, kRed);
    return false;
  }
  LoadTouchscreenActions();
  SelectLanguage();
  for (auto& warning : config_.PlaceholderWarnings()) notes_.push_back({std::move(warning), kRed});
  for (const auto& note : notes_) log_.LogText(note.text, note.colour);
  return true;
}

void LoopApp::CreateFolders() {
  FileSystem::Current().CreateFolders(applicationFolder_);
  FileSystem::Current().CreateFolder(logsFolder());
}

void LoopApp::WriteVersionFile() {
  constexpr std::string_view kPrefix = "APPVERSION_";
  for (const auto& entry : FileSystem::Current().List(logsFolder(), "*.txt")) {
    if (!entry.isDirectory && entry.name.size() >= kPrefix.size() &&
        CaselessCompare::Equal(std::string_view(entry.name).substr(0, kPrefix.size()), kPrefix)) {
      FileSystem::Current().DeleteFile(FileSystem::Join(logsFolder(), entry.name));
    }
  }
  FileSystem::Current().WriteBytes(logsFolder() + "/AppVersion_" + kVersionText + ".txt", "");
}

// The first verb on the command line decides; options may stand before it. No verb is "run".
bool LoopApp::RunsABridge(const std::vector<std::string>& arguments) {
  static const std::set<std::string> kBridgeVerbs = {"run", "demo"};
  static const std::set<std::string> kOtherVerbs = {"sim",         "log",    "config", "inspect",
                                                    "check-port", "detect", "netmap"};
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (kBridgeVerbs.count(arguments[i])) return true;
    if (kOtherVerbs.count(arguments[i])) return false;
  }
  return true;
}

// An older copy of this bridge in the same application folder would hold the console ports and
// answer the same exchange folders. Only such a copy is ended: the same program, run by the same
// user, in the same folder; a bridge of another press elsewhere and any other program that
// shares the name are left alone.
void LoopApp::EndOlderCopy() {
  std::string executable =
      options_.executable.empty() ? Processes::OwnExecutable() : options_.executable;
  if (executable.empty()) return;
  for (int pid : Processes::FindByName(FileSystem::FileName(executable))) {
    if (pid == Processes::CurrentId()) continue;
    if (!Processes::RunsSameProgram(pid, executable) ||
        !Processes::WorksIn(pid, applicationFolder_) ||
        !RunsABridge(Processes::ArgumentsOf(pid))) {
      notes_.push_back({"Left process " + std::to_string(pid) +
                            " alone: same name, but another program, user, folder or no bridge",
                        kGray});
      continue;
    }
    std::string why;
    if (Processes::EndProcess(pid, executable, why)) {
      notes_.push_back(
          {"Ended the older copy of the bridge, process " + std::to_string(pid), kGray});
    } else {
      notes_.push_back({why, kRed});
    }
    return;
  }
}

void LoopApp::LoadTouchscreenActions() {
  touchscreenActions_.Load(touchscreenPath());
  ArchiveCopy(logsFolder(), TouchscreenActions::kFileName, touchscreenPath(), true, clock_);
  if (TouchscreenActions::SavedFor(config_)) {
    touchscreenActions_.Save(touchscreenPath(), config_.GetUnits());
  }
}

void LoopApp::SelectLanguage() {
  if (config_.GetLang().empty()) config_.SetLang("ENGLISH");
  languages_.SetUnitConfiguration(config_.GetUnits(), config_.GetKomoriVarnish());
  languages_.Load(applicationFolder_, config_.GetLang(), clock_);
}

}  // namespace inkbridge
