#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include "platform/ArcnetTransport.h"
#include "platform/Clock.h"
#include "sim/Web95Console.h"

namespace inkbridge {

// Serves a System 95 console on an ARCNET: one transport per node the console has on the net,
// each already initialised as its node. Packets that reach a node go to the console; its answers
// leave from the node that answers. Run blocks until Stop.
class Web95ArcnetHost {
 public:
  Web95ArcnetHost(Web95Console& console, std::map<int, ArcnetTransport*> nodes, Clock& clock);

  // onChange runs after a packet changed what a station holds.
  void Run(const std::function<void()>& onChange = {});
  void Stop() { stop_ = true; }

  // Runs f with the console while the host does not touch it (to set faults, or to look).
  template <typename F>
  auto WithConsole(F f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(console_);
  }

 private:
  void SendAnswers();

  Web95Console& console_;
  std::map<int, ArcnetTransport*> nodes_;
  Clock& clock_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
};

}  // namespace inkbridge
