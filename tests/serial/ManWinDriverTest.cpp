// The MAN WIN link between two simulated stations, each on its own pseudo-terminal: the link
// relays, captures and writes through real ports; the stations read the telegrams with their
// own code.
#include "serial/ManWinDriver.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "DriverSetup.h"
#include "PseudoTerminal.h"
#include "app/TouchscreenActions.h"
#include "devices/DatagramReceiver.h"
#include "devices/TouchscreenSync.h"
#include "documents/InkKeyJob.h"
#include "serial/ManWinTelegram.h"
#include "sim/BackgroundSimulator.h"
#include "sim/ManWinStation.h"

namespace inkbridge {
namespace {

// Four keys per unit, the same count that the setup and the job settings are given.
constexpr int kKeys = 4;

// The reply timeout of 50 ms keeps the test with a silent station short.
ManWinTimings ShortTimings() {
  ManWinTimings t;
  t.replyTimeoutMs = 50;
  return t;
}

class ManWinDriverTest : public ::testing::Test {
 protected:
  // The job takes setup.clock, so setup must be declared before job, as it is. COM1 and COM2 are
  // the two station ports that Connect serves from dev/COM1 and dev/COM2.
  ManWinDriverTest() : job(JobVariant::ManWin(), Settings(), setup.clock) {
    setup.Set("PressType", 1);
    setup.Set("COM1", 1);
    setup.Set("COM2", 2);
    setup.Set("Units", 3);
    setup.Set("InkKeys", kKeys);
    setup.Set("LoopDelay", 1);
  }

  static JobSettings Settings() {
    JobSettings settings;
    settings.units = 3;
    settings.keysPerUnit = kKeys;
    return settings;
  }

  // The simulators must sit on their terminals before Open, which opens those ports. The ASSERTs
  // leave only this helper, so a caller goes on after a failure here. withSyncPort puts station 3
  // on COM3, for a setup whose COM_Synchronize is 3.
  void Connect(bool withSyncPort = false) {
    std::string reason;
    const std::string dev = setup.folders.applicationFolder + "/dev/";
    ASSERT_TRUE(simulator1.StartOnTerminal(dev + "COM1", reason)) << reason;
    ASSERT_TRUE(simulator2.StartOnTerminal(dev + "COM2", reason)) << reason;
    if (withSyncPort) {
      ASSERT_TRUE(simulator3.StartOnTerminal(dev + "COM3", reason)) << reason;
    }
    // The link gets the system clock rather than setup.clock, because the stations answer in real
    // time on other threads.
    link = std::make_unique<ManWinDriver>(setup.Context(Clock::System()), ShortTimings());
    std::string error;
    ASSERT_TRUE(link->Open(error)) << error;
  }

  // A station tells the other the value of a unit (a ',' telegram), and the exchange completes.
  static void SayUnitValue(BackgroundSimulator& simulator, int unitIndex, std::uint8_t value) {
    // ENQ, the telegram, then EOT and ACK, so that the exchange counts as complete. Unit index + 1
    // sits at chunk offset 13 and the value at 15, with ',' at 5 and flag 1 at 11, the layout that
    // ManWinTelegramTest parses as a first text.
    const ManWinTelegram::Bytes said = {ManWinTelegram::kEnq,
                                        17,
                                        0x80,
                                        2,
                                        1,
                                        ',',
                                        0,
                                        0,
                                        0,
                                        4,
                                        0,
                                        1,
                                        0,
                                        static_cast<std::uint8_t>(unitIndex + 1),
                                        0,
                                        value,
                                        0,
                                        0,
                                        0,
                                        ManWinTelegram::kEot,
                                        ManWinTelegram::kAck};
    // WithConsole hands its result back, as Keys shows, so the lambda returns 0 to give it one.
    simulator.host().WithConsole([&](SimulatedConsole& c) {
      static_cast<ManWinStation&>(c).Say(said);
      return 0;
    });
  }

  // The status fills every key of the unit; with 0 every key is closed, and the preset test shows
  // that such a unit is not sent.
  void FillUnit(int unit, std::vector<std::int32_t> values, int status = 1) {
    job.SetUnitKeys(unit, values, 1);
    job.units[static_cast<std::size_t>(unit)].keyStatus.fill(status);
  }

  // Empty when the station holds nothing for that unit.
  static std::vector<int> Keys(BackgroundSimulator& simulator, int unit) {
    return simulator.host().WithConsole(
        [unit](SimulatedConsole& c) { return static_cast<ManWinStation&>(c).UnitKeys(unit); });
  }

  test::DriverSetup setup;
  InkKeyJob job;
  ManWinStation station1{Clock::System()};
  ManWinStation station2{Clock::System()};
  // Each simulator takes the station declared above it, so the stations come first in declaration
  // order.
  BackgroundSimulator simulator1{station1};
  BackgroundSimulator simulator2{station2};
  ManWinStation station3{Clock::System()};  // on the synchronisation port, when there is one
  BackgroundSimulator simulator3{station3};
  // Declared last, so it is destroyed first, while the simulators are still running.
  std::unique_ptr<ManWinDriver> link;
};

TEST_F(ManWinDriverTest, APresetReachesBothStationsThreeTimesPerUnit) {
  // Units 0 and 2 are sent, each kSendsPerUnit times, to both stations: 2 × kSendsPerUnit key
  // telegrams per station.
  FillUnit(0, {10, 20, 30, 40});
  FillUnit(1, {1, 2, 3, 4}, 0);  // every key closed: not sent
  FillUnit(2, {250, 0, 7, 8});
  Connect();
  std::string error;
  EXPECT_EQ(link->WriteJob(job, JobKind::kPreset, error), ManWinDriver::kWriteDone) << error;
  for (BackgroundSimulator* simulator : {&simulator1, &simulator2}) {
    EXPECT_EQ(Keys(*simulator, 0), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_TRUE(Keys(*simulator, 1).empty());
    EXPECT_EQ(Keys(*simulator, 2), (std::vector<int>{250, 0, 7, 8}));
  }
  // The last telegram may still be on its way when the write returns: its ACK is not awaited.
  for (BackgroundSimulator* simulator : {&simulator1, &simulator2}) {
    EXPECT_TRUE(test::WaitUntil(
        [&] {
          return simulator->host().WithConsole([](SimulatedConsole& c) {
            return static_cast<ManWinStation&>(c).KeyTelegrams();
          }) == 2 * ManWinDriver::kSendsPerUnit;
        },
        2000));
  }
  // Neither station found a fault in what it received.
  EXPECT_EQ(station1.SumErrors() + station2.SumErrors(), 0);
}

TEST_F(ManWinDriverTest, AnUpdateSendsOnlyTheUnitsWhoseKeysTheStationsDoNotHoldYet) {
  FillUnit(0, {10, 20, 30, 40});
  FillUnit(2, {250, 0, 7, 8});
  Connect();
  std::string error;
  ASSERT_EQ(link->WriteJob(job, JobKind::kPreset, error), ManWinDriver::kWriteDone) << error;
  auto telegrams = [](BackgroundSimulator& simulator) {
    return simulator.host().WithConsole(
        [](SimulatedConsole& c) { return static_cast<ManWinStation&>(c).KeyTelegrams(); });
  };
  // Six is the preset's two units times three sends; waiting for them keeps the preset's late
  // telegrams from being counted as part of the update.
  ASSERT_TRUE(test::WaitUntil([&] { return telegrams(simulator2) == 6; }, 2000));

  // The suite corrects unit 3 only; the loaded job carries both units, as an update file does.
  FillUnit(2, {251, 1, 7, 8});
  EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error), ManWinDriver::kWriteDone) << error;
  // 6 + 3: the update sends just the changed unit, kSendsPerUnit times.
  EXPECT_TRUE(test::WaitUntil([&] { return telegrams(simulator1) == 9; }, 2000));
  EXPECT_EQ(Keys(simulator1, 2), (std::vector<int>{251, 1, 7, 8}));
  EXPECT_EQ(Keys(simulator2, 2), (std::vector<int>{251, 1, 7, 8}));

  // Nothing differs any more: nothing is sent.
  EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error), ManWinDriver::kWriteDone) << error;
  // The update left the count at 9, so it sent nothing.
  EXPECT_EQ(telegrams(simulator1), 9);
}

TEST_F(ManWinDriverTest, AStationThatNeverAnswersFailsTheWriteAndTheOtherStillGetsTheKeys) {
  FillUnit(0, {10, 20, 30, 40});
  Connect();
  simulator2.host().WithConsole([](SimulatedConsole& c) {
    // The station stops answering, so the link waits out the 50 ms reply timeout.
    static_cast<ManWinStation&>(c).SetSilent(true);
    return 0;
  });
  std::string error;
  EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error), ManWinDriver::kWriteFailed);
  // Unit index 0 is named as unit 1, together with the port that failed.
  EXPECT_EQ(error, "port 2's station did not take unit 1");
  // Port 1's station still got the keys, although the write as a whole failed.
  EXPECT_EQ(Keys(simulator1, 0), (std::vector<int>{10, 20, 30, 40}));
}

TEST_F(ManWinDriverTest, TheRelayForwardsWhatAStationSaysAndKeepsTheKeysItSent) {
  Connect();
  // Station 1 sends station 2 the keys of unit 2, then takes up station 2's reply (EOT, ACK):
  // the exchange is complete on station 1's stream.
  ManWinTelegram::Bytes said = {ManWinTelegram::kEnq};
  // Unit index 1 on the port 1 side, with four keys.
  const auto telegram = ManWinTelegram::KeyTelegram(ManWinTelegram::Side::kPort1, 1,
                                                    std::vector<std::int32_t>{5, 6, 7, 8}, kKeys);
  said.insert(said.end(), telegram.begin(), telegram.end());
  said.push_back(ManWinTelegram::kEot);
  said.push_back(ManWinTelegram::kAck);
  simulator1.host().WithConsole([&](SimulatedConsole& c) {
    static_cast<ManWinStation&>(c).Say(said);
    return 0;
  });
  // The link captured the unit from station 1's stream; the 3 s allows for the relay thread.
  ASSERT_TRUE(test::WaitUntil([&] { return !link->CapturedUnits().empty(); }, 3000));
  EXPECT_EQ(link->CapturedUnits(), std::vector<int>{1});
  // Station 2 heard it through the bridge.
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        return Keys(simulator2, 1) == std::vector<int>{5, 6, 7, 8};
      },
      3000));

  std::string error;
  // ReadJob moves the captured keys into the job and empties CapturedUnits.
  ASSERT_TRUE(link->ReadJob(job, error));
  EXPECT_EQ(job.units[1].keyCount, kKeys);
  EXPECT_EQ(job.units[1].keyValues[3], 8);
  EXPECT_TRUE(link->CapturedUnits().empty());
}

TEST_F(ManWinDriverTest, StartTestSelectsAUnitOnBothStations) {
  Connect();
  std::string result;
  // Each station counts one unit selection for the test.
  EXPECT_TRUE(link->RunDiagnostic("Start Test", result));
  EXPECT_EQ(result, "Test finish succesful!");
  EXPECT_EQ(station1.Selections(), 1);
  EXPECT_EQ(station2.Selections(), 1);
  for (auto* simulator : {&simulator1, &simulator2}) {
    simulator->host().WithConsole([](SimulatedConsole& c) {
      static_cast<ManWinStation&>(c).SetSilent(true);
      return 0;
    });
  }
  // With both stations silent, the diagnostic fails and reports a communication failure.
  EXPECT_FALSE(link->RunDiagnostic("Start Test", result));
  EXPECT_EQ(result, "Communication failure to console!");
}

TEST_F(ManWinDriverTest, APresetInScriptedModeReplaysTheTouchScreenWithTheUnitsValues) {
  test::DatagramReceiver receiver;
  // Control mode 2 and sync port 3 go with Connect(true), which serves COM3; the receiver gets the
  // touch-screen texts on its port at 127.0.0.1.
  setup.Set("CVTouchscreen_Control", 2);
  setup.Set("COM_Synchronize", 3);
  setup.Set("CVTouchscreen_Width", 1280);
  setup.Set("CVTouchscreen_Height", 1024);
  setup.Set("CVTouchscreen_Port", receiver.port());
  setup.config.AssignText("CVTouchscreen_IP", "127.0.0.1", ConfigSource::Ini);
  TouchscreenActions actions;
  actions.synchronize().start = "s;2;GO;0";
  for (std::size_t u = 0; u < 4; ++u) actions.synchronize().units[u] = "u;2;VALUE;0";
  actions.synchronize().end = "e;2;END;0";
  // Only unit 0 has a ductor preset action.
  actions.ductorPreset().units[0] = "d;1;5;6;0";
  FillUnit(0, {10, 20, 30, 40});
  // The sync port must be served before Open, or Open fails, as the last test shows.
  Connect(true);
  link->SetTouchscreenActions(&actions);
  link->SetTouchscreenRunner(std::make_unique<TouchscreenSync>(
      Clock::System(),
      [this](int colour, const std::string& text) { setup.log.LogText(text, colour); },
      setup.folders.applicationFolder));
  std::vector<int> done;
  // The done callback may run off the test thread, so done is read and written under this mutex.
  std::mutex doneMutex;
  link->SetTouchscreenDone([&](int mode) {
    std::lock_guard lock(doneMutex);
    done.push_back(mode);
  });

  // Unit 2's value comes from a station through the relay, unit 3's from the synchronisation
  // port, which is only listened to.
  SayUnitValue(simulator1, 1, 42);
  // Unit index 2's value arrives on station 3's port, which the link only listens to.
  SayUnitValue(simulator3, 2, 7);
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        // Index 1 holds the value said for unit index 1, and index 2 the one said for index 2.
        const std::vector<int> values = link->TouchscreenUnitValues();
        return values[1] == 42 && values[2] == 7;
      },
      3000));

  std::string error;
  ASSERT_EQ(link->WriteJob(job, JobKind::kPreset, error), ManWinDriver::kWriteDone) << error;
  // Three units: "U4" is configured but never runs; the ductor preset follows the
  // synchronisation on the same connection.
  const std::vector<std::string> expected = {"1280x1024s", "GOk",  "0k",   "42k",
                                             "7k",         "ENDk", "5x6a", "--c"};
  std::vector<std::string> got;
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        // Texts can arrive over several Take calls, so they are gathered until enough are there.
        for (std::string& text : receiver.Take()) got.push_back(std::move(text));
        return got.size() >= expected.size();
      },
      5000));
  EXPECT_EQ(got, expected);
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        std::lock_guard lock(doneMutex);
        return !done.empty();
      },
      5000));
  std::lock_guard lock(doneMutex);
  // The run reports done exactly once, with 2.
  EXPECT_EQ(done, std::vector<int>{2});
  // No further text arrives after the expected ones.
  EXPECT_TRUE(receiver.Take(100).empty());
}

TEST_F(ManWinDriverTest, ScriptedModeWithoutItsSynchronisationPortDoesNotStart) {
  setup.Set("CVTouchscreen_Control", 2);
  // Port 97 is not served, so Open cannot find a sync port.
  setup.Set("COM_Synchronize", 97);  // no such port, here nor in /dev
  std::string reason;
  const std::string dev = setup.folders.applicationFolder + "/dev/";
  ASSERT_TRUE(simulator1.StartOnTerminal(dev + "COM1", reason)) << reason;
  ASSERT_TRUE(simulator2.StartOnTerminal(dev + "COM2", reason)) << reason;
  ManWinDriver driver(setup.Context(Clock::System()), ShortTimings());
  std::string error;
  EXPECT_FALSE(driver.Open(error));
  // The same text that Open returns goes to the shell as its last message.
  EXPECT_EQ(error, "Unable to open COM-port for sync: 97");
  EXPECT_FALSE(driver.IsOpen());
  ASSERT_FALSE(setup.shell.messages.empty());
  EXPECT_EQ(setup.shell.messages.back().second, error);
}

}  // namespace
}  // namespace inkbridge
