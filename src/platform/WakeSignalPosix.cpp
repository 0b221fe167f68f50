#include "platform/WakeSignal.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/OsHandlePosix.h"

namespace inkbridge {

WakeSignal::WakeSignal() : event_(AdoptDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))) {}

WakeSignal::~WakeSignal() = default;

void WakeSignal::Signal() {
  signalled_ = true;
  if (!event_) return;
  std::uint64_t one = 1;
  // A full counter (EAGAIN) still wakes the waiter, so the result needs no check.
  [[maybe_unused]] ssize_t n = ::write(event_->fd, &one, sizeof one);
}

WakeSignal::WaitResult WakeSignal::Wait(const OsHandle* device, std::int64_t timeoutMs) {
  if (signalled_.exchange(false)) return WaitResult::Woken;
  const int own = DescriptorOf(event_);
  if (own < 0 && (timeoutMs < 0 || timeoutMs > kLongestBlindWaitMs)) {
    timeoutMs = kLongestBlindWaitMs;
  }
  // poll skips an entry whose descriptor is negative.
  pollfd fds[2] = {{own, POLLIN, 0}, {device != nullptr ? device->fd : -1, POLLIN, 0}};
  int timeout = timeoutMs < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(timeoutMs, INT_MAX));
  int n = ::poll(fds, 2, timeout);
  if (n < 0 && errno != EINTR) return WaitResult::Failed;
  if (fds[0].revents & POLLIN) {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t r = ::read(own, &count, sizeof count);
  }
  if (signalled_.exchange(false)) return WaitResult::Woken;
  if (n > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) return WaitResult::Ready;
  return WaitResult::TimedOut;
}

}  // namespace inkbridge
