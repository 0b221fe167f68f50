#pragma once

#include <atomic>
#include <cstdint>

namespace inkbridge {

// Lets one thread wake another that waits for a file descriptor, so a helper thread blocked on
// the OS can be stopped at once instead of at its next time-out.
class WakeSignal {
 public:
  enum class WaitResult { Ready, Woken, TimedOut, Failed };

  // Where the OS gives no descriptor for the signal, waits last this long at most, so a signal
  // is still seen soon.
  static constexpr std::int64_t kLongestBlindWaitMs = 100;

  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // Any thread. The signal stays set until a wait reports it.
  void Signal();
  // Waits until fd is readable, the signal is set, or timeoutMs passed (negative: no limit).
  // fd may be -1 to wait for the signal or the time-out alone. A set signal wins over a readable
  // fd, so a stop request is never starved by a busy descriptor.
  WaitResult Wait(int fd, std::int64_t timeoutMs);

 private:
  int fd_ = -1;
  std::atomic<bool> signalled_{false};
};

}  // namespace inkbridge
