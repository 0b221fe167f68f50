/*
 * Runs a SimulatorHost on its own thread serving a six-key MAN RCI console over a pseudo-terminal
 * or a TCP line, with the test playing the bridge through BridgeEnd. Serve sets the console's
 * faults before building the host, so each test chooses them before any traffic. StopHost stops
 * the host, waits for Run to return and joins the thread. The tests check the symlinked port,
 * split requests, reopening, delayed answers, hang-up and restore, successive TCP clients, and
 * that Stop ends a host holding a long-delayed answer.
 */
#include "sim/SimulatorHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "PseudoTerminal.h"
#include "TempFolder.h"
#include "platform/Clock.h"
#include "platform/PseudoTerminalHost.h"
#include "platform/TcpLineHost.h"
#include "sim/BridgeEnd.h"
#include "sim/ManRciConsole.h"

namespace inkbridge {
namespace {

using test::BridgeEnd;
using test::Bytes;
using test::KeyAnswer;
using test::KeyRequest;

constexpr int kKeys = 6;
// Stored at key index 2, so it answers requests for unit 3.
const Bytes kUnit3Keys = {1, 2, 3, 250, 0, 77};

// A MAN RCI console of six keys served on its own thread over the line a test chooses.
class SimulatorHostTest : public ::testing::Test {
 protected:
  SimulatorHostTest() { console_.SetUnitKeys(2, kUnit3Keys); }
  // Stopping here matters when an assertion ends a test early: destroying a still-joinable
  // std::thread would call std::terminate.
  ~SimulatorHostTest() override { StopHost(); }

  void Serve(SimulatorLine& line, const ManRciFaults& faults = {}) {
    console_.SetFaults(faults);
    host_ = std::make_unique<SimulatorHost>(console_, line, Clock::System());
    finished_ = false;
    server_ = std::thread([this] {
      host_->Run();
      finished_ = true;
    });
  }
  // Whether Run came back promptly after Stop.
  bool StopHost() {
    if (!host_) return true;
    host_->Stop();
    const bool ended = test::WaitUntil([this] { return finished_.load(); }, 5000);
    server_.join();
    // Resetting makes a second StopHost, as from the destructor, return true at once.
    host_.reset();
    return ended;
  }

  test::TempFolder folder_;
  ManRciConsole console_{kKeys, Clock::System()};
  std::unique_ptr<SimulatorHost> host_;
  std::thread server_;
  std::atomic<bool> finished_{false};
};

TEST_F(SimulatorHostTest, RequestThroughTheLinkIsAnsweredWithTheUnitsKeys) {
  PseudoTerminalHost terminal;
  std::string reason;
  const std::string link = folder_ / "dev/COM1";
  ASSERT_TRUE(terminal.Open(link, reason)) << reason;
  ASSERT_TRUE(std::filesystem::is_symlink(link));
  Serve(terminal);

  BridgeEnd bridge = BridgeEnd::OpenPath(link);
  ASSERT_TRUE(bridge.ok());
  // In two pieces, as a slow line delivers it.
  const Bytes request = KeyRequest(3, kKeys);
  ASSERT_TRUE(bridge.Send(Bytes(request.begin(), request.begin() + 2)));
  ASSERT_TRUE(bridge.Send(Bytes(request.begin() + 2, request.end())));
  EXPECT_EQ(bridge.Receive(kKeys + 1), KeyAnswer(kUnit3Keys));

  // The bridge closing and reopening its port does not drop the console's line.
  { BridgeEnd gone = std::move(bridge); }
  BridgeEnd again = BridgeEnd::OpenPath(link);
  ASSERT_TRUE(again.Send(KeyRequest(1, kKeys)));
  // Unit 1 was never set, so it answers six zeros and the checksum FF.
  EXPECT_EQ(again.Receive(kKeys + 1), KeyAnswer(Bytes(kKeys, 0)));

  EXPECT_TRUE(StopHost());
  terminal.Close();
  // symlink_status looks at the link itself, so this shows that Close removed the link, not just
  // its target.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST_F(SimulatorHostTest, LateAnswerLeavesOnlyAfterItsDelay) {
  PseudoTerminalHost terminal;
  std::string reason;
  ASSERT_TRUE(terminal.Open("", reason)) << reason;
  ManRciFaults late;
  late.answerDelayMs = 300;
  Serve(terminal, late);

  // Opened with an empty path, the terminal is reached through its slave path instead of a link.
  BridgeEnd bridge = BridgeEnd::OpenPath(terminal.slavePath());
  ASSERT_TRUE(bridge.Send(KeyRequest(3, kKeys)));
  // Nothing can arrive early, however slow the machine is.
  EXPECT_TRUE(bridge.Receive(1, 100).empty());
  EXPECT_EQ(bridge.Receive(kKeys + 1), KeyAnswer(kUnit3Keys));
}

TEST_F(SimulatorHostTest, HangUpDropsTheLineAndRestoreBringsAFreshOneAtTheLink) {
  PseudoTerminalHost terminal;
  std::string reason;
  const std::string link = folder_ / "dev/COM2";
  ASSERT_TRUE(terminal.Open(link, reason)) << reason;
  ManRciFaults hangUp;
  hangUp.hangUpAfterFrames = 1;
  Serve(terminal, hangUp);

  BridgeEnd bridge = BridgeEnd::OpenPath(link);
  ASSERT_TRUE(bridge.Send(KeyRequest(3, kKeys)));
  EXPECT_EQ(bridge.Receive(kKeys + 1), KeyAnswer(kUnit3Keys));
  ASSERT_TRUE(bridge.Send(KeyRequest(3, kKeys)));
  // The second request goes unanswered; the read returning zero or an error marks the bridge as
  // ended.
  EXPECT_TRUE(bridge.Receive(1).empty());
  EXPECT_TRUE(bridge.ended()) << "the bridge must see the line drop";
  EXPECT_TRUE(test::WaitUntil([&] { return host_->LinesDropped() == 1; }, 3000));

  host_->RestoreLine();
  ASSERT_TRUE(test::WaitUntil([&] { return host_->LinesRestored() == 1; }, 3000));
  BridgeEnd back = BridgeEnd::OpenPath(link);
  ASSERT_TRUE(back.ok());
  ASSERT_TRUE(back.Send(KeyRequest(3, kKeys)));
  EXPECT_EQ(back.Receive(kKeys + 1), KeyAnswer(kUnit3Keys));
}

TEST_F(SimulatorHostTest, TcpEndpointServesOneClientAfterAnother) {
  TcpLineHost socket;
  std::string reason;
  ASSERT_TRUE(socket.Listen(0, reason)) << reason;
  ASSERT_GT(socket.port(), 0);
  EXPECT_EQ(socket.Address(), "tcp:127.0.0.1:" + std::to_string(socket.port()));
  Serve(socket);

  // Each bridge closes at the end of its iteration, so the second client connects only after the
  // first has gone.
  for (int client = 0; client < 2; ++client) {
    BridgeEnd bridge = BridgeEnd::Connect(socket.port());
    ASSERT_TRUE(bridge.ok());
    ASSERT_TRUE(bridge.Send(KeyRequest(3, kKeys)));
    EXPECT_EQ(bridge.Receive(kKeys + 1), KeyAnswer(kUnit3Keys)) << "client " << client;
  }
}

TEST_F(SimulatorHostTest, StopEndsAHostWaitingForALateAnswer) {
  TcpLineHost socket;
  std::string reason;
  ASSERT_TRUE(socket.Listen(0, reason)) << reason;
  ManRciFaults late;
  late.answerDelayMs = 60 * 60 * 1000;
  Serve(socket, late);
  BridgeEnd bridge = BridgeEnd::Connect(socket.port());
  ASSERT_TRUE(bridge.Send(KeyRequest(3, kKeys)));
  // Waiting until the console has an answer queued makes Stop meet a host holding an hour-long
  // delay rather than an idle one.
  ASSERT_TRUE(test::WaitUntil(
      [&] { return host_->WithConsole([](SimulatedConsole& c) { return c.NextOutputMs(); }).has_value(); }));
  EXPECT_TRUE(StopHost());
}

}  // namespace
}  // namespace inkbridge
