// The Shinohara link against the simulated console on a pseudo-terminal: the link writes through
// the real port, the console reads the frames with its own code.
#include "serial/ShinoharaDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <string>
#include <vector>

#include "DriverSetup.h"
#include "app/DocumentDriver.h"
#include "bridge/ConsoleFamilies.h"
#include "documents/JobFiles.h"
#include "documents/InkKeyJob.h"
#include "sim/BackgroundSimulator.h"
#include "sim/ShinoharaConsole.h"

namespace inkbridge {
namespace {

// Six keys per unit, matching the InkKeys setting and the job settings.
constexpr int kKeys = 6;

// Polls often, but keeps the console's own reply window (200 ms without a byte). The console
// answers from another thread: on a loaded machine that thread may not run for tens of
// milliseconds, and a shorter window offers a frame again while its reply is still on the way.
ShinoharaTimings ShortTimings() {
  ShinoharaTimings t;
  t.pollPauseMs = 2;
  // 100 empty polls of 2 ms each make the 200 ms reply window.
  t.emptyPolls = 100;
  return t;
}

class ShinoharaDriverTest : public ::testing::Test {
 protected:
  // With ReverseKeysFrontSend set and two front units, units 0 and 1 go with their keys reversed,
  // and units 2 and 3 go as they are.
  ShinoharaDriverTest() : job(JobVariant::Shinohara(), Settings(), setup.clock) {
    setup.Set("COM1", 1);
    setup.Set("Units", 4);
    setup.Set("InkKeys", kKeys);
    setup.Set("ReverseKeysFrontSend", 1);
    job.frontUnitCount = 2;
  }

  static JobSettings Settings() {
    JobSettings settings;
    settings.units = 4;
    settings.keysPerUnit = kKeys;
    return settings;
  }

  // The console must sit on dev/COM1 before Open opens that port.
  void Connect() {
    std::string reason;
    ASSERT_TRUE(simulator.StartOnTerminal(setup.folders.applicationFolder + "/dev/COM1", reason))
        << reason;
    link = std::make_unique<ShinoharaDriver>(setup.Context(Clock::System()), ShortTimings());
    std::string error;
    ASSERT_TRUE(link->Open(error)) << error;
  }

  void FillUnit(int unit, std::vector<std::int32_t> values, int status = 1) {
    job.SetUnitKeys(unit, values, 1);
    job.units[static_cast<std::size_t>(unit)].keyStatus.fill(status);
  }

  // Runs f on the console, cast to its Shinohara type, and returns f's result; EXPECTs inside f
  // run while the console is held.
  template <typename F>
  auto Console(F f) {
    return simulator.host().WithConsole(
        [&](SimulatedConsole& c) { return f(static_cast<ShinoharaConsole&>(c)); });
  }

  test::DriverSetup setup;
  InkKeyJob job;
  ShinoharaConsole console{Clock::System()};
  BackgroundSimulator simulator{console};
  // Declared last, so the link goes before the simulator when the fixture is destroyed.
  std::unique_ptr<ShinoharaDriver> link;
};

TEST_F(ShinoharaDriverTest, APresetLandsInTheUnitsFrontUnitsReversed) {
  // 995 in the last key of a front unit arrives first: {0, 5, 10, 15, 20, 995} becomes {995, 20,
  // 15, 10, 5, 0}.
  FillUnit(0, {0, 5, 10, 15, 20, 995});
  FillUnit(1, {100, 200, 300, 400, 500, 600});
  FillUnit(2, {1, 2, 3, 4, 5, 6});     // a back unit: not reversed
  FillUnit(3, {7, 7, 7, 7, 7, 7}, 0);  // every key closed: neither selected nor written
  Connect();
  std::string error;
  EXPECT_EQ(link->WriteJob(job, JobKind::kPreset, error), ShinoharaDriver::kWriteDone) << error;
  Console([](ShinoharaConsole& c) {
    EXPECT_EQ(c.UnitKeys(0), (std::vector<int>{995, 20, 15, 10, 5, 0}));
    EXPECT_EQ(c.UnitKeys(1), (std::vector<int>{600, 500, 400, 300, 200, 100}));
    EXPECT_EQ(c.UnitKeys(2), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(c.UnitKeys(3).empty());
    // The selection names units 1, 2 and 3 and leaves the closed unit out.
    EXPECT_EQ(c.Selection(), "12300000");
    EXPECT_EQ(c.TransfersStarted(), 1);
    EXPECT_EQ(c.Initialisations(), 1);
    EXPECT_EQ(c.FcsErrors(), 0);
    // Trial pass (selection + 3 units), initialise, status word, 3204, again (4), start.
    EXPECT_EQ(c.FramesTaken(), 4 + 3 + 4 + 1);
    return 0;
  });
}

TEST_F(ShinoharaDriverTest, ARefusingOrSilentConsoleFailsTheWrite) {
  struct Case {
    const char* name;
    ShinoharaFaults faults;
    const char* error;
    int transfers;
  };
  // The faults are set on the same console for each case in turn; every case ends with no transfer
  // started, and the error text is matched by substring.
  const Case cases[] = {
      {"refuses every frame", {.refuseAll = true}, "unit selection", 0},
      {"refuses the start", {.refuseStart = true}, "transfer", 0},
      {"silent", {.silent = true}, "unit selection", 0},
  };
  FillUnit(0, {1, 2, 3, 4, 5, 6});
  Connect();
  for (const auto& c : cases) {
    Console([&](ShinoharaConsole& sim) {
      sim.SetFaults(c.faults);
      return 0;
    });
    std::string error;
    EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error), ShinoharaDriver::kWriteFailed)
        << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(Console([](ShinoharaConsole& sim) { return sim.TransfersStarted(); }),
              c.transfers)
        << c.name;
  }
}

TEST_F(ShinoharaDriverTest, APresetWhilePresetsAreOffSendsNothingAndAReadKeepsTheKeysSent) {
  // Presets are switched off, so the preset below reaches no frame on the line.
  setup.Set("PresetActive", 0);
  FillUnit(0, {1, 2, 3, 4, 5, 6});
  Connect();
  ShinoharaDriver& driver = *link;
  // The link is moved into the document driver, which then owns it; driver stays a reference to
  // that same object, and link is left empty.
  DocumentDriver document(setup.config, setup.folders,
                          ConsoleFamilies::Find("Shinohara", 0)->Profile(0, 0), std::move(link),
                          setup.shell, setup.log, setup.clock, setup.languages);
  const test::JobSide side(test::Separations("Ink", 2, "0.5"));
  EXPECT_EQ(document.WriteJob(setup.Put("x/preset/job.xml", test::JobXml(side, side)),
                              JobKind::kPreset),
            ShinoharaDriver::kWriteDone)
      << document.ErrorText();
  EXPECT_EQ(Console([](ShinoharaConsole& c) { return c.FramesTaken(); }), 0);
  std::string error;
  EXPECT_TRUE(driver.ReadJob(job, error));
  // Unit 0's sixth key reads 6, the last value that FillUnit set for it.
  EXPECT_EQ(job.units[0].keyValues[5], 6);
}

TEST(ShinoharaDriverOpenTest, APortThatDoesNotOpenIsReported) {
  test::DriverSetup setup;
  // Port 97 is not served, so Open fails.
  setup.Set("COM1", 97);
  ShinoharaDriver link(setup.Context(Clock::System()), ShortTimings());
  std::string error;
  EXPECT_FALSE(link.Open(error));
  EXPECT_EQ(error, "Unable to open COM-port: 97");
  InkKeyJob job(JobVariant::Shinohara(), JobSettings{}, setup.clock);
  // A write on a link that never opened fails with its own message, whatever the job holds.
  EXPECT_EQ(link.WriteJob(job, JobKind::kUpdate, error), ShinoharaDriver::kWriteFailed);
  EXPECT_EQ(error, "Shinohara Write data stop - serial not open");
}

}  // namespace
}  // namespace inkbridge
