/*
 * Binds a UDP socket with POSIX calls, records the port the system actually assigned, and reads
 * one datagram at a time once poll reports one waiting. The socket lives in an OwnedOsHandle, so
 * Close, a new Bind and the destructor all release it. Receive on a closed listener returns
 * nothing.
 */
#include "platform/DatagramListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/OsHandlePosix.h"

namespace inkbridge {

namespace {

// 65536 bytes is more than any UDP payload, so a datagram is never cut short by the buffer.
constexpr std::size_t kLargestDatagram = 65536;

}  // namespace

DatagramListener::~DatagramListener() {
  Close();
}

void DatagramListener::Close() {
  socket_.reset();
  port_ = 0;
}

bool DatagramListener::Bind(int port, std::string& reason, const std::string& address) {
  // Any earlier socket is closed first, so a failed Bind leaves the listener closed with port 0.
  Close();
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(port));
  // inet_pton returns 1 only for valid dotted IPv4 text. The port was already converted above, but
  // it is rejected here before anything uses it.
  if (port < 0 || port > 65535 || ::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
    reason = "not an IPv4 address and port: " + address + ":" + std::to_string(port);
    return false;
  }
  OwnedOsHandle socket = AdoptDescriptor(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket) {
    reason = std::string("no socket: ") + std::strerror(errno);
    return false;
  }
  socklen_t length = sizeof local;
  if (::bind(socket->fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::getsockname(socket->fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    reason = std::string("cannot listen on ") + address + ":" + std::to_string(port) + ": " +
             std::strerror(errno);
    return false;
  }
  socket_ = std::move(socket);
  port_ = ntohs(local.sin_port);
  return true;
}

std::optional<std::string> DatagramListener::Receive(std::int64_t timeoutMs) {
  const int fd = DescriptorOf(socket_);
  if (fd < 0) return std::nullopt;
  pollfd p{fd, POLLIN, 0};
  int ready = 0;
  do {
    // The clamp turns a negative timeout into 0 rather than poll's endless wait and keeps the
    // value within int. A retry after EINTR starts the full timeout again.
    ready = ::poll(&p, 1, static_cast<int>(std::clamp<std::int64_t>(timeoutMs, 0, 1 << 30)));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return std::nullopt;
  std::string text(kLargestDatagram, '\0');
  // MSG_DONTWAIT keeps recv from blocking if no datagram is there after all. An empty datagram
  // yields empty text, not nullopt.
  const ssize_t got = ::recv(fd, text.data(), text.size(), MSG_DONTWAIT);
  if (got < 0) return std::nullopt;
  text.resize(static_cast<std::size_t>(got));
  return text;
}

}  // namespace inkbridge
