// "KBA Arcnet" and "KBA Ethernet" installations as a press operator runs them: `inkbridge run`
// against `inkbridge sim kba`, each its own process, talking over UDP ARCNET or TCP on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "InkKeyZones.h"
#include "InstallationFolder.h"
#include "PrivateUdpNet.h"
#include "ProgramRun.h"
#include "TempFolder.h"
#include "documents/KeyConversion.h"
#include "documents/TextFile.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::Program;
using test::TempFolder;

constexpr int kUnits = 6;
constexpr int kKeys = 34;

struct Installation {
  bool tcp;
  bool colortronic;
};

std::string Name(const ::testing::TestParamInfo<Installation>& info) {
  return std::string(info.param.tcp ? "Ethernet" : "Arcnet") +
         (info.param.colortronic ? "Colortronic" : "Densitronic");
}

// The press's keys as the simulator last wrote them: one line per unit.
std::vector<std::vector<int>> PressKeys(const std::string& stateFile) {
  std::vector<std::vector<int>> units;
  std::istringstream lines(FileSystem::Current().ReadBytes(stateFile).value_or(""));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line.substr(line.find(':') + 1));
    std::vector<int> keys;
    for (int key = 0; words >> key;) keys.push_back(key);
    units.push_back(keys);
  }
  return units;
}

class KbaEndToEndTest : public ::testing::TestWithParam<Installation>,
                        protected test::InstallationFolder {
 protected:
  // Starts the simulated press; extra adds its faults. False when it did not get ready.
  bool StartPress(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"sim",     "kba",      "--keys", std::to_string(kKeys),
                                     "--state", StateFile()};
    if (GetParam().colortronic) args.push_back("--colortronic");
    if (GetParam().tcp) {
      args.insert(args.end(), {"--tcp", "0"});
    } else {
      net_ = test::PrivateUdpNet::Draw();
      args.insert(args.end(), {"--arcnet", net_.Name(), "--node", "130"});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    press_.emplace(args);
    const std::string ready = press_->ReadLine(10000);
    if (ready.rfind("ready ", 0) != 0) return false;
    if (GetParam().tcp) port_ = std::stoi(ready.substr(ready.rfind(':') + 1));
    return true;
  }

  void StartBridge() {
    std::string ini =
        "[GENERAL]\r\nDemoMode=0\r\nPresetActive=1\r\nAvailableLogs=1\r\nUnits=6\r\n"
        "InkKeys=34\r\nMaxRange=100\r\nSyncDelay=0\r\nSwitchbox_Control=0\r\n";
    ini += kExchangePaths;
    ini += std::string("KBA_ConsoleType=") + (GetParam().colortronic ? "1" : "0") + "\r\n";
    if (GetParam().tcp) {
      ini +=
          "System=KBA Ethernet\r\nKBA_IPAdress=127.0.0.1\r\nKBA_IPPort=" + std::to_string(port_) +
          "\r\n";
    } else {
      ini += "System=KBA Arcnet\r\nKBA_DriverName=" + net_.Name() +
             "\r\nKBA_NodeID=101\r\nKBA_MachineNodeID=130\r\n";
    }
    ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "CVLoopKBANet.ini", ini));
    bridge_.emplace(std::vector<std::string>{"run", "--family", "kba"}, dir.path(),
                    std::vector<std::string>{"INKBRIDGE_DOCUMENTS=" + (dir / "suite/documents"),
                                             "INKBRIDGE_APPDATA=" + (dir / "suite/appdata")});
    ASSERT_TRUE(test::WaitUntil([&] { return Logged("Start LOOP application:"); }, 10000));
  }

  std::string StateFile() { return dir / "press-keys.txt"; }
  std::string StatusFile() { return dir / "exchange/commands/statusCVLoopKBANet.xml"; }

  std::optional<Program> press_;
  std::optional<Program> bridge_;
  test::PrivateUdpNet net_;
  int port_ = 0;
};

TEST_P(KbaEndToEndTest, ReadBackGivesThePressKeysAndAPresetLandsExactly) {
  ASSERT_TRUE(StartPress());
  StartBridge();

  // The suite asks for the keys: they come from the press.
  Drop("exchange/commands/Synchronize.xml", "my");
  const std::string inkKeys = dir / "exchange/keyin/InkKeys.xml";
  ASSERT_TRUE(test::WaitUntil([&] { return FileSystem::Current().Exists(inkKeys); }, 10000));
  const auto press = PressKeys(StateFile());
  const auto read = test::InkKeyZones(inkKeys);
  ASSERT_EQ(read.size(), static_cast<std::size_t>(kUnits));
  for (int u = 0; u < kUnits; ++u) {
    ASSERT_EQ(read[u].size(), static_cast<std::size_t>(kKeys));
    for (int k = 0; k < kKeys; ++k) {
      EXPECT_EQ(std::lround(KeyConversion::ParseFraction(read[u][k]) * 100), press[u][k])
          << "unit " << u + 1 << " key " << k + 1;
    }
  }

  // A preset: the press ends up with exactly the job's keys, whatever it held before.
  const std::string preset = FileSystem::Current()
                                 .ReadBytes(std::string(INKBRIDGE_SOURCE_DIR) + "/demo/preset.xml")
                                 .value_or("");
  ASSERT_FALSE(preset.empty());
  Drop("exchange/preset/job.xml", preset);
  ASSERT_TRUE(test::WaitUntil([&] { return FileSystem::Current().Exists(StatusFile()); }, 10000));
  EXPECT_EQ(test::TransferResult(StatusFile()), "OK");
  const auto job = test::InkKeyZones(dir / "Templates/CVL_PresetHistory.xml");
  const auto after = PressKeys(StateFile());
  ASSERT_EQ(job.size(), static_cast<std::size_t>(kUnits));
  for (int u = 0; u < kUnits; ++u) {
    for (int k = 0; k < kKeys; ++k) {
      std::int32_t expected = 0;
      KeyConversion::ToConsole(KeyRule::Fraction, 100, job[u][k], &expected);
      EXPECT_EQ(after[u][k], expected) << "unit " << u + 1 << " key " << k + 1;
    }
  }
  EXPECT_TRUE(press_->Alive());
  EXPECT_EQ(bridge_->End(), 0);
}

// Over TCP: an ARCNET press that stays silent is a read time-out, which the link tests cover.
class KbaSilentPressTest : public KbaEndToEndTest {};

TEST_P(KbaSilentPressTest, ASilentPressIsReportedAndTheLoopKeepsRunning) {
  // The press takes the connect exchange (registration, two status requests, mode) and then
  // falls silent.
  ASSERT_TRUE(StartPress({"--silent-after", "4"}));
  StartBridge();
  Drop("exchange/commands/Synchronize.xml", "my");
  ASSERT_TRUE(test::WaitUntil([&] { return FileSystem::Current().Exists(StatusFile()); }, 10000));
  EXPECT_EQ(test::TransferResult(StatusFile()), "Restart Driver KBANet");
  EXPECT_TRUE(Logged("restart status r"));
  EXPECT_TRUE(test::WaitUntil(
      [&] { return !FileSystem::Current().Exists(dir / "exchange/commands/Synchronize.xml"); },
      5000));

  // The loop goes on: the next request is taken up and fails as clearly.
  FileSystem::Current().DeleteFile(StatusFile());
  Drop("exchange/commands/Synchronize.xml", "my");
  EXPECT_TRUE(test::WaitUntil([&] { return FileSystem::Current().Exists(StatusFile()); }, 10000));
  EXPECT_TRUE(bridge_->Alive());
  EXPECT_EQ(bridge_->End(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothSystemsBothFamilies, KbaEndToEndTest,
                         ::testing::Values(Installation{false, false}, Installation{false, true},
                                           Installation{true, false}, Installation{true, true}),
                         Name);
INSTANTIATE_TEST_SUITE_P(Ethernet, KbaSilentPressTest,
                         ::testing::Values(Installation{true, false}, Installation{true, true}),
                         Name);

}  // namespace
}  // namespace inkbridge

namespace inkbridge {
namespace {

TEST(NetmapVerbTest, ListsThePressOnTheNetAndSaysWhyWhenTheDeviceIsMissing) {
  test::TempFolder dir;
  const std::string net = test::PrivateUdpNet::Draw().Name();
  ASSERT_TRUE(FileSystem::Current().WriteBytes(
      dir / "CVLoopKBANet.ini", "[GENERAL]\r\nSystem=KBA Arcnet\r\nKBA_DriverName=" + net +
                                    "\r\nKBA_NodeID=101\r\nKBA_MachineNodeID=130\r\n"));
  test::Program press({"sim", "kba", "--arcnet", net, "--node", "130"});
  ASSERT_EQ(press.ReadLine(10000).rfind("ready ", 0), 0u);

  test::Program netmap({"netmap", "--family", "kba"}, dir.path());
  std::string last;
  for (std::string line = netmap.ReadLine(5000); !line.empty(); line = netmap.ReadLine(5000)) {
    last = line;
  }
  // Other tests' stations may hold ports of this net while it runs: only ours are checked.
  ASSERT_EQ(last.rfind("nodes on the net:", 0), 0u) << last;
  std::istringstream words(last.substr(last.find(':') + 1));
  std::vector<int> nodes;
  for (int node = 0; words >> node;) nodes.push_back(node);
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), 101), nodes.end()) << last;
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), 130), nodes.end()) << last;
  EXPECT_LT(nodes.size(), 32u) << "not every node of the net is there: " << last;
  ASSERT_TRUE(test::WaitUntil([&] { return !netmap.Alive(); }, 5000));
  EXPECT_EQ(netmap.End(), 0);

  // No adapter answers to the default adapter device name here: a failure, said on stderr.
  test::Program missing({"netmap", "--family", "kba", "--device", "FARCPCI"}, dir.path());
  EXPECT_EQ(missing.ReadLine(5000), "");
  ASSERT_TRUE(test::WaitUntil([&] { return !missing.Alive(); }, 5000));
  EXPECT_EQ(missing.End(), 1);
}

}  // namespace
}  // namespace inkbridge
