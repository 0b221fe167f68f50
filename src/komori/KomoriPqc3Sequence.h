#pragma once

#include "komori/KomoriPqc3Frames.h"
#include "komori/KomoriSession.h"

namespace inkbridge {

// The read and write sequences of the PQC 3 consoles (protocols 4, 6, 10).
class KomoriPqc3Sequence {
 public:
  explicit KomoriPqc3Sequence(KomoriSession& session) : session_(session) {}

  // One read request; the answer carries every unit.
  bool Read(bool verify);
  // Rounds of write request and unit data (the side's units only) until the console
  // acknowledges the unit data, at most eleven.
  KomoriWriteResult Write(int side);

 private:
  KomoriSession& session_;
};

}  // namespace inkbridge
