// A "MAN LoopWeb" System 95 installation as a press operator runs it: `inkbridge run` against
// `inkbridge sim web95`, each its own process, the stations on UDP ARCNET over loopback.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "InkKeyZones.h"
#include "InstallationFolder.h"
#include "PrivateUdpNet.h"
#include "ProgramRun.h"
#include "documents/KeyConversion.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::Program;

constexpr int kUnits = 6;
constexpr int kKeys = 34;
constexpr int kMaxRange = 1000;
// Units 1..4 print on the upper stations, 5 and 6 on the lower ones.
constexpr const char* kNodeIds = "1,2,4,5,9,9,9,9,9,9,6,7";
constexpr const char* kStations = "1,2,4,5,6,7";

// The keys each unit id holds, as the simulator last wrote them; ductors: each unit id's ductor.
std::map<int, std::vector<int>> PressKeys(const std::string& stateFile,
                                          std::map<int, int>* ductors = nullptr) {
  std::map<int, std::vector<int>> units;
  std::istringstream lines(FileSystem::Current().ReadBytes(stateFile).value_or(""));
  std::string line;
  while (std::getline(lines, line)) {
    // "node N unit U side S ductor D: k1 k2 ..."
    std::istringstream head(line.substr(0, line.find(':')));
    std::string word;
    int node = 0;
    int unit = 0;
    int side = 0;
    int ductor = 0;
    head >> word >> node >> word >> unit >> word >> side >> word >> ductor;
    if (ductors != nullptr) (*ductors)[unit] = ductor;
    std::istringstream words(line.substr(line.find(':') + 1));
    std::vector<int> keys;
    for (int key = 0; words >> key;) keys.push_back(key);
    units[unit] = keys;
  }
  return units;
}

class Web95EndToEndTest : public ::testing::Test, protected test::InstallationFolder {
 protected:
  bool StartPress(const std::vector<std::string>& extra = {}) {
    net_ = test::PrivateUdpNet::Draw();
    std::vector<std::string> args = {"sim",     "web95",   "--arcnet", net_.Name(),
                                     "--nodes", kStations, "--state",  StateFile()};
    args.insert(args.end(), extra.begin(), extra.end());
    press_.emplace(args);
    return press_->ReadLine(10000).rfind("ready ", 0) == 0;
  }

  void StartBridge() {
    StartManBridge(bridge_,
                   "DemoMode=0\r\nPresetActive=1\r\nAvailableLogs=1\r\nSystem=MAN LoopWeb\r\n"
                   "PressType=1\r\nUnits=6\r\nPerfector=4\r\nInkKeys=34\r\nMaxRange=1000\r\n"
                   "SyncDelay=0\r\nMachineID=53\r\nUnitIDs=11,12,13,14,15,16\r\n"
                   "KeepAliveTimer=1\r\nSwitchbox_Control=0\r\nUnitsNodeIDs=" +
                       std::string(kNodeIds) +
                       "\r\nDriverName=" + net_.Name() + "\r\n");
  }

  std::string StateFile() { return dir / "press-keys.txt"; }

  std::optional<Program> press_;
  std::optional<Program> bridge_;
  test::PrivateUdpNet net_;
};

TEST_F(Web95EndToEndTest, APresetLandsOnTheStationsAndReadBackGivesItsKeys) {
  ASSERT_TRUE(StartPress());
  StartBridge();

  const std::string preset = DemoPreset();
  ASSERT_FALSE(preset.empty());
  Drop("exchange/preset/job.xml", preset);
  ASSERT_TRUE(
      test::WaitUntil([&] { return FileSystem::Current().Exists(ManStatusFile()); }, 15000));
  EXPECT_EQ(test::TransferResult(ManStatusFile()), "OK");
  const auto job = test::InkKeyZones(dir / "Templates/CVL_PresetHistory.xml");
  std::map<int, int> ductors;
  auto press = PressKeys(StateFile(), &ductors);
  // Each unit's ink sweep (32, 34, ... in the job) is its ductor value, in tenths.
  for (int u = 0; u < kUnits; ++u) EXPECT_EQ(ductors[11 + u], 320 + 20 * u) << "unit " << u + 1;
  ASSERT_EQ(job.size(), static_cast<std::size_t>(kUnits));
  for (int u = 0; u < kUnits; ++u) {
    const std::vector<int>& held = press[11 + u];
    ASSERT_EQ(held.size(), static_cast<std::size_t>(kKeys)) << "unit " << u + 1;
    for (int k = 0; k < kKeys; ++k) {
      std::int32_t expected[2] = {0, 0};
      KeyConversion::ToConsole(KeyRule::TwoByteFraction, kMaxRange, job[u][k], expected);
      EXPECT_EQ(held[k], expected[0] << 8 | expected[1]) << "unit " << u + 1 << " key " << k + 1;
    }
  }

  // The suite asks for the keys: they come back as they were set, within a console unit.
  Drop("exchange/commands/Synchronize.xml", "my");
  const std::string inkKeys = dir / "exchange/keyin/InkKeys.xml";
  ASSERT_TRUE(test::WaitUntil([&] { return FileSystem::Current().Exists(inkKeys); }, 15000));
  const auto read = test::InkKeyZones(inkKeys);
  ASSERT_EQ(read.size(), static_cast<std::size_t>(kUnits));
  for (int u = 0; u < kUnits; ++u) {
    ASSERT_EQ(read[u].size(), static_cast<std::size_t>(kKeys));
    for (int k = 0; k < kKeys; ++k) {
      EXPECT_NEAR(KeyConversion::ParseFraction(read[u][k]), KeyConversion::ParseFraction(job[u][k]),
                  1.0 / kMaxRange + 1e-6)
          << "unit " << u + 1 << " key " << k + 1;
    }
  }
  EXPECT_TRUE(Logged("Start LOOP KBA Getting data from the console"));
  EXPECT_TRUE(press_->Alive());
  EXPECT_EQ(bridge_->End(), 0);
}

TEST_F(Web95EndToEndTest, ASilentPressIsNotOkAndTheLoopKeepsRunning) {
  ASSERT_TRUE(StartPress({"--silent"}));
  StartBridge();
  ExpectPresetNotOkAndLoopGoesOn(*bridge_, 15000,
                                 "did not confirm the keys of unit 1: Read timeout.");
  EXPECT_EQ(bridge_->End(), 0);
}

}  // namespace
}  // namespace inkbridge
