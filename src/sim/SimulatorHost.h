#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "platform/Clock.h"
#include "platform/SimulatorLine.h"
#include "platform/WakeSignal.h"
#include "sim/SimulatedConsole.h"

namespace inkbridge {

// Serves a console core over a line: what the bridge writes goes to the core, the core's answers
// go out when they are due, and the line drops when the core hangs up. Run blocks on the thread
// that serves; Stop, RestoreLine and WithConsole may come from any other.
class SimulatorHost {
 public:
  SimulatorHost(SimulatedConsole& console, SimulatorLine& line, Clock& clock);
  SimulatorHost(const SimulatorHost&) = delete;
  SimulatorHost& operator=(const SimulatorHost&) = delete;

  // Serves until Stop.
  void Run();
  // Ends Run promptly, even in the middle of a wait.
  void Stop();
  // Brings a dropped line back (a fresh pseudo-terminal at the same link, or the socket taking
  // clients again) and tells the core; nothing happens while the line is up.
  void RestoreLine();
  // Drops the line now, as a pulled adapter or a console switched off would; nothing happens
  // while it is down.
  void DropLine();

  int LinesDropped() const { return linesDropped_; }
  int LinesRestored() const { return linesRestored_; }
  // The last reason the line could not be written or brought back.
  std::string LastError() const;

  // Runs f with the core while the host does not touch it (to set keys or faults, or to look);
  // the host then looks again at what the core has to send.
  template <typename F>
  auto WithConsole(F f) {
    struct Waker {
      WakeSignal& wake;
      ~Waker() { wake.Signal(); }
    } waker{wake_};
    std::lock_guard<std::mutex> lock(mutex_);
    return f(console_);
  }

 private:
  // How long the next wait for bytes may last: until the next answer is due, or for good.
  std::int64_t WaitMs();
  void ServeOnce(bool& dropped);

  SimulatedConsole& console_;
  SimulatorLine& line_;
  Clock& clock_;
  WakeSignal wake_;
  mutable std::mutex mutex_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> restoreRequested_{false};
  std::atomic<bool> dropRequested_{false};
  std::atomic<int> linesDropped_{0};
  std::atomic<int> linesRestored_{0};
  std::string lastError_;
};

}  // namespace inkbridge
