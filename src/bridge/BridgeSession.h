#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "app/AppFolders.h"
#include "app/InkKeyMonitor.h"
#include "app/LoopApp.h"
#include "app/SettingsValues.h"
#include "app/Shell.h"
#include "bridge/Bridge.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"

namespace inkbridge {

// The bridge of a program after start-up, as a front end drives it: it lives on the loop thread,
// and the settings page's "Accept" puts it together anew with the settings taken over. The keys
// the console was last sent and last gave back are kept across that.
class BridgeSession {
 public:
  BridgeSession(LoopApp& app, Shell& shell, MessageLoop& loop, Clock& clock = Clock::System());
  ~BridgeSession();
  BridgeSession(const BridgeSession&) = delete;
  BridgeSession& operator=(const BridgeSession&) = delete;

  // Builds the bridge and opens it (see Bridge::Open); the loop starts with dialog().Start().
  void Open();
  // Stops the loop and closes the bridge; Open builds a new one.
  void Close();

  LoopApp& app() { return app_; }
  Bridge& bridge() { return *bridge_; }
  MainDialog& dialog() { return bridge_->dialog(); }
  // From any thread, as MainDialog::AnnounceStop: says at once that the loop stops after the
  // transfer in progress. False when no transfer runs or no bridge is open.
  bool AnnounceStop();
  const InkKeyMonitor& keys() const { return keys_; }
  AppFolders folders() const { return AppFolders::Of(app_); }

  // "Accept": refused with the reason, and nothing changed, when the values cannot be taken.
  // Otherwise the loop stops, the language and the settings are taken over and saved, the bridge
  // is built again for the system chosen (its console link opened anew) and the loop starts, even
  // when it was stopped before. True once the settings were taken over.
  bool Accept(const SettingsValues& values, std::string& reason);

 private:
  LoopApp& app_;
  Shell& shell_;
  MessageLoop& loop_;
  Clock& clock_;
  InkKeyMonitor keys_;
  // Guards bridge_ against AnnounceStop from another thread while Open or Close replaces it.
  std::mutex bridgeMutex_;
  std::unique_ptr<Bridge> bridge_;
};

}  // namespace inkbridge
