#pragma once

#include <functional>

#include "app/LoopApp.h"
#include "bridge/Bridge.h"
#include "platform/MessageLoop.h"

namespace inkbridge {

// Runs the bridge without a window until SIGINT or SIGTERM (or until someone quits the loop):
// start-up, the dialog start, the loop. A signal stops the loop as "Stop" does once the exchange
// in progress has finished, so no file is left half written. started runs on the loop thread right
// after the loop started. Returns the process exit code.
int RunBridge(const LoopAppOptions& options,
              const std::function<void(Bridge& bridge, MessageLoop& loop)>& started = {});

}  // namespace inkbridge
