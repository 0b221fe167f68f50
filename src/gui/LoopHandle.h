#pragma once

#include <functional>
#include <mutex>

#include "app/InkKeyMonitor.h"
#include "bridge/BridgeSession.h"
#include "platform/MessageLoop.h"

namespace inkbridge {

// How the window reaches the bridge on the loop thread. The loop thread attaches the session once
// it runs and detaches it before the session goes; in between the window posts its commands here.
// Every call is safe from any thread; a command posted while nothing is attached is dropped.
class LoopHandle {
 public:
  // Loop thread.
  void Attach(BridgeSession* session, MessageLoop* loop);
  void Detach();

  // Queues work for the loop thread; false when no bridge runs.
  bool Post(std::function<void(BridgeSession&)> work);
  // Says at once, from the window's thread, that the loop stops after the transfer in progress
  // (the loop thread is in that transfer); false when none runs.
  bool AnnounceStop();
  // Ends the loop; a bridge that attaches later ends at once.
  void Quit();
  bool attached() const;

  // The keys last written and read, when a bridge runs.
  bool ReadKeys(InkKeyMonitor::State& state, std::uint64_t sinceGeneration) const;

 private:
  mutable std::mutex mutex_;
  BridgeSession* session_ = nullptr;
  MessageLoop* loop_ = nullptr;
  bool quit_ = false;
};

}  // namespace inkbridge
