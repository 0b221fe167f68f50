#pragma once

#include <memory>

#include "komori/KomoriSession.h"

namespace inkbridge {

// The read and write sequence of one Komori framing, on the session it was made for.
class KomoriSequence {
 public:
  virtual ~KomoriSequence() = default;

  // Reads the units into the session's records. With verify the answers are checked, repeated as
  // the framing allows and taken whole; without it only the saved tails are taken. True when the
  // console's answer was taken.
  virtual bool Read(bool verify) = 0;
  // Writes the units of the side (1 upper, 2 lower, anything else both).
  virtual KomoriWriteResult Write(int side) = 0;

  // The sequence of the session's protocol, as its row in the protocol table names it; null for
  // a protocol that drives no console.
  static std::unique_ptr<KomoriSequence> For(const KomoriSession& session);
};

}  // namespace inkbridge
