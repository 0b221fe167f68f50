// The System 90 link between a simulated console and a simulated press, each on its own
// pseudo-terminal: the link relays both ways, slips its commands in between the console's polls
// and carries out the oven door's requests; the press reads the commands with its own code.
#include "serial/Web90Driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DriverSetup.h"
#include "PseudoTerminal.h"
#include "documents/InkKeyJob.h"
#include "sim/BackgroundSimulator.h"
#include "sim/Web90Console.h"
#include "sim/Web90Press.h"

namespace inkbridge {
namespace {

// These must agree with the InkKeys and MachineID settings below and with the simulated press and
// console.
constexpr int kKeys = 4;
constexpr int kMachine = 7;

// Two starts per command make a silent press fail after two sends, as the silent-press test
// expects. The short timeouts keep the waits brief.
Web90Timings ShortTimings() {
  Web90Timings t;
  t.answerTimeoutMs = 150;
  t.startsPerCommand = 2;
  t.consoleQuietMs = 150;
  return t;
}

// The activity log of the installation, written, so the tests can read what the link logged.
void WriteLog(test::DriverSetup& setup) {
  // The log is enabled in the application folder so that LoggedText can search what the link
  // wrote.
  ActivityLogSettings settings;
  settings.applicationFolder = setup.folders.applicationFolder;
  settings.enabled = true;
  setup.log.Configure(settings);
}

class Web90DriverTest : public ::testing::Test {
 protected:
  // setup is declared before job, so its clock exists when the job is built from it.
  Web90DriverTest() : job(JobVariant::ManLoopWebSerial(), Settings(), setup.clock) {
    setup.config.SetSystem("MAN LoopWeb");
    setup.Set("PressType", 0);
    setup.Set("COM1", 1);
    setup.Set("COM2", 2);
    setup.Set("Units", 4);
    // With 4 units and perfector 2, units 1 and 3 form one pair and units 2 and 4 the other.
    setup.Set("Perfector", 2);
    setup.Set("InkKeys", kKeys);
    setup.Set("MachineID", kMachine);
    setup.Set("OvenDoorStatus", 3);
    setup.Set("Switchbox_Control", 0);
    // Only the ids of the upper units, 11 and 12, are used on the line. 13 and 17 never appear
    // there.
    setup.config.AssignText("UnitIDs", "11,12,13,17", ConfigSource::Ini);
    WriteLog(setup);
  }

  static JobSettings Settings() {
    JobSettings settings;
    settings.units = 4;
    settings.keysPerUnit = kKeys;
    return settings;
  }

  // Both simulators must listen on their pseudo-terminals before Open. The link gets the system
  // clock because the simulators run in real time.
  void Connect() {
    std::string reason;
    const std::string dev = setup.folders.applicationFolder + "/dev/";
    ASSERT_TRUE(consoleSim.StartOnTerminal(dev + "COM1", reason)) << reason;
    ASSERT_TRUE(pressSim.StartOnTerminal(dev + "COM2", reason)) << reason;
    link = std::make_unique<Web90Driver>(setup.Context(Clock::System()), ShortTimings());
    std::string error;
    ASSERT_TRUE(link->Open(error)) << error;
  }

  // Reaches the press only through its simulator host's WithConsole, as the host's own thread
  // does. The SimulatedConsole argument is ignored and the captured press is used.
  template <typename F>
  auto WithPress(F f) {
    return pressSim.host().WithConsole([&](SimulatedConsole&) { return f(press); });
  }
  template <typename F>
  auto WithConsole(F f) {
    return consoleSim.host().WithConsole([&](SimulatedConsole&) { return f(console); });
  }

  test::DriverSetup setup;
  InkKeyJob job;
  Web90Press press{kKeys, kMachine, Clock::System()};
  Web90Console console{kMachine, 40, Clock::System()};
  BackgroundSimulator consoleSim{console};
  BackgroundSimulator pressSim{press};
  // Last: closed before the simulators go.
  std::unique_ptr<Web90Driver> link;
};

// ReverseKeysBackSend=1 makes the lower units go last key first.
TEST_F(Web90DriverTest, APresetReachesThePressPairByPairWhileTheConsoleGoesOnPolling) {
  setup.Set("ReverseKeysBackSend", 1);
  Connect();
  // Unit u gets keys 10u+1..10u+4. Unit 2 (0-based) has 21..24, which arrive at id 11's lower side
  // as 24, 23, 22, 21.
  for (int u = 0; u < 4; ++u) {
    job.SetUnitKeys(u, std::vector<std::int32_t>{10 * u + 1, 10 * u + 2, 10 * u + 3, 10 * u + 4},
                    1);
    // Each unit's first text is 50 + u: 50 is unit 0's upper side, and 53 is unit 3 on id 12's
    // lower side.
    job.units[static_cast<std::size_t>(u)].texts[0] = std::to_string(50 + u);
  }
  // The count is taken before the write, so the later comparison shows polls answered during and
  // after it.
  const int pollsBefore = WithConsole([](Web90Console& c) { return c.PollsAnswered(); });
  std::string error;
  ASSERT_EQ(link->WriteJob(job, JobKind::kPreset, error), Web90Driver::kWriteDone) << error;

  // Pair 1 is units 1 and 3 under unit id 11; pair 2 units 2 and 4 under unit id 12. The lower
  // units go last key first.
  const auto units = WithPress([](Web90Press& p) { return p.units(); });
  ASSERT_EQ(units.count(11), 1u);
  ASSERT_EQ(units.count(12), 1u);
  EXPECT_EQ(units.at(11).upperKeys, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(units.at(11).lowerKeys, (std::vector<int>{24, 23, 22, 21}));
  EXPECT_EQ(units.at(12).upperKeys, (std::vector<int>{11, 12, 13, 14}));
  EXPECT_EQ(units.at(12).lowerKeys, (std::vector<int>{34, 33, 32, 31}));
  EXPECT_EQ(units.at(11).upperSide[0], 50);
  EXPECT_EQ(units.at(12).lowerSide[0], 53);
  EXPECT_EQ(units.count(13), 0u) << "the lower units have no id of their own on the line";

  // The console kept polling through the bridge, and neither end heard anything out of turn.
  EXPECT_TRUE(test::WaitUntil([&] {
    // More than two polls beyond the earlier count show the console was still served after the
    // write.
    return WithConsole([](Web90Console& c) { return c.PollsAnswered(); }) > pollsBefore + 2;
  }));
  EXPECT_EQ(WithPress([](Web90Press& p) { return p.PollsOutOfOrder(); }), 0);
  EXPECT_EQ(WithPress([](Web90Press& p) { return p.BadMessages(); }), 0);
  const std::string logged = setup.LoggedText();
  // Command 8 is the last write state of a pair, so this shows that pair 2 was carried to its end.
  EXPECT_NE(logged.find("send command 8 for u 2"), std::string::npos);
  EXPECT_NE(logged.find("loadjob succesful!"), std::string::npos);
}

// The press holds upper keys, lower keys, upper side values and lower side values for ids 11 and
// 12.
TEST_F(Web90DriverTest, AReadBringsThePressKeysAndPerSideValuesIntoTheJob) {
  press.SetUnit(11, {{1, 2, 3, 4}, {5, 6, 7, 8}, {21, 22}, {23, 24}});
  press.SetUnit(12, {{9, 10, 11, 12}, {13, 14, 15, 16}, {25, 26}, {27, 28}});
  Connect();
  std::string error;
  ASSERT_TRUE(link->ReadJob(job, error)) << error;
  std::vector<std::int32_t> keys(InkUnit::kMaxKeyEntries);
  // Units 1 and 2 come from the upper sides of ids 11 and 12, and units 3 and 4 from their lower
  // sides. The keys are not reversed here because ReverseKeysBackSend is unset.
  const std::vector<std::vector<std::int32_t>> expected = {
      {1, 2, 3, 4}, {9, 10, 11, 12}, {5, 6, 7, 8}, {13, 14, 15, 16}};
  for (int u = 0; u < 4; ++u) {
    // The earlier pass shrank the vector, so it is restored to full size before GetUnitKeys fills
    // it and returns the count.
    keys.resize(InkUnit::kMaxKeyEntries);
    keys.resize(static_cast<std::size_t>(job.GetUnitKeys(u, keys)));
    EXPECT_EQ(keys, expected[static_cast<std::size_t>(u)]) << "unit " << u + 1;
  }
  // "21" is id 11's first upper side value. "28" is id 12's second lower side value, which lands
  // on unit 4.
  EXPECT_EQ(job.units[0].texts[0], "21");
  EXPECT_EQ(job.units[3].texts[1], "28");
}

TEST_F(Web90DriverTest, ASilentPressEndsTheCycleWithItsReason) {
  Web90PressFaults silent;
  silent.silent = true;
  press.SetFaults(silent);
  Connect();
  job.SetUnitKeys(0, std::vector<std::int32_t>{1, 2, 3, 4}, 1);
  std::string error;
  EXPECT_EQ(link->WriteJob(job, JobKind::kPreset, error), Web90Driver::kWriteFailed);
  // Two sends match startsPerCommand in ShortTimings, and the reason string is passed on
  // unchanged.
  EXPECT_EQ(error, "The press did not answer command 0 for u 1 (sent 2 times)");
  // A read fails at the same first command with the same reason.
  EXPECT_FALSE(link->ReadJob(job, error));
  EXPECT_EQ(error, "The press did not answer command 0 for u 1 (sent 2 times)");
  // A job with nothing to send is not sent at all.
  InkKeyJob empty(JobVariant::ManLoopWebSerial(), Settings(), setup.clock);
  // A job with no keys set never reaches the line and reports kNotTransferred.
  EXPECT_EQ(link->WriteJob(empty, JobKind::kUpdate, error), Web90Driver::kNotTransferred);
}

TEST_F(Web90DriverTest, NoiseAndAWrongSumCostARepeatNotTheTransfer) {
  Web90PressFaults noisy;
  noisy.noise = true;
  noisy.badSums = 1;
  press.SetFaults(noisy);
  Connect();
  job.SetUnitKeys(1, std::vector<std::int32_t>{1, 2, 3, 4}, 1);
  std::string error;
  // One bad sum and line noise cost a repeat, and the write still completes.
  EXPECT_EQ(link->WriteJob(job, JobKind::kPreset, error), Web90Driver::kWriteDone) << error;
  const auto units = WithPress([](Web90Press& p) { return p.units(); });
  ASSERT_EQ(units.count(12), 1u);
  EXPECT_EQ(units.at(12).upperKeys, (std::vector<int>{1, 2, 3, 4}));
  // Unit 2 is the upper unit of pair 2, id 12, so its first command was repeated.
  EXPECT_NE(setup.LoggedText().find("no answer to command 0 for u 2"), std::string::npos);
}

TEST_F(Web90DriverTest, AnOvenDoorRequestFromThePressClosesTheDoorAndTellsTheOperator) {
  Web90PressFaults faults;
  // The press raises a door request 50 ms after starting.
  faults.doorRequestMs = 50;
  press.SetFaults(faults);
  Connect();
  // The press must see both a close and an open, so the whole request was carried out.
  ASSERT_TRUE(test::WaitUntil([&] {
    return WithPress([](Web90Press& p) { return p.DoorCloses() > 0 && p.DoorOpens() > 0; });
  }));
  EXPECT_NE(setup.LoggedText().find("close oven door"), std::string::npos);
  // The operator's message is checked only after Close.
  link->Close();
  bool asked = false;
  for (const auto& [caption, text] : setup.shell.messages) asked |= text == "close oven door";
  EXPECT_TRUE(asked);
}

// Open reports the first problem it meets: the UnitIDs count, then COM1, then COM2.
TEST(Web90DriverOpenTest, OpenSaysWhatIsMissing) {
  test::DriverSetup setup;
  WriteLog(setup);
  setup.config.SetSystem("MAN LoopWeb");
  setup.Set("PressType", 0);
  setup.Set("Units", 4);
  // Ports no machine has.
  setup.Set("COM1", 77);
  setup.Set("COM2", 78);
  setup.Set("Switchbox_Control", 0);
  // This uses the fake clock and default timings, since no line traffic happens.
  Web90Driver driver(setup.Context(setup.clock));
  std::string error;
  EXPECT_FALSE(driver.Open(error));
  // With no UnitIDs set, zero ids are counted against four units.
  EXPECT_EQ(error,
            "UnitIDs names 0 unit ids for 4 units: it lists one console unit id per unit, e.g. "
            "UnitIDs=1,2,3,4");
  setup.config.AssignText("UnitIDs", "1,2,3,4", ConfigSource::Ini);
  EXPECT_FALSE(driver.Open(error));
  EXPECT_EQ(error, "Unable to open COM-port: 77");
  // With the switch box the console's line is the box's business: only the press's is opened.
  setup.Set("Switchbox_Control", 1);
  EXPECT_FALSE(driver.Open(error));
  EXPECT_EQ(error, "Unable to open COM-port: 78");
  // Only the two port failures reach the shell. The UnitIDs complaint comes back only through the
  // error.
  ASSERT_EQ(setup.shell.messages.size(), 2u);
  EXPECT_EQ(setup.shell.messages[0].second, "Unable to open COM-port: 77");
  const std::string logged = setup.LoggedText();
  // Each line only has to appear somewhere in the log. Their order is not checked.
  for (const char* line : {"Init web!", "COM1 no available!", "opSB", "COM2 no available!"}) {
    EXPECT_NE(logged.find(line), std::string::npos) << line;
  }
  // None of the failed attempts leaves the driver open.
  EXPECT_FALSE(driver.IsOpen());
}

}  // namespace
}  // namespace inkbridge
