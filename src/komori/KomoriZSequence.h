#pragma once

#include "komori/KomoriSequence.h"
#include "komori/KomoriSession.h"
#include "komori/KomoriZFrames.h"

namespace inkbridge {

// The read and write sequences of protocol 0 (binary Z frames). Front units live from word
// 0x001C, back units from 0x0104, as on the hex consoles.
class KomoriZSequence final : public KomoriSequence {
 public:
  explicit KomoriZSequence(const KomoriSession& session) : session_(session) {}

  // Up to five rounds of unit reads (front area, then back area when the press has back units).
  bool Read(bool verify) override;
  // Header read twice, a read for the saved bytes, the preset frames of the side, and with
  // Komori_Send2Keys the unit-set frame; every frame must be acknowledged.
  KomoriWriteResult Write(int side) override;

 private:
  bool ReadArea(int address, int first, int count, bool tailsOnly);
  int WordsOf(int count) const;
  KomoriWriteResult Acknowledged(const KomoriZFrames::Bytes& frame);

  KomoriSession session_;
};

}  // namespace inkbridge
