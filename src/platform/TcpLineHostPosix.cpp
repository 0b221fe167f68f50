/*
 * Serves the simulator line from a loopback TCP listener. Listen binds and records the port. Read
 * first waits for a client and accepts it, then reads from that client. A failed read drops the
 * client, so a later Read accepts the next one. DropLine closes the client and keeps Read away
 * from the listener until RestoreLine.
 */
#include "platform/TcpLineHost.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/LineDescriptor.h"
#include "platform/OsHandlePosix.h"

namespace inkbridge {

namespace {

// Each Write gives the client this long to take all the bytes.
constexpr std::int64_t kWriteTimeoutMs = 1000;

}  // namespace

TcpLineHost::~TcpLineHost() { Close(); }

bool TcpLineHost::Listen(int port, std::string& reason) {
  // Listening again starts from nothing, so an earlier listener and client are closed first.
  Close();
  if (port < 0 || port > 65535) {
    reason = "port out of range: " + std::to_string(port);
    return false;
  }
  listener_ =
      AdoptDescriptor(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!listener_) {
    reason = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  const int one = 1;
  ::setsockopt(listener_->fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Loopback only: the simulator is a test stand-in, not a service for the network.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick; getsockname below reads the chosen port back into address.
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  socklen_t length = sizeof address;
  if (::bind(listener_->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_->fd, 1) != 0 ||
      ::getsockname(listener_->fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    reason = "127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    // Close also resets port_ to 0, so a failed Listen leaves no stale port.
    Close();
    return false;
  }
  port_ = ntohs(address.sin_port);
  return true;
}

void TcpLineHost::CloseClient() {
  client_.reset();
}

void TcpLineHost::Close() {
  CloseClient();
  listener_.reset();
  port_ = 0;
  dropped_ = false;
}

std::string TcpLineHost::Address() const { return "tcp:127.0.0.1:" + std::to_string(port_); }

SimulatorLine::ReadResult TcpLineHost::Read(std::vector<std::uint8_t>& into,
                                            std::int64_t timeoutMs, WakeSignal& wake) {
  // While dropped the listener is not consulted, so no new client is accepted until RestoreLine.
  if (dropped_) return LineDescriptor::Read(nullptr, into, timeoutMs, wake);
  if (!client_) {
    switch (wake.Wait(listener_.get(), timeoutMs)) {
      case WakeSignal::WaitResult::Woken:
        return ReadResult::Woken;
      case WakeSignal::WaitResult::TimedOut:
        return ReadResult::TimedOut;
      case WakeSignal::WaitResult::Failed:
        return ReadResult::Failed;
      case WakeSignal::WaitResult::Ready:
        break;
    }
    client_ =
        AdoptDescriptor(::accept4(listener_->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    // A client that is gone again between readiness and accept4 is reported as a time-out as well,
    // and the next Read waits again.
    if (!client_) return ReadResult::TimedOut;
    const int one = 1;
    ::setsockopt(client_->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The caller comes back at once with its own time-out for the first bytes.
    return ReadResult::TimedOut;
  }
  const ReadResult result = LineDescriptor::Read(client_.get(), into, timeoutMs, wake);
  if (result == ReadResult::Failed) {
    // The bridge closed its port; the console stays as it is for the next one.
    CloseClient();
    return ReadResult::TimedOut;
  }
  return result;
}

bool TcpLineHost::Write(std::span<const std::uint8_t> bytes) {
  return client_ && LineDescriptor::WriteAll(*client_, bytes, kWriteTimeoutMs, true);
}

void TcpLineHost::DropLine() {
  CloseClient();
  dropped_ = true;
}

bool TcpLineHost::RestoreLine(std::string& reason) {
  if (!listener_) {
    reason = "not listening";
    return false;
  }
  dropped_ = false;
  return true;
}

}  // namespace inkbridge
