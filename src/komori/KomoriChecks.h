#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace inkbridge {

// The check values that guard the three Komori framings.
class KomoriChecks {
 public:
  // Hex frames: a reflected CRC-16 (polynomial 0xA001) over STX through ETX, register starting at
  // 0xFE56, no final xor. "abc" gives 0xE798.
  static std::uint16_t HexFrameCrc(std::span<const std::uint8_t> bytes);
  // Appends the two check bytes of a hex frame: low byte, then high byte; a CRC of 0 goes out as
  // the characters "00".
  static void AppendHexFrameCheck(std::vector<std::uint8_t>& frame);

  // Z frames: the two's complement of the 8-bit sum of the bytes before the check, the leading
  // "Z" counted as 0.
  static std::uint8_t ZCheck(std::span<const std::uint8_t> frameBeforeCheck);

  // PQC 3 text frames: CRC-16/KERMIT (reflected 0x8408, start 0, no final xor) over the bytes
  // before the check. The leading STX counts as 0x00, which leaves a register of 0 at 0, so it is
  // simply left out. "123456789" gives 0x2189.
  static std::uint16_t Kermit(std::span<const std::uint8_t> bytes);
  // Over frame[1..] as above; appended low byte first.
  static void AppendPqc3Check(std::vector<std::uint8_t>& frame);
};

}  // namespace inkbridge
