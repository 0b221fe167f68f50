#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "platform/ArcnetTransport.h"
#include "platform/Clock.h"
#include "sim/ArcnetConsole.h"

namespace inkbridge {

// Serves a console on an ARCNET: one transport per node the console has on the net, each already
// initialised as its node. Packets that reach a node go to the console; its packets leave from
// the node that sends them once they are due. Run blocks until Stop.
class ArcnetHost {
 public:
  ArcnetHost(ArcnetConsole& console, std::map<int, ArcnetTransport*> nodes, Clock& clock);

  // onChange runs after a packet changed what the console holds.
  void Run(const std::function<void()>& onChange = {});
  void Stop() { stop_ = true; }

  // Runs f with the console while the host does not touch it (to set faults, or to look).
  template <typename F>
  auto WithConsole(F f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(console_);
  }

 private:
  // How long each node is listened to in the next round.
  std::int64_t NodeWaitMs();
  // Takes a packet at each node, waiting at most waitMs for each; true when one came.
  bool Listen(std::int64_t waitMs, const std::function<void()>& onChange);
  void SendDue();

  ArcnetConsole& console_;
  std::map<int, ArcnetTransport*> nodes_;
  Clock& clock_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
};

}  // namespace inkbridge
