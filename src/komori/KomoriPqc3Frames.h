#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "komori/KomoriUnitRecord.h"

namespace inkbridge {

// The text frames of the PQC 3 consoles (protocols 4, 6, 10), as pure functions. Every frame ends
// with ETX and the CRC-16/KERMIT of the bytes after STX, low byte first.
//   read (4, 6)       STX "0000" "y2KMSc1" "000" 8 blanks ETX check            26 bytes
//   write (4)         STX "0001" "edKMSc" "1" "000" "QCSa00" 0x00 "y" "C" ETX check  27 bytes
//   read (10), write (6, 10)  STX "0001" "edKMSb" "1" "000" "QCSd" "1" "000" "C" ETX check
// Read answer: anything before the first STX is noise; from that STX, 55 bytes of head, then per
// unit (keys + 17 bytes): the key bytes, one ink-sweep byte (sweep + 0x20 for 6 and 10,
// sweep x 2 + 0x20 for 4), 4 bytes the console keeps (the saved tail), 12 bytes the bridge does
// not read.
//
// Unit data, sent after the write request, in the read answer's layout so the console stores
// what it reports:
//   [0] STX  [1..4] "0001"  [5..10] "edKMSu"  [11] "1"  [12..14] "000"
//   [15..16] first unit (1-based) and [17..18] unit count, two decimal digits each
//   [19..21] keys per unit, three decimal digits  [22..54] "0"
//   [55..] one block per unit as in the read answer, the last 12 bytes "0"  ETX check
// An inactive unit sends "0" characters in its key area, and still its ink sweep and tail.
// The console acknowledges the unit data with STX "0000" "OK" ETX check (10 bytes).
class KomoriPqc3Frames {
 public:
  using Bytes = std::vector<std::uint8_t>;

  static constexpr std::uint8_t kStx = 0x02;
  static constexpr std::uint8_t kEtx = 0x03;
  static constexpr std::size_t kHead = 55;
  static constexpr std::size_t kExtra = 17;  // block bytes beyond the keys
  static constexpr std::size_t kTailBytes = 4;

  static Bytes ReadRequest(int protocol);
  static Bytes WriteRequest(int protocol);
  static Bytes UnitData(std::span<const KomoriUnitRecord> units, int firstUnit, int keysPerUnit,
                        int protocol);
  static Bytes Acknowledgement();
  static bool IsAcknowledgement(std::span<const std::uint8_t> answer);

  // The bytes an answer for units units needs from its STX on.
  static std::size_t AnswerLength(int units, int keysPerUnit);
  // Where the answer starts: the first STX; npos when there is none.
  static std::size_t AnswerStart(std::span<const std::uint8_t> received);
  // Checks and takes units blocks into records (keys, sweep, tail), or only the tails.
  static bool ParseAnswer(std::span<const std::uint8_t> received, int units, int keysPerUnit,
                          int protocol, bool tailsOnly, std::span<KomoriUnitRecord> records);

  // The ink-sweep byte of a sweep value, and back, for the protocol.
  static std::uint8_t SweepByte(int sweep, int protocol);
  static int SweepOf(std::uint8_t byte, int protocol);

 private:
  static Bytes Frame(std::string_view text);
};

}  // namespace inkbridge
