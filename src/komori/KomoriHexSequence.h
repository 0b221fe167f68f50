#pragma once

#include <string_view>

#include "komori/KomoriHexFrames.h"
#include "komori/KomoriProtocol.h"
#include "komori/KomoriSequence.h"
#include "komori/KomoriSession.h"

namespace inkbridge {

// The read and write sequences of the hex-framed consoles (families A, B and C, and protocol 5).
class KomoriHexSequence final : public KomoriSequence {
 public:
  KomoriHexSequence(const KomoriSession& session, KomoriFraming framing);

  // Without verify one answer per request is taken for its saved tails only. True when every
  // side that has units was taken.
  bool Read(bool verify) override;
  // Frames 0 to 3, and with Komori_Send2Keys a second pass with command "27".
  KomoriWriteResult Write(int side) override;

 private:
  // How the families' writes differ.
  struct WriteVariant {
    KomoriHexFrames::HeaderKind header;
    std::string_view route;
    bool checksHeader;      // the header answer is compared, and frame 3 is resent once
    bool closesFirstPass;   // the closing request comes before the second pass
    bool combinedInFrame1;  // with FB_transfer_combined frame 1 carries every unit
    const char* giveUpText;
  };
  struct UnitFrame {
    int first = 0;
    int count = 0;
    int address = 0;
  };

  bool ReadFamilyA(bool verify);
  bool ReadFamilyB(bool verify);
  bool ReadProtocol5(bool verify);
  bool ReadFamilyC(bool verify);
  // Takes a unit read answer for count units from first.
  bool TakeUnits(const KomoriHexFrames::Bytes& answer, int first, int count, bool checkCount,
                 bool tailsOnly);
  KomoriHexFrames::Bytes Answer(std::size_t expected);

  WriteVariant Variant() const;
  void PlanFrames(const WriteVariant& variant, int side, UnitFrame& frame1,
                  UnitFrame& frame2) const;
  KomoriHexFrames::Bytes UnitsFrame(const WriteVariant& variant, std::string_view command,
                                    const UnitFrame& frame) const;
  KomoriWriteResult Pass(const WriteVariant& variant, std::string_view command, int side);
  // Sends a frame and waits for its 11-byte answer; empty when none came.
  KomoriHexFrames::Bytes Exchange(const KomoriHexFrames::Bytes& frame);

  KomoriSession session_;
  KomoriFraming framing_;
};

}  // namespace inkbridge
