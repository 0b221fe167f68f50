#pragma once

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <thread>

#include "gui/LoopHandle.h"
#include "gui/MainWindow.h"
#include "gui/QtShell.h"

namespace inkbridge {

// A demo bridge (DemoMode, MAN RCI, every folder inside a temporary application folder) running on
// its loop thread behind a window, as inkbridge-gui puts them together.
class GuiBridge {
 public:
  GuiBridge();
  ~GuiBridge();

  // Starts the loop thread; true once the window is attached and shows the bridge's state.
  bool Launch();
  // Launch, and true once the window shows the loop running.
  bool Start();
  void Stop();
  // Stops the loop with the window's Stop button; true once the page shows the settings in force.
  bool StopLoop();

  std::string Path(const std::string& relative) const;
  // Changes the installation's INI file before Start (the first "from" becomes "to").
  bool EditIni(const std::string& from, const std::string& to);
  std::string IniText() const;
  // Puts a file in place as the suite does: written aside, then renamed, so it is never seen half
  // written.
  bool Drop(const std::string& relative, const std::string& text);
  // The demo preset as the suite drops it.
  static std::string DemoPreset();
  MainWindow& window() { return *window_; }

 private:
  QTemporaryDir folder_;
  QtShell shell_;
  LoopHandle handle_;
  std::unique_ptr<MainWindow> window_;
  std::thread loopThread_;
};

}  // namespace inkbridge
