#include "platform/InterruptibleThread.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <mutex>
#include <utility>

namespace inkbridge {

namespace {

// SIGURG is ignored by default, so one that reaches another thread before the handler is in
// place does no harm; a handler (rather than SIG_IGN) is what makes a blocked call return EINTR.
constexpr int kInterruptSignal = SIGURG;

void OnInterrupt(int) {}

}  // namespace

void InterruptibleThread::PrepareSignal() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction current {};
    if (::sigaction(kInterruptSignal, nullptr, &current) != 0) return;
    // A handler of someone else's stays; it interrupts calls just the same unless it asked for
    // them to restart.
    if (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the blocked call must return
    ::sigaction(kInterruptSignal, &action, nullptr);
  });
}

void InterruptibleThread::AcceptSignalOnThisThread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, kInterruptSignal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void InterruptibleThread::Interrupt() { pthread_kill(thread_.native_handle(), kInterruptSignal); }

void InterruptibleThread::Start(Body body) {
  Stop();
  PrepareSignal();
  stopping_ = false;
  finished_ = false;
  thread_ = std::thread([this, body = std::move(body)] {
    AcceptSignalOnThisThread();
    body(stopping_);
    std::lock_guard guard(lock_);
    finished_ = true;
    ended_.notify_all();
  });
}

bool InterruptibleThread::Stop() {
  if (!thread_.joinable()) return false;
  stopping_ = true;
  {
    std::unique_lock guard(lock_);
    constexpr auto kResendAfter = std::chrono::milliseconds(5);
    while (!finished_) {
      Interrupt();
      ended_.wait_for(guard, kResendAfter, [this] { return finished_; });
    }
  }
  thread_.join();
  return true;
}

}  // namespace inkbridge
