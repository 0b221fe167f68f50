#pragma once

#include "komori/KomoriPqc3Frames.h"
#include "komori/KomoriSequence.h"
#include "komori/KomoriSession.h"

namespace inkbridge {

// The read and write sequences of the PQC 3 consoles (protocols 4, 6, 10).
class KomoriPqc3Sequence final : public KomoriSequence {
 public:
  explicit KomoriPqc3Sequence(const KomoriSession& session) : session_(session) {}

  // One read request; the answer carries every unit.
  bool Read(bool verify) override;
  // Rounds of write request and unit data (the side's units only) until the console
  // acknowledges the unit data, at most eleven.
  KomoriWriteResult Write(int side) override;

 private:
  KomoriSession session_;
};

}  // namespace inkbridge
