#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "platform/OsHandle.h"

namespace inkbridge {

// Lets one thread wake another that waits for a device of the OS, so a helper thread blocked on
// the OS can be stopped at once instead of at its next time-out.
class WakeSignal {
 public:
  enum class WaitResult { Ready, Woken, TimedOut, Failed };

  // One device of a wait on several. input false: only a hang-up of the device ends the wait (a
  // line whose unread bytes its owner has not taken yet stays readable, and waiting for input
  // there would spin). ready tells, after a Ready wait, which devices ended it.
  struct Watched {
    const OsHandle* device = nullptr;
    bool input = true;
    bool ready = false;
  };

  // Where the OS gives no descriptor for the signal, waits last this long at most, so a signal
  // is still seen soon.
  static constexpr std::int64_t kLongestBlindWaitMs = 100;

  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // Any thread. The signal stays set until a wait reports it.
  void Signal();
  // Waits until device is readable (or hung up), the signal is set, or timeoutMs passed
  // (negative: no limit). device may be null to wait for the signal or the time-out alone. A set
  // signal wins over a readable device, so a stop request is never starved by a busy one.
  WaitResult Wait(const OsHandle* device, std::int64_t timeoutMs);
  WaitResult Wait(std::int64_t timeoutMs) { return Wait(nullptr, timeoutMs); }
  // As Wait, for any of devices (null entries are skipped; the first eight are watched).
  WaitResult Wait(std::span<Watched> devices, std::int64_t timeoutMs);

  // Another signal's handle, to be watched among the devices of a wait on this one: lets a
  // thread wait for its stop and for a nudge of its device's owner at once. Null where the OS
  // gives the signal no handle.
  const OsHandle* Handle() const { return event_.get(); }
  // Clears the signal without waiting; true when it was set.
  bool Take();

 private:
  OwnedOsHandle event_;
  std::atomic<bool> signalled_{false};
};

}  // namespace inkbridge
