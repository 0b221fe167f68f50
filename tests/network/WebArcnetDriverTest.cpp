// The System 95 link against the simulated console over ARCNET (UDP): the link builds its packets
// with its own code, the stations read them with theirs.
#include "network/WebArcnetDriver.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DriverSetup.h"
#include "PrivateUdpNet.h"
#include "PseudoTerminal.h"
#include "documents/InkKeyJob.h"
#include "platform/UdpArcnetTransport.h"
#include "sim/ArcnetHost.h"
#include "sim/Web95Console.h"

namespace inkbridge {
namespace {

constexpr int kUnits = 4;
constexpr int kKeys = 10;
// Units 1 and 2 print on the upper stations, 3 and 4 on the lower ones. Node 2 is the upper
// station of unit 2 and the lower one of unit 3.
constexpr const char* kUnitIds = "11,12,13,14";
constexpr const char* kNodeIds = "1,2,4,6,5,2,2,8";
// The bridge's own node, set away from its default of 100.
constexpr int kBridgeNode = 90;
const std::vector<int> kStations = {1, 2, 8};

WebArcnetTimings Quick() {
  WebArcnetTimings t;
  t.arcnet.readTimeoutMs = 300;
  t.arcnet.writeTimeoutMs = 300;
  t.answerTimeoutMs = 400;
  t.afterKeyWriteMs = 1;
  return t;
}

// The simulated press on its own thread, one UDP port per node.
class Press {
 public:
  Press(const Web95Faults& faults, test::PrivateUdpNet& net) : console_(kStations) {
    console_.SetFaults(faults);
    for (int attempt = 0; attempt < 20 && nodes_.empty(); ++attempt) {
      net = test::PrivateUdpNet::Draw();
      transports_.clear();
      bool joined = true;
      for (int node : console_.Nodes()) {
        transports_.push_back(std::make_unique<UdpArcnetTransport>(net.host, net.base));
        joined = joined && transports_.back()->Init(node) == 0;
      }
      if (!joined) continue;
      for (std::size_t i = 0; i < transports_.size(); ++i) {
        nodes_[console_.Nodes()[i]] = transports_[i].get();
      }
    }
    host_ = std::make_unique<ArcnetHost>(console_, nodes_, Clock::System());
    thread_ = std::thread([this] { host_->Run(); });
  }

  ~Press() {
    host_->Stop();
    thread_.join();
  }

  template <typename F>
  auto With(F f) {
    return host_->WithConsole([&](ArcnetConsole&) { return f(console_); });
  }

  // What the station node holds for a unit id and side; empty when nothing.
  Web95Console::Record Held(int node, int unitId, int side) {
    return With([&](Web95Console& c) {
      auto found = c.Records().find({node, unitId, side});
      return found == c.Records().end() ? Web95Console::Record{} : found->second;
    });
  }

 private:
  Web95Console console_;
  std::vector<std::unique_ptr<UdpArcnetTransport>> transports_;
  std::map<int, ArcnetTransport*> nodes_;
  std::unique_ptr<ArcnetHost> host_;
  std::thread thread_;
};

class WebArcnetDriverTest : public ::testing::Test {
 protected:
  void Connect(const Web95Faults& faults = {}) {
    LoopConfig& config = setup.config;
    config.SetSystem("MAN LoopWeb");
    config.SetPressType(1);
    setup.Set("Units", kUnits);
    setup.Set("InkKeys", kKeys);
    setup.Set("Perfector", 2);
    setup.Set("MachineID", 53);
    config.AssignText("UnitIDs", kUnitIds, ConfigSource::Ini);
    config.AssignText("UnitsNodeIDs", kNodeIds, ConfigSource::Ini);
    setup.Set("OwnNodeID", kBridgeNode);
    ActivityLogSettings settings;
    settings.applicationFolder = setup.root / "app";
    settings.enabled = true;
    setup.log.Configure(settings);
    test::PrivateUdpNet net;
    press = std::make_unique<Press>(faults, net);
    config.AssignText("DriverName", net.Name(), ConfigSource::Ini);
    link = std::make_unique<WebArcnetDriver>(setup.Context(Clock::System()), Quick());
    std::string error;
    ASSERT_TRUE(link->Open(error)) << error;
  }

  // A job whose unit u holds key k = 1000 * (u + 1) + base + k, high byte first, and the ink
  // sweep "12.5", but for unit 2, whose separation carries none.
  InkKeyJob Job(int base) {
    InkKeyJob job(JobVariant::ManLoopWebArcnet(), setup.config.GetJobSettings(), setup.clock);
    for (int u = 0; u < kUnits; ++u) {
      std::vector<std::int32_t> entries;
      for (int k = 0; k < kKeys; ++k) {
        const int value = 1000 * (u + 1) + base + k;
        entries.push_back(value >> 8);
        entries.push_back(value & 0xFF);
      }
      job.SetUnitKeys(u, entries, 1);
      job.units[static_cast<std::size_t>(u)].inkSweep = u == 1 ? "" : "12.5";
    }
    return job;
  }

  static std::vector<int> Expected(int unit, int base, bool reversed = false) {
    std::vector<int> keys;
    for (int k = 0; k < kKeys; ++k) keys.push_back(1000 * (unit + 1) + base + k);
    if (reversed) std::reverse(keys.begin(), keys.end());
    return keys;
  }

  std::string Logged() const { return setup.LoggedText(); }

  test::DriverSetup setup;
  std::unique_ptr<Press> press;
  std::unique_ptr<WebArcnetDriver> link;
};

// Where each unit lands: node, unit id, side.
struct Landing {
  int unit;
  int node;
  int unitId;
  int side;
};
const Landing kLandings[] = {{0, 1, 11, 1}, {1, 2, 12, 1}, {2, 2, 13, 2}, {3, 8, 14, 2}};

TEST_F(WebArcnetDriverTest, AWriteLandsOnEachUnitsStationForItsSideAndReadsBack) {
  Connect();
  InkKeyJob job = Job(7);
  std::string error;
  ASSERT_EQ(link->WriteJob(job, JobKind::kPreset, error), WebArcnetDriver::kWriteDone) << error;
  for (const Landing& l : kLandings) {
    const Web95Console::Record held = press->Held(l.node, l.unitId, l.side);
    EXPECT_EQ(held.keys, Expected(l.unit, 7)) << "unit " << l.unit;
    // The sweep is the ductor value, in tenths; a unit without one gets no ductor write.
    EXPECT_EQ(held.ductorTenths, l.unit == 1 ? 0 : 125) << "unit " << l.unit;
  }
  EXPECT_EQ(press->With([](Web95Console& c) { return c.DuctorWrites(); }), 3);
  EXPECT_NE(Logged().find("unit 2 has no ink sweep: no ductor write"), std::string::npos);
  // Node 2 keeps the two units apart by their side codes; nothing else was written anywhere.
  EXPECT_EQ(press->With([](Web95Console& c) { return c.Records().size(); }), 4u);
  EXPECT_EQ(press->With([](Web95Console& c) { return c.ProtocolErrors(); }), 0);

  // The desk changed unit 3; a read before any job asks every unit and takes what they hold.
  press->With([](Web95Console& c) {
    c.SetKeys(2, 13, 2, std::vector<int>(kKeys, 0x1234));
    return 0;
  });
  InkKeyJob fresh(JobVariant::ManLoopWebArcnet(), setup.config.GetJobSettings(), setup.clock);
  ASSERT_TRUE(link->ReadJob(fresh, error)) << error;
  for (const Landing& l : kLandings) {
    const InkUnit& unit = fresh.units[static_cast<std::size_t>(l.unit)];
    EXPECT_EQ(unit.used, 1);
    ASSERT_EQ(unit.keyCount, 2 * kKeys);
    const std::vector<int> want =
        l.unit == 2 ? std::vector<int>(kKeys, 0x1234) : Expected(l.unit, 7);
    for (int k = 0; k < kKeys; ++k) {
      EXPECT_EQ(unit.keyValues[2 * k] << 8 | unit.keyValues[2 * k + 1], want[k])
          << "unit " << l.unit << " key " << k;
    }
  }
  EXPECT_NE(Logged().find("set2unit 2 back :: pos 6"), std::string::npos);
}

TEST_F(WebArcnetDriverTest, UpperUnitsGoLastKeyFirstWhenTheFrontIsReversed) {
  setup.Set("ReverseKeysFrontSend", 1);
  Connect();
  InkKeyJob job = Job(3);
  job.frontUnitCount = 2;  // as a job file with two front separations says
  std::string error;
  ASSERT_EQ(link->WriteJob(job, JobKind::kUpdate, error), WebArcnetDriver::kWriteDone) << error;
  EXPECT_EQ(press->Held(1, 11, 1).keys, Expected(0, 3, true));
  EXPECT_EQ(press->Held(8, 14, 2).keys, Expected(3, 3));
}

TEST_F(WebArcnetDriverTest, AnAnswerForAnotherUnitIsSkippedWhileTheReadWaits) {
  Connect({.silent = false, .missingNodes = {}, .foreignAnswers = 1});
  InkKeyJob job = Job(1);
  job.units[1].used = job.units[2].used = job.units[3].used = 0;
  std::string error;
  ASSERT_TRUE(link->ReadJob(job, error)) << error;
  EXPECT_NE(Logged().find("not the answer of unit 11: skipped"), std::string::npos);
}

TEST_F(WebArcnetDriverTest, AnAnswerLeftFromBeforeIsNotTakenForTheOneAskedFor) {
  Connect();
  press->With([](Web95Console& c) {
    c.SetKeys(1, 11, 1, std::vector<int>(kKeys, 111));
    c.Announce(1, 11, 1, kKeys, kBridgeNode);
    c.SetKeys(1, 11, 1, std::vector<int>(kKeys, 222));
    return 0;
  });
  // The announcement is on its way to the bridge once the station has sent it.
  ASSERT_TRUE(test::WaitUntil(
      [&] { return !press->With([](Web95Console& c) { return c.NextAnswerMs().has_value(); }); }));
  InkKeyJob job = Job(1);
  job.units[1].used = job.units[2].used = job.units[3].used = 0;
  std::string error;
  ASSERT_TRUE(link->ReadJob(job, error)) << error;
  EXPECT_EQ(job.units[0].keyValues[0] << 8 | job.units[0].keyValues[1], 222);
}

TEST_F(WebArcnetDriverTest, TheKeepAliveReachesNodeThree) {
  Connect();
  std::string error;
  ASSERT_TRUE(link->SendKeepAlive(error)) << error;
  ASSERT_TRUE(link->SendKeepAlive(error)) << error;
  int taken = 0;
  for (int i = 0; i < 100 && taken < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    taken = press->With([](Web95Console& c) { return c.KeepAlives(); });
  }
  EXPECT_EQ(taken, 2);
  EXPECT_EQ(press->With([](Web95Console& c) { return c.ProtocolErrors(); }), 0);
}

TEST_F(WebArcnetDriverTest, ASilentPressFailsWritesAndReadsWithATimeout) {
  Connect({.silent = true, .missingNodes = {}, .foreignAnswers = 0});
  InkKeyJob job = Job(5);
  std::string error;
  EXPECT_EQ(link->WriteJob(job, JobKind::kPreset, error), WebArcnetDriver::kWriteFailed);
  EXPECT_NE(error.find("did not confirm the keys of unit 1: Read timeout. Unit 1 (node 1)"),
            std::string::npos)
      << error;
  EXPECT_FALSE(link->ReadJob(job, error));
  EXPECT_EQ(error, "Read timeout. Unit 1 (node 1) did not answer");
}

TEST_F(WebArcnetDriverTest, AStationMissingFromTheNetFailsTheWriteBeforeAnythingIsSent) {
  Connect({.silent = false, .missingNodes = {8}, .foreignAnswers = 0});
  InkKeyJob job = Job(5);
  std::string error;
  EXPECT_EQ(link->WriteJob(job, JobKind::kPreset, error), WebArcnetDriver::kWriteFailed);
  EXPECT_EQ(error, "Station nodes not on the net: 8 (unit 4); nothing was sent");
  EXPECT_EQ(press->With([](Web95Console& c) { return c.KeyWrites(); }), 0);

  // A job that uses no unit of the missing station goes through.
  job.units[3].used = 0;
  EXPECT_EQ(link->WriteJob(job, JobKind::kPreset, error), WebArcnetDriver::kWriteDone) << error;
}

TEST_F(WebArcnetDriverTest, TheNetMapCommandListsTheStationsThatAreThere) {
  Connect({.silent = false, .missingNodes = {8}, .foreignAnswers = 0});
  ASSERT_EQ(link->Diagnostics(), std::vector<std::string>{WebArcnetDriver::kNetMap});
  std::string result;
  ASSERT_TRUE(link->RunDiagnostic(WebArcnetDriver::kNetMap, result));
  // Other programs on this machine may hold ports of the net as well: only ours are checked.
  std::istringstream words(result.substr(result.find(':') + 1));
  std::set<int> nodes;
  for (int node = 0; words >> node;) nodes.insert(node);
  for (int node : {1, 2, 3, kBridgeNode}) EXPECT_TRUE(nodes.contains(node)) << result;
  EXPECT_FALSE(nodes.contains(8)) << result;
  EXPECT_FALSE(link->RunDiagnostic("Start Test", result));
}

TEST_F(WebArcnetDriverTest, KeysSentUnaskedAreStoredAndTheLastUnitCompletesThePress) {
  Connect();
  InkKeyJob job(JobVariant::ManLoopWebArcnet(), setup.config.GetJobSettings(), setup.clock);
  press->With([](Web95Console& c) {
    c.SetKeys(2, 12, 1, std::vector<int>(kKeys, 0x0203));
    c.SetKeys(8, 14, 2, std::vector<int>(kKeys, 0x0405));
    c.Announce(2, 12, 1, kKeys, kBridgeNode);  // unit 2
    c.Announce(2, 99, 1, kKeys, kBridgeNode);  // no such unit
    c.Announce(8, 14, 2, kKeys, kBridgeNode);  // unit 4, the last
    return 0;
  });
  // Each poll takes one waiting packet; only the last unit's completes the press.
  int polls = 0;
  bool completed = false;
  for (; polls < 500 && !completed; ++polls) {
    completed = link->TakeUnsolicited(job);
    if (!completed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(completed);
  EXPECT_GE(polls, 3);
  EXPECT_EQ(job.units[1].keyValues[0], 0x02);
  EXPECT_EQ(job.units[1].keyValues[1], 0x03);
  EXPECT_EQ(job.units[3].keyValues[0], 0x04);
  EXPECT_EQ(job.units[0].used, 0);
  EXPECT_EQ(job.units[2].used, 0);
  EXPECT_NE(Logged().find("set1unit 8 1029"), std::string::npos);
}

TEST(WebArcnetDriverOpenTest, IdListsTooShortAreRefusedWithWhatTheyMustHold) {
  struct Case {
    std::string unitIds;
    std::string nodeIds;
    int perfector;
    std::string error;
  };
  const Case cases[] = {
      {"11,12,13,14", "1,2,3,4", 2,
       "UnitsNodeIDs names 4 nodes for 4 units: it lists the upper node of units 1 to 4, then "
       "their lower node, e.g. UnitsNodeIDs=1,2,3,4,11,12,13,14"},
      {"11,12,13,14", "1,2,3", 4,
       "UnitsNodeIDs names 3 nodes for 4 units: it lists the upper node of units 1 to 4, e.g. "
       "UnitsNodeIDs=1,2,3,4"},
      {"11", "1,2,3,4", 4,
       "UnitIDs names 1 unit id for 4 units: it lists one console unit id per unit, e.g. "
       "UnitIDs=1,2,3,4"},
  };
  for (const Case& c : cases) {
    test::DriverSetup setup;
    setup.config.SetSystem("MAN LoopWeb");
    setup.config.SetPressType(1);
    setup.Set("Units", 4);
    setup.Set("Perfector", c.perfector);
    setup.config.AssignText("UnitIDs", c.unitIds, ConfigSource::Ini);
    setup.config.AssignText("UnitsNodeIDs", c.nodeIds, ConfigSource::Ini);
    setup.config.AssignText("DriverName", "udp:127.0.0.1:1", ConfigSource::Ini);
    WebArcnetDriver driver(setup.Context(setup.clock));
    std::string error;
    EXPECT_FALSE(driver.Open(error)) << c.nodeIds;
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(driver.IsOpen());
  }
}

}  // namespace
}  // namespace inkbridge
