/*
 * Reads and writes a console's unit settings with binary Z frames over the session's exchange.
 * Read asks for the front area and, when the session has back units, the back area, parsing each
 * answer into the session's unit records and varnish value. Write sends two header reads, rereads
 * the console, then sends one preset frame per chosen area and, for two-key sessions, a unit-set
 * frame. Every write frame must be acknowledged before the next goes out.
 */
#include "komori/KomoriZSequence.h"

#include "log/LogColour.h"

#include <vector>

namespace inkbridge {

int KomoriZSequence::WordsOf(int count) const {
  // With varnish on, one extra unit's worth of words is requested, so a count of 4 asks for 5 *
  // kWordsPerUnit words.
  return (count + (session_.config.GetKomoriVarnish() ? 1 : 0)) * KomoriZFrames::kWordsPerUnit;
}

bool KomoriZSequence::ReadArea(int address, int first, int count, bool tailsOnly) {
  const int words = WordsOf(count);
  if (!session_.exchange.Send(
          KomoriZFrames::ReadRequest(address, words, session_.config.GetKomoriB19I() == 1))) {
    return false;
  }
  // Two bytes per word plus the frame head and one more byte, so 10 words wait for 20 + kHead + 1
  // bytes.
  const std::size_t expected = static_cast<std::size_t>(words) * 2 + KomoriZFrames::kHead + 1;
  const KomoriZFrames::Bytes answer = session_.exchange.WaitAnswer(expected);
  // The parsed units land in the session's records from index first on; tailsOnly is set by Read
  // when it is not verifying.
  return KomoriZFrames::ParseUnitAnswer(answer, count, words, session_.Keys(),
                                        session_.config.GetMaxRange(), tailsOnly,
                                        session_.From(first), &session_.varnish);
}

bool KomoriZSequence::Read(bool verify) {
  const int front = session_.FrontUnits();
  const int back = session_.BackUnits();
  for (int round = 0; round < KomoriSession::kReadAttempts; ++round) {
    const bool frontTaken = ReadArea(KomoriZFrames::kFrontAddress, 0, front, !verify);
    // With no back units the back request is never sent and counts as taken.
    const bool backTaken = back == 0 || ReadArea(KomoriZFrames::kBackAddress, front, back, !verify);
    if (frontTaken && backTaken) {
      session_.exchange.Text("check with succes");
      return true;
    }
    // A plain read gets one round; only a verifying read retries, and each retry reads both areas
    // again.
    if (!verify) return false;
  }
  return false;
}

KomoriWriteResult KomoriZSequence::Acknowledged(const KomoriZFrames::Bytes& frame) {
  if (!session_.exchange.Send(frame)) return KomoriWriteResult::kPortFailed;
  const KomoriZFrames::Bytes answer =
      session_.exchange.WaitAnswer(KomoriZFrames::kAcknowledgementLength);
  // An empty answer means nothing came back; any other answer that is not an acknowledgement ends
  // the write as wrong answers.
  if (answer.empty()) return KomoriWriteResult::kNoAnswer;
  if (!KomoriZFrames::IsAcknowledgement(answer)) {
    session_.exchange.Text("Write Data: wrong answer, close sequence!", kRed);
    return KomoriWriteResult::kWrongAnswers;
  }
  return KomoriWriteResult::kDone;
}

KomoriWriteResult KomoriZSequence::Write(int side) {
  KomoriExchange& exchange = session_.exchange;
  const bool b19i = session_.config.GetKomoriB19I() == 1;
  bool heard = false;
  for (int i = 0; i < 2; ++i) {
    if (!exchange.Send(KomoriZFrames::HeaderRead(b19i))) return KomoriWriteResult::kPortFailed;
    // Both header reads are always sent; one non-empty answer of the two is enough, and its
    // content is not checked.
    heard = !exchange.WaitAnswer(KomoriZFrames::kAcknowledgementLength).empty() || heard;
  }
  if (!heard) return KomoriWriteResult::kNoAnswer;
  // The settings and unit bytes go back as the console holds them now.
  Read(false);

  const int front = session_.FrontUnits();
  const int back = session_.BackUnits();
  const int keys = session_.Keys();
  const int maxRange = session_.config.GetMaxRange();
  const bool b19p = session_.config.GetKomoriB19P() == 1;
  struct Area {
    int address;
    int first;
    int count;
  };
  std::vector<Area> areas;
  // Side 1 sends only the front area, side 2 only the back, any other value both.
  if (side != 2) areas.push_back({KomoriZFrames::kFrontAddress, 0, front});
  if (side != 1 && back > 0) areas.push_back({KomoriZFrames::kBackAddress, front, back});
  int activeUnits = 0;
  for (const Area& area : areas) {
    std::vector<KomoriZFrames::Bytes> blocks;
    for (int u = area.first; u < area.first + area.count; ++u) {
      const KomoriUnitRecord& unit = session_.units[static_cast<std::size_t>(u)];
      // Only units of the areas being sent are counted, so a one-sided write reports that side's
      // active units.
      if (unit.active) ++activeUnits;
      blocks.push_back(KomoriZFrames::PresetBlock(unit, keys, maxRange));
    }
    if (blocks.empty()) continue;
    const KomoriWriteResult result =
        Acknowledged(KomoriZFrames::PresetFrame(area.address, blocks, b19p));
    // The first failed frame ends the write, so later areas are not sent.
    if (result != KomoriWriteResult::kDone) return result;
  }
  if (session_.TwoKeys()) return Acknowledged(KomoriZFrames::UnitSetFrame(true, activeUnits));
  return KomoriWriteResult::kDone;
}

}  // namespace inkbridge
