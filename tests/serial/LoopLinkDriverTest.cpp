// The RCI console link against the simulated console on a pseudo-terminal: the link writes and
// reads through the real port, the console parses the wire with its own code.
#include "serial/LoopLinkDriver.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <functional>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "DriverSetup.h"
#include "PseudoTerminal.h"
#include "documents/InkKeyJob.h"
#include "serial/LoopLinkFrames.h"
#include "sim/ManRciConsole.h"

namespace inkbridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Keys per unit on both sides: the job's settings, the setup's InkKeys and the console are all
// built with it.
constexpr int kKeys = 8;

// The console's pauses shortened, so that real bytes flow without the test waiting seconds.
LoopLinkTimings ShortTimings() {
  LoopLinkTimings t;
  t.requestPauseMs = 20;
  t.readAnswerMs = 400;
  t.pollPauseMs = 5;
  t.announcePauseMs = 1;
  t.announceGiveUpMs = 60;
  t.announceRetryPauseMs = 5;
  t.blockPauseMs = 20;
  t.acknowledgePauseMs = 10;
  t.endUnitFailurePauseMs = 1;
  t.failurePauseMs = 1;
  return t;
}

class LoopLinkDriverTest : public ::testing::Test {
 protected:
  // The job starts with six units of kKeys keys and then takes the settings the setup derives from
  // the entries set here. Three of the six units count as front units, so with
  // ReverseKeysFrontSend set, units 1 to 3 go out in reverse key order.
  LoopLinkDriverTest() : job(JobVariant::ManLoopLink(), Settings(), setup.clock) {
    setup.Set("PressType", 0);
    setup.Set("COM1", 1);
    setup.Set("Units", 6);
    setup.Set("InkKeys", kKeys);
    setup.Set("LoopDelay", 40);
    setup.Set("ReverseKeysFrontSend", 1);
    job.SetSettings(setup.config.GetJobSettings());
    job.frontUnitCount = 3;
  }

  // Joins the pump before the members are destroyed, since the pump thread reads line, console and
  // afterBytes.
  ~LoopLinkDriverTest() override { StopPump(); }

  static JobSettings Settings() {
    JobSettings settings;
    settings.units = 6;
    settings.keysPerUnit = kKeys;
    return settings;
  }

  // Opens the link on <application folder>/dev/COM1 and starts carrying bytes between the line
  // and the console.
  void Connect(LoopLinkTimings timings = ShortTimings()) {
    // The link must exist before the driver opens, since COM1 set to 1 makes the driver look for
    // dev/COM1 under the application folder.
    ASSERT_TRUE(line.ok());
    ASSERT_TRUE(line.LinkAs(setup.folders.applicationFolder + "/dev/COM1"));
    // The driver gets the real system clock here, as the console does, because bytes pass through
    // a real pseudo-terminal in real time.
    link = std::make_unique<LoopLinkDriver>(setup.Context(Clock::System()), timings);
    std::string error;
    ASSERT_TRUE(link->Open(error)) << error;
    // From here on the console belongs to the pump thread; tests stop the pump before they touch
    // the console again.
    pump = std::thread([this] { Pump(); });
  }

  // Each turn waits at most 2 ms for bytes from the bridge, hands them to the console, runs the
  // afterBytes hook, writes back what the console produced, and hangs up the line once the console
  // has. A failed write or a hang-up ends the loop early, so a later StopPump only joins a
  // finished thread.
  void Pump() {
    while (!stop) {
      pollfd p{line.master(), POLLIN, 0};
      if (::poll(&p, 1, 2) > 0 && (p.revents & POLLIN) != 0) {
        std::uint8_t buffer[256];
        const ssize_t n = ::read(line.master(), buffer, sizeof buffer);
        if (n > 0) {
          // Counts the bytes the bridge sent, so tests can prove how many frames went out, or that
          // none did.
          bytesFromBridge += static_cast<int>(n);
          console.Receive(std::span(buffer, static_cast<std::size_t>(n)));
        }
      }
      if (afterBytes) afterBytes();
      const Bytes out = console.TakeOutput();
      if (!out.empty() && ::write(line.master(), out.data(), out.size()) < 0) break;
      if (console.HungUp()) {
        line.HangUp();
        break;
      }
    }
  }

  void StopPump() {
    // Set before joining, so the loop ends within one 2 ms poll; callers that restart the pump
    // must set it back to false first.
    stop = true;
    if (pump.joinable()) pump.join();
  }

  // Marks a unit as used and to be transferred, sets every key status, and copies the values. Keys
  // beyond values.size() keep what they held, and keyCount tells the driver how many of them
  // count.
  void FillUnit(int unit, std::vector<std::int32_t> values) {
    InkUnit& u = job.units[static_cast<std::size_t>(unit)];
    u.used = 1;
    u.transfer = 1;
    u.keyStatus.fill(1);
    u.keyCount = static_cast<int>(values.size());
    std::copy(values.begin(), values.end(), u.keyValues.begin());
  }

  void FillSixUnits() {
    // Unit u gets keys u*10+1, u*10+2, 3, 250, 0, 6, 7, u*10+8, so unit 1 is 1, 2, 3, 250, 0, 6,
    // 7, 8, and each unit can be told apart by its first, second and last keys.
    for (int u = 0; u < 6; ++u) FillUnit(u, {u * 10 + 1, u * 10 + 2, 3, 250, 0, 6, 7, u * 10 + 8});
  }

  Bytes ConsoleUnit(int unit) const {
    const auto keys = console.UnitKeys(unit);
    return Bytes(keys.begin(), keys.end());
  }

  test::DriverSetup setup;
  InkKeyJob job;
  test::PseudoTerminal line;
  ManRciConsole console{kKeys, Clock::System()};
  std::unique_ptr<LoopLinkDriver> link;
  std::function<void()> afterBytes;  // runs on the pump thread, where the console lives
  std::thread pump;
  std::atomic<bool> stop{false};
  std::atomic<int> bytesFromBridge{0};
};

TEST_F(LoopLinkDriverTest, SixUnitWriteLandsInTheConsoleUnits) {
  FillSixUnits();
  FillUnit(4, {10, 20, 30});  // short: filled up with zeros
  job.units[5].keyStatus.fill(0);  // nothing may be set: not sent
  // Unit 6's console keys are preset to 9, so the expected result can show that the unit was not
  // overwritten.
  console.SetUnitKeys(5, Bytes(kKeys, 9));
  Connect();
  std::string error;
  // A result of 0 is a full success; the failing writes below return 1.
  EXPECT_EQ(link->WriteJob(job, JobKind::kPreset, error), 0) << error;
  StopPump();

  // Five units, because unit 6, with no key status set, is left out.
  EXPECT_EQ(console.UnitsWritten(), 5);
  EXPECT_EQ(console.ChecksumErrors() + console.ProtocolErrors() + console.BytesSkipped(), 0);
  // Unit 2 worked through: 11, 12, 3, 250, 0, 6, 7, 18 reversed gives 18, 7, 6, 0, 250, 3, 12, 11.
  // Unit 5 still holds 250, 0, 6, 7, 48 behind its three new keys, yet the console gets zeros
  // there, so only keyCount keys are sent and the block is padded.
  const Bytes expected[] = {{8, 7, 6, 0, 250, 3, 2, 1},      // front units reversed
                            {18, 7, 6, 0, 250, 3, 12, 11},
                            {28, 7, 6, 0, 250, 3, 22, 21},
                            {31, 32, 3, 250, 0, 6, 7, 38},   // back units as they are
                            {10, 20, 30, 0, 0, 0, 0, 0},
                            Bytes(kKeys, 9)};
  for (int u = 0; u < 6; ++u) EXPECT_EQ(ConsoleUnit(u), expected[u]) << "unit " << u + 1;
}

TEST_F(LoopLinkDriverTest, AJobWithNothingToSendIsNotTransferredAndTheLineStaysQuiet) {
  // As a job file with no side partition loads: no unit used. Then units there, all switched off.
  Connect();
  std::string error;
  // With no unit used there is nothing to transfer, and the driver reports it with kNotTransferred
  // rather than 0 or 1.
  EXPECT_EQ(link->WriteJob(job, JobKind::kPreset, error), LoopLinkDriver::kNotTransferred);
  EXPECT_EQ(error, "the job has no unit to transfer");
  FillSixUnits();
  // Units that are used and filled, but none of them marked for transfer, are also no transfer.
  for (InkUnit& unit : job.units) unit.transfer = 0;
  EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error), LoopLinkDriver::kNotTransferred);
  StopPump();
  // Not a single byte reached the line in either call.
  EXPECT_EQ(bytesFromBridge, 0);
  EXPECT_EQ(console.UnitsWritten(), 0);
}

TEST_F(LoopLinkDriverTest, ReadGivesTheConsoleKeysToEveryUsedUnit) {
  // The console puts these two bytes before each key answer; the read must still find the keys
  // behind them.
  console.SetKeyAnswerLead(Bytes{0x00, 0xFF});
  for (int u = 0; u < 6; ++u) {
    const auto b = static_cast<std::uint8_t>(u * 40);
    console.SetUnitKeys(u, Bytes{b, static_cast<std::uint8_t>(b + 1), 0, 255, 3, 4, 5, b});
  }
  // Unit 3 is marked unused, so it is never requested and its keys are not checked below.
  for (int u = 0; u < 6; ++u) job.units[static_cast<std::size_t>(u)].used = u == 2 ? 0 : 1;
  Connect();
  std::string error;
  ASSERT_TRUE(link->ReadJob(job, error)) << error;
  EXPECT_TRUE(link->Test());
  StopPump();
  // Five used units and the test; the unused unit is not asked.
  EXPECT_EQ(console.FramesTaken(), 6);
  for (int u = 0; u < 6; ++u) {
    if (u == 2) continue;
    const InkUnit& unit = job.units[static_cast<std::size_t>(u)];
    // Each unit that was read gets all kKeys keys, matching the console's eight bytes for it.
    ASSERT_EQ(unit.keyCount, kKeys);
    EXPECT_EQ(Bytes(unit.keyValues.begin(), unit.keyValues.begin() + kKeys), ConsoleUnit(u))
        << "unit " << u + 1;
  }
}

// One faulty console behaviour and what a write under it must leave: how many units the console
// newly holds, and a piece of text the error must contain.
struct WriteFault {
  const char* name;
  ManRciFaults faults;
  int unitsWritten;     // what the console holds afterwards
  const char* inError;  // what the reason names
};

TEST_F(LoopLinkDriverTest, AWriteTheConsoleDidNotTakeWholeIsAFailure) {
  const WriteFault cases[] = {
      // Both tries of unit 1 lost: it is skipped, the other five are still written.
      {"two announces lost", {.dropAnnounces = 2}, 5, "skipped: 1"},
      {"silent console", {.silent = true}, 0, "skipped: 1, 2, 3, 4, 5, 6"},
      {"garbled acknowledgements", {.garbleAcknowledgements = true}, 6,
       "not acknowledged: 1, 2, 3, 4, 5, 6"},
  };
  FillSixUnits();
  Connect();
  // The pump is stopped around each change of faults, since the console may only be touched while
  // no pump thread runs. stop must be cleared before each restart, or the new pump would end at
  // once.
  for (const WriteFault& c : cases) {
    StopPump();
    // UnitsWritten counts across all cases, so each case is judged by its increase.
    const int before = console.UnitsWritten();
    console.SetFaults(c.faults);
    stop = false;
    pump = std::thread([this] { Pump(); });
    std::string error;
    // Every case is a failed write with result 1, even the garbled one, where all six units
    // reached the console.
    EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error), 1) << c.name;
    EXPECT_NE(error.find(c.inError), std::string::npos) << c.name << ": " << error;
    StopPump();
    EXPECT_EQ(console.UnitsWritten() - before, c.unitsWritten) << c.name;
    console.SetFaults({});
    stop = false;
    pump = std::thread([this] { Pump(); });
  }
}

TEST_F(LoopLinkDriverTest, OneLostAnnounceIsRetriedAndTheWriteSucceeds) {
  FillSixUnits();
  // One announce is dropped; the driver's retry of the same unit is heard and every unit goes
  // through.
  console.SetFaults({.dropAnnounces = 1});
  Connect();
  std::string error;
  EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error), 0) << error;
  StopPump();
  EXPECT_EQ(console.UnitsWritten(), 6);
}

// The retries are shared by the units of one write: after unit 1 needed its retry, a lost announce
// of unit 2 skips that unit at once.
TEST_F(LoopLinkDriverTest, TheRetryOfOneUnitIsGoneForTheNext) {
  FillSixUnits();
  console.SetFaults({.dropAnnounces = 1});
  // The hook runs on the pump thread, so arming the second dropped announce there keeps the
  // console on one thread. It fires once, as soon as unit 1 is written.
  bool armed = false;
  afterBytes = [&] {
    if (!armed && console.UnitsWritten() == 1) {
      console.SetFaults({.dropAnnounces = 1});
      armed = true;
    }
  };
  Connect();
  std::string error;
  EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error), 1);
  EXPECT_NE(error.find("skipped: 2"), std::string::npos) << error;
  StopPump();
  EXPECT_TRUE(armed);
  EXPECT_EQ(console.UnitsWritten(), 5);
  // Unit 2 was never written: the console holds nothing or only zeros for it.
  EXPECT_TRUE(ConsoleUnit(1).empty() || ConsoleUnit(1) == Bytes(kKeys, 0));
  // The shell title names the unit at which the write stopped.
  EXPECT_EQ(setup.shell.titles.back(), "inkbridge  Writing problem. The process stop at unit 2.");
}

// A key answer with lead bytes that arrives in two pieces: the first piece is already longer than
// the keys and does not check out, yet the answer is whole once the rest has come within a pause.
TEST_F(LoopLinkDriverTest, AnAnswerInPiecesIsReadWhole) {
  // The console stays silent, so only the bytes sent below arrive at the bridge.
  console.SetFaults({.silent = true});
  LoopLinkTimings timings = ShortTimings();
  // The 200 ms poll pause is far longer than the 20 ms gap between the two pieces.
  timings.pollPauseMs = 200;
  Connect(timings);
  const std::vector<std::int32_t> keys = {1, 2, 3, 4, 5, 6, 7, 8};
  // Three lead bytes, eight key bytes and a checksum make twelve bytes, so the first piece of ten
  // holds the lead bytes and only the first seven keys.
  const Bytes block = LoopLinkFrames::DataBlock(keys, kKeys);
  std::string answer("\x00\xFF\x00", 3);  // lead bytes
  answer.append(block.begin(), block.end());
  ASSERT_TRUE(line.Send(answer.substr(0, 10)));
  std::thread rest([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    line.Send(answer.substr(10));
  });
  std::vector<std::uint8_t> buffer;
  // The judge parses what has come so far as a key answer of kKeys keys and throws the keys away;
  // only its verdict matters to ReadAnswer.
  const auto judge = [](std::span<const std::uint8_t> received) {
    std::vector<std::int32_t> ignored;
    return LoopLinkFrames::ParseKeys(received, kKeys, ignored);
  };
  // Waits up to 1000 ms, far beyond the 20 ms before the rest is sent.
  link->ReadAnswer(buffer, judge, 1000);
  rest.join();
  std::vector<std::int32_t> got;
  EXPECT_EQ(LoopLinkFrames::ParseKeys(buffer, kKeys, got), LoopLinkAnswer::Complete);
  EXPECT_EQ(got, keys);
}

TEST_F(LoopLinkDriverTest, ABadOrMissingKeyAnswerFailsTheRead) {
  // All six units are used, so a read that carried on past the first unit would ask for more than
  // one.
  for (int u = 0; u < 6; ++u) job.units[static_cast<std::size_t>(u)].used = 1;
  console.SetFaults({.corruptKeyChecksum = true});
  Connect();
  std::string error;
  EXPECT_FALSE(link->ReadJob(job, error));
  EXPECT_NE(error.find("checksum"), std::string::npos) << error;
  StopPump();
  EXPECT_EQ(console.FramesTaken(), 1);  // the remaining units are not asked
  // Then a silent console: with no answer at all, both the read and the test fail.
  console.SetFaults({.silent = true});
  stop = false;
  pump = std::thread([this] { Pump(); });
  EXPECT_FALSE(link->ReadJob(job, error));
  EXPECT_FALSE(link->Test());
}

TEST_F(LoopLinkDriverTest, AHungUpLineFailsAtOnce) {
  FillSixUnits();
  for (int u = 0; u < 6; ++u) job.units[static_cast<std::size_t>(u)].used = 1;
  // The console hangs up after two frames, and the pump passes that on by hanging up the line.
  console.SetFaults({.hangUpAfterFrames = 2});
  Connect();
  std::string error;
  EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error), 1);
  // Once the line is lost, the driver reports it, and the read and the test that follow fail too.
  EXPECT_TRUE(link->LineLost()) << error;
  EXPECT_FALSE(link->ReadJob(job, error));
  EXPECT_FALSE(link->Test());
}

TEST_F(LoopLinkDriverTest, StartTestAsksWithTheUnitsAndKeysAndTriesFiveTimesBeforeItFails) {
  Connect();
  // The one diagnostic on offer; its question lists the units and keys from the setup.
  EXPECT_EQ(link->Diagnostics(), std::vector<std::string>{"Start Test"});
  EXPECT_EQ(link->DiagnosticQuestion("Start Test"),
            "Start test communication for next parameters:\r\n\r\nUnits: 6\r\nKeys:  8");
  std::string result;
  EXPECT_TRUE(link->RunDiagnostic("Start Test", result));
  EXPECT_EQ(result, "Test finish successful!");
  // A successful test sent exactly one test request.
  EXPECT_EQ(bytesFromBridge.load(), static_cast<int>(LoopLinkFrames::TestRequest(kKeys).size()));
  ASSERT_FALSE(setup.shell.titles.empty());
  EXPECT_EQ(setup.shell.titles.back(), "inkbridge");
  // The busy notification was shown while the test ran and was closed again afterwards.
  EXPECT_EQ(setup.shell.notifications, std::vector<std::string>{"Press connection is busy!"});
  EXPECT_FALSE(setup.shell.notificationOpen);

  StopPump();
  console.SetFaults({.silent = true});
  bytesFromBridge = 0;
  stop = false;
  pump = std::thread([this] { Pump(); });
  EXPECT_FALSE(link->RunDiagnostic("Start Test", result));
  EXPECT_EQ(result, "Communication failure to console!");
  // With a silent console, the request goes out five times before the failure text is given.
  EXPECT_EQ(bytesFromBridge.load(),
            5 * static_cast<int>(LoopLinkFrames::TestRequest(kKeys).size()));
  // A name that is not on offer is refused.
  EXPECT_FALSE(link->RunDiagnostic("Net map", result));
}

TEST(LoopLinkDriverOpenTest, APortThatDoesNotOpenIsReportedAndNothingIsSent) {
  test::DriverSetup setup;
  setup.Set("PressType", 0);
  setup.Set("COM1", 1);
  // Nothing at <app>/dev/COM1 and a path that is no device: point COM1 at a plain file.
  setup.Put("app/dev/COM1", "not a tty");
  LoopLinkDriver link(setup.Context(setup.clock));
  std::string error;
  // Opening a plain file fails, and both the error and the shell title name the COM number.
  EXPECT_FALSE(link.Open(error));
  EXPECT_EQ(error, "Unable to open COM-port: 1");
  ASSERT_FALSE(setup.shell.titles.empty());
  EXPECT_EQ(setup.shell.titles.back(), "inkbridge  Unable to open COM-port: 1");
  InkKeyJob job(JobVariant::ManLoopLink(), setup.config.GetJobSettings(), setup.clock);
  // Afterwards, writing, reading and testing all refuse: the write gives 1 with its own text, and
  // the last shell message is "Port not open!".
  EXPECT_EQ(link.WriteJob(job, JobKind::kUpdate, error), 1);
  EXPECT_EQ(error, "LOOP Getting data stop - serial not open");
  EXPECT_FALSE(link.ReadJob(job, error));
  EXPECT_FALSE(link.Test());
  EXPECT_EQ(setup.shell.messages.back().second, "Port not open!");
}

}  // namespace
}  // namespace inkbridge
