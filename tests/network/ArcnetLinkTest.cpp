// The ARCNET link in both of its variants against a transport that misbehaves on cue, and two
// links talking over UDP.
#include "network/ArcnetLink.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "PrivateUdpNet.h"
#include "ScriptedTransport.h"
#include "TempFolder.h"
#include "log/LogDecoder.h"
#include "platform/FileSystem.h"
#include "platform/UdpArcnetTransport.h"

namespace inkbridge {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using test::ScriptedTransport;

constexpr int kOwnNode = 101;
constexpr int kPressNode = 130;

// Status codes are unsigned here, but the link prints them as signed 32-bit numbers, so the
// expected text converts them the same way.
std::string SignedText(std::uint32_t code) {
  return std::to_string(static_cast<std::int32_t>(code));
}

// A link of one variant on a scripted transport, with an activity log to read back.
struct Bench {
  test::TempFolder dir;
  FakeClock clock{1773583509000};
  ActivityLog log{clock};
  ArcnetLink link;
  // Points at the transport the link took ownership of in Open, so tests can script its answers;
  // it stays valid only as long as link does.
  ScriptedTransport* transport = nullptr;
  std::string status;
  int opened = 0;

  explicit Bench(const ArcnetVariant& variant, std::uint32_t initStatus = arcnet_status::kOk)
      : link(variant, log, clock) {
    ActivityLogSettings settings;
    FileSystem::Current().CreateFolders(dir / "Logs");
    settings.applicationFolder = dir.path();
    settings.enabled = true;
    // The log is switched on before Open, so the lines that Open itself writes land in Logs.
    log.Configure(settings);
    auto owned = std::make_unique<ScriptedTransport>();
    owned->initStatus = initStatus;
    transport = owned.get();
    // Opens at once as kOwnNode on a transport whose init answers initStatus; opened and status
    // keep the outcome for the test to check.
    opened = link.Open(std::move(owned), kOwnNode, status);
  }

  Lines Logged() {
    Lines lines;
    for (const auto& file : FileSystem::Current().List(dir / "Logs", "*logLOOP.html")) {
      auto bytes = FileSystem::Current().ReadBytes(dir / ("Logs/" + file.name)).value_or("");
      for (const auto& record : LogDecoder::Decode(bytes, true).records) {
        std::string line = LogDecoder::PlainText(record.html);
        // Drops the leading timestamp characters so only the message remains for comparison.
        lines.push_back(line.substr(line.find_first_not_of("0123456789-: ")));
      }
    }
    return lines;
  }
};

// What the web console's open logs of the scripted net map (nodes 98 and 101).
Lines NetMapAtOpen() {
  // Every node is allowed: 32 bytes of FF, one bit per node.
  std::string settings = "NetMap Settings: ";
  for (int i = 0; i < 32; ++i) settings += "FF ";
  std::string map = "Get NetMap: ";
  // Byte 12 = 0x24 has bits 2 and 5 set, which are nodes 12*8+2 = 98 and 12*8+5 = 101.
  for (int i = 0; i < 32; ++i) map += i == 12 ? "24 " : "0 ";
  return {settings, "Get NetMap successful ", map};
}

Lines Joined(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ArcnetLinkTest, OpenChecksNameAndNodeBeforeTouchingTheDevice) {
  struct Case {
    const ArcnetVariant* variant;
    const char* noDevice;
  };
  const Case cases[] = {
      {&kKbaArcnet, "Can't get a handle to Driver. Errorcode: 19"},
      {&kWeb95Arcnet, "failed Create File. Invalid handle."},
  };
  for (const Case& c : cases) {
    ActivityLog log;
    ArcnetLink link(*c.variant, log);
    std::string status;
    // Node 0 and an empty device name are refused with the same text before any device is opened.
    EXPECT_EQ(link.Open("udp:127.0.0.1:40000", 0, status), 0);
    EXPECT_EQ(status, "Incorrect drive name or node id");
    status.clear();
    EXPECT_EQ(link.Open("", kOwnNode, status), 0);
    EXPECT_EQ(status, "Incorrect drive name or node id");
    status.clear();
    // No adapter driver answers to the default adapter device name here.
    EXPECT_EQ(link.Open("FARCPCI", kOwnNode, status), 0);
    EXPECT_EQ(status, c.noDevice);
    EXPECT_FALSE(link.IsOpen());
  }
}

TEST(ArcnetLinkTest, OpenReportsTheInitAsTheVariantSays) {
  struct Case {
    const ArcnetVariant* variant;
    std::uint32_t init;
    int result;
    std::string status;
    Lines logged;
  };
  const std::string webRefused = "failed FARC init. Errorcode ";
  // KBA collects its open steps in status, separated by #, and repeats the IOControl after a
  // forced or pending init. The web variant leaves status empty on success and logs the net map it
  // reads instead.
  const Case cases[] = {
      {&kKbaArcnet, arcnet_status::kOk, 1, "create file#IOControl#Init succeed#", {}},
      {&kKbaArcnet,
       arcnet_status::kInitForced,
       1,
       "create file#IOControl F#forced#IOControl#Init succeed#",
       {}},
      {&kKbaArcnet,
       arcnet_status::kPending,
       1,
       "create file#IOControl F#pending#IOControl#Init succeed#",
       {}},
      {&kKbaArcnet,
       arcnet_status::kDuplicatedNode,
       0,
       "Controller-Init fails. Errorcode -536542244",
       {}},
      {&kWeb95Arcnet, arcnet_status::kOk, 1, "", NetMapAtOpen()},
      {&kWeb95Arcnet, arcnet_status::kPending, 1, "", NetMapAtOpen()},
      {&kWeb95Arcnet, arcnet_status::kInitForced, 1,
       webRefused + SignedText(arcnet_status::kInitForced),
       Joined({"init forced"}, NetMapAtOpen())},
      {&kWeb95Arcnet,
       arcnet_status::kDuplicatedNode,
       0,
       webRefused + "-536542244",
       {"Errorcode -536542244", "duplicated ID", "failed init. close handle"}},
      {&kWeb95Arcnet,
       arcnet_status::kNoActivity,
       0,
       webRefused + "-536542267",
       {"Errorcode -536542267", "No Activity", "failed init. close handle"}},
      {&kWeb95Arcnet,
       arcnet_status::kNotValidSignal,
       0,
       webRefused + "-536542288",
       {"Errorcode -536542288", "not valid arcnet signal", "failed init. close handle"}},
      {&kWeb95Arcnet,
       arcnet_status::kNoOtherNodes,
       0,
       webRefused + "-536542275",
       {"Errorcode -536542275", "failed init. close handle"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Bench bench(*c.variant, c.init);
    // A forced init on the web variant still opens with result 1, although status carries the
    // refusal text.
    EXPECT_EQ(bench.opened, c.result);
    EXPECT_EQ(bench.link.IsOpen(), c.result == 1);
    EXPECT_EQ(bench.status, c.status);
    EXPECT_EQ(bench.Logged(), c.logged);
  }
}

TEST(ArcnetLinkTest, TheWebConsoleKeepsTheNetMapReadAtOpen) {
  Bench bench(kWeb95Arcnet);
  ASSERT_EQ(bench.opened, 1);
  // 0x24 is the map byte for nodes 98 and 101 on the scripted net.
  EXPECT_EQ(bench.link.netMap()[12], 0x24);
}

TEST(ArcnetLinkTest, SendTriesAsOftenAsTheVariantSaysAndNamesTheFailure) {
  struct Case {
    const ArcnetVariant* variant;
    std::deque<ArcnetIo> writes;
    int result;
    std::string error;
    std::size_t attempts;
    std::int64_t sleptMs;
  };
  // KBA repeats a failed write: a timeout at once, a refusal after 100 ms, and at most three
  // writes with two pauses (200 ms). A wait failure is not repeated, and the web variant repeats
  // nothing. A send that recovers still leaves the first error text.
  const Case cases[] = {
      // A timed-out write is tried again at once, a refused one after a pause.
      {&kKbaArcnet, {ArcnetIo::kTimedOut}, 1, "Write operation timed out.", 2, 0},
      {&kKbaArcnet,
       {ArcnetIo::kFailed, ArcnetIo::kFailed, ArcnetIo::kFailed},
       0,
       "Send fails. Error code 31. Bytes written: 0",
       3,
       200},
      {&kKbaArcnet, {ArcnetIo::kFailed}, 1, "Send fails. Error code 31. Bytes written: 0", 2, 100},
      {&kKbaArcnet, {ArcnetIo::kWaitFailed}, 0, "Write operation wait failed.", 1, 0},
      {&kWeb95Arcnet, {ArcnetIo::kFailed}, 0, "Send fails. Unit 5. Errorcode 31. write 0", 1, 0},
      {&kWeb95Arcnet, {ArcnetIo::kTimedOut}, 0, "failed write overl Errorcode 31.", 1, 0},
      {&kWeb95Arcnet, {ArcnetIo::kWaitFailed}, 0, "failed write overl Errorcode 31.", 1, 0},
      {&kWeb95Arcnet, {}, 1, "", 1, 0},
  };
  const Bytes payload = {0x7F, 0x05, 0x01};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Bench bench(*c.variant);
    bench.transport->writeResults = c.writes;
    std::string error;
    EXPECT_EQ(bench.link.Send(kPressNode, payload, error), c.result);
    EXPECT_EQ(error, c.error);
    ASSERT_EQ(bench.transport->written.size(), c.attempts);
    // Every attempt writes the same frame: own node, destination node, four zero bytes, then the
    // payload.
    EXPECT_EQ(bench.transport->written.back(),
              (Bytes{kOwnNode, kPressNode, 0, 0, 0, 0, 0x7F, 0x05, 0x01}));
    EXPECT_EQ(bench.clock.SleptMs(), c.sleptMs);
  }
}

TEST(ArcnetLinkTest, SendGoesToNodeZeroForANegativeNodeAndRefusesAnOverlongPayload) {
  Bench bench(kKbaArcnet);
  std::string error;
  // A negative destination is sent to node 0 rather than refused.
  EXPECT_EQ(bench.link.Send(-4, Bytes{0x7F}, error), 1);
  EXPECT_EQ(bench.transport->written.back(), (Bytes{kOwnNode, 0, 0, 0, 0, 0, 0x7F}));
  // One byte over kMaxPayload is refused before anything is written, so the written count stays at
  // 1.
  EXPECT_EQ(bench.link.Send(kPressNode, Bytes(ArcnetLink::kMaxPayload + 1, 0), error), 0);
  EXPECT_EQ(error, "Failed write. Packet too long.");
  EXPECT_EQ(bench.transport->written.size(), 1u);
}

TEST(ArcnetLinkTest, ALinkThatIsNotOpenSaysSoInItsOwnWords) {
  struct Case {
    const ArcnetVariant* variant;
    const char* send;
    const char* receive;
  };
  const Case cases[] = {
      {&kKbaArcnet, "Failed write. Invalid handle.", "Failed read. Invalid handle."},
      {&kWeb95Arcnet, "failed write overl Errorcode -536542278.",
       "failed overlResult Errorcode -536542278."},
  };
  for (const Case& c : cases) {
    ActivityLog log;
    ArcnetLink closed(*c.variant, log);
    std::string error;
    EXPECT_EQ(closed.Send(kPressNode, Bytes{0x7F}, error), 0);
    EXPECT_EQ(error, c.send);
    Bytes buffer;
    EXPECT_EQ(closed.Receive(buffer, error), 0);
    EXPECT_EQ(error, c.receive);
    error.clear();
    // Unlike Send and Receive, TakeWaiting on a closed link just reports nothing waiting and
    // leaves error empty.
    EXPECT_EQ(closed.TakeWaiting(buffer, error), 0);
    EXPECT_EQ(error, "");
  }
}

TEST(ArcnetLinkTest, ReceiveStripsTheHeaderButHandsShortPacketsOverWhole) {
  struct Case {
    const ArcnetVariant* variant;
    std::string packetText;  // the text after a packet with a payload
    std::string timedOut;
  };
  const Case cases[] = {
      {&kKbaArcnet, "untouched", "Read timeout."},
      {&kWeb95Arcnet, "start PCK 82 65 __ 82", "failed overlResult Errorcode 0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timedOut);
    Bench bench(*c.variant);
    // One packet with a two-byte payload, and one that is only the six-byte header.
    bench.transport->packets = {Bytes{kPressNode, kOwnNode, 0, 0, 0, 0, 0x7F, 0x1F},
                                Bytes{kPressNode, kOwnNode, 0, 0, 0, 0}};
    Bytes buffer;
    std::string text = "untouched";
    // The result is the payload length after the six header bytes are removed. The web variant
    // also describes the packet in text, while KBA leaves text alone.
    EXPECT_EQ(bench.link.Receive(buffer, text, kPressNode), 2);
    EXPECT_EQ(buffer, (Bytes{0x7F, 0x1F}));
    EXPECT_EQ(text, c.packetText);
    EXPECT_EQ(bench.link.lastSource(), kPressNode);
    // A packet with no payload is handed over whole, header included, so the result is 6.
    EXPECT_EQ(bench.link.Receive(buffer, text, kPressNode), 6);
    EXPECT_EQ(buffer, (Bytes{kPressNode, kOwnNode, 0, 0, 0, 0}));
    // The script is now empty, so the read times out, and each variant words the timeout its own
    // way.
    EXPECT_EQ(bench.link.Receive(buffer, text, kPressNode), 0);
    EXPECT_EQ(text, c.timedOut);
  }
}

TEST(ArcnetLinkTest, AReadTheAdapterRefusesIsTriedAgainAsOftenAsTheVariantSays) {
  struct Case {
    const ArcnetVariant* variant;
    std::deque<ArcnetIo> reads;
    int result;
    std::string error;
  };
  // KBA reports a refused read at once. The web variant reads again after each refusal, so three
  // refusals still deliver the packet on the fourth read, while four refusals fail.
  const Case cases[] = {
      {&kKbaArcnet, {ArcnetIo::kFailed}, 0, "ReadFile failed. Error code: 31."},
      {&kKbaArcnet, {ArcnetIo::kWaitFailed}, 0, "Wait failed."},
      {&kWeb95Arcnet,
       {ArcnetIo::kFailed, ArcnetIo::kFailed, ArcnetIo::kFailed},
       1,
       "start PCK 82 65 __ 0"},
      {&kWeb95Arcnet,
       {ArcnetIo::kFailed, ArcnetIo::kFailed, ArcnetIo::kFailed, ArcnetIo::kFailed},
       0,
       "failed overlResult Errorcode 31."},
      {&kWeb95Arcnet, {ArcnetIo::kWaitFailed}, 0, "failed overlResult Errorcode 31."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Bench bench(*c.variant);
    bench.transport->readResults = c.reads;
    bench.transport->packets = {Bytes{kPressNode, kOwnNode, 0, 0, 0, 0, 0x05}};
    Bytes buffer;
    std::string error;
    EXPECT_EQ(bench.link.Receive(buffer, error, 0), c.result);
    EXPECT_EQ(error, c.error);
  }
}

TEST(ArcnetLinkTest, TakeWaitingCallsNothingWaitingNoFault) {
  struct Case {
    const ArcnetVariant* variant;
    const char* refused;
  };
  const Case cases[] = {
      {&kKbaArcnet, "ReadFile failed. Error code: 31."},
      {&kWeb95Arcnet, "failed overlResult Errorcode 31."},
  };
  for (const Case& c : cases) {
    Bench bench(*c.variant);
    bench.transport->packets = {Bytes{kPressNode, kOwnNode, 0, 0, 0, 0, 0x7F, 0x02}};
    Bytes buffer;
    std::string error;
    EXPECT_EQ(bench.link.TakeWaiting(buffer, error), 2);
    EXPECT_EQ(buffer, (Bytes{0x7F, 0x02}));
    // An empty queue is not a fault: TakeWaiting returns zero and leaves error empty.
    EXPECT_EQ(bench.link.TakeWaiting(buffer, error), 0);
    EXPECT_EQ(error, "");
    // A refusal is not tried again: the caller only looks at what is there.
    bench.transport->readResults = {ArcnetIo::kFailed};
    bench.transport->packets = {Bytes{kPressNode, kOwnNode, 0, 0, 0, 0, 0x7F, 0x03}};
    EXPECT_EQ(bench.link.TakeWaiting(buffer, error), 0);
    EXPECT_EQ(error, c.refused);
  }
}

TEST(ArcnetLinkTest, TheCheckedReceiveDropsPacketsFromOutsideTheStations) {
  struct Case {
    const ArcnetVariant* variant;
    std::uint8_t source;
    int result;
  };
  const Case cases[] = {
      {&kWeb95Arcnet, 9, 0}, {&kWeb95Arcnet, 0, 0}, {&kWeb95Arcnet, 3, 2},
      {&kWeb95Arcnet, 8, 2}, {&kKbaArcnet, 130, 2}, {&kKbaArcnet, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.source));
    Bench bench(*c.variant);
    bench.transport->packets = {Bytes{c.source, kOwnNode, 0, 0, 0, 0, 0x7F, 0x02}};
    Bytes buffer;
    std::string text;
    EXPECT_EQ(bench.link.ReceiveChecked(buffer, text, 3), c.result);
    // A dropped packet gives 0 and leaves lastSource at 0; a kept one records its source node.
    EXPECT_EQ(bench.link.lastSource(), c.result == 0 ? 0 : c.source);
  }
}

TEST(ArcnetLinkTest, CloseStopsTheAdapterOnce) {
  int stops = 0;
  Bench bench(kKbaArcnet);
  bench.transport->stops = &stops;
  bench.link.Close();
  // The second Close finds the link already closed and does not stop the adapter again.
  bench.link.Close();
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(bench.link.IsOpen());
}

TEST(ArcnetLinkTest, NetMapListsTheNodesOnTheNet) {
  Bench bench(kKbaArcnet);
  Lines lines;
  EXPECT_TRUE(bench.link.NetMap(lines));
  ASSERT_FALSE(lines.empty());
  // The first line shows the settings bytes and the last names the nodes found on the scripted
  // net.
  EXPECT_EQ(lines.front().rfind("NetMap Settings: FF FF", 0), 0u);
  EXPECT_EQ(lines.back(), "nodes on the net: 98 101");

  ActivityLog log;
  ArcnetLink closed(kKbaArcnet, log);
  lines.clear();
  EXPECT_FALSE(closed.NetMap(lines));
  // A link that was never opened refuses and explains why in a single line.
  EXPECT_EQ(lines, Lines{"Get NetMap: No Inited yet performed"});
}

TEST(ArcnetLinkTest, TwoNodesTalkOverUdpAndASecondStationCannotTakeATakenNode) {
  ArcnetTimings quick;
  quick.readTimeoutMs = 200;
  ActivityLog log;
  ArcnetLink bridge(kKbaArcnet, log, Clock::System(), quick);
  ArcnetLink press(kKbaArcnet, log, Clock::System(), quick);
  std::string name;
  std::string status;
  // Each attempt draws a fresh private UDP net, since a drawn one may already be in use. The press
  // opens only after the bridge has its node, and the loop stops after 20 tries.
  for (int attempt = 0; attempt < 20 && !press.IsOpen(); ++attempt) {
    status.clear();
    name = test::PrivateUdpNet::Draw().Name();
    if (bridge.Open(name, kOwnNode, status) == 1) press.Open(name, kPressNode, status);
  }
  ASSERT_TRUE(press.IsOpen()) << status;

  std::string error;
  ASSERT_EQ(bridge.Send(kPressNode, Bytes{0x7F, 0x20, 0x00, 0x01, 0x05}, error), 1) << error;
  Bytes got;
  ASSERT_EQ(press.Receive(got, error), 5) << error;
  EXPECT_EQ(got, (Bytes{0x7F, 0x20, 0x00, 0x01, 0x05}));
  EXPECT_EQ(press.lastSource(), kOwnNode);

  Lines lines;
  EXPECT_TRUE(press.NetMap(lines));
  // The net map now shows both opened nodes.
  EXPECT_EQ(lines.back(), "nodes on the net: 101 130");

  const std::pair<const ArcnetVariant*, const char*> twins[] = {
      {&kKbaArcnet, "Controller-Init fails. Errorcode -536542244"},
      {&kWeb95Arcnet, "failed FARC init. Errorcode -536542244"},
  };
  // A third link asking for the press's node on the same net is refused as a duplicate by both
  // variants.
  for (const auto& [variant, refused] : twins) {
    ArcnetLink twin(*variant, log, Clock::System(), quick);
    status.clear();
    EXPECT_EQ(twin.Open(name, kPressNode, status), 0);
    EXPECT_EQ(status, refused);
  }

  // Nothing was sent to the bridge, so its read ends after the quick 200 ms timeout.
  EXPECT_EQ(bridge.Receive(got, error), 0);
  EXPECT_EQ(error, "Read timeout.");
}

}  // namespace
}  // namespace inkbridge
