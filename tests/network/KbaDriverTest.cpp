// The KBA link against the simulated console, over ARCNET (UDP) and TCP, for both families: the
// link builds its messages with its own code, the console reads them with its own.
#include "network/KbaDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DriverSetup.h"
#include "PrivateUdpNet.h"
#include "PseudoTerminal.h"
#include "documents/InkKeyJob.h"
#include "platform/TcpLineHost.h"
#include "platform/UdpArcnetTransport.h"
#include "sim/ArcnetHost.h"
#include "sim/KbaArcnetConsole.h"
#include "sim/KbaConsole.h"
#include "sim/KbaTcpConsole.h"
#include "sim/SimulatorHost.h"

namespace inkbridge {
namespace {

constexpr int kUnits = 4;
constexpr int kKeys = 20;
constexpr int kPressNode = 130;

// The test parameter: transport (ARCNET over UDP, or TCP) and console family (Colortronic or
// Densitronic).
struct Setup {
  bool tcp;
  bool colortronic;
};

// Names each instantiation after its transport and family, for example ArcnetColortronic.
std::string Name(const ::testing::TestParamInfo<Setup>& info) {
  return std::string(info.param.tcp ? "Tcp" : "Arcnet") +
         (info.param.colortronic ? "Colortronic" : "Densitronic");
}

// Short timeouts and pauses so that exchanges, failing ones too, end quickly.
KbaTimings Quick() {
  KbaTimings t;
  t.arcnet.readTimeoutMs = 300;
  t.arcnet.writeTimeoutMs = 300;
  t.connectTimeoutMs = 500;
  t.afterConnectMs = 5;
  t.answerPauseMs = 20;
  t.emptyRoundMs = 20;
  t.afterBytesMs = 5;
  return t;
}

// The simulated press on its own thread, reached as the configuration says.
class Press {
 public:
  Press(bool tcp, bool colortronic, LoopConfig& config)
      : console_(colortronic, tcp, kKeys, Clock::System()) {
    // TCP listens on port 0 to get a free port, then writes the address and port into the
    // configuration the driver reads.
    if (tcp) {
      stream_ = std::make_unique<KbaTcpConsole>(console_);
      std::string reason;
      EXPECT_TRUE(socket_.Listen(0, reason)) << reason;
      streamHost_ = std::make_unique<SimulatorHost>(*stream_, socket_, Clock::System());
      config.AssignText("KBA_IPAdress", "127.0.0.1", ConfigSource::Ini);
      config.AssignInteger("KBA_IPPort", socket_.port(), ConfigSource::Ini);
      thread_ = std::thread([this] { streamHost_->Run(); });
      return;
    }
    // ARCNET draws up to 20 private UDP nets until the press node initialises on one, then names
    // that net as the driver's device.
    for (int attempt = 0; attempt < 20; ++attempt) {
      const test::PrivateUdpNet net = test::PrivateUdpNet::Draw();
      transport_ = std::make_unique<UdpArcnetTransport>(net.host, net.base);
      if (transport_->Init(kPressNode) == 0) {
        config.AssignText("KBA_DriverName", net.Name(), ConfigSource::Ini);
        break;
      }
    }
    node_ = std::make_unique<KbaArcnetConsole>(console_, kPressNode);
    arcnetHost_ = std::make_unique<ArcnetHost>(
        *node_, std::map<int, ArcnetTransport*>{{kPressNode, transport_.get()}}, Clock::System());
    thread_ = std::thread([this] { arcnetHost_->Run(); });
  }

  // Stops whichever host is running, so its Run loop returns, before joining the thread.
  ~Press() {
    if (streamHost_) streamHost_->Stop();
    if (arcnetHost_) arcnetHost_->Stop();
    thread_.join();
  }

  template <typename F>
  auto With(F f) {
    if (streamHost_)
      return streamHost_->WithConsole([&](SimulatedConsole&) { return f(console_); });
    return arcnetHost_->WithConsole([&](ArcnetConsole&) { return f(console_); });
  }

  std::vector<int> Keys(int unit) {
    return With([unit](KbaConsole& c) { return c.Keys(unit); });
  }

 private:
  KbaConsole console_;
  std::unique_ptr<KbaTcpConsole> stream_;
  TcpLineHost socket_;
  std::unique_ptr<SimulatorHost> streamHost_;
  std::unique_ptr<UdpArcnetTransport> transport_;
  std::unique_ptr<KbaArcnetConsole> node_;
  std::unique_ptr<ArcnetHost> arcnetHost_;
  std::thread thread_;
};

class KbaDriverTest : public ::testing::TestWithParam<Setup> {
 protected:
  // The configuration is finished before Press is built, because the press adds its address to it.
  // Press is built before the driver, whose context reads that configuration.
  KbaDriverTest() {
    LoopConfig& config = setup.config;
    config.SetSystem(GetParam().tcp ? "KBA Ethernet" : "KBA Arcnet");
    setup.Set("KBA_ConsoleType", GetParam().colortronic ? 1 : 0);
    setup.Set("KBA_NodeID", 101);
    setup.Set("KBA_MachineNodeID", kPressNode);
    setup.Set("Units", kUnits);
    setup.Set("InkKeys", kKeys);
    setup.Set("KBA_SyncOnTransfer", 1);
    setup.Set("KBA_ConnectOneTime", 1);
    ActivityLogSettings settings;
    settings.applicationFolder = setup.root / "app";
    settings.enabled = true;
    setup.log.Configure(settings);
    press = std::make_unique<Press>(GetParam().tcp, GetParam().colortronic, config);
    link = std::make_unique<KbaDriver>(setup.Context(Clock::System()), Quick());
  }

  // A job whose units each hold keys = base + unit + key (kept within a byte).
  InkKeyJob Job(int base) {
    InkKeyJob job(JobVariant::Kba(), setup.config.GetJobSettings(), setup.clock);
    for (int u = 0; u < kUnits; ++u) {
      std::vector<std::int32_t> keys;
      // For example, base 40, unit 1, key 2 gives (40 + 7 + 6) % 100 = 53.
      for (int k = 0; k < kKeys; ++k) keys.push_back((base + 7 * u + 3 * k) % 100);
      job.SetUnitKeys(u, keys, 1);
      job.units[static_cast<std::size_t>(u)].transfer = 1;
    }
    return job;
  }

  std::vector<int> JobKeys(const InkKeyJob& job, int unit) {
    const InkUnit& u = job.units[static_cast<std::size_t>(unit)];
    // Only the first keyCount entries are keys of the unit.
    return std::vector<int>(u.keyValues.begin(), u.keyValues.begin() + u.keyCount);
  }

  std::string Logged() const { return setup.LoggedText(); }

  test::DriverSetup setup;
  std::unique_ptr<Press> press;
  std::unique_ptr<KbaDriver> link;
};

TEST_P(KbaDriverTest, WritesLandExactlyAndReadBackGivesThePressKeys) {
  for (int base : {40, 5}) {
    InkKeyJob job = Job(base);
    std::string error;
    ASSERT_EQ(link->WriteJob(job, JobKind::kUpdate, error), KbaDriver::kWriteDone) << error;
    // Each unit the console holds must match what was sent, in both rounds.
    for (int u = 0; u < kUnits; ++u) EXPECT_EQ(press->Keys(u), JobKeys(job, u)) << "unit " << u;
  }
  // Units the job does not use stay as they were.
  EXPECT_EQ(press->Keys(kUnits).front(), 10 + 3 * kUnits);

  press->With([](KbaConsole& c) {
    c.SetKeys(1, std::vector<int>(kKeys, 77));
    return 0;
  });
  // Before any job is loaded every configured unit is read.
  InkKeyJob fresh(JobVariant::Kba(), setup.config.GetJobSettings(), setup.clock);
  std::string error;
  ASSERT_TRUE(link->ReadJob(fresh, error)) << error;
  for (int u = 0; u < kUnits; ++u) {
    EXPECT_EQ(fresh.units[static_cast<std::size_t>(u)].used, 1);
    EXPECT_EQ(JobKeys(fresh, u), press->Keys(u)) << "unit " << u;
  }
  // No message in any of these exchanges broke the protocol as the console counts it.
  EXPECT_EQ(press->With([](KbaConsole& c) { return c.ProtocolErrors(); }), 0);
}

TEST_P(KbaDriverTest, AReadFailsWhenAUnitNeverAnswersForItself) {
  press->With([](KbaConsole& c) {
    // The console answers every read for the wrong unit, far more often than the driver asks
    // again.
    c.SetFaults({.wrongUnitAnswers = 1000});
    return 0;
  });
  InkKeyJob job = Job(30);
  std::string error;
  EXPECT_FALSE(link->ReadJob(job, error));
  EXPECT_NE(error.find("did not send the keys of units"), std::string::npos) << error;
  // The write also needs the units' answers, so it cannot finish either.
  EXPECT_NE(link->WriteJob(job, JobKind::kUpdate, error), KbaDriver::kWriteDone);
}

TEST_P(KbaDriverTest, AJobThatUpdatesNoUnitIsNotTransferred) {
  InkKeyJob job = Job(50);
  for (InkUnit& unit : job.units) unit.transfer = 0;
  std::string error;
  EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error), KbaDriver::kNotTransferred);
  // Not a single message reached the console, not even a registration.
  EXPECT_EQ(press->With([](KbaConsole& c) { return c.MessagesTaken(); }), 0);
}

TEST_P(KbaDriverTest, KeysTheConsoleDidNotTakeFailTheWrite) {
  press->With([](KbaConsole& c) {
    c.SetFaults({.ignoreKeyData = true});
    return 0;
  });
  InkKeyJob job = Job(50);
  std::string error;
  EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error), KbaDriver::kWriteFailed);
  // The message numbers units from 1, so indices 0 to 3 appear as 1, 2, 3, 4.
  EXPECT_EQ(error, "the console does not hold the keys sent to units 1, 2, 3, 4");
}

TEST_P(KbaDriverTest, ASilentPressFailsAndOverTcpAsksForARestart) {
  std::string error;
  InkKeyJob job = Job(20);
  // A first successful read proves the link works before the console falls silent.
  ASSERT_TRUE(link->ReadJob(job, error)) << error;
  press->With([](KbaConsole& c) {
    c.SetFaults({.silent = true});
    return 0;
  });
  EXPECT_FALSE(link->ReadJob(job, error));
  EXPECT_EQ(link->WriteJob(job, JobKind::kUpdate, error), KbaDriver::kWriteFailed);
  // Over TCP the driver asks for the KBANet restart and logs its restart status. Over ARCNET it
  // asks for none and reports the read timeout.
  if (GetParam().tcp) {
    EXPECT_EQ(link->RestartRequest(), "KBANet");
    EXPECT_NE(Logged().find("restart status r"), std::string::npos);
    // The write connected anew and the press did not answer its registration.
    EXPECT_NE(Logged().find("restart status i"), std::string::npos);
  } else {
    EXPECT_EQ(link->RestartRequest(), "");
    EXPECT_NE(error.find("Read timeout."), std::string::npos) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(BothTransportsBothFamilies, KbaDriverTest,
                         ::testing::Values(Setup{false, false}, Setup{false, true},
                                           Setup{true, false}, Setup{true, true}),
                         Name);

// ARCNET: an answer for another unit is kept, and the unit asked for is asked again.
TEST(KbaDriverArcnetTest, AnAnswerForAnotherUnitIsStoredAndTheUnitAskedAgain) {
  test::DriverSetup setup;
  setup.config.SetSystem("KBA Arcnet");
  setup.Set("KBA_ConsoleType", 0);
  setup.Set("KBA_NodeID", 101);
  setup.Set("KBA_MachineNodeID", kPressNode);
  setup.Set("Units", kUnits);
  setup.Set("InkKeys", kKeys);
  Press press(false, false, setup.config);
  press.With([](KbaConsole& c) {
    c.SetFaults({.wrongUnitAnswers = 1});
    return 0;
  });
  KbaDriver link(setup.Context(Clock::System()), Quick());
  InkKeyJob job(JobVariant::Kba(), setup.config.GetJobSettings(), setup.clock);
  // Only unit index 2 is used, so only it is asked for. The console's one wrong answer is for
  // index 3, which the driver keeps before asking for index 2 again.
  job.units[2].used = 1;
  std::string error;
  ASSERT_TRUE(link.ReadJob(job, error)) << error;
  // Unit 3 was asked for; unit 4 answered first and was kept.
  EXPECT_EQ(std::vector<int>(link.CurrentKeys(3).begin(), link.CurrentKeys(3).end()),
            press.Keys(3));
  EXPECT_EQ(std::vector<int>(link.CurrentKeys(2).begin(), link.CurrentKeys(2).end()),
            press.Keys(2));
  // Two reads answered: first the wrong unit, then the one asked for.
  EXPECT_EQ(press.With([](KbaConsole& c) { return c.ReadsAnswered(); }), 2);
}

// The transport follows the system setting: exactly "KBA Arcnet" is the adapter (which has the
// net map), anything else TCP; a setting changed later takes effect when the driver opens.
TEST(KbaDriverTransportTest, TheSystemSettingChoosesTheTransportAgainAtOpen) {
  struct Case {
    const char* built;
    const char* opened;
    bool netMapBefore;
    bool netMapAfter;
  };
  const Case cases[] = {
      {"KBA Arcnet", "KBA Arcnet", true, true},
      {"KBA Ethernet", "KBA Arcnet", false, true},
      {"KBA Arcnet", "KBA Ethernet", true, false},
      {"kba arcnet", "kba arcnet", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.built) + " -> " + c.opened);
    test::DriverSetup setup;
    setup.config.SetSystem(c.built);
    // Neither transport finds a console here: the open fails either way.
    setup.config.AssignText("KBA_DriverName", "no adapter", ConfigSource::Ini);
    setup.config.AssignText("KBA_IPAdress", "no address", ConfigSource::Ini);
    KbaDriver link(setup.Context(Clock::System()), Quick());
    // Diagnostics are non-empty only with the ARCNET adapter. Changing the setting alone does not
    // switch the transport.
    EXPECT_EQ(!link.Diagnostics().empty(), c.netMapBefore);
    setup.config.SetSystem(c.opened);
    EXPECT_EQ(!link.Diagnostics().empty(), c.netMapBefore);
    std::string error;
    // Open fails, since no console is there, but it still picks the transport from the current
    // setting.
    EXPECT_FALSE(link.Open(error));
    EXPECT_EQ(!link.Diagnostics().empty(), c.netMapAfter);
  }
}

}  // namespace
}  // namespace inkbridge

namespace inkbridge {
namespace {

// The Colortronic console wants a poll packet at least every 1.4 s; others are left alone.
TEST(KbaDriverPollTest, ColortronicConsolesArePolledNoMoreOftenThanTheirInterval) {
  for (int consoleType : {1, 0}) {
    test::DriverSetup setup;
    setup.config.SetSystem("KBA Arcnet");
    setup.Set("KBA_ConsoleType", consoleType);
    setup.Set("KBA_NodeID", 101);
    setup.Set("KBA_MachineNodeID", kPressNode);
    Press press(false, consoleType == 1, setup.config);
    FakeClock clock(1773583509000);
    KbaDriver link(setup.Context(clock), Quick());
    std::string error;
    ASSERT_TRUE(link.Open(error)) << error;
    link.Poll();
    clock.Advance(1000);
    link.Poll();
    clock.Advance(500);
    link.Poll();
    // Polls come at 0, 1000 and 1500 ms. The second is within 1.4 s of the first and is not sent,
    // and the third is 1500 ms after it, so a Colortronic console takes two polls and type 0 takes
    // none.
    const int expected = consoleType == 1 ? 2 : 0;
    // The press takes packets on its own thread, so the count is waited for rather than read at
    // once.
    EXPECT_TRUE(test::WaitUntil(
        [&] { return press.With([](KbaConsole& c) { return c.PollsTaken(); }) == expected; }, 1000))
        << "console type " << consoleType;
  }
}

}  // namespace
}  // namespace inkbridge

namespace inkbridge {
namespace {

// KBA_ConnectOneTime 1 keeps the connection between exchanges; 0 connects for each and leaves.
TEST(KbaDriverConnectionTest, OneConnectionIsKeptOnlyWhenAskedFor) {
  for (int oneTime : {1, 0}) {
    test::DriverSetup setup;
    setup.config.SetSystem("KBA Ethernet");
    setup.Set("KBA_ConsoleType", 1);
    setup.Set("Units", kUnits);
    setup.Set("InkKeys", kKeys);
    setup.Set("KBA_ConnectOneTime", oneTime);
    Press press(true, true, setup.config);
    KbaDriver link(setup.Context(Clock::System()), Quick());
    // With kUnits 4, two reads come to 4 + 8 = 12 messages when one connection is kept, and 2 * (4
    // + 4) = 16 when each read connects anew.
    for (int round = 0; round < 2; ++round) {
      InkKeyJob job(JobVariant::Kba(), setup.config.GetJobSettings(), setup.clock);
      std::string error;
      ASSERT_TRUE(link.ReadJob(job, error)) << error;
      // The link stays open between reads only with KBA_ConnectOneTime 1.
      EXPECT_EQ(link.IsOpen(), oneTime == 1) << "KBA_ConnectOneTime " << oneTime;
    }
    // Each new connection registers: once for the kept one, once per exchange otherwise.
    EXPECT_EQ(press.With([](KbaConsole& c) { return c.MessagesTaken(); }),
              oneTime == 1 ? 4 + 2 * kUnits : 2 * (4 + kUnits));
  }
}

}  // namespace
}  // namespace inkbridge

namespace inkbridge {
namespace {

// A press that went away and came back (its program restarted) is connected anew, and a write
// with KBA_ConnectOneTime 0 registers once, not once per step.
TEST(KbaDriverConnectionTest, APressThatCameBackIsConnectedAnew) {
  for (int oneTime : {1, 0}) {
    test::DriverSetup setup;
    setup.config.SetSystem("KBA Ethernet");
    setup.Set("KBA_ConsoleType", 0);
    setup.Set("Units", kUnits);
    setup.Set("InkKeys", kKeys);
    setup.Set("KBA_ConnectOneTime", oneTime);
    KbaDriver link(setup.Context(Clock::System()), Quick());
    InkKeyJob job(JobVariant::Kba(), setup.config.GetJobSettings(), setup.clock);
    std::string error;
    {
      Press first(true, false, setup.config);
      // The first press goes away at the end of this block, so the driver's next exchange has to
      // reach the second one.
      ASSERT_TRUE(link.ReadJob(job, error)) << error;
    }
    // The new press listens on a new port and writes it into the configuration the driver reads.
    Press second(true, false, setup.config);
    InkKeyJob update = job;
    for (int u = 0; u < kUnits; ++u) update.units[static_cast<std::size_t>(u)].transfer = 1;
    // One changed key gives the write a value to check on the new press.
    update.units[0].keyValues[0] = 3;
    ASSERT_EQ(link.WriteJob(update, JobKind::kUpdate, error), KbaDriver::kWriteDone) << error;
    EXPECT_EQ(second.Keys(0).front(), 3);
    // Registration, two status requests, mode; a read before and after the data of every unit.
    EXPECT_EQ(second.With([](KbaConsole& c) { return c.MessagesTaken(); }), 4 + 3 * kUnits)
        << "KBA_ConnectOneTime " << oneTime;
  }
}

}  // namespace
}  // namespace inkbridge
