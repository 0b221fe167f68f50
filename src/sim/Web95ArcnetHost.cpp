/*
 * Polls each node's transport in turn. Every packet that carries a payload goes to the console
 * under the mutex. Then the answers the console has queued are sent from the node each one names.
 * A round in which nothing was heard ends with a short sleep.
 */
#include "sim/Web95ArcnetHost.h"

#include <algorithm>
#include <vector>

namespace inkbridge {

namespace {

// The pause after a round in which no node heard anything.
constexpr std::int64_t kQuietRoundMs = 2;
constexpr std::int64_t kWriteTimeoutMs = 50;

}  // namespace

Web95ArcnetHost::Web95ArcnetHost(Web95Console& console, std::map<int, ArcnetTransport*> nodes,
                                 Clock& clock)
    : console_(console), nodes_(std::move(nodes)), clock_(clock) {}

void Web95ArcnetHost::Run(const std::function<void()>& onChange) {
  while (!stop_) {
    bool heard = false;
    for (auto& [node, transport] : nodes_) {
      std::vector<std::uint8_t> packet;
      std::uint32_t code = 0;
      // Each node is read with a wait of 0. Anything but a completed read skips the node for this
      // round.
      if (transport->Read(packet, 0, code) != ArcnetIo::kDone) continue;
      if (packet.size() <= ArcnetTransport::kHeaderSize) continue;
      heard = true;
      std::unique_lock<std::mutex> lock(mutex_);
      // packet[0] is the header byte that SendAnswers fills with the sending node.
      console_.Receive(node, packet[0], std::span(packet).subspan(ArcnetTransport::kHeaderSize));
      const bool changed = console_.TakeChanged();
      // The lock is released before onChange, so the callback may use WithConsole without blocking
      // on this mutex.
      lock.unlock();
      if (changed && onChange) onChange();
    }
    SendAnswers();
    if (!heard) clock_.SleepMs(kQuietRoundMs);
  }
}

void Web95ArcnetHost::SendAnswers() {
  std::vector<Web95Console::Answer> answers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    answers = console_.TakeAnswers();
  }
  for (const Web95Console::Answer& answer : answers) {
    const auto from = nodes_.find(answer.from);
    // Answers from a node this host has no transport for are dropped.
    if (from == nodes_.end()) continue;
    std::vector<std::uint8_t> out = {
        static_cast<std::uint8_t>(answer.from), static_cast<std::uint8_t>(answer.to), 0, 0, 0, 0};
    out.insert(out.end(), answer.payload.begin(), answer.payload.end());
    std::uint32_t code = 0;
    from->second->Write(out, kWriteTimeoutMs, code);
  }
}

}  // namespace inkbridge
