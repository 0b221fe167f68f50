#include "sim/ArcnetHost.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace inkbridge {

namespace {

// How long one round of listening lasts at most, so a stop request and a due answer are seen
// soon; the nodes share it.
constexpr std::int64_t kLongestRoundMs = 8;
constexpr std::int64_t kWriteTimeoutMs = 50;

}  // namespace

ArcnetHost::ArcnetHost(ArcnetConsole& console, std::map<int, ArcnetTransport*> nodes, Clock& clock)
    : console_(console), nodes_(std::move(nodes)), clock_(clock) {}

void ArcnetHost::Run(const std::function<void()>& onChange) {
  bool heard = false;
  while (!stop_) {
    // After a packet more may be on their way: the next round only takes what is there.
    heard = Listen(heard ? 0 : NodeWaitMs(), onChange);
    SendDue();
  }
}

std::int64_t ArcnetHost::NodeWaitMs() {
  std::int64_t waitMs = kLongestRoundMs;
  std::optional<std::int64_t> due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    due = console_.NextAnswerMs();
  }
  if (due) waitMs = std::clamp<std::int64_t>(*due - clock_.SteadyMs(), 0, kLongestRoundMs);
  return nodes_.empty() ? waitMs : waitMs / static_cast<std::int64_t>(nodes_.size());
}

bool ArcnetHost::Listen(std::int64_t waitMs, const std::function<void()>& onChange) {
  if (nodes_.empty()) {
    clock_.SleepMs(kLongestRoundMs);
    return false;
  }
  bool heard = false;
  for (auto& [node, transport] : nodes_) {
    std::vector<std::uint8_t> packet;
    std::uint32_t code = 0;
    if (transport->Read(packet, waitMs, code) != ArcnetIo::kDone) continue;
    if (packet.size() <= ArcnetTransport::kHeaderSize) continue;
    heard = true;
    std::unique_lock<std::mutex> lock(mutex_);
    console_.Receive(node, packet[0], std::span(packet).subspan(ArcnetTransport::kHeaderSize));
    const bool changed = console_.TakeChanged();
    lock.unlock();
    if (changed && onChange) onChange();
  }
  return heard;
}

void ArcnetHost::SendDue() {
  // Sent under the lock: whoever sees an answer gone from the console finds it on the net.
  std::lock_guard<std::mutex> lock(mutex_);
  const std::vector<ArcnetConsole::Packet> due = console_.TakeAnswers();
  for (const ArcnetConsole::Packet& packet : due) {
    const auto from = nodes_.find(packet.from);
    if (from == nodes_.end()) continue;
    std::vector<std::uint8_t> out = {
        static_cast<std::uint8_t>(packet.from), static_cast<std::uint8_t>(packet.to), 0, 0, 0, 0};
    out.insert(out.end(), packet.payload.begin(), packet.payload.end());
    std::uint32_t code = 0;
    from->second->Write(out, kWriteTimeoutMs, code);
  }
}

}  // namespace inkbridge
