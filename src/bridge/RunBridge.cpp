#include "bridge/RunBridge.h"

#include <cstdio>

#include "app/ConsoleShell.h"
#include "platform/TerminationSignals.h"

namespace inkbridge {

int RunBridge(const LoopAppOptions& options, const FrontEnd& frontEnd) {
  // Before any other thread exists, so that every thread leaves the signals to the waiter.
  TerminationSignals signals;
  MessageLoop loop;
  // Runs on the loop thread only; set to the full stop once the bridge exists.
  std::function<void()> stop = [&loop] { loop.Quit(); };
  if (frontEnd.handleSignals) {
    // Ahead of whatever waits in the queue: the stop ends the bridge after the exchange in
    // progress, not after every change that piled up behind it.
    signals.Start([&loop, &stop](int) { loop.PostFirst([&stop] { stop(); }); });
  }

  ConsoleShell consoleShell;
  Shell& shell = frontEnd.shell != nullptr ? *frontEnd.shell : consoleShell;
  auto ended = [&frontEnd] {
    if (frontEnd.ending) frontEnd.ending();
  };

  LoopApp app(options);
  std::string reason;
  if (!app.Start(reason)) {
    std::fprintf(stderr, "inkbridge: %s\n", reason.c_str());
    if (frontEnd.shell != nullptr) frontEnd.shell->ShowMessage("inkbridge", reason);
    ended();
    return 2;
  }
  for (const auto& note : app.notes()) std::fprintf(stderr, "inkbridge: %s\n", note.text.c_str());

  BridgeSession session(app, shell, loop);
  session.Open();
  stop = [&session, &loop] {
    session.Close();
    loop.Quit();
  };
  const bool retry = frontEnd.startRefused == FrontEnd::StartRefused::kRetry;
  const bool loopStarted = retry ? session.dialog().StartAndRetry() : session.dialog().Start();
  if (!loopStarted && frontEnd.startRefused == FrontEnd::StartRefused::kEnd) {
    session.Close();
    ended();
    return 1;
  }
  if (frontEnd.started) loop.PostTask([&] { frontEnd.started(session, loop); });
  loop.Run();
  ended();
  session.Close();
  signals.Stop();
  return 0;
}

}  // namespace inkbridge
