/*
 * Plays the console's polling role. TakeOutput sends a poll when one is due and records its
 * sequence number as waiting, and Receive matches incoming answers against that number. A matching
 * answer sets the next poll pollMs later; without one, the next poll goes answerWaitMs after the
 * last.
 */
#include "sim/Web90Console.h"

namespace inkbridge {

namespace {

constexpr int kPollId = 147;

}  // namespace

Web90Console::Web90Console(int machineId, int pollMs, Clock& clock, int answerWaitMs)
    : machine_(machineId),
      pollMs_(pollMs),
      answerWaitMs_(answerWaitMs),
      clock_(clock),
      nextPollMs_(clock.SteadyMs() + pollMs) {}

void Web90Console::Receive(std::span<const std::uint8_t> bytes) {
  for (const Web90Line::Bytes& message : line_.Take(bytes)) {
    const Web90Line::Bytes body = Web90Line::Body(message);
    // For example, poll {0, 147, machine, 0, 7} is answered by a five-byte body whose byte 1 is
    // the machine, byte 2 is 147 and byte 4 is 7.
    const bool answer = body.size() == 5 && body[1] == (machine_ & 0xFF) && body[2] == kPollId &&
                        waiting_ && body[4] == *waiting_;
    if (answer) {
      ++pollsAnswered_;
      waiting_.reset();
      nextPollMs_ = clock_.SteadyMs() + pollMs_;
    } else {
      ++otherMessages_;
    }
  }
  if (changed_) changed_();
}

std::vector<std::uint8_t> Web90Console::TakeOutput() {
  if (clock_.SteadyMs() < nextPollMs_) return {};
  waiting_ = sequence_;
  const Web90Line::Bytes poll =
      Web90Line::Message({0, kPollId, static_cast<std::uint8_t>(machine_ & 0xFF), 0,
                          static_cast<std::uint8_t>(sequence_)});
  // The sequence number wraps from 255 to 0.
  sequence_ = (sequence_ + 1) & 0xFF;
  ++pollsSent_;
  // Unanswered, the poll is given up after a while and the next one goes.
  nextPollMs_ = clock_.SteadyMs() + answerWaitMs_;
  if (changed_) changed_();
  return poll;
}

std::optional<std::int64_t> Web90Console::NextOutputMs() const {
  // This always has a value, so the host never waits past the next poll.
  return nextPollMs_;
}

}  // namespace inkbridge
