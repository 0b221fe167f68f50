// The bridge as a program between two simulated MAN WIN stations, each on its own
// pseudo-terminal: a preset reaches both stations, and a station that never answers is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeProcess.h"
#include "TempFolder.h"
#include "bridge/DemoFolder.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "sim/BackgroundSimulator.h"
#include "sim/ManWinStation.h"

namespace inkbridge {
namespace {

using test::SourceFile;
using test::TransferResult;
using test::WaitSeconds;

// Fixture for one installation run as a two-station press. Members build in declaration order: dir
// exists before press takes a folder under it, and each station exists before the simulator that
// holds it. They are destroyed in reverse order, so the bridge process goes first, then the
// simulators, then the stations.
class ManWinEndToEndTest : public ::testing::Test {
 protected:
  ManWinEndToEndTest() : press(dir / "press") {}

  void SetUp() override {
    preset = SourceFile("demo/preset.xml");
    std::string reason;
    ASSERT_TRUE(press.Create(
        {SourceFile("Templates/CVL_template.XML"), SourceFile("demo/inkkeys.xml"), preset}, reason))
        << reason;
    IniFile ini(press.Path("CVLoopMAN.ini"));
    // These two settings, with the second simulator on dev/COM2, are what send each preset to both
    // stations.
    ASSERT_TRUE(ini.WriteString("GENERAL", "PressType", "1"));
    ASSERT_TRUE(ini.WriteString("GENERAL", "COM2", "2"));
    // Both terminals start here, before a test starts the bridge, so both ports exist when it
    // opens them.
    ASSERT_TRUE(station1Sim.StartOnTerminal(press.Path("dev/COM1"), reason)) << reason;
    ASSERT_TRUE(station2Sim.StartOnTerminal(press.Path("dev/COM2"), reason)) << reason;
  }

  // Reads a station's keys through its simulator's host with WithConsole, which hands back the
  // callback's result.
  static std::vector<int> Keys(BackgroundSimulator& simulator, int unit) {
    return simulator.host().WithConsole(
        [unit](SimulatedConsole& c) { return static_cast<ManWinStation&>(c).UnitKeys(unit); });
  }

  test::TempFolder dir;
  DemoFolder press;
  std::string preset;
  ManWinStation station1{Clock::System()};
  ManWinStation station2{Clock::System()};
  BackgroundSimulator station1Sim{station1};
  BackgroundSimulator station2Sim{station2};
  test::BridgeProcess bridge;
};

TEST_F(ManWinEndToEndTest, APresetReachesBothStationsAndASilentStationGivesNotOk) {
  ASSERT_TRUE(bridge.Start(press.folder(), {"run"}, test::SuiteEnvironment(press)));
  const std::string logs = press.Path("Logs");
  ASSERT_TRUE(test::LogHasWithin(logs, "Start LOOP application:", 20));
  const std::string status = press.Path("exchange/commands/statusCVLoopMAN.xml");

  test::Drop(FileSystem::Join(press.PresetFolder(), "job.xml"), preset);
  ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(status); }, 60));
  EXPECT_EQ(TransferResult(status), "OK");
  // The first unit of the job is black; the key values are the job's in console units.
  const auto keys1 = Keys(station1Sim, 0);
  // The first unit has 34 keys.
  ASSERT_EQ(keys1.size(), 34u);
  // Both stations must hold the same values for that unit.
  EXPECT_EQ(keys1, Keys(station2Sim, 0));
  // Key 2 of the job is 0.341, and 0.341 × 250 = 85.25, which is truncated to 85.
  EXPECT_EQ(keys1[2], 85) << "0.341 of 250";
  EXPECT_TRUE(test::LogHas(logs, "Start LOOP MANW Writing preset file data to the console"));

  // Only station 2 goes silent. The callback returns 0 just so WithConsole has a value to give
  // back, as Keys does.
  station2Sim.host().WithConsole([](SimulatedConsole& c) {
    static_cast<ManWinStation&>(c).SetSilent(true);
    return 0;
  });
  // Deleting the old status first means the wait below sees only the answer to this job.
  FileSystem::Current().DeleteFile(status);
  test::Drop(FileSystem::Join(press.PresetFolder(), "silent.xml"), preset);
  // The wait is longer here, because a silent station is given up only after its retries.
  ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(status); }, 90));
  // The failed job is still archived once in Logs, and the bridge keeps running.
  EXPECT_EQ(TransferResult(status), "NOTOK");
  EXPECT_EQ(FileSystem::Current().List(logs, "*_silent.xml").size(), 1u);
  EXPECT_TRUE(bridge.Running());
  EXPECT_EQ(bridge.Stop(), 0);
}

}  // namespace
}  // namespace inkbridge
