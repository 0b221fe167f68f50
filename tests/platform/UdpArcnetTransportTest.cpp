/*
 * Tests UdpArcnetTransport, which carries ARCNET packets as UDP datagrams among nodes, each on
 * port base plus node number on one host. ParseName accepts udp: names with an optional host and a
 * base port. ArcnetTransport::Open returns a transport for such a name, and null with an error
 * code for other names. Writes, reads and the net map fail until Init checks in a node. The net
 * map then holds one bit per listening node, and a transport drops datagrams from other addresses
 * or from ports outside the node range.
 */
#include "platform/UdpArcnetTransport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>
#include "PrivateUdpNet.h"

namespace inkbridge {
namespace {

TEST(UdpArcnetTransportTest, DeviceNamesThatCarryArcnetOverUdp) {
  struct Case {
    const char* name;
    bool ok;
    const char* host;
    int base;
  };
  // A bare port means 127.0.0.1. The base must leave room for base + 255 within 65535, so 65400
  // fails (65655) while 40000 fits. "localhost" is taken as a host but "press" is refused.
  const Case cases[] = {
      {"udp:127.0.0.1:40000", true, "127.0.0.1", 40000},
      {"udp:41000", true, "127.0.0.1", 41000},
      {"udp:localhost:40000", true, "localhost", 40000},
      {"udp:10.1.2.3:5000", true, "10.1.2.3", 5000},
      {"FARCPCI", false, "", 0},
      {"udp:", false, "", 0},
      {"udp:127.0.0.1:", false, "", 0},
      {"udp:127.0.0.1:65400", false, "", 0},  // no room for node 255
      {"udp:press:40000", false, "", 0},
      {"udp:127.0.0.1:4x", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string host;
    int base = 0;
    EXPECT_EQ(UdpArcnetTransport::ParseName(c.name, host, base), c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(host, c.host) << c.name;
    EXPECT_EQ(base, c.base) << c.name;
  }
  int error = 0;
  // A udp: name gives a transport, while "FARCPCI" gives null and a nonzero error code.
  EXPECT_NE(ArcnetTransport::Open("udp:40000", error), nullptr);
  EXPECT_EQ(ArcnetTransport::Open("FARCPCI", error), nullptr);
  EXPECT_NE(error, 0);
}

TEST(UdpArcnetTransportTest, NothingMovesBeforeInitAndTheNetMapSeesListeningNodes) {
  const test::PrivateUdpNet net = test::PrivateUdpNet::Draw();
  UdpArcnetTransport bridge(net.host, net.base);
  std::uint32_t code = 0;
  // The first two bytes match nodes 101 and 130, which are used below.
  const std::vector<std::uint8_t> packet = {101, 130, 0, 0, 0, 0, 0x7F};
  EXPECT_EQ(bridge.Write(packet, 10, code), ArcnetIo::kFailed);
  EXPECT_EQ(code, arcnet_status::kNotInitialised);
  ArcnetNetMap map{};
  EXPECT_EQ(bridge.GetNetMap(map), arcnet_status::kNotInitialised);
  // Node 0 cannot be checked in; the next Init uses a valid node.
  EXPECT_EQ(bridge.Init(0), arcnet_status::kIllegalCheckInNode);

  ASSERT_EQ(bridge.Init(101), arcnet_status::kOk);
  UdpArcnetTransport press(net.host, net.base);
  ASSERT_EQ(press.Init(130), arcnet_status::kOk);
  ASSERT_EQ(bridge.GetNetMap(map), arcnet_status::kOk);
  // The map holds one bit per node: node 101 is bit 5 of byte 12 (101 = 8 * 12 + 5), and node 130
  // is bit 2 of byte 16.
  EXPECT_EQ(map[101 / 8], 1 << (101 % 8));
  EXPECT_EQ(map[130 / 8], 1 << (130 % 8));

  // Only the nodes checked in are mapped.
  std::vector<std::uint8_t> settings(34, 0);
  settings[130 / 8] = 1 << (130 % 8);
  ASSERT_EQ(bridge.SetNetMapCheckIn(settings), arcnet_status::kOk);
  ASSERT_EQ(bridge.GetNetMap(map), arcnet_status::kOk);
  EXPECT_EQ(map[101 / 8], 0);
  EXPECT_EQ(map[130 / 8], 1 << (130 % 8));

  // With node 130 mapped, the write goes out and press reads the same bytes. A second read with no
  // wait times out because the one packet was already taken.
  ASSERT_EQ(bridge.Write(packet, 100, code), ArcnetIo::kDone);
  std::vector<std::uint8_t> got;
  ASSERT_EQ(press.Read(got, 500, code), ArcnetIo::kDone);
  EXPECT_EQ(got, packet);
  EXPECT_EQ(press.Read(got, 0, code), ArcnetIo::kTimedOut);
}

// One datagram sent from fromHost:fromPort to toHost:toPort by a socket of its own; false when
// the socket could not be bound there or the datagram not sent.
bool SendFrom(const std::string& fromHost, int fromPort, const std::string& toHost, int toPort,
              const std::vector<std::uint8_t>& bytes) {
  // Builds an IPv4 address with the port in network byte order and the host parsed from dotted
  // text.
  auto address = [](const std::string& host, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    return a;
  };
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  const sockaddr_in from = address(fromHost, fromPort);
  const sockaddr_in to = address(toHost, toPort);
  // Binding to fromPort makes the receiver see that port as the sender's; a failed bind skips the
  // sendto.
  const bool sent =
      ::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
      ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return sent;
}

// Only the net's stations are heard: a datagram from another address, or from a port that is no
// node of the net, is dropped, and the station's own packet behind them still arrives.
TEST(UdpArcnetTransportTest, DatagramsFromOutsideTheNetAreDropped) {
  const test::PrivateUdpNet net = test::PrivateUdpNet::Draw();
  UdpArcnetTransport press(net.host, net.base);
  ASSERT_EQ(press.Init(130), arcnet_status::kOk);
  const std::vector<std::uint8_t> foreign = {1, 130, 0, 0, 0, 0, 0x66};
  const std::vector<std::uint8_t> own = {101, 130, 0, 0, 0, 0, 0x7F};
  // Another loopback address, on the port of node 101.
  const std::string elsewhere = net.host == "127.0.0.1" ? "127.0.0.2" : "127.0.0.1";
  ASSERT_TRUE(SendFrom(elsewhere, net.base + 101, net.host, press.PortOf(130), foreign));
  // The net's address, from a port below node 1 and one above node 255.
  ASSERT_TRUE(SendFrom(net.host, net.base, net.host, press.PortOf(130), foreign));
  ASSERT_TRUE(SendFrom(net.host, net.base + 256, net.host, press.PortOf(130), foreign));

  std::uint32_t code = 0;
  std::vector<std::uint8_t> got;
  // All three foreign datagrams are dropped, so the 100 ms read finds nothing and got stays empty.
  EXPECT_EQ(press.Read(got, 100, code), ArcnetIo::kTimedOut);
  EXPECT_TRUE(got.empty());
  ArcnetNetMap map{};
  ASSERT_EQ(press.GetNetMap(map), arcnet_status::kOk);
  // The datagram from node 101's port on another address did not mark node 101 as present.
  EXPECT_EQ(map[101 / 8], 0) << "a foreign sender counted as node 101";

  // A foreign datagram queued ahead of the real packet must not hide it; the read still returns
  // the packet bridge sent.
  ASSERT_TRUE(SendFrom(elsewhere, net.base + 101, net.host, press.PortOf(130), foreign));
  UdpArcnetTransport bridge(net.host, net.base);
  ASSERT_EQ(bridge.Init(101), arcnet_status::kOk);
  ASSERT_EQ(bridge.Write(own, 100, code), ArcnetIo::kDone);
  ASSERT_EQ(press.Read(got, 2000, code), ArcnetIo::kDone);
  EXPECT_EQ(got, own);
}

}  // namespace
}  // namespace inkbridge
