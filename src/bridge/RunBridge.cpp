#include "main/RunBridge.h"

#include <cstdio>

#include "app/ConsoleShell.h"
#include "platform/TerminationSignals.h"

namespace inkbridge {

int RunBridge(const LoopAppOptions& options,
              const std::function<void(Bridge& bridge, MessageLoop& loop)>& started) {
  // Before any other thread exists, so that every thread leaves the signals to the waiter.
  TerminationSignals signals;
  MessageLoop loop;
  // Runs on the loop thread only; set to the full stop once the bridge exists.
  std::function<void()> stop = [&loop] { loop.Quit(); };
  signals.Start([&loop, &stop](int) { loop.PostTask([&stop] { stop(); }); });

  LoopApp app(options);
  std::string reason;
  if (!app.Start(reason)) {
    std::fprintf(stderr, "inkbridge: %s\n", reason.c_str());
    return 2;
  }
  for (const auto& note : app.notes()) std::fprintf(stderr, "inkbridge: %s\n", note.text.c_str());

  ConsoleShell shell;
  Bridge bridge(app, shell, loop);
  bridge.Open();
  stop = [&bridge, &loop] {
    bridge.Close();
    loop.Quit();
  };
  if (!bridge.dialog().Start()) {
    bridge.Close();
    return 1;
  }
  if (started) loop.PostTask([&] { started(bridge, loop); });
  loop.Run();
  bridge.Close();
  signals.Stop();
  return 0;
}

}  // namespace inkbridge
