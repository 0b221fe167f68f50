#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "app/ConsoleShell.h"
#include "app/MainDialog.h"
#include "bridge/ConsoleFamilies.h"
#include "devices/RelaySwitchBox.h"
#include "log/LogDecoder.h"
#include "platform/FileSystem.h"
#include "platform/ProcessLauncher.h"

namespace inkbridge::test {

// 2026-03-15 14:05:09 UTC.
inline constexpr std::int64_t kBenchStart = 1773583509000;

// A console that does what it is told and remembers what the loop asked of it.
class FakeDriver final : public ConsoleDriver {
 public:
  explicit FakeDriver(const LoopConfig& config) : config_(config) {}

  JobFound FindJobFile() override {
    if (stillWritingMs > 0) {
      JobFound waiting;
      waiting.recheckMs = stillWritingMs;
      return waiting;
    }
    const std::string sync = FileSystem::Join(config_.GetPathSynchronize(), "LoopSynch.xml");
    if (FileSystem::Current().Exists(sync)) return {sync, JobKind::kSynchronize};
    for (auto [folder, kind] : {std::pair{config_.GetPathPresetRCV(), JobKind::kPreset},
                                std::pair{config_.GetPathLoopKeysRCV(), JobKind::kUpdate}}) {
      if (kind == JobKind::kPreset && config_.GetPresetActive() <= 0 && !offerInactivePresets)
        continue;
      auto files = FileSystem::Current().List(folder, "*.xml");
      if (!files.empty()) return {FileSystem::Join(folder, files.front().name), kind};
    }
    return {};
  }
  bool FindReadBackRequest(bool& isSynchronize) override {
    isSynchronize = FileSystem::Current().Exists(
        FileSystem::Join(config_.GetPathCommands(), "Synchronize.xml"));
    return isSynchronize ||
           FileSystem::Current().Exists(FileSystem::Join(config_.GetPathScanRCV(), "Scan.xml"));
  }
  int WriteJob(const std::string& path, JobKind) override {
    written.push_back(FileSystem::FileName(path));
    busyWhileWriting = dialog != nullptr && dialog->busy();
    return writeResult;
  }
  int WriteJobForSide(const std::string& path, JobKind kind, int side) override {
    sides.push_back(side);
    return WriteJob(path, kind);
  }
  bool ReadKeys() override {
    ++reads;
    busyWhileReading = dialog != nullptr && dialog->busy();
    return readResult;
  }
  bool WriteReadBackFile() override {
    ++readBackFiles;
    return readBackResult;
  }
  bool CheckTemplate(std::string& problem) const override {
    problem = templateProblem;
    return templateProblem.empty();
  }
  bool ResetLink() override {
    ++resets;
    return linkOpen;
  }
  bool OpenLink() override { return linkOpen; }
  void CloseLink() override { ++closes; }
  bool LinkOpen() const override { return linkOpen; }
  void ReloadCurrentJob(const std::string& path) override { reloadedJobs.push_back(path); }
  void LoadSynchronisedKeys(const std::string& path) override { synchronisedKeys.push_back(path); }
  void MarkSynchronised() override { ++marked; }
  bool StartTouchscreenSync() override {
    ++touchscreenStarts;
    return touchscreenStartResult;
  }
  void SetTouchscreenDone(std::function<void(int mode)> done) override {
    touchscreenDone = std::move(done);
  }
  void PollConsole() override { ++polls; }
  void SendKeepAlive() override { keepAliveTimes.push_back(dialogClock->NowMs()); }
  std::string RestartRequest() const override { return restart; }
  int UnitsWritten() const override { return writeResult == 0 ? unitsWritten : 0; }
  std::string ErrorText() const override { return "console said no"; }

  const LoopConfig& config_;
  MainDialog* dialog = nullptr;
  bool offerInactivePresets = false;
  // While set, a job file is being written: nothing to take yet, look again after this long.
  std::int64_t stillWritingMs = 0;
  int writeResult = 0;
  int unitsWritten = 0;  // what a successful write brought to the console
  bool readResult = true;
  bool readBackResult = true;   // false: the template of the read-back file is unusable
  std::string templateProblem;  // what CheckTemplate finds; empty: nothing
  bool linkOpen = true;
  bool busyWhileWriting = false;
  bool busyWhileReading = false;
  std::vector<std::string> written;
  std::vector<int> sides;
  std::vector<std::string> reloadedJobs;
  std::vector<std::string> synchronisedKeys;
  std::string restart;  // what the console asks the suite after a failure
  int marked = 0;
  int touchscreenStarts = 0;
  bool touchscreenStartResult = true;
  // What the dialog gave the driver to tell it that a touch-screen run is through.
  std::function<void(int mode)> touchscreenDone;
  int polls = 0;
  const Clock* dialogClock = nullptr;
  std::vector<std::int64_t> keepAliveTimes;  // when the loop sent a keep-alive
  int reads = 0;
  int readBackFiles = 0;
  int resets = 0;
  int closes = 0;
};

// A launcher that starts nothing: the switch box stays unused in these tests.
class NoProcesses final : public ProcessLauncher {};

// A job loop with its exchange folders in a temporary folder, a fake console and a fake clock.
struct Bench {
  TempFolder dir;
  FakeClock clock{kBenchStart};
  LoopConfig config;
  ActivityLog log{clock};
  ConsoleShell shell{nullptr};
  MessageLoop loop{clock};
  NoProcesses processes;
  RelaySwitchBox switchBox{SwitchBoxSettings{}, processes, clock, {}};
  LanguageTable languages;
  std::unique_ptr<FakeDriver> driver;
  std::unique_ptr<MainDialog> dialog;
  // The program's folder (Logs, Templates); the cockpit settings are looked for beside it.
  std::string applicationFolder;

  // iniName, when given, is the INI file in the temporary folder that the configuration saves to.
  explicit Bench(const std::string& system, int pressType = 0, bool demo = false,
                 const std::string& iniName = "")
      : applicationFolder(dir.path()) {
    if (!iniName.empty()) config.LoadIni(dir / iniName);
    config.SetSystem(system);
    config.SetPressType(pressType);
    config.SetDemoMode(demo);
    const char* folders[] = {"preset",   "keyout",  "keyin", "scan", "scan/tmp",
                             "commands", "current", "sync",  "Logs", "Templates"};
    for (const char* f : folders) FileSystem::Current().CreateFolders(dir / f);
    config.SetPathPresetRCV(dir / "preset");
    config.SetPathLoopKeysRCV(dir / "keyout");
    config.SetPathLoopKeysSND(dir / "keyin");
    config.SetPathScanSND(dir / "scan");
    config.SetPathScanRCV(dir / "scan/tmp");
    config.SetPathCommands(dir / "commands");
    config.SetPathCurrentJob(dir / "current");
    config.SetPathSynchronize(dir / "sync");
    config.AssignInteger("SyncDelay", 0, ConfigSource::Ini);
    ActivityLogSettings logSettings;
    logSettings.applicationFolder = dir.path();
    logSettings.enabled = true;
    log.Configure(logSettings);
    driver = std::make_unique<FakeDriver>(config);
    driver->dialogClock = &clock;
  }

  // The loop of the configured console, as the bridge hands it over.
  SystemProfile LoopProfile() const {
    return ConsoleFamilies::LoopProfileFor(config.GetSystem(), config.GetPressType());
  }

  AppFolders Folders() const { return AppFolders{applicationFolder, dir / "appdata", "/NR/x/"}; }

  MainDialog& Dialog() {
    if (!dialog) {
      dialog = std::make_unique<MainDialog>(MainDialogParts{config, log, shell, loop, clock,
                                                            *driver, switchBox, languages,
                                                            Folders(), " - v10.25.11.04",
                                                            LoopProfile()});
      driver->dialog = dialog.get();
    }
    return *dialog;
  }

  void Drop(const std::string& relative, const std::string& text = "<JDF/>") {
    ASSERT_TRUE(FileSystem::Current().CreateFolders(FileSystem::Parent(dir / relative)));
    ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / relative, text));
  }

  // Posts a message as a watcher does and lets the loop handle it.
  void Post(unsigned message) {
    loop.Post(message);
    loop.RunUntilIdle();
  }

  std::string StatusResult(const std::string& name) {
    auto text = FileSystem::Current().ReadBytes(dir / ("commands/" + name)).value_or("");
    auto at = text.find("Transfer=\"");
    if (at == std::string::npos) return "<no status: " + text + ">";
    at = text.find('"', at) + 1;
    return text.substr(at, text.find('"', at) - at);
  }

  // Every record of the activity log, dated copies first, as plain text without timestamps.
  std::vector<std::string> LogTexts() {
    std::vector<std::string> out;
    auto files = FileSystem::Current().List(dir / "Logs", "*logLOOP.html");
    std::sort(files.begin(), files.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const auto& f : files) {
      auto bytes = FileSystem::Current().ReadBytes(dir / ("Logs/" + f.name)).value_or("");
      for (const auto& record : LogDecoder::Decode(bytes, true).records) {
        std::string line = LogDecoder::PlainText(record.html);
        // "YYYY-mm-dd HH:MM:SS text"
        out.push_back(line.size() > 20 ? line.substr(20) : line);
      }
    }
    return out;
  }

  bool Logged(const std::string& text) { return Count(text) > 0; }

  long Count(const std::string& text) {
    auto texts = LogTexts();
    return std::count_if(texts.begin(), texts.end(),
                         [&](const std::string& t) { return t.find(text) != std::string::npos; });
  }
};

}  // namespace inkbridge::test
