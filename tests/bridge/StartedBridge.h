#pragma once

#include <memory>
#include <string>

#include "app/ConsoleShell.h"
#include "app/LoopApp.h"
#include "bridge/Bridge.h"
#include "platform/MessageLoop.h"

namespace inkbridge::test {

// A whole bridge in this process, put together as a program does after its start-up, on a message
// loop that the test runs itself, with the job loop started.
struct StartedBridge {
  explicit StartedBridge(const LoopAppOptions& options) : app(options) {}

  // False, with the reason, when the start-up or the loop's start was refused.
  bool Start(std::string& reason) {
    if (!app.Start(reason)) return false;
    bridge = std::make_unique<Bridge>(app, shell, loop);
    bridge->Open();
    if (bridge->dialog().Start()) return true;
    reason = "the job loop did not start";
    return false;
  }

  LoopApp app;
  ConsoleShell shell{nullptr};
  MessageLoop loop;
  std::unique_ptr<Bridge> bridge;  // last: it goes first
};

}  // namespace inkbridge::test
