/*
 * Opens a non-blocking, close-on-exec IPv4 socket of the chosen kind to one peer, then sends and
 * receives on it without blocking. Failures come back as errno values through the error
 * out-parameter. The descriptor is stored in fd_ only after Connect succeeds, so until then, and
 * after Close, Send and ReceiveWaiting see -1 and fail with EBADF.
 */
#include "platform/InetSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/SocketConnect.h"

namespace inkbridge {

InetSocket::InetSocket(Kind kind, Clock& clock) : kind_(kind), clock_(clock) {}

InetSocket::~InetSocket() {
  Close();
}

void InetSocket::Close() {
  // Resetting to -1 lets Close run again harmlessly, as the destructor and the next Connect both
  // do.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

SocketConnect InetSocket::Connect(const std::string& address, int port, std::int64_t timeoutMs,
                                  int& error) {
  Close();
  error = 0;
  const int type = kind_ == Kind::kStream ? SOCK_STREAM : SOCK_DGRAM;
  const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = errno;
    return SocketConnect::kSocketFailed;
  }
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<std::uint16_t>(port));
  // The range check comes after the narrowing cast above, but a bad port such as 70000 still fails
  // here with EINVAL before any connect is tried.
  if (port < 0 || port > 65535 || ::inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) {
    error = EINVAL;
  } else {
    // A negative timeoutMs is clamped to 0, so the deadline is the current time.
    error = ConnectBefore(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer, clock_,
                          clock_.SteadyMs() + std::max<std::int64_t>(timeoutMs, 0));
  }
  // The new descriptor is closed here on any failure; fd_ was already cleared by the Close at the
  // top.
  if (error != 0) {
    ::close(fd);
    return SocketConnect::kConnectFailed;
  }
  if (kind_ == Kind::kStream) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  fd_ = fd;
  return SocketConnect::kConnected;
}

long InetSocket::Send(std::span<const std::uint8_t> bytes, int& error) {
  error = 0;
  if (fd_ < 0) {
    error = EBADF;
    return -1;
  }
  const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent < 0) {
    error = errno;
    return -1;
  }
  return static_cast<long>(sent);
}

long InetSocket::ReceiveWaiting(std::vector<std::uint8_t>& into, int& error) {
  error = 0;
  if (fd_ < 0) {
    error = EBADF;
    return -1;
  }
  int waiting = 0;
  if (::ioctl(fd_, FIONREAD, &waiting) != 0) {
    error = errno;
    return -1;
  }
  // A zero count on a readable or hung-up stream is probed with a one-byte peek. A peek of 0 bytes
  // means the peer closed and is reported as ECONNRESET, while EAGAIN means nothing has arrived
  // yet. A datagram socket always returns 0 here.
  if (waiting <= 0) {
    // Readable with nothing to read: the peer has gone.
    pollfd p{fd_, POLLIN, 0};
    if (kind_ == Kind::kStream && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0) {
      char probe = 0;
      const ssize_t got = ::recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        error = got == 0 ? ECONNRESET : errno;
        return -1;
      }
    }
    return 0;
  }
  const std::size_t at = into.size();
  // The vector grows by the waiting count so recv writes straight into it, then shrinks to what
  // recv returned, or back to its old size on error.
  into.resize(at + static_cast<std::size_t>(waiting));
  const ssize_t got =
      ::recv(fd_, into.data() + at, static_cast<std::size_t>(waiting), MSG_DONTWAIT);
  if (got < 0) {
    error = errno;
    into.resize(at);
    return -1;
  }
  into.resize(at + static_cast<std::size_t>(got));
  return static_cast<long>(got);
}

}  // namespace inkbridge
