#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/MessageLoop.h"

namespace inkbridge {

// A helper thread that posts one message to the loop at a fixed period until stopped; it does no
// work itself. Stop is prompt and may be called from the loop thread.
class PeriodicPoster {
 public:
  PeriodicPoster() = default;
  ~PeriodicPoster();
  PeriodicPoster(const PeriodicPoster&) = delete;
  PeriodicPoster& operator=(const PeriodicPoster&) = delete;

  // Starts posting message every periodMs (real time); a running poster is restarted.
  void Start(MessageLoop& loop, unsigned message, std::int64_t periodMs);
  void Stop();
  bool Running() const { return thread_.joinable(); }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
};

}  // namespace inkbridge
