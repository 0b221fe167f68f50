#include "bridge/RunBridge.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "app/ConsoleShell.h"
#include "log/LogColour.h"
#include "platform/Processes.h"
#include "platform/TerminationSignals.h"

namespace inkbridge {

namespace {

// A newer copy of this bridge ends the older one in its folder at start (LoopApp): a signal from
// the same program working in the same folder is that.
bool IsNewerBridge(int sender, const std::string& applicationFolder) {
  if (sender <= 0 || sender == Processes::CurrentId()) return false;
  const std::string executable = Processes::OwnExecutable();
  return !executable.empty() && Processes::RunsSameProgram(sender, executable) &&
         Processes::WorksIn(sender, applicationFolder);
}

}  // namespace

int RunBridge(const LoopAppOptions& options, const FrontEnd& frontEnd) {
  LoopApp app(options);
  // Before any other thread exists, so that every thread leaves the signals to the waiter.
  TerminationSignals signals;
  MessageLoop loop;
  // Runs on the loop thread only; set to the full stop once the bridge exists.
  std::function<void()> stop = [&loop] { loop.Quit(); };
  // The dialog a signal announces the stop to, while there is one.
  std::mutex dialogMutex;
  MainDialog* dialog = nullptr;
  std::atomic<bool> endedByNewerBridge{false};
  if (frontEnd.handleSignals) {
    signals.Start([&](int, int sender) {
      if (IsNewerBridge(sender, app.applicationFolder())) {
        endedByNewerBridge = true;
        const std::string why =
            "Ended by a newer bridge started in this folder, process " + std::to_string(sender);
        std::fprintf(stderr, "inkbridge: %s\n", why.c_str());
        app.log().LogText(why, kRed);
      }
      {
        std::lock_guard lock(dialogMutex);
        if (dialog != nullptr) dialog->AnnounceStop();
      }
      // Ahead of whatever waits in the queue: the stop ends the bridge after the exchange in
      // progress, not after every change that piled up behind it.
      loop.PostFirst([&stop] { stop(); });
    });
  }
  auto forgetDialog = [&] {
    std::lock_guard lock(dialogMutex);
    dialog = nullptr;
  };

  ConsoleShell consoleShell;
  Shell& shell = frontEnd.shell != nullptr ? *frontEnd.shell : consoleShell;
  auto ended = [&frontEnd] {
    if (frontEnd.ending) frontEnd.ending();
  };

  std::string reason;
  const bool started = app.Start(reason);
  for (const auto& note : app.notes()) std::fprintf(stderr, "inkbridge: %s\n", note.text.c_str());
  if (!started) {
    std::fprintf(stderr, "inkbridge: %s\n", reason.c_str());
    if (frontEnd.shell != nullptr) frontEnd.shell->ShowMessage("inkbridge", reason);
    ended();
    return kExitCannotStart;
  }

  BridgeSession session(app, shell, loop);
  session.Open();
  {
    std::lock_guard lock(dialogMutex);
    dialog = &session.dialog();
  }
  stop = [&] {
    forgetDialog();
    session.Close();
    loop.Quit();
  };
  const bool retry = frontEnd.startRefused == FrontEnd::StartRefused::kRetry;
  const bool loopStarted = retry ? session.dialog().StartAndRetry() : session.dialog().Start();
  if (!loopStarted && frontEnd.startRefused == FrontEnd::StartRefused::kEnd) {
    forgetDialog();
    session.Close();
    ended();
    return kExitStartRefused;
  }
  if (frontEnd.started) loop.PostTask([&] { frontEnd.started(session, loop); });
  loop.Run();
  ended();
  forgetDialog();
  session.Close();
  signals.Stop();
  return endedByNewerBridge ? kExitEndedByNewerBridge : 0;
}

}  // namespace inkbridge
