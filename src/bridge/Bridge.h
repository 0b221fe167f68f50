#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/AppFolders.h"
#include "app/ConsoleDriver.h"
#include "app/InkKeyMonitor.h"
#include "app/LoopApp.h"
#include "app/MainDialog.h"
#include "app/Shell.h"
#include "devices/RelaySwitchBox.h"
#include "platform/Clock.h"
#include "platform/DriverPipe.h"
#include "platform/FileWatcher.h"
#include "platform/MessageLoop.h"
#include "platform/ScanSystemWatcher.h"

namespace inkbridge {

// One running bridge, as either program puts it together after start-up: the console driver of
// the configured system, the switch box, the job loop, the watchers that wake it when the suite
// drops a file, and the "Driver" pipe. Lives on the loop thread.
class Bridge {
 public:
  Bridge(LoopApp& app, Shell& shell, MessageLoop& loop, Clock& clock = Clock::System());
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // What the dialog start does: build the driver and open its link, start the switch-box
  // companion, the watchers and the pipe. What fails is logged and the bridge goes on, as the
  // dialog did; the loop itself starts with Start.
  void Open();
  MainDialog& dialog() { return *dialog_; }
  ConsoleDriver& driver() { return *driver_; }
  // Whoever shows the keys the driver writes and reads.
  void SetKeyMonitor(InkKeyMonitor* monitor) { driver_->SetKeyMonitor(monitor); }

  // "Stop", then the watchers, the pipe and the switch-box companion.
  void Close();

 private:
  void StartWatchers();
  // Points the scan-system watcher at patterns; watching the same logs again changes nothing.
  void WatchScanSystem(std::vector<WatchPattern> patterns);

  LoopApp& app_;
  Shell& shell_;
  MessageLoop& loop_;
  Clock& clock_;
  AppFolders folders_;
  std::unique_ptr<ConsoleDriver> driver_;
  std::unique_ptr<RelaySwitchBox> switchBox_;
  std::unique_ptr<MainDialog> dialog_;
  FileWatcher watcher_;
  ScanSystemWatcher scanWatcher_;
  std::vector<WatchPattern> scanPatterns_;
  DriverPipe pipe_;
  bool closed_ = false;
};

}  // namespace inkbridge
