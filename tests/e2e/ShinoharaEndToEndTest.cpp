// The bridge as a program against a simulated Shinohara console on a pseudo-terminal.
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
#include "sim/ShinoharaConsole.h"

namespace inkbridge {
namespace {

using test::LogHas;
using test::SourceFile;
using test::TransferResult;
using test::WaitSeconds;

// A zone value in tenths of a percent, in steps of 5, worked out on the decimal digits of a
// three-decimal value ("0.341" -> 340, "0.343" -> 345, 0.99 and above -> 995).
int ShinoharaValue(const std::string& piece) {
  // Rounds to the nearest thousandth: "0.341" becomes 341.0 + 0.5 and truncates to 341.
  const int thousandths = static_cast<int>(std::stod(piece) * 1000 + 0.5);
  // Values of 990 and above are capped at 995 instead of being rounded up to 1000.
  if (thousandths >= 990) return 995;
  // Rounds to the nearest multiple of 5. A remainder of 0 to 2 rounds down and 3 or 4 rounds up,
  // so 341 has rest 1 and gives 340, while 343 has rest 3 and gives 345.
  const int rest = thousandths % 5;
  return rest < 3 ? thousandths - rest : thousandths - rest + 5;
}

// Fixture for the demo installation run as a Shinohara press. Declaration order lets press use dir
// and lets the simulator hold an already built console. Destruction runs in reverse, so the bridge
// ends before the simulator and the console.
class ShinoharaEndToEndTest : public ::testing::Test {
 protected:
  ShinoharaEndToEndTest() : press(dir / "press") {}

  void SetUp() override {
    preset = SourceFile("demo/preset.xml");
    std::string reason;
    ASSERT_TRUE(press.Create(
        {SourceFile("Templates/CVL_template.XML"), SourceFile("demo/inkkeys.xml"), preset}, reason))
        << reason;
    // The same installation, as a Shinohara press.
    ASSERT_TRUE(FileSystem::Current().MoveFile(press.Path("CVLoopMAN.ini"),
                                               press.Path("CVLoopShinohara.ini")));
    // The ini is renamed before it is edited, so the status file below is named after it.
    IniFile ini(press.Path("CVLoopShinohara.ini"));
    ASSERT_TRUE(ini.WriteString("GENERAL", "System", "Shinohara"));
    // Reversed front keys are why each expected unit below is built from the job read back to
    // front.
    ASSERT_TRUE(ini.WriteString("GENERAL", "ReverseKeysFrontSend", "1"));
    // The simulator starts in SetUp, so the console's terminal exists before the bridge opens it.
    ASSERT_TRUE(simulator.StartOnTerminal(press.ConsolePortLink(), reason)) << reason;
  }

  test::TempFolder dir;
  DemoFolder press;
  std::string preset;
  ShinoharaConsole console{Clock::System()};
  BackgroundSimulator simulator{console};
  test::BridgeProcess bridge;
};

TEST_F(ShinoharaEndToEndTest, APresetLandsInTheConsoleAndARefusedTransferIsNotOk) {
  ASSERT_TRUE(bridge.Start(press.folder(), {"run"}, test::SuiteEnvironment(press)));
  const std::string logs = press.Path("Logs");
  ASSERT_TRUE(WaitSeconds([&] { return LogHas(logs, "Start LOOP application:"); }, 20));
  const std::string status = press.Path("exchange/commands/statusCVLoopShinohara.xml");

  test::Drop(FileSystem::Join(press.PresetFolder(), "job.xml"), preset);
  ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(status); }, 30));
  EXPECT_EQ(TransferResult(status), "OK");
  const char* front[] = {"Black", "Cyan", "Magenta"};
  // Units 0 to 2 are compared with the job's front Black, Cyan and Magenta zones in that order.
  for (int unit = 0; unit < 3; ++unit) {
    const auto job = test::ZoneValues(preset, "Front", front[unit]);
    ASSERT_FALSE(job.empty());
    std::vector<int> expected;
    for (auto it = job.rbegin(); it != job.rend(); ++it) expected.push_back(ShinoharaValue(*it));
    EXPECT_EQ(simulator.host().WithConsole([unit](SimulatedConsole& c) {
      return static_cast<ShinoharaConsole&>(c).UnitKeys(unit);
    }),
              expected)
        << front[unit];
  }
  // The job is one transfer, and no frame check errors are seen.
  EXPECT_EQ(console.TransfersStarted(), 1);
  EXPECT_EQ(console.FcsErrors(), 0);

  // A console that refuses the transfer: the suite hears NOTOK, the job is kept in the archive.
  simulator.host().WithConsole([](SimulatedConsole& c) {
    // The console now refuses to start a transfer. The callback returns 0 only so WithConsole has
    // a value to return.
    static_cast<ShinoharaConsole&>(c).SetFaults({.refuseStart = true});
    return 0;
  });
  // Deleting the old status first means the wait below sees only the refused job's answer.
  FileSystem::Current().DeleteFile(status);
  test::Drop(FileSystem::Join(press.PresetFolder(), "refused.xml"), preset);
  ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(status); }, 30));
  EXPECT_EQ(TransferResult(status), "NOTOK");
  // The refused job is archived exactly once, and the bridge keeps running.
  EXPECT_EQ(FileSystem::Current().List(logs, "*_refused.xml").size(), 1u);
  EXPECT_TRUE(bridge.Running());
  EXPECT_EQ(bridge.Stop(), 0);
}

}  // namespace
}  // namespace inkbridge
