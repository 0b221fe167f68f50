// The ARCNET link against a transport that misbehaves on cue, and two links talking over UDP.
#include "network/ArcnetLink.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "ScriptedTransport.h"
#include "platform/UdpArcnetTransport.h"

namespace inkbridge {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ScriptedTransport;

struct Opened {
  FakeClock clock;
  ArcnetLink link{clock};
  ScriptedTransport* transport = nullptr;
  std::string status;

  explicit Opened(std::uint32_t initStatus = arcnet_status::kOk) {
    auto owned = std::make_unique<ScriptedTransport>();
    owned->initStatus = initStatus;
    transport = owned.get();
    link.Open(std::move(owned), 101, status);
    link.SetDestination(130);
  }
};

TEST(ArcnetLinkTest, OpenChecksNameAndNodeBeforeTouchingTheDevice) {
  ArcnetLink link;
  std::string status;
  EXPECT_EQ(link.Open("udp:127.0.0.1:40000", 0, status), 0);
  EXPECT_EQ(status, "Incorrect drive name or node id");
  status.clear();
  EXPECT_EQ(link.Open("", 101, status), 0);
  EXPECT_EQ(status, "Incorrect drive name or node id");
  status.clear();
  // No adapter driver answers to the default adapter device name here.
  EXPECT_EQ(link.Open("FARCPCI", 101, status), 0);
  EXPECT_EQ(status, "Can't get a handle to Driver. Errorcode: 19");
  EXPECT_FALSE(link.IsOpen());
}

TEST(ArcnetLinkTest, OpenReportsItsStepsAndRefusedInits) {
  struct Case {
    std::uint32_t init;
    int result;
    const char* status;
  };
  const Case cases[] = {
      {arcnet_status::kOk, 1, "create file#IOControl#Init succeed#"},
      {arcnet_status::kInitForced, 1, "create file#IOControl F#forced#IOControl#Init succeed#"},
      {arcnet_status::kDuplicatedNode, 0, "Controller-Init fails. Errorcode -536542244"},
  };
  for (const Case& c : cases) {
    Opened opened(c.init);
    EXPECT_EQ(opened.link.IsOpen(), c.result == 1);
    EXPECT_EQ(opened.status, c.status);
  }
}

TEST(ArcnetLinkTest, SendRetriesATimedOutWriteAtOnceAndARefusedOneAfterAPause) {
  const Bytes payload = {0x7F, 0x20, 0x00, 0x01, 0x05};
  {
    Opened opened;
    opened.transport->writeResults = {ArcnetIo::kTimedOut};
    std::string error;
    EXPECT_EQ(opened.link.Send(payload, error), 1);
    EXPECT_EQ(error, "Write operation timed out.");
    ASSERT_EQ(opened.transport->written.size(), 2u);
    EXPECT_EQ(opened.transport->written[1],
              (Bytes{101, 130, 0, 0, 0, 0, 0x7F, 0x20, 0x00, 0x01, 0x05}));
    EXPECT_EQ(opened.clock.SleptMs(), 0);
  }
  {
    Opened opened;
    opened.transport->writeResults = {ArcnetIo::kFailed, ArcnetIo::kFailed, ArcnetIo::kFailed};
    std::string error;
    EXPECT_EQ(opened.link.Send(payload, error), 0);
    EXPECT_EQ(error, "Send fails. Error code 31. Bytes written: 0");
    EXPECT_EQ(opened.transport->written.size(), 3u);
    EXPECT_EQ(opened.clock.SleptMs(), 200);
  }
  {
    Opened opened;
    opened.transport->writeResults = {ArcnetIo::kWaitFailed};
    std::string error;
    EXPECT_EQ(opened.link.Send(payload, error), 0);
    EXPECT_EQ(error, "Write operation wait failed.");
    EXPECT_EQ(opened.transport->written.size(), 1u);
  }
  ArcnetLink closed;
  std::string error;
  EXPECT_EQ(closed.Send(payload, error), 0);
  EXPECT_EQ(error, "Failed write. Invalid handle.");
}

TEST(ArcnetLinkTest, ReceiveStripsTheHeaderButHandsShortPacketsOverWhole) {
  Opened opened;
  opened.transport->packets = {Bytes{130, 101, 0, 0, 0, 0, 0x7F, 0x1F},
                               Bytes{130, 101, 0, 0, 0, 0}};
  Bytes buffer;
  std::string error;
  EXPECT_EQ(opened.link.Receive(buffer, error), 2);
  EXPECT_EQ(buffer, (Bytes{0x7F, 0x1F}));
  EXPECT_EQ(opened.link.lastSource(), 130);
  EXPECT_EQ(opened.link.Receive(buffer, error), 6);
  EXPECT_EQ(buffer, (Bytes{130, 101, 0, 0, 0, 0}));
  EXPECT_EQ(opened.link.Receive(buffer, error), 0);
  EXPECT_EQ(error, "Read timeout.");

  ArcnetLink closed;
  EXPECT_EQ(closed.Receive(buffer, error), 0);
  EXPECT_EQ(error, "Failed read. Invalid handle.");
}

TEST(ArcnetLinkTest, CloseStopsTheAdapterOnce) {
  int stops = 0;
  Opened opened;
  opened.transport->stops = &stops;
  opened.link.Close();
  opened.link.Close();
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(opened.link.IsOpen());
}

TEST(ArcnetLinkTest, NetMapListsTheNodesOnTheNet) {
  Opened opened;
  std::vector<std::string> lines;
  EXPECT_TRUE(opened.link.NetMap(lines));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("NetMap Settings: FF FF", 0), 0u);
  EXPECT_EQ(lines.back(), "nodes on the net: 98 101");
}

int FreeBasePort() {
  std::random_device random;
  return 20000 + static_cast<int>(random() % 30000);
}

TEST(ArcnetLinkTest, TwoNodesTalkOverUdpAndASecondStationCannotTakeATakenNode) {
  const std::string name = "udp:127.0.0.1:" + std::to_string(FreeBasePort());
  ArcnetTimings quick;
  quick.readTimeoutMs = 200;
  ArcnetLink bridge(Clock::System(), quick);
  ArcnetLink press(Clock::System(), quick);
  std::string status;
  ASSERT_EQ(bridge.Open(name, 101, status), 1) << status;
  ASSERT_EQ(press.Open(name, 130, status), 1) << status;
  bridge.SetDestination(130);
  press.SetDestination(101);

  std::string error;
  ASSERT_EQ(bridge.Send(Bytes{0x7F, 0x20, 0x00, 0x01, 0x05}, error), 1) << error;
  Bytes got;
  ASSERT_EQ(press.Receive(got, error), 5) << error;
  EXPECT_EQ(got, (Bytes{0x7F, 0x20, 0x00, 0x01, 0x05}));
  EXPECT_EQ(press.lastSource(), 101);

  std::vector<std::string> lines;
  EXPECT_TRUE(press.NetMap(lines));
  EXPECT_EQ(lines.back(), "nodes on the net: 101 130");

  ArcnetLink twin(Clock::System(), quick);
  status.clear();
  EXPECT_EQ(twin.Open(name, 130, status), 0);
  EXPECT_EQ(status, "Controller-Init fails. Errorcode -536542244");

  EXPECT_EQ(bridge.Receive(got, error), 0);
  EXPECT_EQ(error, "Read timeout.");
}

}  // namespace
}  // namespace inkbridge
