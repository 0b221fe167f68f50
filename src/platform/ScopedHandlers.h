#pragma once

#include <vector>

#include "platform/MessageLoop.h"

namespace inkbridge {

// Message handlers that are taken off the loop again when this object goes, so a handler never
// outlives the object it calls. Lives on the loop thread with its owner.
class ScopedHandlers {
 public:
  explicit ScopedHandlers(MessageLoop& loop) : loop_(loop) {}
  ~ScopedHandlers();
  ScopedHandlers(const ScopedHandlers&) = delete;
  ScopedHandlers& operator=(const ScopedHandlers&) = delete;

  void Set(unsigned message, MessageLoop::MessageHandler handler);

 private:
  MessageLoop& loop_;
  std::vector<unsigned> messages_;
};

}  // namespace inkbridge
