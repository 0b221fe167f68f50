// The network transport of a serial line: a serial-device server reached as "tcp:HOST:PORT"
// (a network serial adapter that passes the bytes through).
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/OsHandlePosix.h"
#include "platform/SerialDeviceName.h"
#include "platform/SerialStreamPosix.h"
#include "platform/SocketConnect.h"

namespace inkbridge {

namespace {

// "tcp:HOST:PORT", the host possibly in brackets ("tcp:[::1]:4001").
bool SplitTarget(const std::string& target, std::string& host, std::string& port) {
  const std::string rest = target.substr(SerialDeviceName::kTcpPrefix.size());
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size()) return false;
  host = rest.substr(0, colon);
  port = rest.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// On a network adapter the line settings are the adapter's own business and do nothing here, and
// the modem lines report the connection.
class TcpTransport final : public SerialStreamPosix {
 public:
  using SerialStreamPosix::SerialStreamPosix;

  SerialStatus Open(const std::string& name, const SerialLineSettings& settings,
                    std::int64_t connectTimeoutMs, int& error) override;
  bool IsNetwork() const override { return true; }
  SerialStatus Configure(const SerialLineSettings& settings, int& /*error*/) override {
    if (!line_) return SerialStatus::NotOpen;
    dtrOn_ = settings.dtrOn;
    rtsOn_ = settings.rtsOn;
    return SerialStatus::Ok;
  }
  SerialStatus Purge(bool input, bool output, std::size_t& dropped, int& error) override;
  SerialStatus GetModemLines(SerialModemLines& lines, int& error) const override;
  SerialStatus SetModemLines(bool dtrOn, bool rtsOn, int& error) override;

 protected:
  long WriteSome(int fd, const std::uint8_t* data, std::size_t length) override {
    return static_cast<long>(::send(fd, data, length, MSG_NOSIGNAL));
  }
  // A socket reads nothing only at its end.
  bool EmptyReadIsEnd() const override { return true; }
  bool ReadableAtEnd(int fd) const override {
    std::uint8_t byte = 0;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
  }

 private:
  // What the loop set last; the event monitor may read them while the loop thread sets them.
  std::atomic<bool> dtrOn_{false};
  std::atomic<bool> rtsOn_{false};
};

SerialStatus TcpTransport::Open(const std::string& name, const SerialLineSettings& settings,
                                std::int64_t connectTimeoutMs, int& error) {
  Close();
  std::string host;
  std::string port;
  if (!SplitTarget(name, host, port)) {
    error = EINVAL;
    return SerialStatus::NotFound;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
    error = EHOSTUNREACH;
    return SerialStatus::NotFound;
  }
  const std::int64_t deadline = clock_.SteadyMs() + std::max<std::int64_t>(connectTimeoutMs, 0);
  int failure = ECONNREFUSED;
  for (addrinfo* address = found; address != nullptr && !line_; address = address->ai_next) {
    OwnedOsHandle socket = AdoptDescriptor(
        ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                 address->ai_protocol));
    if (!socket) {
      failure = errno;
      continue;
    }
    // A switched-off adapter never answers; the wait is bounded so the loop goes on.
    const int started =
        ::connect(socket->fd, address->ai_addr, address->ai_addrlen) == 0 ? 0 : errno;
    const int result = FinishConnect(started, *socket, clock_, deadline);
    if (result != 0) {
      failure = result;
      continue;
    }
    const int one = 1;
    ::setsockopt(socket->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    line_ = std::move(socket);
  }
  ::freeaddrinfo(found);
  if (!line_) return Fail(failure, error);
  dtrOn_ = settings.dtrOn;
  rtsOn_ = settings.rtsOn;
  return SerialStatus::Ok;
}

SerialStatus TcpTransport::Purge(bool input, bool /*output*/, std::size_t& dropped,
                                 int& /*error*/) {
  dropped = 0;
  const int fd = Descriptor();
  if (fd < 0) return SerialStatus::NotOpen;
  // A socket has no queue to flush: what has arrived is read and dropped; what was sent is gone.
  if (!input) return SerialStatus::Ok;
  std::vector<std::uint8_t> scratch(4096);
  for (;;) {
    const ssize_t n = ::recv(fd, scratch.data(), scratch.size(), MSG_DONTWAIT);
    if (n > 0) {
      dropped += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  return SerialStatus::Ok;
}

SerialStatus TcpTransport::GetModemLines(SerialModemLines& lines, int& /*error*/) const {
  if (!line_) return SerialStatus::NotOpen;
  // An adapter passes no modem lines through; while it is connected the line counts as up.
  const bool up = !PeerClosed();
  lines.cts = lines.dsr = lines.carrier = up;
  lines.dtr = dtrOn_;
  lines.rts = rtsOn_;
  return SerialStatus::Ok;
}

SerialStatus TcpTransport::SetModemLines(bool dtrOn, bool rtsOn, int& /*error*/) {
  if (!line_) return SerialStatus::NotOpen;
  dtrOn_ = dtrOn;
  rtsOn_ = rtsOn;
  return SerialStatus::Ok;
}

}  // namespace

std::unique_ptr<SerialTransport> MakeNetworkTransport(Clock& clock) {
  return std::make_unique<TcpTransport>(clock);
}

}  // namespace inkbridge
