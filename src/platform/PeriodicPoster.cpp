/*
 * Runs one thread that waits on stopped_ for periodMs and then calls PostOnce, until Stop sets
 * stop_ or the loop refuses a post.
 */
#include "platform/PeriodicPoster.h"

#include <chrono>

namespace inkbridge {

PeriodicPoster::~PeriodicPoster() {
  Stop();
}

void PeriodicPoster::Start(MessageLoop& loop, unsigned message, std::int64_t periodMs) {
  // Stop joins any running thread first, so stop_ can be reset without the old thread seeing it.
  Stop();
  stop_ = false;
  thread_ = std::thread([this, &loop, message, periodMs] {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns true as soon as stop_ is set, which ends the loop; a timeout returns false
    // and posts.
    while (
        !stopped_.wait_for(lock, std::chrono::milliseconds(periodMs), [this] { return stop_; })) {
      // PostOnce returns false once the loop has quit, and the thread then ends without waiting
      // for Stop.
      if (!loop.PostOnce(message)) return;
    }
  });
}

void PeriodicPoster::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  stopped_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace inkbridge
