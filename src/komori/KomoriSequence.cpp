/*
 * Picks the sequence class from the framing in the protocol's row. The four hex framings share
 * KomoriHexSequence, which is told its framing.
 */
#include "komori/KomoriSequence.h"

#include "komori/KomoriHexSequence.h"
#include "komori/KomoriPqc3Sequence.h"
#include "komori/KomoriProtocol.h"
#include "komori/KomoriZSequence.h"

namespace inkbridge {

std::unique_ptr<KomoriSequence> KomoriSequence::For(const KomoriSession& session) {
  const KomoriFraming framing = KomoriProtocol::Row(session.protocol).framing;
  switch (framing) {
    case KomoriFraming::kZ:
      return std::make_unique<KomoriZSequence>(session);
    case KomoriFraming::kPqc3:
      return std::make_unique<KomoriPqc3Sequence>(session);
    case KomoriFraming::kHexA:
    case KomoriFraming::kHexB:
    case KomoriFraming::kHex5:
    case KomoriFraming::kHexC:
      return std::make_unique<KomoriHexSequence>(session, framing);
    // This case also covers any protocol outside 0..10, since Row gives kNoConsole for them.
    // Callers must handle the null result.
    case KomoriFraming::kNone:
      break;
  }
  return nullptr;
}

}  // namespace inkbridge
