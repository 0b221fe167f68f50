#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/Clock.h"
#include "sim/SimulatedConsole.h"
#include "sim/Web90Line.h"

namespace inkbridge {

// The console end of a System 90 line, as far as the bridge must care: it polls the press on
// its own (unit id 147, a sequence number in byte 4), one poll at a time, and notes each answer
// that comes back with its poll's number. Whatever else it hears (the press's answers to the
// bridge) it only counts.
class Web90Console final : public SimulatedConsole {
 public:
  // A poll every pollMs while none is waiting for its answer; one that waited answerWaitMs is
  // given up and the next goes.
  Web90Console(int machineId, int pollMs, Clock& clock, int answerWaitMs = 1000);

  void SetChanged(std::function<void()> changed) { changed_ = std::move(changed); }

  void Receive(std::span<const std::uint8_t> bytes) override;
  std::vector<std::uint8_t> TakeOutput() override;
  std::optional<std::int64_t> NextOutputMs() const override;
  bool HungUp() const override { return false; }
  void LineBack() override {}

  int PollsSent() const { return pollsSent_; }
  // Answers that carried the number of the poll waiting for them.
  int PollsAnswered() const { return pollsAnswered_; }
  // Messages that were no answer to the waiting poll.
  int OtherMessages() const { return otherMessages_; }

 private:
  int machine_;
  int pollMs_;
  int answerWaitMs_;
  Clock& clock_;
  std::function<void()> changed_;
  Web90Line line_;
  std::int64_t nextPollMs_;
  std::optional<int> waiting_;
  int sequence_ = 0;
  int pollsSent_ = 0;
  int pollsAnswered_ = 0;
  int otherMessages_ = 0;
};

}  // namespace inkbridge
