/*
 * Wakes a waiting thread through a Linux eventfd while also watching device descriptors. Signal
 * sets the atomic flag and increments the eventfd counter so a blocked poll returns. Wait polls
 * the eventfd together with up to eight devices and reports Woken, Ready, TimedOut or Failed. The
 * flag decides whether a wake happened; the eventfd only ends the poll early, and Take and Wait
 * read it back to zero. Without an eventfd, waits are cut to kLongestBlindWaitMs so that a Signal
 * is still seen through the flag.
 */
#include "platform/WakeSignal.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/OsHandlePosix.h"

namespace inkbridge {

// Non-blocking, so the drain reads in Take and Wait return at once on a zero counter instead of
// hanging.
WakeSignal::WakeSignal() : event_(AdoptDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))) {}

WakeSignal::~WakeSignal() = default;

void WakeSignal::Signal() {
  signalled_ = true;
  // With no eventfd, the flag alone carries the wake and is seen at the next Wait or Take.
  if (!event_) return;
  std::uint64_t one = 1;
  // A full counter (EAGAIN) still wakes the waiter, so the result needs no check.
  [[maybe_unused]] ssize_t n = ::write(event_->fd, &one, sizeof one);
}

// Only the returned result reaches the caller; the ready mark of the single entry is discarded.
WakeSignal::WaitResult WakeSignal::Wait(const OsHandle* device, std::int64_t timeoutMs) {
  Watched watched{device};
  return Wait(std::span(&watched, 1), timeoutMs);
}

// Consumes a pending wake without waiting and zeroes the counter, so a later poll does not return
// on a stale count.
bool WakeSignal::Take() {
  const int own = DescriptorOf(event_);
  if (own >= 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t r = ::read(own, &count, sizeof count);
  }
  return signalled_.exchange(false);
}

WakeSignal::WaitResult WakeSignal::Wait(std::span<Watched> devices, std::int64_t timeoutMs) {
  for (Watched& watched : devices) watched.ready = false;
  // Checked before polling, so a Signal given before the call does not wait out the whole timeout.
  if (signalled_.exchange(false)) return WaitResult::Woken;
  const int own = DescriptorOf(event_);
  // Without an eventfd nothing can end the poll early, so an endless or long wait is cut to the
  // blind limit.
  if (own < 0 && (timeoutMs < 0 || timeoutMs > kLongestBlindWaitMs)) {
    timeoutMs = kLongestBlindWaitMs;
  }
  // poll skips an entry whose descriptor is negative; a hang-up is reported whatever is asked
  // for, and POLLRDHUP adds a socket whose peer shut down.
  constexpr std::size_t kMostDevices = 8;
  pollfd fds[kMostDevices + 1] = {{own, POLLIN, 0}};
  // Devices past the eighth are neither polled nor marked ready.
  const std::size_t count = std::min(devices.size(), kMostDevices);
  for (std::size_t i = 0; i < count; ++i) {
    const Watched& watched = devices[i];
    fds[i + 1] = {watched.device != nullptr ? watched.device->fd : -1,
                  static_cast<short>(watched.input ? POLLIN : POLLRDHUP), 0};
  }
  // A negative timeout waits without end; a longer one is clamped to INT_MAX ms.
  const int timeout =
      timeoutMs < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(timeoutMs, INT_MAX));
  const int n = ::poll(fds, static_cast<nfds_t>(count + 1), timeout);
  // EINTR leaves n at -1, so no device is marked and the result is Woken or TimedOut.
  if (n < 0 && errno != EINTR) return WaitResult::Failed;
  if (fds[0].revents & POLLIN) {
    std::uint64_t drained = 0;
    [[maybe_unused]] ssize_t r = ::read(own, &drained, sizeof drained);
  }
  // Checked again after the drain, which catches a Signal that arrived during the poll.
  if (signalled_.exchange(false)) return WaitResult::Woken;
  bool any = false;
  for (std::size_t i = 0; n > 0 && i < count; ++i) {
    devices[i].ready = (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR | POLLRDHUP)) != 0;
    any = any || devices[i].ready;
  }
  return any ? WaitResult::Ready : WaitResult::TimedOut;
}

}  // namespace inkbridge
