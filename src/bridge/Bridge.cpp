/*
 * Assembles and runs one bridge. The constructor builds the console driver through BridgeBuilder,
 * the relay switch box from the INI settings, and the main dialog over both. Open opens the
 * driver's link and starts the switch box, the file watchers and the Driver pipe; the watchers
 * only post loop messages, so the work they wake runs on the loop thread. Close stops the dialog,
 * the watchers and the pipe, then shuts the switch box down. It runs at most once, from the
 * destructor if not before.
 */
#include "bridge/Bridge.h"

#include <set>

#include "app/ConfigImport.h"
#include "app/ExchangeFolders.h"
#include "app/LoopMessages.h"
#include "bridge/BridgeBuilder.h"
#include "bridge/ConsoleFamilies.h"
#include "exchange/KomoriCommandFile.h"
#include "exchange/PressConnectionStatusFile.h"
#include "log/LogColour.h"
#include "platform/FileSystem.h"
#include "platform/ProcessLauncher.h"
#include "platform/SpecialFolders.h"

namespace inkbridge {

namespace {

// The companion program and its command folder are found under Program Files and Documents, each
// combined with the suite's data folder.
SwitchBoxSettings SwitchBoxSettingsOf(const LoopConfig& config, const AppFolders& folders) {
  const std::string& suiteFolder = folders.suiteDataFolder;
  SwitchBoxSettings s;
  s.control = config.GetSwitchboxControl();
  s.demoMode = config.GetDemoMode();
  s.relayNumber = config.GetSwitchboxRelayNumber();
  s.relayPort1 = config.GetSwitchboxRelayPort1();
  s.relayPort2 = config.GetSwitchboxRelayPort2();
  s.ip = config.GetSwitchboxIP();
  s.companionPath = RelaySwitchBox::CompanionPath(
      folders.specialFolders.Path(SpecialFolder::ProgramFiles), suiteFolder);
  s.commandFolder = RelaySwitchBox::CommandFolder(
      folders.specialFolders.Path(SpecialFolder::Documents), suiteFolder);
  return s;
}

}  // namespace

Bridge::Bridge(LoopApp& app, Shell& shell, MessageLoop& loop, Clock& clock)
    : app_(app),
      shell_(shell),
      loop_(loop),
      clock_(clock),
      folders_(AppFolders::Of(app)),
      watcher_(loop, clock),
      scanWatcher_(loop, clock) {
  // The driver and switch box are built before the dialog, which is handed references to both; as
  // members they are declared earlier, so they are destroyed after dialog_.
  BridgeBuilder builder(app_.config(), folders_, shell_, app_.log(), clock_,
                        LanguageTable::Instance(),
                        std::string(MainDialog::kCaption) + app_.titleSuffix());
  builder.SetTouchscreenActions(&app_.touchscreenActions());
  driver_ = builder.Build();
  // Switch-box messages go to the activity log in the colour the switch box gives.
  switchBox_ = std::make_unique<RelaySwitchBox>(
      SwitchBoxSettingsOf(app_.config(), folders_), ProcessLauncher::System(), clock_,
      [this](int colour, const std::string& text) { app_.log().LogText(text, colour); });
  dialog_ = std::make_unique<MainDialog>(
      MainDialogParts{app_.config(), app_.log(), shell_, loop_, clock_, *driver_, *switchBox_,
                      LanguageTable::Instance(), folders_, app_.titleSuffix(),
                      ConsoleFamilies::LoopProfileFor(app_.config().GetSystem(),
                                                      app_.config().GetPressType())});
}

Bridge::~Bridge() {
  Close();
}

void Bridge::Open() {
  // A link that fails to open is only logged; the switch box, watchers and pipe still start.
  if (!driver_->OpenLink()) app_.log().LogText(driver_->ErrorText(), kRed);
  switchBox_->Start();
  StartWatchers();
  std::string reason;
  std::string detail;
  if (!pipe_.Start(
          [this](const std::string& message) {
            // The reader thread only hands the text over; the loop shows it.
            loop_.PostTask([this, message] { shell_.ShowMessage("", message); });
          },
          reason, &detail)) {
    // A pipe that cannot start is shown to the operator with its reason and logged with its
    // detail.
    shell_.ShowMessage("", reason);
    app_.log().LogText(reason + ": " + detail, kRed);
  }
}

void Bridge::StartWatchers() {
  const LoopConfig& config = app_.config();
  std::vector<WatchEntry> entries;
  // A file arriving in a job or request folder runs a tick at once instead of at the next second.
  // A folder the INI file names is never made here: the loop's start refuses it while it is
  // missing, and the ticks find what arrives once it is there.
  static const std::set<std::string> kWatched = {"PathPresetRCV", "PathLoopKeysRCV", "PathScanRCV",
                                                 "PathCommands", "PathSynchronize"};
  for (const ExchangeFolder& folder : ExchangeFolders::Of(config, folders_)) {
    // An empty path means the folder is not configured; only the five folders in kWatched are
    // considered.
    if (folder.path.empty() || kWatched.count(folder.key) == 0) continue;
    // A folder the INI file does not give is made here so it can be watched; a path that is still
    // not a directory is skipped.
    if (!folder.given) FileSystem::Current().CreateFolders(folder.path);
    if (!FileSystem::Current().IsDirectory(folder.path)) continue;
    // Only XML files wake the loop, once they have settled for kJobFolderSettleMs.
    entries.push_back(WatchEntry::Folder(folder.path, "*.xml", kMsgRunTickNow, kJobFolderSettleMs));
  }
  // The suite's settings are read again on the loop thread, once the file has settled: the
  // configuration is not the watcher's to touch.
  const ConfigLocations locations = app_.Locations(false);
  entries.push_back(WatchEntry::File(ConfigImport::SuiteConfigPath(locations), kMsgConfigCfgChanged,
                                     kSuiteFileSettleMs, kWatchedFileHoldoffMs));
  entries.push_back(WatchEntry::File(ConfigImport::PressConnectionPath(locations),
                                     kMsgPressConnectionChanged, kSuiteFileSettleMs,
                                     kWatchedFileHoldoffMs));
  // The press-connection status and Komori command files live in PathCommands, so they are watched
  // only when that folder is configured.
  const std::string commands = folders_.Configured(config.GetPathCommands());
  if (!commands.empty()) {
    for (auto [name, message] :
         {std::pair{PressConnectionStatusFile::kName, kMsgPressConnectionStatusChanged},
          std::pair{KomoriCommandFile::kName, kMsgKomoriTransferChanged}}) {
      entries.push_back(WatchEntry::File(FileSystem::Join(commands, name), message,
                                         kWatchedFileSettleMs, kWatchedFileHoldoffMs));
    }
  }
  entries.push_back(WatchEntry::File(folders_.CurrentJobFile(), kMsgCurrentJobChanged,
                                     kWatchedFileSettleMs, kWatchedFileHoldoffMs));
  std::string note;
  // A watcher that cannot start is logged in red and the bridge goes on; a note from a successful
  // start is logged in gray.
  if (!watcher_.Start(std::move(entries), note)) {
    app_.log().LogText("The exchange folders are not watched: " + note, kRed);
  } else if (!note.empty()) {
    app_.log().LogText(note, kGray);
  }

  // The dialog can change the scan system's log patterns later. This callback re-points the scan
  // watcher, and the call below starts it with the patterns in force now.
  dialog_->SetScanSystemRefresh(
      [this](std::vector<WatchPattern> patterns) { WatchScanSystem(std::move(patterns)); });
  WatchScanSystem(dialog_->ScanSystemPatterns());
}

void Bridge::WatchScanSystem(std::vector<WatchPattern> patterns) {
  // Unchanged patterns are skipped only while the watcher runs, so a watcher that failed to start
  // is tried again at the next refresh.
  if (scanWatcher_.IsRunning() && patterns == scanPatterns_) return;
  scanPatterns_ = patterns;
  std::string note;
  if (!scanWatcher_.Start(std::move(patterns), kMsgScanSystemLog, std::nullopt, note)) {
    app_.log().LogText("The scan system's logs are not watched: " + note, kRed);
  } else if (!note.empty()) {
    app_.log().LogText(note, kGray);
  }
}

void Bridge::Close() {
  // closed_ lets an explicit Close followed by the destructor stop everything only once.
  if (closed_) return;
  closed_ = true;
  // The loop stops before the watchers and pipe that wake it go away. The switch box goes last,
  // with the second relay as the system's loop profile asks.
  dialog_->Stop();
  watcher_.Stop();
  scanWatcher_.Stop();
  pipe_.Stop();
  switchBox_->Shutdown(dialog_->profile().secondRelayAtShutdown);
}

}  // namespace inkbridge
