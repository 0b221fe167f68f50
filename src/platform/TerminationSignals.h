#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace inkbridge {

// Ctrl-C and termination requests (SIGINT and SIGTERM here) delivered to a thread of their own
// instead of interrupting whatever runs, so the bridge can stop its loop the way "Stop" does
// (relays to rest, links closed) and leave no half-written file. Start it before any other thread,
// so that every thread inherits the blocked signals.
class TerminationSignals {
 public:
  TerminationSignals();
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // onSignal runs on the waiting thread with the signal number, once for each signal.
  bool Start(std::function<void(int signal)> onSignal);
  // The same, with the id of the process that sent the signal (0 when the system sent it, as for
  // a Ctrl-C at the terminal), so the bridge can tell who ended it.
  bool Start(std::function<void(int signal, int sender)> onSignal);
  // Ends the waiting thread and gives the calling thread back the signal mask it had before
  // Start (threads started in between keep the signals blocked).
  void Stop();

 private:
  // The signal mask the starting thread had; what it holds is the OS's business.
  struct SavedMask;

  std::thread waiter_;
  std::unique_ptr<SavedMask> previousMask_;
  std::atomic<bool> stopping_{false};
};

// Starts a thread that never takes SIGINT or SIGTERM, so they reach whoever waits for them even
// when the thread was started before the waiting began (a simulator beside a bridge).
std::thread StartThreadWithoutTerminationSignals(std::function<void()> body);

}  // namespace inkbridge
