/*
 * Records each message given a handler, and on destruction sets an empty handler for every
 * recorded one.
 */
#include "platform/ScopedHandlers.h"

#include <algorithm>
#include <utility>

namespace inkbridge {

ScopedHandlers::~ScopedHandlers() {
  for (unsigned message : messages_) loop_.SetHandler(message, {});
}

void ScopedHandlers::Set(unsigned message, MessageLoop::MessageHandler handler) {
  // Setting a message again replaces its handler; the list holds it once.
  if (std::find(messages_.begin(), messages_.end(), message) == messages_.end()) {
    messages_.push_back(message);
  }
  loop_.SetHandler(message, std::move(handler));
}

}  // namespace inkbridge
