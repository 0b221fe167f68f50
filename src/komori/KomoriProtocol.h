#pragma once

#include <array>
#include <cstddef>

#include "documents/JobVariant.h"
#include "documents/KeyConversion.h"

namespace inkbridge {

// How a Komori console frames its exchanges.
enum class KomoriFraming {
  kZ,     // binary Z frames
  kHexA,  // hex frames, announce and read per side
  kHexB,  // hex frames, status, control, header and unit reads
  kHex5,  // family B's unit read four times, answer checked as family A
  kHexC,  // hex frames with the console's own frame set, answers ending at ETX
  kPqc3,  // PQC 3 text frames
  kNone,  // no console is driven
};

// Everything that differs between the protocols, one row each. The line is opened with parity
// "N", 8 data bits and 8192-byte queues for all of them.
struct KomoriProtocolRow {
  KomoriFraming framing = KomoriFraming::kNone;
  int baudRate = 19200;
  int stopBits = 2;
  bool handshake = false;  // CTS and DSR flow, DSR sensitivity, RTS on, DTR handshake
  KeyRule keyRule = KeyRule::KomoriByte;  // the units the console counts its keys in
  int pqcType = 4;  // the PQC type the auto-detection reports for the protocol

  // The hex framings carry every byte as two hex digits, the keys included.
  constexpr bool HexFramed() const {
    return framing == KomoriFraming::kHexA || framing == KomoriFraming::kHexB ||
           framing == KomoriFraming::kHex5 || framing == KomoriFraming::kHexC;
  }
};

class KomoriProtocol {
 public:
  static constexpr int kHighest = 10;
  // The protocols the auto-detection probes, in this order: 10 answers as 4 and 6 do.
  static constexpr int kHighestProbed = 9;

  // The protocols 0..kHighest, by number. 10 is the PQC 3 console reached with Komori_Type 2;
  // the auto-detection never probes it, and its PQC type is given as 4.
  static constexpr std::array<KomoriProtocolRow, kHighest + 1> kRows = {{
      {KomoriFraming::kZ, 115200, 1, false, KeyRule::KomoriByte, 4},          // 0
      {KomoriFraming::kHexA, 19200, 1, false, KeyRule::KomoriDoubled, 4},     // 1
      {KomoriFraming::kHexB, 19200, 2, true, KeyRule::KomoriDoubled, 4},      // 2
      {KomoriFraming::kHexB, 19200, 1, false, KeyRule::KomoriDoubled, 4},     // 3
      {KomoriFraming::kPqc3, 19200, 1, false, KeyRule::KomoriHalfStep, 3},    // 4
      {KomoriFraming::kHex5, 19200, 1, false, KeyRule::KomoriDoubled, 4},     // 5
      {KomoriFraming::kPqc3, 9600, 1, false, KeyRule::KomoriHalfStep, 3},     // 6
      {KomoriFraming::kHexA, 115200, 1, false, KeyRule::KomoriDoubled, 4},    // 7
      {KomoriFraming::kNone, 19200, 2, false, KeyRule::KomoriDoubleStep, 4},  // 8
      {KomoriFraming::kHexC, 19200, 2, false, KeyRule::KomoriDoubled, 4},     // 9
      {KomoriFraming::kPqc3, 19200, 1, false, KeyRule::KomoriHalfStep, 4},    // 10
  }};
  // Any other number: no console is driven, and a job still reads as protocol 0's.
  static constexpr KomoriProtocolRow kNoConsole{};

  static constexpr const KomoriProtocolRow& Row(int protocol) {
    return protocol >= 0 && protocol <= kHighest ? kRows[static_cast<std::size_t>(protocol)]
                                                 : kNoConsole;
  }

  // The job reader's and ink-key writer's variant for a protocol's console.
  static JobVariant JobVariantFor(int protocol) {
    return JobVariant::Komori(protocol, Row(protocol).keyRule);
  }
};

}  // namespace inkbridge
