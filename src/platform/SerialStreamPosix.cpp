/*
 * Moves bytes for the POSIX transports over one non-blocking descriptor. Write and Read each loop
 * on a single system call, retry on EINTR, and on EAGAIN sleep in poll() until a deadline fixed
 * from clock_ on entry. The subclass decides how a send is made (WriteSome) and what an empty or
 * readable-at-end line means (EmptyReadIsEnd, ReadableAtEnd). Every failure goes through Fail,
 * which stores the OS error and maps it to a status.
 */
#include "platform/SerialStreamPosix.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/OsHandlePosix.h"

namespace inkbridge {

SerialStatus SerialStreamPosix::Fail(int osError, int& error) {
  error = osError;
  return SerialStatusFromErrno(osError);
}

int SerialStreamPosix::Descriptor() const {
  return DescriptorOf(line_);
}

void SerialStreamPosix::Close() {
  line_.reset();
}

SerialStatus SerialStreamPosix::Write(const std::uint8_t* data, std::size_t length,
                                      std::size_t& written, std::int64_t timeoutMs, int& error) {
  written = 0;
  const int fd = Descriptor();
  if (fd < 0) return SerialStatus::NotOpen;
  // A negative timeout counts as zero: with no room, one try and then TimedOut. Partial writes
  // share this single deadline; with 500 ms and a first wait of 300 ms, the next poll gets at most
  // 200 ms.
  const std::int64_t deadline = clock_.SteadyMs() + std::max<std::int64_t>(timeoutMs, 0);
  while (written < length) {
    const long n = WriteSome(fd, data + written, length - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return Fail(EIO, error);  // no progress and no reason: never wait on it again
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return Fail(errno, error);
    const std::int64_t left = deadline - clock_.SteadyMs();
    if (left <= 0) return SerialStatus::TimedOut;
    pollfd p{fd, POLLOUT, 0};
    // Clamped to 2^30 ms so the cast to int cannot overflow.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 1 << 30)));
    if (ready < 0 && errno != EINTR) return Fail(errno, error);
    // A hang-up with no room to write would otherwise wake poll at once on every pass.
    if (ready > 0 && (p.revents & POLLHUP) && !(p.revents & POLLOUT)) return Fail(EIO, error);
  }
  return SerialStatus::Ok;
}

SerialStatus SerialStreamPosix::Read(std::uint8_t* data, std::size_t length, std::size_t& got,
                                     std::int64_t timeoutMs, int& error) {
  got = 0;
  const int fd = Descriptor();
  if (fd < 0) return SerialStatus::NotOpen;
  // Returns before read() so an empty request is never taken for a closed socket.
  if (length == 0) return SerialStatus::Ok;
  const std::int64_t deadline = clock_.SteadyMs() + std::max<std::int64_t>(timeoutMs, 0);
  for (;;) {
    const ssize_t n = ::read(fd, data, length);
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      return SerialStatus::Ok;
    }
    // On a raw terminal an empty read falls through and waits like EAGAIN.
    if (n == 0 && EmptyReadIsEnd()) return Fail(EPIPE, error);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return Fail(errno, error);
    const std::int64_t left = deadline - clock_.SteadyMs();
    if (left <= 0) {
      // Without a wait there was no poll to see the hang-up; look once.
      return timeoutMs <= 0 && PeerClosed() ? Fail(EIO, error) : SerialStatus::TimedOut;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 1 << 30)));
    if (ready < 0 && errno != EINTR) return Fail(errno, error);
    // The read just found nothing, so a hang-up here means nothing more will come.
    if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return Fail(EIO, error);
  }
}

int SerialStreamPosix::BytesWaiting() const {
  int count = 0;
  const int fd = Descriptor();
  if (fd < 0 || ::ioctl(fd, FIONREAD, &count) != 0) return -1;
  return count;
}

int SerialStreamPosix::OutputWaiting() const {
  int count = 0;
  const int fd = Descriptor();
  if (fd < 0 || ::ioctl(fd, TIOCOUTQ, &count) != 0) return -1;
  return count;
}

bool SerialStreamPosix::PeerClosed() const {
  const int fd = Descriptor();
  if (fd < 0) return true;
  pollfd p{fd, POLLIN, 0};
  // A zero-time poll; no events, or a failed poll, count as still connected.
  if (::poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  return (p.revents & POLLIN) != 0 && ReadableAtEnd(fd);
}

}  // namespace inkbridge
