#pragma once

#include <functional>
#include <string>

#include "app/LoopApp.h"
#include "app/Shell.h"
#include "bridge/BridgeSession.h"
#include "platform/MessageLoop.h"

namespace inkbridge {

// What a program puts around the bridge it runs.
struct FrontEnd {
  // What shows the bridge; null: one line on stderr for each thing a window would show.
  Shell* shell = nullptr;
  // SIGINT and SIGTERM stop the bridge. A program whose other threads already exist (a window)
  // waits for the signals itself and quits the loop.
  bool handleSignals = true;
  // What follows when the loop's start is refused (a port missing, a console not built).
  enum class StartRefused {
    // Keep running with the loop stopped and try the start again every few seconds, so a
    // service comes up by itself once its console is plugged in.
    kRetry,
    // Keep running and leave the start to the operator (a window's "Start" button).
    kWaitForOperator,
    // End the bridge with exit code 1 (a scripted run that cannot do its work).
    kEnd,
  };
  StartRefused startRefused = StartRefused::kRetry;
  // Runs on the loop thread once the bridge is open (and its loop started, unless that failed).
  std::function<void(BridgeSession& session, MessageLoop& loop)> started;
  // Runs on the loop thread when the loop has ended, before the bridge closes and the loop goes.
  std::function<void()> ending;
};

// The exit codes of a bridge run.
inline constexpr int kExitStartRefused = 1;        // refused, with StartRefused::kEnd
inline constexpr int kExitCannotStart = 2;         // no INI file, or one the bridge cannot use
inline constexpr int kExitEndedByNewerBridge = 3;  // a bridge started later in the same folder

// Runs the bridge on the calling thread until SIGINT or SIGTERM (or until someone quits the loop):
// start-up, the dialog start (see FrontEnd::startRefused), the loop. A signal stops the loop as
// "Stop" does once the exchange in progress has finished, so no file is left half written; one
// that arrives during a transfer is announced at once (MainDialog::AnnounceStop). Returns the
// process exit code (0, or one of the above); a start-up that fails is reported on stderr and to
// the shell, and a bridge ended by a newer one says so on stderr and in the activity log.
int RunBridge(const LoopAppOptions& options, const FrontEnd& frontEnd = {});

}  // namespace inkbridge
