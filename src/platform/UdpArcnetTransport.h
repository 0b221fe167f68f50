#pragma once

#include <cstdint>
#include <string>

#include "platform/ArcnetTransport.h"
#include "platform/OsHandle.h"

namespace inkbridge {

// ARCNET carried over UDP, for machines without an adapter and for the console simulator: node n
// is the UDP port basePort + n on one host (loopback unless told otherwise), and each packet,
// header included, is one datagram. The net map holds the own node, every node a packet came from
// since Init, and on this machine every node whose port is taken.
class UdpArcnetTransport final : public ArcnetTransport {
 public:
  static constexpr std::string_view kPrefix = "udp:";

  UdpArcnetTransport(std::string host, int basePort);
  ~UdpArcnetTransport() override;
  UdpArcnetTransport(const UdpArcnetTransport&) = delete;
  UdpArcnetTransport& operator=(const UdpArcnetTransport&) = delete;

  // "udp:HOST:BASEPORT" or "udp:BASEPORT" (loopback); false for anything else, or a base port
  // that leaves no room for node 255.
  static bool ParseName(const std::string& deviceName, std::string& host, int& basePort);

  std::uint32_t Init(int ownNode) override;
  void Stop() override;
  std::uint32_t SetNetMapCheckIn(std::span<const std::uint8_t> settings) override;
  std::uint32_t GetNetMap(ArcnetNetMap& map) override;
  ArcnetIo Write(std::span<const std::uint8_t> packet, std::int64_t timeoutMs,
                 std::uint32_t& code) override;
  ArcnetIo Read(std::vector<std::uint8_t>& packet, std::int64_t timeoutMs,
                std::uint32_t& code) override;

  // The UDP port of a node.
  int PortOf(int node) const { return basePort_ + node; }

 private:
  void MarkHeard(int node);
  bool NodeListening(int node) const;

  std::string host_;
  int basePort_;
  OwnedOsHandle socket_;
  int ownNode_ = 0;
  ArcnetNetMap heard_{};
  ArcnetNetMap checkIn_{};
};

}  // namespace inkbridge
