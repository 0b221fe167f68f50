#include "platform/UdpArcnetTransport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace inkbridge {
namespace {

TEST(UdpArcnetTransportTest, DeviceNamesThatCarryArcnetOverUdp) {
  struct Case {
    const char* name;
    bool ok;
    const char* host;
    int base;
  };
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
  EXPECT_NE(ArcnetTransport::Open("udp:40000", error), nullptr);
  EXPECT_EQ(ArcnetTransport::Open("FARCPCI", error), nullptr);
  EXPECT_NE(error, 0);
}

TEST(UdpArcnetTransportTest, NothingMovesBeforeInitAndTheNetMapSeesListeningNodes) {
  std::random_device random;
  const int base = 20000 + static_cast<int>(random() % 30000);
  UdpArcnetTransport bridge("127.0.0.1", base);
  std::uint32_t code = 0;
  const std::vector<std::uint8_t> packet = {101, 130, 0, 0, 0, 0, 0x7F};
  EXPECT_EQ(bridge.Write(packet, 10, code), ArcnetIo::kFailed);
  EXPECT_EQ(code, arcnet_status::kNotInitialised);
  ArcnetNetMap map{};
  EXPECT_EQ(bridge.GetNetMap(map), arcnet_status::kNotInitialised);
  EXPECT_EQ(bridge.Init(0), arcnet_status::kIllegalCheckInNode);

  ASSERT_EQ(bridge.Init(101), arcnet_status::kOk);
  UdpArcnetTransport press("127.0.0.1", base);
  ASSERT_EQ(press.Init(130), arcnet_status::kOk);
  ASSERT_EQ(bridge.GetNetMap(map), arcnet_status::kOk);
  EXPECT_EQ(map[101 / 8], 1 << (101 % 8));
  EXPECT_EQ(map[130 / 8], 1 << (130 % 8));

  // Only the nodes checked in are mapped.
  std::vector<std::uint8_t> settings(34, 0);
  settings[130 / 8] = 1 << (130 % 8);
  ASSERT_EQ(bridge.SetNetMapCheckIn(settings), arcnet_status::kOk);
  ASSERT_EQ(bridge.GetNetMap(map), arcnet_status::kOk);
  EXPECT_EQ(map[101 / 8], 0);
  EXPECT_EQ(map[130 / 8], 1 << (130 % 8));

  ASSERT_EQ(bridge.Write(packet, 100, code), ArcnetIo::kDone);
  std::vector<std::uint8_t> got;
  ASSERT_EQ(press.Read(got, 500, code), ArcnetIo::kDone);
  EXPECT_EQ(got, packet);
  EXPECT_EQ(press.Read(got, 0, code), ArcnetIo::kTimedOut);
}

}  // namespace
}  // namespace inkbridge
