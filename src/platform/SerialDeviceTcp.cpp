// The network side of SerialDevice: a serial-device server reached as "tcp:HOST:PORT".
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/SerialDevice.h"
#include "platform/SerialDeviceName.h"
#include "platform/SocketConnect.h"

namespace inkbridge {

namespace {

// "tcp:HOST:PORT", the host possibly in brackets ("tcp:[::1]:4001").
bool SplitTarget(const std::string& target, std::string& host, std::string& port) {
  // The prefix is skipped by its length alone. rfind takes the last colon, so "tcp:[::1]:4001"
  // gives rest "[::1]:4001", host "::1" once the brackets go, and port "4001". An empty host, an
  // empty port or a port with a non-digit fails.
  const std::string rest = target.substr(SerialDeviceName::kTcpPrefix.size());
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size()) return false;
  host = rest.substr(0, colon);
  port = rest.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

SerialStatus SerialDevice::OpenTcp(const std::string& target, std::int64_t timeoutMs) {
  std::string host;
  std::string port;
  if (!SplitTarget(target, host, port)) {
    lastError_ = EINVAL;
    return SerialStatus::NotFound;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is always a number here, so no service-name lookup is wanted.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
    lastError_ = EHOSTUNREACH;
    return SerialStatus::NotFound;
  }
  // One deadline covers every address together, so a host with several addresses still gives up
  // after timeoutMs. A negative time-out becomes 0.
  const std::int64_t deadline = clock_.SteadyMs() + std::max<std::int64_t>(timeoutMs, 0);
  int error = ECONNREFUSED;
  // The loop ends at the first address that connects. error ends as the failure of the last
  // address tried.
  for (addrinfo* address = found; address != nullptr && fd_ < 0; address = address->ai_next) {
    const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    // A switched-off adapter never answers; the wait is bounded so the loop goes on.
    const int result = ConnectBefore(fd, address->ai_addr, address->ai_addrlen, clock_, deadline);
    if (result != 0) {
      error = result;
      ::close(fd);
      continue;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fd_ = fd;
  }
  ::freeaddrinfo(found);
  // When no address connected, Fail gets the last address's error; network_ is set only after a
  // connection.
  if (fd_ < 0) return Fail(error);
  network_ = true;
  return SerialStatus::Ok;
}

}  // namespace inkbridge
