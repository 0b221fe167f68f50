#pragma once

namespace inkbridge {

// Ctrl-C (SIGINT) and termination requests (SIGTERM) turned into a flag, so that a verb that
// runs until it is stopped can finish its current step and leave cleanly.
class StopSignal {
 public:
  // Replaces the default handling of both signals; safe to call more than once.
  static void Install();
  static bool Raised();
};

}  // namespace inkbridge
