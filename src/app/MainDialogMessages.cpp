// The messages the watchers post to the job loop: the suite's command and status files, its
// settings files, the current-job file and the scan system's measurement logs. Every handler runs
// on the loop thread, as the ticks do.
#include <cstdio>

#include "app/ConfigImport.h"
#include "app/LoopMessages.h"
#include "app/MainDialog.h"
#include "app/ScanSystemFiles.h"
#include "documents/ArchiveCopy.h"
#include "documents/ClearFolder.h"
#include "documents/TextFile.h"
#include "exchange/KomoriCommandFile.h"
#include "exchange/PressConnectionStatusFile.h"
#include "exchange/StatusFile.h"
#include "log/LogColour.h"
#include "platform/FileSystem.h"
#include "platform/SpecialFolders.h"

namespace inkbridge {

namespace {


// Tessera leaves its measurement files in the scan folders; they only announce a measurement.
constexpr int kScanSystemTessera = 3;
constexpr const char* kTesseraExtension = "tdf";

std::string LastDateText(const BrokenDownTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

}  // namespace

void MainDialog::RegisterMessageHandlers() {
  messageHandlers_.Set(kMsgKomoriTransferChanged, [this](MessageParam) {
    OnKomoriTransferCommand();
  });
  messageHandlers_.Set(kMsgCurrentJobChanged, [this](MessageParam) { OnCurrentJobChanged(); });
  messageHandlers_.Set(kMsgConfigCfgChanged, [this](MessageParam) { OnSuiteConfigChanged(); });
  messageHandlers_.Set(kMsgPressConnectionChanged, [this](MessageParam) {
    OnPressConnectionChanged();
  });
  messageHandlers_.Set(kMsgPressConnectionStatusChanged, [this](MessageParam) {
    OnPressConnectionStatus();
  });
  messageHandlers_.Set(kMsgScanSystemLog, [this](MessageParam) { OnScanSystemLog(); });
}

std::vector<WatchPattern> MainDialog::ScanSystemPatterns() const {
  return ScanSystemFiles::Patterns(
      config_.GetScanSystem(), folders_.specialFolders.Path(SpecialFolder::CommonApplicationData),
      Folder(config_.GetPathScanRCV()), Folder(config_.GetPathScanSND()));
}

void MainDialog::SetScanSystemRefresh(std::function<void(std::vector<WatchPattern>)> refresh) {
  scanSystemRefresh_ = std::move(refresh);
}

void MainDialog::RefreshScanSystem() {
  if (scanSystemRefresh_) scanSystemRefresh_(ScanSystemPatterns());
}

void MainDialog::OnKomoriTransferCommand() {
  // Another console's bridge leaves the file to whoever it is meant for.
  if (!profile_.komori) return;
  std::lock_guard lock(loopLock_);
  const KomoriCommand command = KomoriCommandFile::Take(
      Folder(config_.GetPathCommands()), Folder(config_.GetPathLoopKeysRCV()), clock_,
      [this](int colour, const std::string& text) { Log(text, colour); });
  if (command.side == 0) return;
  if (!running_) {
    // The operator stopped the bridge: the console is not written behind their back, and the
    // suite learns at once that the keys did not go.
    Log("The Komori transfer request is refused: the loop is stopped", kRed);
    StatusFile::WriteKomori(Folder(config_.GetPathCommands()), profile_.statusFileName,
                            config_.GetOptimizedTransfer(), false, command.side, clock_);
    return;
  }
  TransferKomoriUpdate(command);
}

void MainDialog::TransferKomoriUpdate(const KomoriCommand& command) {
  loop_.Send(kMsgTransferBusy, 1);
  ShowActivity("MSG_9");
  Log(profile_.writeUpdateStart, kGreen, true);
  ArchiveCopy(LogsFolder(), FileSystem::FileName(command.updateFile), command.updateFile, false,
              clock_);
  loop_.KillTimer(profile_.timerId);

  int result = 0;
  if (!config_.GetDemoMode()) {
    if (UsesRelays()) switchBox_.SwitchToConsole();
    result = driver_.WriteJobForSide(command.updateFile, JobKind::kUpdate, command.side);
    if (UsesRelays()) switchBox_.SwitchToRest(true);
  }
  if (result == 0) {
    lastTransferTime_ = NowSeconds();
  } else {
    Log(driver_.ErrorText().empty() ? "Writing to the console failed" : driver_.ErrorText(), kRed);
  }
  // The update stays where the suite put it: it may ask for the other side next.
  StatusFile::WriteKomori(Folder(config_.GetPathCommands()), profile_.statusFileName,
                          config_.GetOptimizedTransfer(), result == 0, command.side, clock_);

  if (running_) loop_.SetTimer(profile_.timerId, profile_.periodMs);
  shell_.SetTitle(IdleTitle());
  Log(profile_.writeStop, kGreen);
  loop_.Send(kMsgTransferBusy, 0);
}

void MainDialog::OnCurrentJobChanged() {
  driver_.ReloadCurrentJob(folders_.CurrentJobFile());
}

void MainDialog::ReimportSuiteFiles() {
  // Here and not on the watcher's thread: the configuration belongs to the loop thread.
  ConfigLocations locations =
      ConfigLocations::For(folders_.specialFolders, folders_.suiteDataFolder);
  locations.applicationData = folders_.applicationData;
  ConfigImport::Run(config_, locations, clock_);
}

void MainDialog::OnSuiteConfigChanged() {
  ReimportSuiteFiles();
  Log("The suite's settings were read again", kGray);
  RefreshScanSystem();
}

void MainDialog::OnPressConnectionChanged() {
  ReimportSuiteFiles();
  Log("The suite's press connection was read again", kGray);
  // As "Accept" does: the loop and the console link start again with the new settings. A loop the
  // operator stopped stays stopped: the suite's change must not start the press connection.
  const bool wasRunning = running_;
  Stop();
  RefreshScanSystem();
  SaveSettings();
  if (wasRunning) Start();
}

bool MainDialog::SaveSettings() {
  if (auto newest = WatchEntry::NewestWriteMs(ScanSystemPatterns())) {
    config_.SetLastDate(LastDateText(clock_.LocalAt(*newest)));
  }
  if (config_.Save()) return true;
  Log("The settings could not be saved to " + config_.iniPath(), kRed);
  return false;
}

void MainDialog::OnPressConnectionStatus() {
  const bool synchronised = PressConnectionStatusFile::Take(
      Folder(config_.GetPathCommands()), clock_,
      [this](int colour, const std::string& text) { Log(text, colour); });
  if (synchronised && profile_.takesSynchronisedKeys) {
    driver_.LoadSynchronisedKeys(folders_.applicationData + folders_.suiteDataFolder +
                                 "currentjob/currentkeys.xml");
  }
}

void MainDialog::OnScanSystemLog() {
  // A stopped bridge reads nothing from the console behind the operator's back.
  if (!running_) return;
  std::lock_guard lock(loopLock_);
  if (config_.GetScanSystem() == kScanSystemTessera) {
    ClearFolderByExtension(Folder(config_.GetPathScanRCV()), kTesseraExtension);
    ClearFolderByExtension(Folder(config_.GetPathScanSND()), kTesseraExtension);
  }
  if (NowSeconds() - lastTransferTime_ > config_.GetSyncDelay()) {
    Log("synch start", kBlack);
    SynchroniseNow();
  } else {
    Log("measure fast", kBlack);
  }
}

void MainDialog::SynchroniseNow() {
  switch (profile_.measurementSync) {
    case MeasurementSync::kRead:
      ReadForSynchronisation(false);
      break;
    case MeasurementSync::kReadKomori:
      ReadForSynchronisation(true);
      break;
    case MeasurementSync::kAskTheLoop: {
      const std::string commands = Folder(config_.GetPathCommands());
      FileSystem::Current().CreateFolders(commands);
      if (TextFile::WriteFileViaTemp(SynchronizeFile(), "my") != 1) {
        Log("could not write " + SynchronizeFile(), kRed);
      }
      break;
    }
    case MeasurementSync::kNothing:
      break;
  }
}

void MainDialog::ReadForSynchronisation(bool komori) {
  loop_.Send(kMsgTransferBusy, 1);
  ShowActivity("MSG_10");
  Log(profile_.readStart, kGreen);
  if (UsesRelays()) {
    if (komori) {
      switchBox_.ConnectForSynchronisation();
    } else {
      switchBox_.SwitchToConsole();
    }
  }
  const bool read = driver_.ReadKeys();
  // The Komori line stays with the bridge until the switch-box timer gives it back.
  if (UsesRelays() && !komori) switchBox_.SwitchToRest(true);
  if (komori) {
    loop_.SetTimer(kTimerSwitchboxReturn,
                   static_cast<std::int64_t>(config_.GetSwitchboxTimeout()) * 1000);
  }
  if (read) {
    lastTransferTime_ = NowSeconds();
  } else {
    Log(driver_.ErrorText().empty() ? "Reading from the console failed" : driver_.ErrorText(),
        kRed);
    ReportReadFailure();
  }
  shell_.SetTitle(IdleTitle());
  Log(profile_.readStop, kGreen);
  loop_.Send(kMsgTransferBusy, 0);
}

}  // namespace inkbridge
