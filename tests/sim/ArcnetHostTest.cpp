// The ARCNET host between a console core and its nodes: packets in with the node that heard them,
// answers out from the node that sends them, when they are due.
#include "sim/ArcnetHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "PrivateUdpNet.h"
#include "PseudoTerminal.h"
#include "platform/UdpArcnetTransport.h"

namespace inkbridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The bridge's node sends and receives every test packet, and the console core sits behind nodes 1
// and 2.
constexpr int kBridgeNode = 100;
const std::vector<int> kConsoleNodes = {1, 2};

// Answers every payload from the node that heard it, reversed, answerDelayMs later.
class EchoConsole final : public ArcnetConsole {
 public:
  // The delay applies to every answer, so the queue stays in due order.
  explicit EchoConsole(std::int64_t answerDelayMs) : answerDelayMs_(answerDelayMs) {}

  // Records the packet, then queues its reversed payload from the hearing node back to the sender,
  // due the delay after now.
  void Receive(int node, int source, std::span<const std::uint8_t> payload) override {
    heard.emplace_back(node, source, Bytes(payload.begin(), payload.end()));
    queued_.push_back({Clock::System().SteadyMs() + answerDelayMs_,
                       Packet{node, source, Bytes(payload.rbegin(), payload.rend())}});
    changed_ = true;
  }
  // Hands over the answers whose time has come, oldest first, and keeps the rest.
  std::vector<Packet> TakeAnswers() override {
    std::vector<Packet> due;
    const std::int64_t now = Clock::System().SteadyMs();
    while (!queued_.empty() && queued_.front().first <= now) {
      due.push_back(queued_.front().second);
      queued_.erase(queued_.begin());
    }
    return due;
  }
  // The earliest due time, or none when nothing is queued.
  std::optional<std::int64_t> NextAnswerMs() const override {
    if (queued_.empty()) return std::nullopt;
    return queued_.front().first;
  }
  // Reports a change once and then clears it.
  bool TakeChanged() override { return std::exchange(changed_, false); }

  std::vector<std::tuple<int, int, Bytes>> heard;

 private:
  std::int64_t answerDelayMs_;
  std::vector<std::pair<std::int64_t, Packet>> queued_;
  bool changed_ = false;
};

// The console's nodes and the bridge's on one free UDP base, the host on its own thread.
class ArcnetHostTest : public ::testing::Test {
 protected:
  // Draws up to 20 UDP bases until both console nodes and the bridge init with 0. Any failure
  // discards the transports and tries again. nodes is filled only on success, which ends the loop.
  // The host then runs on its own thread and counts each change it reports.
  void Serve(std::int64_t answerDelayMs) {
    console_ = std::make_unique<EchoConsole>(answerDelayMs);
    std::map<int, ArcnetTransport*> nodes;
    for (int attempt = 0; attempt < 20 && nodes.empty(); ++attempt) {
      const test::PrivateUdpNet net = test::PrivateUdpNet::Draw();
      transports_.clear();
      bool joined = true;
      for (int node : kConsoleNodes) {
        transports_.push_back(std::make_unique<UdpArcnetTransport>(net.host, net.base));
        joined = joined && transports_.back()->Init(node) == 0;
      }
      bridge_ = std::make_unique<UdpArcnetTransport>(net.host, net.base);
      if (!joined || bridge_->Init(kBridgeNode) != 0) continue;
      for (std::size_t i = 0; i < kConsoleNodes.size(); ++i) {
        nodes[kConsoleNodes[i]] = transports_[i].get();
      }
    }
    ASSERT_FALSE(nodes.empty()) << "no free UDP base";
    host_ = std::make_unique<ArcnetHost>(*console_, nodes, Clock::System());
    thread_ = std::thread([this] { host_->Run([this] { ++changes_; }); });
  }

  // If Serve failed before creating the host, there is no thread to stop or join.
  ~ArcnetHostTest() override {
    if (!host_) return;
    host_->Stop();
    thread_.join();
  }

  void Send(int node, const Bytes& payload) {
    // The header is source node, destination node and four zero bytes, followed by the payload.
    Bytes packet = {kBridgeNode, static_cast<std::uint8_t>(node), 0, 0, 0, 0};
    packet.insert(packet.end(), payload.begin(), payload.end());
    std::uint32_t code = 0;
    ASSERT_EQ(bridge_->Write(packet, 1000, code), ArcnetIo::kDone);
  }

  // A timeout or failed read gives an empty packet, so a missing answer fails the comparison
  // rather than hanging.
  Bytes Take(std::int64_t timeoutMs = 3000) {
    Bytes packet;
    std::uint32_t code = 0;
    if (bridge_->Read(packet, timeoutMs, code) != ArcnetIo::kDone) return {};
    return packet;
  }

  std::unique_ptr<EchoConsole> console_;
  std::vector<std::unique_ptr<UdpArcnetTransport>> transports_;
  std::unique_ptr<UdpArcnetTransport> bridge_;
  std::unique_ptr<ArcnetHost> host_;
  std::thread thread_;
  std::atomic<int> changes_{0};
};

TEST_F(ArcnetHostTest, EachNodeHandsOverWhatItHeardAndTheAnswerLeavesFromTheAnsweringNode) {
  Serve(0);
  Send(2, {1, 2, 3});
  // The answer comes from node 2 back to the bridge, with payload 1, 2, 3 reversed.
  EXPECT_EQ(Take(), (Bytes{2, kBridgeNode, 0, 0, 0, 0, 3, 2, 1}));
  Send(1, {9, 8});
  EXPECT_EQ(Take(), (Bytes{1, kBridgeNode, 0, 0, 0, 0, 8, 9}));
  // One change per packet heard, so two.
  EXPECT_TRUE(test::WaitUntil([this] { return changes_ == 2; }));
  // The recorded packets are read through the host, not beside its thread.
  const auto heard = host_->WithConsole([this](ArcnetConsole&) { return console_->heard; });
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], std::make_tuple(2, kBridgeNode, Bytes{1, 2, 3}));
  EXPECT_EQ(heard[1], std::make_tuple(1, kBridgeNode, Bytes{9, 8}));
}

TEST_F(ArcnetHostTest, AnAnswerLeavesWhenItIsDueAndNotBefore) {
  constexpr std::int64_t kDelayMs = 300;
  Serve(kDelayMs);
  const std::int64_t sent = Clock::System().SteadyMs();
  Send(1, {5});
  const Bytes answer = Take();
  const std::int64_t came = Clock::System().SteadyMs();
  EXPECT_EQ(answer, (Bytes{1, kBridgeNode, 0, 0, 0, 0, 5}));
  // The answer must not arrive before its delay has passed since sending.
  EXPECT_GE(came - sent, kDelayMs);
}

TEST_F(ArcnetHostTest, HeaderOnlyPacketsAreNoMessages) {
  Serve(0);
  // A header-only packet reaches neither the console nor an answer. The next answer read is the
  // one for payload 7.
  Send(1, {});
  Send(1, {7});
  EXPECT_EQ(Take(), (Bytes{1, kBridgeNode, 0, 0, 0, 0, 7}));
  const auto heard = host_->WithConsole([this](ArcnetConsole&) { return console_->heard.size(); });
  EXPECT_EQ(heard, 1u);
}

}  // namespace
}  // namespace inkbridge
