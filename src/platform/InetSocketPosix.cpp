/*
 * Connects, sends and receives on a non-blocking IPv4 socket whose ownership sits in an
 * OwnedOsHandle. During Connect the new socket lives in a local handle and moves into socket_ only
 * on success, so each failure path simply lets the local handle go. The connect is started here
 * and its immediate result goes to FinishConnect along with the deadline. Send and ReceiveWaiting
 * take the descriptor through DescriptorOf and fail with EBADF when it is negative.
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

#include "platform/OsHandlePosix.h"
#include "platform/SocketConnect.h"

namespace inkbridge {

InetSocket::InetSocket(Kind kind, Clock& clock) : kind_(kind), clock_(clock) {}

InetSocket::~InetSocket() {
  Close();
}

void InetSocket::Close() {
  // Dropping the owned handle leaves socket_ empty, which IsOpen reports as closed.
  socket_.reset();
}

SocketConnect InetSocket::Connect(const std::string& address, int port, std::int64_t timeoutMs,
                                  int& error) {
  Close();
  error = 0;
  const int type = kind_ == Kind::kStream ? SOCK_STREAM : SOCK_DGRAM;
  OwnedOsHandle socket = AdoptDescriptor(::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket) {
    error = errno;
    return SocketConnect::kSocketFailed;
  }
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<std::uint16_t>(port));
  if (port < 0 || port > 65535 || ::inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) {
    error = EINVAL;
  } else {
    // The deadline is fixed before connect is called, so time spent in that call counts against
    // timeoutMs; a negative timeout becomes 0.
    const std::int64_t deadline = clock_.SteadyMs() + std::max<std::int64_t>(timeoutMs, 0);
    // A non-blocking stream connect normally fails at once with EINPROGRESS; that errno, or 0 on
    // an immediate success, is what FinishConnect receives.
    const int started =
        ::connect(socket->fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0 ? 0 : errno;
    error = FinishConnect(started, *socket, clock_, deadline);
  }
  // On failure the local socket still owns the descriptor and releases it on return, while socket_
  // stays empty from the Close above.
  if (error != 0) return SocketConnect::kConnectFailed;
  if (kind_ == Kind::kStream) {
    const int one = 1;
    ::setsockopt(socket->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  socket_ = std::move(socket);
  return SocketConnect::kConnected;
}

long InetSocket::Send(std::span<const std::uint8_t> bytes, int& error) {
  error = 0;
  const int fd = DescriptorOf(socket_);
  if (fd < 0) {
    error = EBADF;
    return -1;
  }
  const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent < 0) {
    error = errno;
    return -1;
  }
  return static_cast<long>(sent);
}

long InetSocket::ReceiveWaiting(std::vector<std::uint8_t>& into, int& error) {
  error = 0;
  const int fd = DescriptorOf(socket_);
  if (fd < 0) {
    error = EBADF;
    return -1;
  }
  int waiting = 0;
  if (::ioctl(fd, FIONREAD, &waiting) != 0) {
    error = errno;
    return -1;
  }
  // A zero count is ambiguous on a stream, so a readable or hung-up socket is checked with a
  // one-byte peek. A result of 0 bytes means an orderly close, reported as ECONNRESET, and EAGAIN
  // means the data simply has not come yet.
  if (waiting <= 0) {
    // Readable with nothing to read: the peer has gone.
    pollfd p{fd, POLLIN, 0};
    if (kind_ == Kind::kStream && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0) {
      char probe = 0;
      const ssize_t got = ::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        error = got == 0 ? ECONNRESET : errno;
        return -1;
      }
    }
    return 0;
  }
  const std::size_t at = into.size();
  // Growing first lets recv fill the vector in place; the resize after it keeps only the bytes
  // actually received.
  into.resize(at + static_cast<std::size_t>(waiting));
  const ssize_t got = ::recv(fd, into.data() + at, static_cast<std::size_t>(waiting), MSG_DONTWAIT);
  if (got < 0) {
    error = errno;
    into.resize(at);
    return -1;
  }
  into.resize(at + static_cast<std::size_t>(got));
  return static_cast<long>(got);
}

}  // namespace inkbridge
