// A "MAN LoopWeb" System 90 installation as a press operator runs it: `inkbridge run` in the
// serial line between the console and the press that `inkbridge sim web90` plays, each on its own
// pseudo-terminal, the console polling the press all the while.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "InkKeyZones.h"
#include "InstallationFolder.h"
#include "ProgramRun.h"
#include "documents/KeyConversion.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::Program;

constexpr int kUnits = 6;
constexpr int kKeys = 34;
// Pairs (1, 4), (2, 5), (3, 6) under the unit ids 11, 12, 13.
constexpr int kPerfector = 3;

// What the simulator last wrote: each unit id's keys, and the counters by their words.
struct PressState {
  std::map<int, std::vector<int>> upper;
  std::map<int, std::vector<int>> lower;
  std::map<std::string, long> counts;

  long Count(const std::string& words) const {
    const auto it = counts.find(words);
    return it == counts.end() ? -1 : it->second;
  }

  static PressState Read(const std::string& file) {
    PressState state;
    std::istringstream lines(FileSystem::Current().ReadBytes(file).value_or(""));
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string word;
      if (line.rfind("unit ", 0) == 0) {
        // "unit ID upper k ... | lower k ... | side a b c d"
        int id = 0;
        words >> word >> id >> word;
        std::vector<int>* into = &state.upper[id];
        while (words >> word) {
          if (word == "|") {
            words >> word;
            if (word == "side") break;
            into = &state.lower[id];
            continue;
          }
          into->push_back(std::stoi(word));
        }
        continue;
      }
      // "polls heard N out of order M": each number under the words before it.
      std::string name;
      while (words >> word) {
        if (!word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) != 0)) {
          state.counts[name] = std::stol(word);
          name.clear();
        } else {
          name += (name.empty() ? "" : " ") + word;
        }
      }
    }
    return state;
  }
};

class Web90EndToEndTest : public ::testing::Test, protected test::InstallationFolder {
 protected:
  bool StartPress(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"sim",       "web90",
                                     "--console", dir / "dev/COM1",
                                     "--press",   dir / "dev/COM2",
                                     "--keys",    std::to_string(kKeys),
                                     "--machine", "7",
                                     "--state",   StateFile()};
    args.insert(args.end(), extra.begin(), extra.end());
    press_.emplace(args);
    return press_->ReadLine(10000).rfind("ready ", 0) == 0;
  }

  void StartBridge(int ovenDoorStatus = 0) {
    StartManBridge(bridge_,
                   "DemoMode=0\r\nPresetActive=1\r\nAvailableLogs=1\r\nSystem=MAN LoopWeb\r\n"
                   "PressType=0\r\nUnits=6\r\nPerfector=3\r\nInkKeys=34\r\nSyncDelay=0\r\n"
                   "MachineID=7\r\nUnitIDs=11,12,13,14,15,16\r\nCOM1=1\r\nCOM2=2\r\n"
                   "Switchbox_Control=0\r\nOvenDoorStatus=" +
                       std::to_string(ovenDoorStatus) + "\r\n");
  }

  PressState State() { return PressState::Read(StateFile()); }
  std::string StateFile() { return dir / "press.txt"; }

  std::optional<Program> press_;
  std::optional<Program> bridge_;
};

TEST_F(Web90EndToEndTest, APresetLandsInThePressAndReadBackGivesItsKeysWhileTheConsolePolls) {
  ASSERT_TRUE(StartPress());
  StartBridge();
  // The console's polls reach the press through the bridge and come back answered.
  ASSERT_TRUE(test::WaitUntil([&] { return State().Count("answered") > 2; }, 10000));
  const long answeredBefore = State().Count("answered");

  Drop("exchange/preset/job.xml", DemoPreset());
  ASSERT_TRUE(
      test::WaitUntil([&] { return FileSystem::Current().Exists(ManStatusFile()); }, 30000));
  EXPECT_EQ(test::TransferResult(ManStatusFile()), "OK");

  // Each pair's unit id holds its upper and lower unit's keys, in percent, exactly.
  const auto job = test::InkKeyZones(dir / "Templates/CVL_PresetHistory.xml");
  ASSERT_EQ(job.size(), static_cast<std::size_t>(kUnits));
  const PressState press = State();
  for (int u = 0; u < kUnits; ++u) {
    const int id = 11 + u % kPerfector;
    const std::vector<int>& held = u < kPerfector ? press.upper.at(id) : press.lower.at(id);
    ASSERT_EQ(held.size(), static_cast<std::size_t>(kKeys)) << "unit " << u + 1;
    for (int k = 0; k < kKeys; ++k) {
      std::int32_t expected = 0;
      KeyConversion::ToConsole(KeyRule::Percent, 100, job[u][k], &expected);
      EXPECT_EQ(held[static_cast<std::size_t>(k)], expected)
          << "unit " << u + 1 << " key " << k + 1;
    }
  }

  // The suite asks for the keys: they come back as they were set, within a percent.
  Drop("exchange/commands/Synchronize.xml", "my");
  const std::string inkKeys = dir / "exchange/keyin/InkKeys.xml";
  ASSERT_TRUE(test::WaitUntil([&] { return FileSystem::Current().Exists(inkKeys); }, 30000));
  const auto read = test::InkKeyZones(inkKeys);
  ASSERT_EQ(read.size(), static_cast<std::size_t>(kUnits));
  for (int u = 0; u < kUnits; ++u) {
    ASSERT_EQ(read[u].size(), static_cast<std::size_t>(kKeys));
    for (int k = 0; k < kKeys; ++k) {
      EXPECT_NEAR(KeyConversion::ParseFraction(read[u][k]), KeyConversion::ParseFraction(job[u][k]),
                  0.01 + 1e-6)
          << "unit " << u + 1 << " key " << k + 1;
    }
  }

  // All the while the console went on polling, and nothing either end heard was out of turn.
  ASSERT_TRUE(test::WaitUntil([&] { return State().Count("answered") > answeredBefore + 2; }));
  const PressState after = State();
  EXPECT_EQ(after.Count("out of order"), 0);
  EXPECT_EQ(after.Count("bad messages"), 0);
  EXPECT_GE(after.Count("polls heard"), after.Count("answered"));
  EXPECT_TRUE(press_->Alive());
  EXPECT_EQ(bridge_->End(), 0);
}

TEST_F(Web90EndToEndTest, ASilentPressIsNotOkTheJobIsArchivedAndTheLoopGoesOn) {
  ASSERT_TRUE(StartPress({"--silent"}));
  StartBridge();
  ExpectPresetNotOkAndLoopGoesOn(*bridge_, 30000,
                                 "The press did not answer command 0 for u 1 (sent 5 times)");
  EXPECT_EQ(FileSystem::Current().List(dir / "Logs", "*_job.xml").size(), 1u);
  EXPECT_EQ(bridge_->End(), 0);
}

TEST_F(Web90EndToEndTest, TheOvenDoorClosesAndOpensWhenThePressAsks) {
  ASSERT_TRUE(StartPress({"--door-requests", "--door-every", "300"}));
  StartBridge(1);
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        const PressState s = State();
        return s.Count("door closes") > 0 && s.Count("opens") > 0;
      },
      15000));
  EXPECT_TRUE(Logged("close oven door"));
  EXPECT_TRUE(Logged("open oven door"));
  EXPECT_EQ(bridge_->End(), 0);
}

}  // namespace
}  // namespace inkbridge
