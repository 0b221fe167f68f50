#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/ArcnetTransport.h"
#include "platform/Clock.h"
#include "sim/KbaConsole.h"

namespace inkbridge {

// Serves a KBA console as one node of an ARCNET: every packet that reaches the node goes to the
// console, its answers go back to the node that sent last. Run blocks until Stop.
class KbaArcnetHost {
 public:
  KbaArcnetHost(KbaConsole& console, ArcnetTransport& transport, int ownNode, Clock& clock);

  // onChange runs after a message changed the console's keys.
  void Run(const std::function<void()>& onChange = {});
  void Stop() { stop_ = true; }

  // Runs f with the console while the host does not touch it (to set faults, or to look).
  template <typename F>
  auto WithConsole(F f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(console_);
  }

 private:
  KbaConsole& console_;
  ArcnetTransport& transport_;
  int ownNode_;
  Clock& clock_;
  int peer_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
};

}  // namespace inkbridge
