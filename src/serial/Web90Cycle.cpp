/*
 * Runs one write or read cycle over the press line. Begin loads a plan. Due hands out the command
 * for the current pair and state once the line is free. FromPress passes the answer to Evaluate,
 * which moves the state within the pair or, on kPairDone, on to the next pair through NextPair.
 * FromConsole counts the console's complete messages as pending until a press message with a good
 * sum answers each one. ConsoleLetsUsIn lets a command go only when nothing is pending and the
 * console sits between messages. The fields outstanding_, sentAtMs_, starts_ and refusals_ track
 * the single command in flight, and every failure ends the cycle through Fail.
 */
#include "serial/Web90Cycle.h"

#include <algorithm>

#include "log/LogColour.h"

namespace inkbridge {

namespace {

using Web90Frames::Bytes;

// An index outside the list, including -1 for a missing side, gives id 0: with unitIds {5, 6},
// unit 3 gives 0.
int IdOf(const std::vector<int>& unitIds, int unit) {
  return unit >= 0 && unit < static_cast<int>(unitIds.size())
             ? unitIds[static_cast<std::size_t>(unit)]
             : 0;
}

}  // namespace

std::vector<Web90Pair> Web90Pair::Of(int units, int perfector, const std::vector<int>& unitIds) {
  // A perfector outside 1..units counts every unit as upper: units 4 with perfector 0 gives front
  // 4, four pairs and every lower -1; units 0 gives no pairs.
  const int front = perfector > 0 && perfector <= units ? perfector : units;
  // The count covers the longer side: units 5 with perfector 2 gives front 2, count 3, pairs (0,
  // 2), (1, 3), (-1, 4); the third pair takes unit 4's id.
  const int count = std::max(front, units - front);
  std::vector<Web90Pair> pairs;
  for (int i = 0; i < count; ++i) {
    Web90Pair p;
    p.index = i;
    p.upper = i < front ? i : -1;
    p.lower = front + i < units ? front + i : -1;
    p.unitId = IdOf(unitIds, p.upper >= 0 ? p.upper : p.lower);
    pairs.push_back(p);
  }
  return pairs;
}

Web90Cycle::Web90Cycle(ActivityLog& log, Clock& clock, Web90Timings timings)
    : log_(log), clock_(clock), timings_(timings) {}

// The console and press gatherers and the console's pending count are not reset, since both
// streams keep flowing between cycles. An empty pair list ends done at once, so pair() is never
// read for it.
void Web90Cycle::Begin(Plan plan) {
  plan_ = std::move(plan);
  reads_.clear();
  failure_.clear();
  pairAt_ = 0;
  state_ = 0;
  outstanding_ = false;
  starts_ = 0;
  refusals_ = 0;
  status_ = plan_.pairs.empty() ? Status::kDone : Status::kRunning;
}

// Only a running cycle turns to failed; a cycle that is done or has failed keeps its status and
// reason.
void Web90Cycle::Abandon(const std::string& reason) {
  if (status_ == Status::kRunning) Fail(reason);
}

void Web90Cycle::Fail(const std::string& reason) {
  status_ = Status::kFailed;
  failure_ = reason;
  outstanding_ = false;
  log_.LogText(reason, kRed);
}

std::string Web90Cycle::CommandText() const {
  // Reads pair(), so pairAt_ must index a pair; state 4 of pair index 0 reads "4 for u 1".
  return std::to_string(state_) + " for u " + std::to_string(pair().index + 1);
}

// Any byte, even in the middle of a message, renews lastConsoleByteMs_, so a console in the middle
// of a message holds the line until consoleQuietMs passes. The pending clock starts only when the
// count rises from 0, so the time-out counts from the oldest unanswered message.
void Web90Cycle::FromConsole(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  const std::int64_t now = clock_.SteadyMs();
  lastConsoleByteMs_ = now;
  const std::size_t messages = console_.Add(bytes).size();
  if (messages == 0) return;
  if (consolePending_ == 0) consolePendingSinceMs_ = now;
  consolePending_ += static_cast<int>(messages);
}

std::vector<Bytes> Web90Cycle::FromPress(std::span<const std::uint8_t> bytes) {
  std::vector<Bytes> others;
  for (Bytes& message : press_.Add(bytes)) {
    // Each gathered message ends with its carriage return, so front() always has a byte.
    if (message.front() != Web90Frames::kStart) {
      others.push_back(std::move(message));
      continue;
    }
    // The press answers in turn: a command of the bridge's went while no console message was
    // waiting, so the first message after it is its answer; the others answer the console.
    if (status_ == Status::kRunning && outstanding_) {
      // While a command is outstanding, every line message goes to Evaluate and none counts
      // against the console's pending messages.
      Evaluate(message);
    } else if (consolePending_ > 0 && Web90Frames::SumMatches(Web90Frames::Unstuff(message))) {
      // Line noise answers nobody.
      --consolePending_;
    }
  }
  return others;
}

bool Web90Cycle::ConsoleLetsUsIn(std::int64_t now) {
  // Console messages the press does not answer hold nobody up for longer than an answer may
  // take, counted from the oldest: a console that keeps asking a silent press must not lock the
  // bridge out for good.
  if (consolePending_ > 0 && now - consolePendingSinceMs_ >= timings_.answerTimeoutMs) {
    // All pending messages are dropped at once, not only the oldest.
    consolePending_ = 0;
  }
  // With consoleQuietMs 1000, a console that stopped in the middle of a message 1200 ms ago counts
  // as between messages.
  const bool between = console_.AtBoundary() || now - lastConsoleByteMs_ >= timings_.consoleQuietMs;
  return between && consolePending_ == 0;
}

Bytes Web90Cycle::Due() {
  if (status_ != Status::kRunning) return {};
  const std::int64_t now = clock_.SteadyMs();
  if (outstanding_) {
    // Still inside the answer time-out, nothing new goes out.
    if (now - sentAtMs_ < timings_.answerTimeoutMs) return {};
    // starts_ counts the sends of the current command: with startsPerCommand 5, the time-out after
    // the fifth unanswered send fails the cycle.
    if (starts_ >= timings_.startsPerCommand) {
      Fail("The press did not answer command " + CommandText() + " (sent " +
           std::to_string(starts_) + " times)");
      return {};
    }
    log_.LogText("no answer to command " + CommandText(), kRed);
    // The same pair and state go out again below, once the console lets the bridge in.
    outstanding_ = false;
  }
  if (!ConsoleLetsUsIn(now)) return {};
  const Web90Pair& p = pair();
  const Web90Frames::Address to{p.unitId, plan_.machineId};
  // values is indexed by pairAt_, so a write plan needs one entry for each pair.
  const Bytes body = plan_.mode == Mode::kWrite
                         ? Web90Frames::WriteBody(state_, to, plan_.keys,
                                                  plan_.values[static_cast<std::size_t>(pairAt_)])
                         : Web90Frames::ReadBody(state_, to);
  Bytes message = Web90Frames::Frame(body);
  log_.LogText("send command " + CommandText(), kBlack);
  log_.LogText("size " + std::to_string(message.size()), kBlack);
  log_.LogFrame(message, kBlue);
  outstanding_ = true;
  sentAtMs_ = now;
  ++starts_;
  // Refusals count per send; a new send starts the count again.
  refusals_ = 0;
  return message;
}

std::int64_t Web90Cycle::NextLookMs() const {
  if (status_ != Status::kRunning) return -1;
  std::int64_t wait = timings_.longestLookMs;
  if (outstanding_) {
    // With the command sent at 1000, an answer time-out of 1000 and now 1980, the wait is min(50,
    // 20) = 20; an overdue time-out gives 0.
    wait = std::min(wait, sentAtMs_ + timings_.answerTimeoutMs - clock_.SteadyMs());
  }
  return std::max<std::int64_t>(wait, 0);
}

int Web90Cycle::CheckRead(std::span<const std::uint8_t> answer) {
  const Web90Pair& p = pair();
  // State 0 takes the short acknowledgement and moves to 1; state 1 must carry the keys.
  if (state_ == 0) return Web90Frames::CheckReadStart(answer, {p.unitId, plan_.machineId});
  auto read = Web90Frames::ParseReadAnswer(answer, plan_.machineId, plan_.keys);
  // The answer names its pair by the upper unit's id, and must carry the keys of each unit the
  // pair has: keys that did not come are never taken for read.
  if (!read || read->unitId != (p.unitId & 0xFF) || (p.upper >= 0 && read->upperKeys.empty()) ||
      (p.lower >= 0 && read->lowerKeys.empty())) {
    return Web90Frames::kRefused;
  }
  reads_.emplace_back(p.index, std::move(*read));
  return Web90Frames::kPairDone;
}

void Web90Cycle::Evaluate(const Bytes& message) {
  log_.LogText("receive command " + CommandText(), kBlack);
  const Bytes answer = Web90Frames::Unstuff(message);
  int result = Web90Frames::kRefused;
  // An answer whose sum does not match counts as a refusal.
  if (Web90Frames::SumMatches(answer)) {
    result = plan_.mode == Mode::kWrite
                 ? Web90Frames::CheckWriteAnswer(state_, answer, {pair().unitId, plan_.machineId},
                                                 plan_.keys)
                 : CheckRead(answer);
  }
  log_.LogText("checked cmd put out " + std::to_string(result), kBlack);
  if (result == Web90Frames::kRefused) {
    // With mostRefusals 10, the eleventh failed message in a row fails the cycle. A refused answer
    // leaves the command outstanding, so its time-out still runs.
    if (++refusals_ > timings_.mostRefusals) {
      Fail("More than " + std::to_string(timings_.mostRefusals) +
           " answers in a row failed the check at command " + CommandText());
    }
    return;
  }
  // Once an answer is accepted, the next command is due at once, on the next Due.
  outstanding_ = false;
  starts_ = 0;
  refusals_ = 0;
  if (result == Web90Frames::kPairDone) {
    NextPair();
  } else {
    // Write states come from CheckWriteAnswer: 0, 1, 2, 3, 4, then 8, then the pair is done.
    state_ = result;
  }
}

void Web90Cycle::NextPair() {
  state_ = 0;
  if (++pairAt_ < static_cast<int>(plan_.pairs.size())) return;
  // After the last pair, pairAt_ stays on that pair, so pair() and CommandText stay valid once the
  // cycle is done.
  pairAt_ = static_cast<int>(plan_.pairs.size()) - 1;
  status_ = Status::kDone;
}

}  // namespace inkbridge
