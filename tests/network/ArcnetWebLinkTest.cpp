// The web console's ARCNET link: what a refused init leaves in the log, the net map read at open,
// and the checked receive.
#include "network/ArcnetWebLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedTransport.h"
#include "TempFolder.h"
#include "log/LogDecoder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ScriptedTransport;

struct WebBench {
  test::TempFolder dir;
  FakeClock clock{1773583509000};
  ActivityLog log{clock};
  // Declared after log and clock, which it is built from, so both exist before it.
  ArcnetWebLink link{log, clock};
  ScriptedTransport* transport = nullptr;
  std::string status;
  int opened = 0;

  explicit WebBench(std::uint32_t initStatus = arcnet_status::kOk) {
    ActivityLogSettings settings;
    FileSystem::Current().CreateFolders(dir / "Logs");
    settings.applicationFolder = dir.path();
    settings.enabled = true;
    log.Configure(settings);
    auto owned = std::make_unique<ScriptedTransport>();
    owned->initStatus = initStatus;
    transport = owned.get();
    // Opens as node 1; the link owns the scripted transport, and transport keeps a raw pointer for
    // scripting answers.
    opened = link.Open(std::move(owned), 1, status);
  }

  std::vector<std::string> Logged() {
    std::vector<std::string> lines;
    for (const auto& file : FileSystem::Current().List(dir / "Logs", "*logLOOP.html")) {
      auto bytes = FileSystem::Current().ReadBytes(dir / ("Logs/" + file.name)).value_or("");
      for (const auto& record : LogDecoder::Decode(bytes, true).records) {
        std::string line = LogDecoder::PlainText(record.html);
        lines.push_back(line.substr(line.find_first_not_of("0123456789-: ")));
      }
    }
    return lines;
  }
};

TEST(ArcnetWebLinkTest, ARefusedInitIsLoggedWithItsMeaningAndClosesTheLink) {
  struct Case {
    std::uint32_t init;
    std::vector<std::string> logged;
  };
  const Case cases[] = {
      {arcnet_status::kDuplicatedNode,
       {"Errorcode -536542244", "duplicated ID", "failed init. close handle"}},
      {arcnet_status::kNoActivity,
       {"Errorcode -536542267", "No Activity", "failed init. close handle"}},
      {arcnet_status::kNotValidSignal,
       {"Errorcode -536542288", "not valid arcnet signal", "failed init. close handle"}},
      {arcnet_status::kNoOtherNodes, {"Errorcode -536542275", "failed init. close handle"}},
  };
  for (const Case& c : cases) {
    WebBench bench(c.init);
    EXPECT_EQ(bench.opened, 0);
    EXPECT_FALSE(bench.link.IsOpen());
    EXPECT_EQ(bench.status,
              "failed FARC init. Errorcode " + std::to_string(static_cast<std::int32_t>(c.init)));
    // The status always shows the init code as a signed number. The log adds a line naming its
    // meaning where there is one, and kNoOtherNodes has none.
    EXPECT_EQ(bench.Logged(), c.logged);
  }
}

TEST(ArcnetWebLinkTest, OpenSetsTheCheckInAndReadsTheNetMap) {
  WebBench bench(arcnet_status::kInitForced);
  ASSERT_EQ(bench.opened, 1);
  const std::vector<std::string> logged = bench.Logged();
  // A forced init is logged first, then the net map settings, the success line and the map itself.
  ASSERT_EQ(logged.size(), 4u);
  EXPECT_EQ(logged[0], "init forced");
  EXPECT_EQ(logged[1].rfind("NetMap Settings: FF FF FF", 0), 0u) << logged[1];
  EXPECT_EQ(logged[2], "Get NetMap successful ");
  EXPECT_EQ(logged[3].rfind("Get NetMap: 0 0 0 0 0 0 0 0 0 0 0 0 24 0", 0), 0u) << logged[3];
  EXPECT_EQ(bench.link.netMap()[12], 0x24);
}

TEST(ArcnetWebLinkTest, TheCheckedReceiveDropsPacketsFromOutsideTheStations) {
  WebBench bench;
  bench.transport->packets = {Bytes{9, 1, 0, 0, 0, 0, 0x7F, 0x01},
                              Bytes{3, 1, 0, 0, 0, 0, 0x7F, 0x02},
                              Bytes{0, 1, 0, 0, 0, 0, 0x7F, 0x03}};
  Bytes buffer;
  std::string text;
  // Source 9 lies outside the 3 stations, so this call drops it and gives 0. The next call takes
  // the packet from 3, and the third drops source 0.
  EXPECT_EQ(bench.link.ReceiveChecked(buffer, text, 3), 0);
  EXPECT_EQ(bench.link.ReceiveChecked(buffer, text, 3), 2);
  EXPECT_EQ(buffer, (Bytes{0x7F, 0x02}));
  EXPECT_EQ(text, "start PCK 3 1 __ 3");
  EXPECT_EQ(bench.link.ReceiveChecked(buffer, text, 3), 0);
  // Nothing more comes: the wait ends, it does not hang.
  EXPECT_EQ(bench.link.Receive(buffer, text, 3), 0);
  // With the script empty, the web variant reports the ended wait as an overlapped-result error
  // with code 0.
  EXPECT_EQ(text, "failed overlResult Errorcode 0.");
}

TEST(ArcnetWebLinkTest, SendNamesTheUnitOfARefusedPacket) {
  WebBench bench;
  bench.transport->writeResults = {ArcnetIo::kFailed};
  std::string error;
  // The first write is refused and not repeated, so Send gives 0. The second has no scripted
  // result left and succeeds.
  EXPECT_EQ(bench.link.Send(4, Bytes{0x7F, 0x05, 0x01}, error), 0);
  EXPECT_EQ(error, "Send fails. Unit 5. Errorcode 31. write 0");
  EXPECT_EQ(bench.link.Send(4, Bytes{0x7F, 0x05, 0x01}, error), 1);
  // The frame is own node 1, destination 4, four zero bytes, then the payload.
  EXPECT_EQ(bench.transport->written.back(), (Bytes{1, 4, 0, 0, 0, 0, 0x7F, 0x05, 0x01}));
}

}  // namespace
}  // namespace inkbridge
