/*
 * Serves one console core on a single thread. Each ServeOnce first acts on drop and restore
 * requests set from other threads, then waits for bytes until the core's next answer is due. It
 * passes what arrived to the core and writes what the core has to send. The mutex keeps these core
 * calls apart from WithConsole, and the wake signal ends a wait early so a request is seen at
 * once.
 */
#include "sim/SimulatorHost.h"

#include <algorithm>
#include <vector>

namespace inkbridge {

namespace {

// After a failed wait the host pauses this long, so a broken line cannot make it spin.
constexpr std::int64_t kRetryPauseMs = 100;

}  // namespace

SimulatorHost::SimulatorHost(SimulatedConsole& console, SimulatorLine& line, Clock& clock)
    : console_(console), line_(line), clock_(clock) {}

void SimulatorHost::Stop() {
  stopRequested_ = true;
  wake_.Signal();
}

void SimulatorHost::RestoreLine() {
  restoreRequested_ = true;
  wake_.Signal();
}

void SimulatorHost::DropLine() {
  dropRequested_ = true;
  wake_.Signal();
}

std::string SimulatorHost::LastError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastError_;
}

std::int64_t SimulatorHost::WaitMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::optional<std::int64_t> next = console_.NextOutputMs();
  if (!next) return -1;
  // For example, an answer due at 1500 with the clock at 1420 gives 80, an overdue answer gives 0,
  // and -1 means nothing is queued.
  return std::max<std::int64_t>(*next - clock_.SteadyMs(), 0);
}

void SimulatorHost::Run() {
  bool dropped = false;
  while (!stopRequested_) ServeOnce(dropped);
}

void SimulatorHost::ServeOnce(bool& dropped) {
  // exchange(false) consumes the request, so requests made while the line is already down add no
  // drop.
  if (dropRequested_.exchange(false) && !dropped) {
    line_.DropLine();
    dropped = true;
    ++linesDropped_;
  }
  if (restoreRequested_.exchange(false) && dropped) {
    std::string reason;
    std::lock_guard<std::mutex> lock(mutex_);
    if (line_.RestoreLine(reason)) {
      console_.LineBack();
      dropped = false;
      ++linesRestored_;
    } else {
      lastError_ = reason;
    }
  }
  std::vector<std::uint8_t> received;
  const SimulatorLine::ReadResult result = line_.Read(received, dropped ? -1 : WaitMs(), wake_);
  // While the line is dropped, nothing read is passed on. Returning goes back to Run, which checks
  // the stop flag and then the request flags again.
  if (result == SimulatorLine::ReadResult::Woken || dropped) return;
  if (result == SimulatorLine::ReadResult::Failed) {
    wake_.Wait(kRetryPauseMs);
    // The pause may have swallowed a stop or restore request; the flags still hold them.
    return;
  }
  std::vector<std::uint8_t> answer;
  bool hungUp = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    int baudRate = 0;
    int stopBits = 0;
    // The line settings are told before the bytes they apply to, and only when bytes arrived.
    if (!received.empty() && line_.LineSettings(baudRate, stopBits)) {
      console_.HearLine(baudRate, stopBits);
    }
    if (!received.empty()) console_.Receive(received);
    answer = console_.TakeOutput();
    hungUp = console_.HungUp();
  }
  // The answer is written after the lock is released, so WithConsole callers do not wait on the
  // line.
  if (!answer.empty() && !line_.Write(answer)) {
    std::lock_guard<std::mutex> lock(mutex_);
    lastError_ = "an answer could not be written";
  }
  if (hungUp) {
    line_.DropLine();
    dropped = true;
    ++linesDropped_;
  }
}

}  // namespace inkbridge
