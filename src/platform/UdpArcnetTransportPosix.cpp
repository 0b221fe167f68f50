/*
 * Emulates an ARCNET adapter over UDP. Init binds the socket to the own node's port and resets the
 * heard map. Read accepts only datagrams from the net's host on a node port and records their
 * sender, and Write sends each packet to the port named by its byte 1. GetNetMap probes local
 * ports by trying to bind them and masks the result with the check-in settings. Write, Read,
 * GetNetMap and SetNetMapCheckIn report kNotInitialised until Init succeeds, and again after Stop.
 */
#include "platform/UdpArcnetTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/OsHandlePosix.h"

namespace inkbridge {

namespace {

// Node numbers run up to 255, so the base port must leave room for basePort + 255.
constexpr int kHighestNode = 255;

bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool AddressOf(const std::string& host, int port, sockaddr_in& address) {
  address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  // "localhost" is the only name translated; any other host must already be a dotted IPv4 address,
  // since inet_pton does no name lookup.
  const std::string dotted = host == "localhost" ? "127.0.0.1" : host;
  return ::inet_pton(AF_INET, dotted.c_str(), &address.sin_addr) == 1;
}

// Waits until fd is ready for events; 0 on time-out, -1 with errno on failure.
int WaitFor(int fd, short events, std::int64_t timeoutMs) {
  pollfd p{fd, events, 0};
  int ready = 0;
  do {
    // Clamping to 0..2^30 ms turns a negative time-out into a poll that returns at once and keeps
    // the cast to int in range; a retry after EINTR restarts the full time-out.
    ready = ::poll(&p, 1, static_cast<int>(std::clamp<std::int64_t>(timeoutMs, 0, 1 << 30)));
  } while (ready < 0 && errno == EINTR);
  return ready;
}

}  // namespace

UdpArcnetTransport::UdpArcnetTransport(std::string host, int basePort)
    : host_(std::move(host)), basePort_(basePort) {}

UdpArcnetTransport::~UdpArcnetTransport() {
  Stop();
}

bool UdpArcnetTransport::ParseName(const std::string& deviceName, std::string& host,
                                   int& basePort) {
  if (deviceName.rfind(kPrefix, 0) != 0) return false;
  const std::string rest = deviceName.substr(kPrefix.size());
  const std::size_t colon = rest.rfind(':');
  host = colon == std::string::npos ? "127.0.0.1" : rest.substr(0, colon);
  const std::string port = colon == std::string::npos ? rest : rest.substr(colon + 1);
  // At most five digits keeps stoi from overflowing before the range check.
  if (host.empty() || !AllDigits(port) || port.size() > 5) return false;
  basePort = std::stoi(port);
  sockaddr_in ignored{};
  // Example: base 65280 passes (65280 + 255 = 65535), while 65281 does not.
  return basePort > 0 && basePort + kHighestNode <= 65535 && AddressOf(host, basePort, ignored);
}

std::uint32_t UdpArcnetTransport::Init(int ownNode) {
  Stop();
  // Node 0 cannot be the own node; the range is 1..255.
  if (ownNode < 1 || ownNode > kHighestNode) return arcnet_status::kIllegalCheckInNode;
  sockaddr_in address{};
  if (!AddressOf(host_, PortOf(ownNode), address)) return EINVAL;
  socket_ = AdoptDescriptor(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket_) return static_cast<std::uint32_t>(errno);
  if (::bind(socket_->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // Another station already listens as this node.
    const int error = errno;
    Stop();
    return error == EADDRINUSE ? arcnet_status::kDuplicatedNode : static_cast<std::uint32_t>(error);
  }
  ownNode_ = ownNode;
  heard_ = {};
  // All check-in bits stay set until SetNetMapCheckIn narrows them, so GetNetMap at first shows
  // every node heard.
  checkIn_.fill(0xFF);
  MarkHeard(ownNode);
  return arcnet_status::kOk;
}

void UdpArcnetTransport::Stop() {
  socket_.reset();
  ownNode_ = 0;
}

void UdpArcnetTransport::MarkHeard(int node) {
  if (node < 0 || node > kHighestNode) return;
  // Node n is bit n % 8 of byte n / 8; for example, node 10 is bit 2 of byte 1.
  heard_[static_cast<std::size_t>(node / 8)] |= static_cast<std::uint8_t>(1u << (node % 8));
}

std::uint32_t UdpArcnetTransport::SetNetMapCheckIn(std::span<const std::uint8_t> settings) {
  if (!socket_) return arcnet_status::kNotInitialised;
  // Only the first checkIn_.size() bytes are used; a map with no bit set is stored before the
  // check and then refused.
  if (settings.size() < checkIn_.size()) return arcnet_status::kBufferTooSmall;
  std::copy_n(settings.begin(), checkIn_.size(), checkIn_.begin());
  if (std::all_of(checkIn_.begin(), checkIn_.end(), [](std::uint8_t b) { return b == 0; })) {
    return arcnet_status::kIllegalCheckInNode;
  }
  return arcnet_status::kOk;
}

bool UdpArcnetTransport::NodeListening(int node) const {
  sockaddr_in address{};
  if (!AddressOf(host_, PortOf(node), address)) return false;
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  // A port that cannot be had because it is taken is a station on the net.
  const bool taken = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                     errno == EADDRINUSE;
  ::close(probe);
  return taken;
}

std::uint32_t UdpArcnetTransport::GetNetMap(ArcnetNetMap& map) {
  if (!socket_) return arcnet_status::kNotInitialised;
  // On this machine the taken ports tell who is there; of a host elsewhere only the nodes heard
  // from are known.
  for (int node = 1; node <= kHighestNode; ++node) {
    // This makes one bind probe per node, up to 254 sockets per call; a node once marked stays
    // marked until the next Init.
    if (node != ownNode_ && NodeListening(node)) MarkHeard(node);
  }
  // A node shows only when it has been heard and check-in allows it.
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = heard_[i] & checkIn_[i];
  return arcnet_status::kOk;
}

ArcnetIo UdpArcnetTransport::Write(std::span<const std::uint8_t> packet, std::int64_t timeoutMs,
                                   std::uint32_t& code) {
  code = 0;
  if (!socket_) {
    code = arcnet_status::kNotInitialised;
    return ArcnetIo::kFailed;
  }
  if (packet.size() < kHeaderSize || packet.size() > kMaxPacket) {
    code = EMSGSIZE;
    return ArcnetIo::kFailed;
  }
  sockaddr_in address{};
  // Byte 1 of the packet names the node sent to; since it is a byte, the port stays within
  // basePort + 255.
  AddressOf(host_, PortOf(packet[1]), address);
  const int ready = WaitFor(socket_->fd, POLLOUT, timeoutMs);
  if (ready == 0) return ArcnetIo::kTimedOut;
  if (ready < 0) {
    code = static_cast<std::uint32_t>(errno);
    return ArcnetIo::kWaitFailed;
  }
  const ssize_t sent = ::sendto(socket_->fd, packet.data(), packet.size(), MSG_NOSIGNAL,
                                reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (sent != static_cast<ssize_t>(packet.size())) {
    // A short send counts as EMSGSIZE, because the datagram did not go out whole.
    code = static_cast<std::uint32_t>(sent < 0 ? errno : EMSGSIZE);
    return ArcnetIo::kFailed;
  }
  return ArcnetIo::kDone;
}

ArcnetIo UdpArcnetTransport::Read(std::vector<std::uint8_t>& packet, std::int64_t timeoutMs,
                                  std::uint32_t& code) {
  code = 0;
  packet.clear();
  if (!socket_) {
    code = arcnet_status::kNotInitialised;
    return ArcnetIo::kFailed;
  }
  sockaddr_in net{};
  // The host's address, compared below against each sender.
  AddressOf(host_, basePort_, net);
  // One deadline covers the whole call, so dropped foreign datagrams do not extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int ready = WaitFor(socket_->fd, POLLIN, std::max<std::int64_t>(left.count(), 0));
    if (ready == 0) return ArcnetIo::kTimedOut;
    if (ready < 0) {
      code = static_cast<std::uint32_t>(errno);
      return ArcnetIo::kWaitFailed;
    }
    // Reads into a full-size buffer and then shrinks it to what arrived; recvfrom cuts a datagram
    // longer than kMaxPacket to that size.
    packet.resize(kMaxPacket);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t got = ::recvfrom(socket_->fd, packet.data(), packet.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0) {
      code = static_cast<std::uint32_t>(errno);
      packet.clear();
      // A datagram announced by poll that is gone again is as good as none.
      return code == EAGAIN ? ArcnetIo::kTimedOut : ArcnetIo::kFailed;
    }
    // Only the net's stations speak on it: a datagram from another address, or from a port that
    // is no node of this net, is someone else's and is dropped unread.
    const int node = static_cast<int>(ntohs(from.sin_port)) - basePort_;
    if (from.sin_addr.s_addr != net.sin_addr.s_addr || node < 1 || node > kHighestNode) {
      packet.clear();
      continue;
    }
    packet.resize(static_cast<std::size_t>(got));
    MarkHeard(node);
    return ArcnetIo::kDone;
  }
}

}  // namespace inkbridge
