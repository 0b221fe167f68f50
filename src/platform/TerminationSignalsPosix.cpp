/*
 * Blocks SIGINT, SIGTERM and SIGUSR2 in the starting thread, so threads it creates later inherit
 * the mask, and lets one waiter thread take these signals with sigwaitinfo. Stop sets stopping_
 * and sends SIGUSR2 to the waiter so that it returns, then joins it and restores the saved mask.
 */
#include "platform/TerminationSignals.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

namespace inkbridge {

namespace {

// SIGUSR2 only wakes the waiter when it is to end.
sigset_t WaitedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGUSR2);
  return set;
}

}  // namespace

struct TerminationSignals::SavedMask {
  sigset_t mask{};
};

TerminationSignals::TerminationSignals() : previousMask_(std::make_unique<SavedMask>()) {}

TerminationSignals::~TerminationSignals() {
  Stop();
}

bool TerminationSignals::Start(std::function<void(int)> onSignal) {
  return Start([onSignal = std::move(onSignal)](int signal, int) {
    if (onSignal) onSignal(signal);
  });
}

bool TerminationSignals::Start(std::function<void(int, int)> onSignal) {
  // A second Start while the waiter runs keeps the first callback and reports success.
  if (waiter_.joinable()) return true;
  sigset_t set = WaitedSignals();
  if (pthread_sigmask(SIG_BLOCK, &set, &previousMask_->mask) != 0) return false;
  stopping_ = false;
  waiter_ = std::thread([this, set, onSignal = std::move(onSignal)] {
    for (;;) {
      siginfo_t info{};
      const int signal = sigwaitinfo(&set, &info);
      // An interrupted wait simply waits again.
      if (signal < 0) continue;
      // stopping_ is checked before the kind of signal, so even a SIGINT that arrives during Stop
      // ends the thread without reaching onSignal.
      if (stopping_) return;
      if (signal == SIGUSR2) continue;
      // Only a signal that a process sent (kill, sigqueue) names its sender.
      const bool sent = info.si_code == SI_USER || info.si_code == SI_QUEUE;
      if (onSignal) onSignal(signal, sent ? static_cast<int>(info.si_pid) : 0);
    }
  });
  return true;
}

void TerminationSignals::Stop() {
  if (!waiter_.joinable()) return;
  stopping_ = true;
  pthread_kill(waiter_.native_handle(), SIGUSR2);
  waiter_.join();
  pthread_sigmask(SIG_SETMASK, &previousMask_->mask, nullptr);
}

std::thread StartThreadWithoutTerminationSignals(std::function<void()> body) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigset_t previous;
  // The new thread inherits the mask in force when it is created; restoring the mask right after
  // leaves the caller's own mask as it was.
  pthread_sigmask(SIG_BLOCK, &set, &previous);
  std::thread thread(std::move(body));
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

}  // namespace inkbridge
