// The Komori link against the simulated console of each protocol on a pseudo-terminal: the link
// writes and reads through the real port, the console checks every frame with its own code.
#include "komori/KomoriDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DriverSetup.h"
#include "documents/InkKeyJob.h"
#include "komori/KomoriProtocol.h"
#include "platform/PseudoTerminalHost.h"
#include "sim/KomoriConsole.h"
#include "sim/SimulatorHost.h"

namespace inkbridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kUnits = 4;
constexpr int kFront = 2;
constexpr int kKeys = 6;

KomoriTimings ShortTimings() {
  KomoriTimings t;
  t.pollMs = 4;  // a 200 ms answer window: room for a busy machine
  return t;
}

// PQC type and console type that select a protocol.
std::pair<int, int> TypesOf(int protocol) {
  if (protocol == 6) return {3, 1};
  if (protocol == 10) return {3, 2};
  if (protocol == 4) return {3, 4};
  return {4, protocol};
}

class KomoriDriverFixture : public ::testing::Test {
 protected:
  ~KomoriDriverFixture() override { Stop(); }

  // Family B consoles read every unit as one block from the front area: their presses here have
  // no perfecting device.
  static int FrontOf(int protocol) {
    return protocol == 2 || protocol == 3 || protocol == 5 ? kUnits : kFront;
  }

  void Configure(int protocol) {
    front = FrontOf(protocol);
    const auto [pqc, type] = TypesOf(protocol);
    setup.Set("PQC_Type", pqc);
    setup.Set("Komori_Type", type);
    setup.Set("COM2", 2);
    setup.Set("Units", kUnits);
    setup.Set("Perfector", front == kUnits ? 0 : front);
    setup.Set("InkKeys", kKeys);
    setup.Set("WaitAnswerSync", 1);
  }

  void Start(int protocol, KomoriFaults faults = {}) {
    console = std::make_unique<KomoriConsole>(protocol, kUnits, front, kKeys, Clock::System());
    console->SetFaults(faults);
    std::string reason;
    ASSERT_TRUE(terminal.Open(setup.folders.applicationFolder + "/dev/COM2", reason)) << reason;
    host = std::make_unique<SimulatorHost>(*console, terminal, Clock::System());
    serving = std::thread([this] { host->Run(); });
    link = std::make_unique<KomoriDriver>(setup.Context(Clock::System()), ShortTimings());
    std::string error;
    ASSERT_TRUE(link->Open(error)) << error;
  }

  void Stop() {
    if (host) host->Stop();
    if (serving.joinable()) serving.join();
  }

  template <typename F>
  auto Console(F f) {
    return host->WithConsole(
        [&](SimulatedConsole& c) { return f(static_cast<KomoriConsole&>(c)); });
  }

  // A job whose unit u holds key k as the number 0x21 + 8u + k.
  InkKeyJob Job(int protocol, int side) {
    InkKeyJob job(KomoriProtocol::JobVariantFor(protocol), setup.config.GetJobSettings(),
                  setup.clock);
    job.frontUnitCount = front;
    for (int u = 0; u < kUnits; ++u) {
      InkUnit& unit = job.units[static_cast<std::size_t>(u)];
      unit.used = 1;
      unit.inkSweep = "12";
      unit.keyCount = 0;
      for (int k = 0; k < kKeys; ++k) {
        unit.keyValues[static_cast<std::size_t>(unit.keyCount++)] = Expected(u, k);
      }
    }
    job.transferMode = side;
    return job;
  }

  static int Expected(int unit, int key) { return 0x21 + 8 * unit + key; }
  static Bytes ExpectedKeys(int unit) {
    Bytes keys;
    for (int k = 0; k < kKeys; ++k) keys.push_back(static_cast<std::uint8_t>(Expected(unit, k)));
    return keys;
  }

  int front = kFront;
  test::DriverSetup setup;
  PseudoTerminalHost terminal;
  std::unique_ptr<KomoriConsole> console;
  std::unique_ptr<SimulatorHost> host;
  std::thread serving;
  std::unique_ptr<KomoriDriver> link;
};

class KomoriDriverTest : public KomoriDriverFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { Configure(GetParam()); }
};

TEST_P(KomoriDriverTest, WritesTheSideAskedForAndReadsTheKeysBack) {
  const int protocol = GetParam();
  Start(protocol);
  // A read first, as the bridge does at a scan, so the console's own bytes go back unchanged.
  InkKeyJob before = Job(protocol, 3);
  std::string error;
  ASSERT_TRUE(link->ReadJob(before, error)) << error;
  const Bytes tailBefore = Console([](KomoriConsole& c) { return c.UnitTail(3); });

  InkKeyJob upper = Job(protocol, 1);
  ASSERT_EQ(link->WriteJob(upper, JobKind::kUpdate, error), KomoriDriver::kWriteDone) << error;
  for (int u = 0; u < kUnits; ++u) {
    const Bytes keys = Console([u](KomoriConsole& c) { return c.UnitKeys(u); });
    if (u < front) {
      EXPECT_EQ(keys, ExpectedKeys(u)) << "front unit " << u;
    } else {
      EXPECT_NE(keys, ExpectedKeys(u)) << "back unit " << u << " was written with transfer_upper";
    }
  }

  InkKeyJob both = Job(protocol, 3);
  ASSERT_EQ(link->WriteJob(both, JobKind::kPreset, error), KomoriDriver::kWriteDone) << error;
  for (int u = 0; u < kUnits; ++u) {
    EXPECT_EQ(Console([u](KomoriConsole& c) { return c.UnitKeys(u); }), ExpectedKeys(u)) << u;
  }
  // The bytes after the ink sweep came back as the console gave them.
  // (Z consoles: the settings, second value and unit byte; the rest of their block is sent as 0.)
  const Bytes tailAfter = Console([](KomoriConsole& c) { return c.UnitTail(3); });
  const std::vector<std::size_t> kept =
      protocol == 0 ? std::vector<std::size_t>{1, 2, 3, 12} : std::vector<std::size_t>{1, 2, 3, 4};
  for (std::size_t at : kept) EXPECT_EQ(tailAfter[at], tailBefore[at]) << "tail byte " << at;

  // The operator changes a key at the console; the read brings it.
  Console([](KomoriConsole& c) {
    c.SetUnitKeys(2, Bytes{0x61, 0x62});
    return 0;
  });
  InkKeyJob read(KomoriProtocol::JobVariantFor(protocol), setup.config.GetJobSettings(),
                 setup.clock);
  ASSERT_TRUE(link->ReadJob(read, error)) << error;
  const InkUnit& unit = read.units[2];
  ASSERT_EQ(unit.used, 1);
  // One number per key in the console's units, whatever the framing carried.
  std::vector<std::int32_t> expected = {0x61, 0x62};
  for (int k = 2; k < kKeys; ++k) expected.push_back(Expected(2, k));
  EXPECT_EQ(
      std::vector<std::int32_t>(unit.keyValues.begin(), unit.keyValues.begin() + unit.keyCount),
      expected);
}

TEST_P(KomoriDriverTest, DetectionFindsTheProtocol) {
  const int protocol = GetParam();
  Start(protocol);
  const auto found = link->Detect();
  const std::string item = ";" + found.second;
  // 10 is never probed; its console does not answer the requests of 4 and 6.
  if (protocol == 10) {
    EXPECT_EQ(found.second, "") << KomoriDriver::DetectionText(found);
  } else {
    EXPECT_NE(item.find(";" + std::to_string(protocol) + ";"), std::string::npos)
        << KomoriDriver::DetectionText(found);
  }
  // The link is back on the configured protocol and still works.
  InkKeyJob job = Job(protocol, 3);
  std::string error;
  EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error), KomoriDriver::kWriteDone) << error;
}

INSTANTIATE_TEST_SUITE_P(EveryProtocol, KomoriDriverTest,
                         ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 9, 10),
                         [](const auto& p) { return "Protocol" + std::to_string(p.param); });

class KomoriDriverFaultTest : public KomoriDriverTest {};

TEST_P(KomoriDriverFaultTest, SilentConsoleFailsWritesAndReads) {
  const int protocol = GetParam();
  std::string error;
  Start(protocol, KomoriFaults{.silent = true});
  InkKeyJob job = Job(protocol, 3);
  EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error), KomoriDriver::kWriteFailed);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(link->ReadJob(job, error));
}

TEST_P(KomoriDriverFaultTest, RefusedHeaderIsRetriedThenFails) {
  const int protocol = GetParam();
  // Family B compares only frame 3's answer: a refused header goes unnoticed there. Z presets
  // are not repeated: one refusal fails the write.
  const bool familyB = protocol == 3;
  Start(protocol, KomoriFaults{.wrongHeaderAnswers = 2});
  InkKeyJob job = Job(protocol, 3);
  std::string error;
  EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error),
            protocol == 0 ? KomoriDriver::kWriteFailed : KomoriDriver::kWriteDone)
      << error;
  Console([](KomoriConsole& c) {
    c.SetFaults(KomoriFaults{.wrongHeaderAnswers = -1});
    return 0;
  });
  // Eleven refused rounds: a write the console never acknowledged is a failure.
  EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error),
            familyB ? KomoriDriver::kWriteDone : KomoriDriver::kWriteFailed);
}

INSTANTIATE_TEST_SUITE_P(EachFraming, KomoriDriverFaultTest, ::testing::Values(0, 1, 3, 9, 6),
                         [](const auto& p) { return "Protocol" + std::to_string(p.param); });

TEST_F(KomoriDriverFixture, StaleBackAnswersAreAskedAgainAndFailAfterFive) {
  Configure(1);
  Start(1, KomoriFaults{.staleBackAnswers = 3});
  InkKeyJob job = Job(1, 3);
  std::string error;
  EXPECT_TRUE(link->ReadJob(job, error)) << error;
  Console([](KomoriConsole& c) {
    c.SetFaults(KomoriFaults{.staleBackAnswers = -1});
    return 0;
  });
  EXPECT_FALSE(link->ReadJob(job, error));
}

TEST_F(KomoriDriverFixture, Pqc3AnswerWithNoiseIsTakenATruncatedOneIsNot) {
  Configure(6);
  Start(6, KomoriFaults{.noiseBeforeStx = true});
  InkKeyJob job = Job(6, 3);
  std::string error;
  EXPECT_TRUE(link->ReadJob(job, error)) << error;
  Console([](KomoriConsole& c) {
    c.SetFaults(KomoriFaults{.truncated = true});
    return 0;
  });
  EXPECT_FALSE(link->ReadJob(job, error));
}

TEST_F(KomoriDriverFixture, Protocol8DrivesNothing) {
  Configure(8);
  Start(8);
  InkKeyJob job = Job(8, 3);
  std::string error;
  EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error), KomoriDriver::kNotTransferred);
  EXPECT_FALSE(link->ReadJob(job, error));
  EXPECT_EQ(Console([](KomoriConsole& c) { return c.FramesTaken(); }), 0);
}

}  // namespace
}  // namespace inkbridge
