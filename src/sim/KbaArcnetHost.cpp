/*
 * Serves one KbaConsole on a single transport. Each loop waits for a packet no longer than until
 * the next answer is due, hands its payload to the console, then writes every due answer from
 * ownNode_ to the last sender. The mutex guards the console and peer_ against WithConsole.
 */
#include "sim/KbaArcnetHost.h"

#include <algorithm>
#include <vector>

namespace inkbridge {

namespace {

// How long one wait lasts at most, so a stop request is seen soon.
constexpr std::int64_t kLongestWaitMs = 50;

}  // namespace

KbaArcnetHost::KbaArcnetHost(KbaConsole& console, ArcnetTransport& transport, int ownNode,
                             Clock& clock)
    : console_(console), transport_(transport), ownNode_(ownNode), clock_(clock) {}

void KbaArcnetHost::Run(const std::function<void()>& onChange) {
  while (!stop_) {
    std::int64_t waitMs = kLongestWaitMs;
    if (auto due = console_.NextAnswerMs()) {
      // Example: an answer due in 120 ms still waits only 50 ms, so Stop is seen; one already
      // overdue gives a wait of 0.
      waitMs = std::clamp<std::int64_t>(*due - clock_.SteadyMs(), 0, kLongestWaitMs);
    }
    std::vector<std::uint8_t> packet;
    std::uint32_t code = 0;
    const bool heard = transport_.Read(packet, waitMs, code) == ArcnetIo::kDone;
    std::unique_lock<std::mutex> lock(mutex_);
    if (heard && packet.size() > ArcnetTransport::kHeaderSize) {
      peer_ = packet[0];
      console_.Receive(KbaConsole::kMessageType,
                       std::span(packet).subspan(ArcnetTransport::kHeaderSize));
      if (console_.TakeChanged() && onChange) {
        // The lock is released around onChange, so the callback can call WithConsole without
        // blocking on the mutex held here.
        lock.unlock();
        onChange();
        lock.lock();
      }
    }
    for (const KbaConsole::Answer& answer : console_.TakeAnswers()) {
      std::vector<std::uint8_t> out = {
          static_cast<std::uint8_t>(ownNode_), static_cast<std::uint8_t>(peer_), 0, 0, 0, 0};
      out.resize(ArcnetTransport::kHeaderSize + answer.payload.size());
      std::copy(answer.payload.begin(), answer.payload.end(),
                out.begin() + ArcnetTransport::kHeaderSize);
      transport_.Write(out, kLongestWaitMs, code);
    }
  }
}

}  // namespace inkbridge
