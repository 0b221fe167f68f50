/*
 * Drives the PQC 3 exchanges on the session's port. Read sends one request, waits for an answer
 * sized for every configured unit and parses it into the records from unit 0. Write takes the
 * side's slice of records, builds the request and unit data once, then repeats both until the unit
 * data is acknowledged. The tails Read stores are the ones UnitData sends back.
 */
#include "komori/KomoriPqc3Sequence.h"

#include "log/LogColour.h"

namespace inkbridge {

namespace {

// STX, the six characters of "0000OK", ETX and two check bytes.
constexpr std::size_t kAcknowledgementLength = 10;

}  // namespace

bool KomoriPqc3Sequence::Read(bool verify) {
  KomoriExchange& exchange = session_.exchange;
  const int units = session_.AllUnits();
  if (!exchange.Send(KomoriPqc3Frames::ReadRequest(session_.protocol))) return false;
  const KomoriPqc3Frames::Bytes answer =
      exchange.WaitPqc3(KomoriPqc3Frames::AnswerLength(units, session_.Keys()));
  // A missing or short answer fails here through ParseAnswer's length check. Without verify, only
  // the tails are replaced.
  const bool passed = KomoriPqc3Frames::ParseAnswer(answer, units, session_.Keys(),
                                                    session_.protocol, !verify, session_.From(0));
  exchange.Text(passed ? "check with succes" : "check failed", passed ? 0 : kRed);
  return passed;
}

KomoriWriteResult KomoriPqc3Sequence::Write(int side) {
  KomoriExchange& exchange = session_.exchange;
  // For example, 8 units with perfector 5 give side 1 units 0..4, side 2 units 5..7, and any other
  // side all 8. With no perfector, side 2 has 0 units and returns kDone without sending.
  int first = 0;
  int count = session_.AllUnits();
  if (side == 1) count = session_.FrontUnits();
  if (side == 2) {
    first = session_.FrontUnits();
    count = session_.BackUnits();
  }
  if (count <= 0) return KomoriWriteResult::kDone;
  const auto units = session_.From(first).first(static_cast<std::size_t>(count));
  const KomoriPqc3Frames::Bytes request = KomoriPqc3Frames::WriteRequest(session_.protocol);
  const KomoriPqc3Frames::Bytes data =
      KomoriPqc3Frames::UnitData(units, first, session_.Keys(), session_.protocol);
  // Protocol 10 reads with the write request, so its console answers it with the units.
  const std::size_t requestAnswer =
      session_.protocol == 10 ? KomoriPqc3Frames::AnswerLength(session_.AllUnits(), session_.Keys())
                              : kAcknowledgementLength;
  // A port failure or a missing answer ends the write at once. Only a wrong answer to the unit
  // data starts another round, which resends both the request and the data.
  for (int round = 1; round <= KomoriSession::kWriteRounds; ++round) {
    // The console answers the request as it pleases (protocol 10 with its units); only the
    // unit data is acknowledged.
    if (!exchange.Send(request)) return KomoriWriteResult::kPortFailed;
    if (exchange.WaitPqc3(requestAnswer).empty()) return KomoriWriteResult::kNoAnswer;
    if (!exchange.Send(data)) return KomoriWriteResult::kPortFailed;
    const KomoriPqc3Frames::Bytes answer = exchange.WaitPqc3(kAcknowledgementLength);
    if (answer.empty()) return KomoriWriteResult::kNoAnswer;
    if (KomoriPqc3Frames::IsAcknowledgement(answer)) return KomoriWriteResult::kDone;
    // The retry message is skipped after the last round; the closing message below replaces it.
    if (round < KomoriSession::kWriteRounds) exchange.Text("Send Data Again1!", kRed);
  }
  exchange.Text("Write Data: wrong answer 10 times, close sequence!", kRed);
  return KomoriWriteResult::kWrongAnswers;
}

}  // namespace inkbridge
