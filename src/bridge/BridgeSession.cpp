/*
 * Holds at most one Bridge and rebuilds it on Accept. bridge_ is swapped under bridgeMutex_, so
 * AnnounceStop from another thread never reaches a bridge being replaced. The key monitor belongs
 * to the session and is handed to each new bridge, so it survives rebuilds.
 */
#include "bridge/BridgeSession.h"

#include "app/ScanSystemFiles.h"
#include "documents/ClearFolder.h"
#include "i18n/LanguageTable.h"
#include "log/LogColour.h"
#include "platform/SpecialFolders.h"

namespace inkbridge {

namespace {

// The eXact AutoScan logs: the ones already there tell of sheets measured before the change.
constexpr int kScanSystemExact = 5;

}  // namespace

BridgeSession::BridgeSession(LoopApp& app, Shell& shell, MessageLoop& loop, Clock& clock)
    : app_(app), shell_(shell), loop_(loop), clock_(clock) {}

BridgeSession::~BridgeSession() {
  Close();
}

void BridgeSession::Open() {
  // A second Open keeps the bridge already open.
  if (bridge_) return;
  auto bridge = std::make_unique<Bridge>(app_, shell_, loop_, clock_);
  bridge->SetKeyMonitor(&keys_);
  {
    // The bridge is published under the lock before it opens, so AnnounceStop can already reach
    // its dialog.
    std::lock_guard lock(bridgeMutex_);
    bridge_ = std::move(bridge);
  }
  bridge_->Open();
}

void BridgeSession::Close() {
  if (!bridge_) return;
  bridge_->Close();
  // The bridge is moved out under the lock and destroyed once the lock is released; its
  // destructor's Close returns at once, since it is already closed.
  std::unique_ptr<Bridge> closed;
  {
    std::lock_guard lock(bridgeMutex_);
    closed = std::move(bridge_);
  }
}

bool BridgeSession::AnnounceStop() {
  std::lock_guard lock(bridgeMutex_);
  return bridge_ && bridge_->dialog().AnnounceStop();
}

bool BridgeSession::Accept(const SettingsValues& values, std::string& reason) {
  reason = values.Problem(folders(), app_.family().Systems());
  if (!reason.empty()) return false;

  LoopConfig& config = app_.config();
  // Open ensures there is a dialog to stop and save through when no bridge was open yet.
  Open();
  dialog().Stop();
  values.ApplyTo(config);
  LanguageTable::Instance().Load(app_.applicationFolder(), config.GetLang(), clock_);
  // For eXact AutoScan, only the .log files in each of its log folders are cleared.
  if (values.scanSystem == kScanSystemExact) {
    for (const WatchPattern& logs : ScanSystemFiles::Patterns(
             kScanSystemExact, folders().specialFolders.Path(SpecialFolder::CommonApplicationData),
             "", "")) {
      ClearFolderByExtension(logs.folder, "log");
    }
  }
  const bool saved = dialog().SaveSettings();
  app_.log().LogText(saved ? "Settings accepted and saved to " + config.iniPath()
                           : "Settings accepted, but not saved",
                     kGreen);
  // A new bridge for the system chosen: its console link, watchers and folders follow the
  // settings now in force.
  Close();
  Open();
  dialog().Start();
  return true;
}

}  // namespace inkbridge
