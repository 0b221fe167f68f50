/*
 * Wakes a waiting thread through an eventfd counter plus an atomic flag. Signal sets the flag and
 * bumps the counter. Wait polls the counter together with the caller's descriptor, drains the
 * counter, and checks the flag before the descriptor.
 */
#include "platform/WakeSignal.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace inkbridge {

WakeSignal::WakeSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
  if (fd_ >= 0) ::close(fd_);
}

void WakeSignal::Signal() {
  signalled_ = true;
  if (fd_ < 0) return;
  std::uint64_t one = 1;
  // A full counter (EAGAIN) still wakes the waiter, so the result needs no check.
  [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
}

WakeSignal::WaitResult WakeSignal::Wait(int fd, std::int64_t timeoutMs) {
  if (signalled_.exchange(false)) return WaitResult::Woken;
  // Without an eventfd the wait is cut to kLongestBlindWaitMs, so a set flag is still noticed
  // soon.
  if (fd_ < 0 && (timeoutMs < 0 || timeoutMs > kLongestBlindWaitMs)) {
    timeoutMs = kLongestBlindWaitMs;
  }
  pollfd fds[2] = {{fd_, POLLIN, 0}, {fd, POLLIN, 0}};
  int timeout = timeoutMs < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(timeoutMs, INT_MAX));
  int n = ::poll(fds, 2, timeout);
  if (n < 0 && errno != EINTR) return WaitResult::Failed;
  if (fds[0].revents & POLLIN) {
    std::uint64_t count = 0;
    // Draining resets the counter, so the next poll does not see a stale wake.
    [[maybe_unused]] ssize_t r = ::read(fd_, &count, sizeof count);
  }
  // The flag is checked again after poll, so a Signal made during the wait is reported here rather
  // than lost.
  if (signalled_.exchange(false)) return WaitResult::Woken;
  if (n > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) return WaitResult::Ready;
  return WaitResult::TimedOut;
}

}  // namespace inkbridge
