/*
 * Moves frames and answers over one serial port for the Komori sequences. Send drops stale input
 * before each write. The wait methods then build an answer from repeated TakeWaiting polls.
 * Collect stops on a completion test, on running out of empty looks or on an overlong answer,
 * while WaitPqc3 is bounded by elapsed steady-clock time instead. Every frame sent and every
 * non-empty answer goes to the activity log.
 */
#include "komori/KomoriExchange.h"

#include <algorithm>

#include "komori/KomoriPqc3Frames.h"
#include "log/LogColour.h"

namespace inkbridge {

namespace {

constexpr std::uint8_t kEtx = 0x03;

}  // namespace

KomoriExchange::KomoriExchange(SerialPort& port, ActivityLog& log, Clock& clock,
                               KomoriTimings timings)
    : port_(port), log_(log), clock_(clock), timings_(timings) {}

bool KomoriExchange::Send(const Bytes& frame) {
  // Bytes left from an answer that came late belong to no request of this exchange.
  if (port_.BytesWaiting() > 0) port_.Discard();
  std::string error;
  const bool sent = port_.Write(frame.data(), frame.size(), error);
  log_.LogFrame(frame, kBlue);
  if (!sent) log_.LogText(error, kRed);
  return sent;
}

bool KomoriExchange::TakeWaiting(Bytes& into) {
  const int waiting = port_.BytesWaiting();
  if (waiting <= 0) return false;
  int got = 0;
  if (!port_.Read(waiting, got, 0, true) || got <= 0) return false;
  const auto& received = port_.Received();
  into.insert(into.end(), received.begin(), received.begin() + got);
  return true;
}

KomoriExchange::Bytes KomoriExchange::Logged(Bytes answer) {
  if (!answer.empty()) log_.LogFrame(answer, kRed);
  return answer;
}

KomoriExchange::Bytes KomoriExchange::WaitAnswer(std::size_t expected, std::size_t maximum) {
  // With expected 0 the completion test needs kReceiveBuffer bytes, but the overs check at that
  // same size catches it first, so WaitAnswer(0) returns whatever came in once the empty looks run
  // out.
  if (expected == 0) expected = kReceiveBuffer;
  return Collect([expected](const Bytes& answer) { return answer.size() >= expected; },
                 maximum == 0 ? kReceiveBuffer : maximum);
}

KomoriExchange::Bytes KomoriExchange::WaitUntilEtx() {
  return Collect(
      [](const Bytes& answer) { return answer.size() >= 3 && answer[answer.size() - 3] == kEtx; },
      kReceiveBuffer);
}

KomoriExchange::Bytes KomoriExchange::Collect(const std::function<bool(const Bytes&)>& complete,
                                              std::size_t maximum) {
  // A negative configured poll falls back to pollMs_, which is 40 unless SetPollMs changed it.
  const int pollMs = timings_.pollMs >= 0 ? timings_.pollMs : pollMs_;
  Bytes answer;
  int emptyPolls = 0;
  // Empty looks are counted over the whole wait, not in a row: bytes arriving do not reset the
  // count.
  while (emptyPolls < timings_.emptyPolls) {
    if (!TakeWaiting(answer)) {
      ++emptyPolls;
      clock_.SleepMs(pollMs);
      continue;
    }
    // This runs before the completion test, so an answer that reaches maximum is dropped even if
    // it is whole.
    if (answer.size() >= maximum) {
      log_.LogText("overs", kRed);
      return {};
    }
    if (complete(answer)) break;
  }
  return Logged(std::move(answer));
}

KomoriExchange::Bytes KomoriExchange::WaitPqc3(std::size_t needed) {
  constexpr int kLookMs = 10;
  Bytes answer;
  const std::int64_t start = clock_.SteadyMs();
  // If no byte comes within pqc3FirstMs, the second loop is skipped and an empty answer is
  // returned unlogged.
  while (answer.empty() && clock_.SteadyMs() - start < timings_.pqc3FirstMs) {
    if (!TakeWaiting(answer)) clock_.SleepMs(kLookMs);
  }
  // Both phases measure from the same start, so pqc3WholeMs includes the wait for the first bytes.
  while (!answer.empty() && clock_.SteadyMs() - start < timings_.pqc3WholeMs) {
    const std::size_t from = KomoriPqc3Frames::AnswerStart(answer);
    if (from != std::string::npos && answer.size() - from >= needed) break;
    if (answer.size() >= kReceiveBuffer) {
      log_.LogText("overs", kRed);
      return {};
    }
    if (!TakeWaiting(answer)) clock_.SleepMs(kLookMs);
  }
  return Logged(std::move(answer));
}

}  // namespace inkbridge
