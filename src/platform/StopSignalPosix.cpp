/*
 * Both signals set one process-wide flag from the handler, and Raised reads it; nothing here
 * clears the flag once it is set.
 */
#include "platform/StopSignal.h"

#include <csignal>

namespace inkbridge {

namespace {

volatile std::sig_atomic_t stopRaised = 0;

void OnStopSignal(int) {
  stopRaised = 1;
}

}  // namespace

void StopSignal::Install() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

bool StopSignal::Raised() {
  return stopRaised != 0;
}

}  // namespace inkbridge
