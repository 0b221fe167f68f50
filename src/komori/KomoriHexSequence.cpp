/*
 * Runs the read and write sequences of the hex-framed Komori protocols over the session's
 * exchange. Read dispatches on the framing to one family routine. Each routine sends
 * KomoriHexFrames requests and parses unit blocks into the session's unit records through
 * TakeUnits. With verify the keys and sweep are parsed and checked with retries; without it only
 * the tails are kept. Write picks a WriteVariant for the framing, and Pass sends the header, the
 * unit frames and frame 3, repeating rounds on wrong answers. A two-key session then runs a second
 * pass with command "27".
 */
#include "komori/KomoriHexSequence.h"

#include "log/LogColour.h"

#include <algorithm>

namespace inkbridge {

namespace {

using Bytes = KomoriHexFrames::Bytes;

// The front area runs from word 0x1C to 0x104, which is 232 words, or exactly 8 blocks of 29
// words.
constexpr int kUnitsPerArea = 8;  // front blocks that fit before the back area
constexpr int kControlWords = 0x50;

// For example, 4 units give 4 x 116 + 15 = 479 bytes.
std::size_t UnitsAnswerLength(int units) {
  return static_cast<std::size_t>(units) * KomoriHexFrames::kBlockChars +
         KomoriHexFrames::kAnswerHead;
}

}  // namespace

KomoriHexSequence::KomoriHexSequence(const KomoriSession& session, KomoriFraming framing)
    : session_(session), framing_(framing) {}

Bytes KomoriHexSequence::Answer(std::size_t expected) {
  if (framing_ == KomoriFraming::kHexC) return session_.exchange.WaitUntilEtx();
  return session_.exchange.WaitAnswer(expected);
}

bool KomoriHexSequence::TakeUnits(const Bytes& answer, int first, int count, bool checkCount,
                                  bool tailsOnly) {
  // The console repeats only the low byte of the word count, so 9 units of 29 words (261) must
  // show "05".
  const std::optional<int> expectedCount =
      checkCount ? std::optional<int>(count * KomoriHexFrames::kWordsPerUnit) : std::nullopt;
  return KomoriHexFrames::ParseReadAnswer(answer, count, session_.Keys(), expectedCount, tailsOnly,
                                          session_.From(first));
}

bool KomoriHexSequence::Read(bool verify) {
  switch (framing_) {
    case KomoriFraming::kHexA:
      return ReadFamilyA(verify);
    case KomoriFraming::kHexB:
      return ReadFamilyB(verify);
    case KomoriFraming::kHex5:
      return ReadProtocol5(verify);
    case KomoriFraming::kHexC:
      return ReadFamilyC(verify);
    default:
      return false;
  }
}

bool KomoriHexSequence::ReadFamilyA(bool verify) {
  KomoriExchange& exchange = session_.exchange;
  exchange.Text("Start r ");
  // Each side with units is announced; the answer is waited out but not examined.
  for (const int units : {session_.FrontUnits(), session_.BackUnits()}) {
    const Bytes announce = KomoriHexFrames::Announce(units);
    if (announce.empty()) continue;
    if (!exchange.Send(announce)) return false;
    exchange.WaitAnswer(0);
  }
  // In a combined session, up to 8 units are read from the front area and the rest from the back
  // area. For example, 10 units give records 0..7 from 0x1C and records 8..9 from 0x104.
  const int frontCount =
      session_.Combined() ? std::min(session_.AllUnits(), kUnitsPerArea) : session_.FrontUnits();
  const int backCount = session_.AllUnits() - frontCount;
  Bytes frontAnswer;
  int stale = 0;
  for (const bool back : {false, true}) {
    const int count = back ? backCount : frontCount;
    if (count <= 0) continue;
    const int first = back ? frontCount : 0;
    int attempts = 0;
    for (;;) {
      if (!exchange.Send(KomoriHexFrames::ReadSide(back, count))) return false;
      const Bytes answer = Answer(UnitsAnswerLength(count));
      if (answer.empty()) return false;
      if (!verify) {
        if (!TakeUnits(answer, first, count, true, true)) return false;
        break;
      }
      // A console that has not prepared the back side yet repeats the front side's answer.
      if (back && answer == frontAnswer) {
        if (++stale >= KomoriSession::kReadAttempts) return false;
        continue;
      }
      if (!back) frontAnswer = answer;
      if (TakeUnits(answer, first, count, true, false)) {
        exchange.Text("check with succes");
        break;
      }
      if (++attempts >= KomoriSession::kReadAttempts) return false;
    }
  }
  return true;
}

bool KomoriHexSequence::ReadFamilyB(bool verify) {
  KomoriExchange& exchange = session_.exchange;
  const int units = session_.AllUnits();
  using Request = KomoriHexFrames::FamilyB;
  // Protocol 3 sends only the units request. Any other family B framing first sends status,
  // control and header.
  const std::vector<Request> requests =
      session_.protocol == 3 ? std::vector<Request>{Request::kUnits}
                             : std::vector<Request>{Request::kStatus, Request::kControl,
                                                    Request::kHeader, Request::kUnits};
  // sent also counts the earlier requests, so the units request's retries share the kReadAttempts
  // budget with them.
  int sent = 0;
  for (const Request request : requests) {
    for (;;) {
      if (!exchange.Send(KomoriHexFrames::FamilyBRequest(request, units))) return false;
      ++sent;
      const Bytes answer = Answer(UnitsAnswerLength(units));
      if (answer.empty()) return false;
      // Answers to the requests before the units request only need to be non-empty.
      if (request != Request::kUnits) break;
      if (!verify) return TakeUnits(answer, 0, units, false, true);
      if (TakeUnits(answer, 0, units, false, false)) {
        exchange.Text("check with succes");
        return true;
      }
      if (sent >= KomoriSession::kReadAttempts) return false;
    }
  }
  return false;
}

bool KomoriHexSequence::ReadProtocol5(bool verify) {
  KomoriExchange& exchange = session_.exchange;
  const int units = session_.AllUnits();
  const Bytes request = KomoriHexFrames::FamilyBRequest(KomoriHexFrames::FamilyB::kUnits, units);
  Bytes answer;
  // The console answers with the units only once it has been asked a few times.
  for (int i = 0; i < 4; ++i) {
    if (!exchange.Send(request)) return false;
    answer = Answer(UnitsAnswerLength(units));
  }
  // Only the fourth answer is used; empty answers to the earlier sends do not end the read.
  if (answer.empty()) return false;
  if (!verify) return TakeUnits(answer, 0, units, true, true);
  // Attempt 0 checks the fourth answer again with keys parsed; attempt 1 sends the request once
  // more.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) {
      if (!exchange.Send(request)) return false;
      answer = Answer(UnitsAnswerLength(units));
    }
    if (TakeUnits(answer, 0, units, true, false)) {
      exchange.Text("check with succes2");
      return true;
    }
  }
  return false;
}

bool KomoriHexSequence::ReadFamilyC(bool verify) {
  KomoriExchange& exchange = session_.exchange;
  const int front = session_.FrontUnits();
  const int back = session_.BackUnits();
  bool frontTaken = false;
  // With no back units the back side counts as taken from the start. The front side has no such
  // start, so the read succeeds only when front units exist and were taken.
  bool backTaken = back == 0;
  int sent = 0;
  for (int request = 0; request < 4; ++request) {
    const Bytes frame = KomoriHexFrames::FamilyCRequest(request, front, back);
    if (frame.empty()) continue;
    for (;;) {
      if (!exchange.Send(frame)) return false;
      ++sent;
      const Bytes answer = Answer(0);
      // A request the console does not answer is passed over.
      if (answer.empty() || request == 0) break;
      bool passed = false;
      if (request == 1) {
        passed = KomoriHexFrames::IsControlAnswer(answer, kControlWords);
      } else {
        const bool isBack = request == 3;
        // Without verify only tails are taken, and a block that fails to parse leaves its side
        // untaken without a retry.
        passed = TakeUnits(answer, isBack ? front : 0, isBack ? back : front, true, !verify);
        if (passed) (isBack ? backTaken : frontTaken) = true;
      }
      if (!verify) break;
      if (passed) {
        exchange.Text("check with succes");
        break;
      }
      // sent is shared by all requests, so retries of a later request have fewer tries left.
      if (sent >= KomoriSession::kReadAttempts) return false;
    }
  }
  return frontTaken && backTaken;
}

KomoriHexSequence::WriteVariant KomoriHexSequence::Variant() const {
  switch (framing_) {
    case KomoriFraming::kHexA:
      return {KomoriHexFrames::HeaderKind::kFamilyA,
              KomoriHexFrames::kRoute,
              true,
              true,
              false,
              "Write Data: wrong answer 10 times, close sequence!"};
    case KomoriFraming::kHexC:
      // Family C writes as family A does, on its own route; it has no closing request.
      return {KomoriHexFrames::HeaderKind::kFamilyA,
              KomoriHexFrames::kRouteC,
              true,
              false,
              false,
              "Write Data: wrong answer 10 times, close sequence!"};
    default:
      // Family B, and protocol 5, whose console reads as family B does.
      return {KomoriHexFrames::HeaderKind::kFamilyB,
              KomoriHexFrames::kRoute,
              false,
              false,
              true,
              "Write Data: wrong answer 3 times, close sequence!"};
  }
}

void KomoriHexSequence::PlanFrames(const WriteVariant& variant, int side, UnitFrame& frame1,
                                   UnitFrame& frame2) const {
  const int all = session_.AllUnits();
  const bool combined = session_.Combined();
  frame1 = {0, session_.FrontUnits(), KomoriHexFrames::kFrontAddress};
  frame2 = {session_.FrontUnits(), session_.BackUnits(), KomoriHexFrames::kBackAddress};
  if (combined) {
    // A combined family A write of 10 units sends units 0..7 at 0x1C in frame 1 and units 8..9 at
    // 0x104 in frame 2. A variant that puts combined units in frame 1 sends all 10 from 0x1C and
    // leaves frame 2 empty.
    const int firstArea = variant.combinedInFrame1 ? all : std::min(all, kUnitsPerArea);
    frame1.count = firstArea;
    frame2 = {firstArea, variant.combinedInFrame1 ? 0 : all - firstArea,
              KomoriHexFrames::kBackAddress};
  }
  // Side 2 (lower) keeps frame 1 when combined, because frame 1 then carries back units too. Side
  // 1 drops frame 2 in every case.
  if (side == 2 && !combined) frame1.count = 0;
  if (side == 1) frame2.count = 0;
}

Bytes KomoriHexSequence::UnitsFrame(const WriteVariant& variant, std::string_view command,
                                    const UnitFrame& frame) const {
  std::string blocks;
  for (int u = frame.first; u < frame.first + frame.count; ++u) {
    blocks += KomoriHexFrames::UnitBlockText(session_.units[static_cast<std::size_t>(u)],
                                             session_.Keys());
  }
  return KomoriHexFrames::WriteUnits(command, frame.address, frame.count, blocks, variant.route);
}

// An empty result means the send failed or no answer came; callers treat both as no answer.
Bytes KomoriHexSequence::Exchange(const Bytes& frame) {
  if (!session_.exchange.Send(frame)) return {};
  if (framing_ == KomoriFraming::kHexC) return session_.exchange.WaitUntilEtx();
  return session_.exchange.WaitAnswer(KomoriHexFrames::kWriteAnswerLength);
}

KomoriWriteResult KomoriHexSequence::Pass(const WriteVariant& variant, std::string_view command,
                                          int side) {
  KomoriExchange& exchange = session_.exchange;
  UnitFrame frame1;
  UnitFrame frame2;
  PlanFrames(variant, side, frame1, frame2);
  const Bytes header = KomoriHexFrames::WriteHeader(
      command, KomoriHexFrames::JobHeaderText(variant.header, session_.FrontUnits()),
      variant.route);
  const Bytes frame3 = KomoriHexFrames::Frame3(variant.route);
  // Set when a header was refused. Once a later header is accepted, the round restarts once more
  // from the header before the units go out.
  bool againAfterHeader = false;
  bool gaveUp = false;
  for (int round = 1;; ++round) {
    const Bytes headerAnswer = Exchange(header);
    if (headerAnswer.empty()) return KomoriWriteResult::kNoAnswer;
    // Variants that do not check the header accept any non-empty header answer.
    if (variant.checksHeader && !KomoriHexFrames::IsHeaderAnswer(headerAnswer)) {
      if (round < KomoriSession::kWriteRounds) {
        exchange.Text("Send Data Again1!", kRed);
        againAfterHeader = true;
        continue;
      }
      // After the last round's refused header, the units and frame 3 are still sent once, but the
      // result is kWrongAnswers.
      exchange.Text(variant.giveUpText, kRed);
      gaveUp = true;
    } else if (againAfterHeader && round < KomoriSession::kWriteRounds) {
      // The console took the header only after a repeat: the job starts over once more.
      againAfterHeader = false;
      continue;
    }
    // Unit frame answers only need to be non-empty; their content is not checked.
    for (const UnitFrame* frame : {&frame1, &frame2}) {
      if (frame->count <= 0) continue;
      if (Exchange(UnitsFrame(variant, command, *frame)).empty())
        return KomoriWriteResult::kNoAnswer;
    }
    Bytes answer = Exchange(frame3);
    if (answer.empty()) return KomoriWriteResult::kNoAnswer;
    // Variants that check the header resend frame 3 once at once before the round counts as
    // failed.
    if (!KomoriHexFrames::IsFrame3Answer(answer) && variant.checksHeader) {
      exchange.Text("Send Data Again3!", kRed);
      answer = Exchange(frame3);
      if (answer.empty()) return KomoriWriteResult::kNoAnswer;
    }
    if (!gaveUp && !KomoriHexFrames::IsFrame3Answer(answer)) {
      // A failed frame 3 repeats the whole job from the header, up to kWriteRounds rounds.
      if (round < KomoriSession::kWriteRounds) continue;
      exchange.Text(variant.giveUpText, kRed);
      gaveUp = true;
    }
    break;
  }
  // A job the console did not acknowledge is not reported as written.
  return gaveUp ? KomoriWriteResult::kWrongAnswers : KomoriWriteResult::kDone;
}

KomoriWriteResult KomoriHexSequence::Write(int side) {
  const WriteVariant variant = Variant();
  const KomoriWriteResult first = Pass(variant, KomoriHexFrames::kWrite, side);
  // The second pass runs only after a first pass that ended kDone and only for a two-key session.
  // Family A first sends the closing request.
  if (first != KomoriWriteResult::kDone || !session_.TwoKeys()) return first;
  if (variant.closesFirstPass && Exchange(KomoriHexFrames::Closing()).empty()) {
    return KomoriWriteResult::kNoAnswer;
  }
  return Pass(variant, KomoriHexFrames::kWriteSecondPass, side);
}

}  // namespace inkbridge
