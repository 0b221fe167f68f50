#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "komori/KomoriUnitRecord.h"

namespace inkbridge {

// The hex frames of the PQC 4 Komori consoles (protocols 1, 2, 3, 5, 7, 9), as pure functions.
//
// Request, every character from offset 1 to ETX an uppercase hex digit:
//   [0] STX  [1..4] route "F009"  [5..8] "FFFF"  [9..10] "01" write / "00" read or control
//   [11..12] "00"  [13..14] command  [15..18] start word, low byte first ("1C00" = 0x001C)
//   [19..22] word count, low byte first, high byte always "00" (count mod 256)
//   [23..] write data, 4 characters per word, bytes in memory order  ETX  CRC low, CRC high
// Console memory, in 16-bit words: 0x0000..0x001B job header, front unit blocks from 0x001C,
// back unit blocks from 0x0104. Unit block, 29 words = 116 characters:
//   [0..87] 44 key bytes, two hex digits each (keys per unit filled, the rest "0")
//   [88..89] ink sweep x 2
//   [90..115] 13 bytes the bridge keeps from the last read and sends back unchanged
// Read answer: STX "F005000000" [11..12] the requested count's digits "00" [15..] unit blocks.
// Write answers, 11 bytes: STX "F003010000" after the job header (10 bytes compared), STX
// "F00302C200" after frame 3.
class KomoriHexFrames {
 public:
  using Bytes = std::vector<std::uint8_t>;

  static constexpr std::uint8_t kStx = 0x02;
  static constexpr std::uint8_t kEtx = 0x03;
  static constexpr int kHeaderWords = 28;
  static constexpr int kFrontAddress = 0x001C;
  static constexpr int kBackAddress = 0x0104;
  static constexpr int kWordsPerUnit = 29;
  static constexpr int kBlockChars = 116;
  static constexpr int kKeyChars = 88;  // 44 key bytes
  static constexpr int kTailChars = 26;
  static constexpr std::size_t kAnswerHead = 15;  // bytes before the first unit block
  static constexpr std::size_t kWriteAnswerLength = 11;
  static constexpr std::string_view kRoute = "F009";
  // Family C's route for reads of unit data and for writes (its status request goes to "0009").
  static constexpr std::string_view kRouteC = "9109";
  static constexpr std::string_view kWrite = "24";
  static constexpr std::string_view kWriteSecondPass = "27";

  // Two uppercase hex digits of the low byte of value.
  static std::string HexByte(int value);
  static Bytes Request(std::string_view route, bool write, std::string_view command, int address,
                       int wordCount, std::string_view data = {});

  // Family A (1, 7). Announce and read of one side; empty when the side has no units.
  static Bytes Announce(int units);
  static Bytes ReadSide(bool back, int units, std::string_view route = kRoute);
  // Frames 0, 1 and 2: the job header, or unit blocks from a start address. command is "24", or
  // "27" in the second pass of a two-key write.
  static Bytes WriteHeader(std::string_view command, std::string_view headerText,
                           std::string_view route = kRoute);
  static Bytes WriteUnits(std::string_view command, int address, int units, std::string_view blocks,
                          std::string_view route = kRoute);
  // Frame 3, 30 bytes: STX route "FFFF02C20000000100FFFF" ETX check.
  static Bytes Frame3(std::string_view route = kRoute);
  // Frame 10, the closing request of a two-key write.
  static Bytes Closing();

  // Family B's requests, in the order a full read sends them (5 sends only kUnits).
  enum class FamilyB { kStatus, kControl, kHeader, kUnits };
  static Bytes FamilyBRequest(FamilyB request, int allUnits);
  // Family C (9): 0 status, 1 control, 2 front unit blocks, 3 back unit blocks (empty when the
  // side has no units).
  static Bytes FamilyCRequest(int number, int frontUnits, int backUnits);

  enum class HeaderKind { kFamilyA, kFamilyB };
  // The 56 bytes of the job header as 112 hex characters.
  static std::string JobHeaderText(HeaderKind kind, int frontUnits);
  // One unit block, 116 characters: each key number as two hex digits; an inactive unit sends
  // "0" in its key area; a unit never read sends "0" in its tail.
  static std::string UnitBlockText(const KomoriUnitRecord& unit, int keysPerUnit);

  static bool IsHeaderAnswer(std::span<const std::uint8_t> answer);
  static bool IsFrame3Answer(std::span<const std::uint8_t> answer);
  // Checks a read answer for units blocks and, when it passes, takes each block into
  // records[0..units-1]: the key numbers, the ink sweep (byte / 2) and the tail, or only the
  // tail with tailsOnly. expectedCount: the word count the answer must repeat (family A).
  // A key's two characters are read as far as they are hex digits, as the console reads them:
  // "7" then a blank is 7, a blank first is 0.
  static bool ParseReadAnswer(std::span<const std::uint8_t> answer, int units, int keysPerUnit,
                              std::optional<int> expectedCount, bool tailsOnly,
                              std::span<KomoriUnitRecord> records);
  // Checks the envelope of a control answer: the read answer's first bytes and the count.
  static bool IsControlAnswer(std::span<const std::uint8_t> answer, int expectedCount);
};

}  // namespace inkbridge
