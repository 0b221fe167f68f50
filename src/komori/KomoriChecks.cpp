/*
 * Computes the check values appended to Komori frames: a bitwise reflected CRC for hex frames, a
 * negated 8-bit sum for Z frames, and a table-driven CRC for PQC 3 frames. The 256-entry table for
 * the last is built at compile time. The Append methods work over the frame as it stands, so the
 * caller must add every byte the check covers before calling them.
 */
#include "komori/KomoriChecks.h"

#include <array>

namespace inkbridge {

namespace {

constexpr std::uint16_t kHexCrcStart = 0xFE56;
constexpr std::uint16_t kHexCrcPolynomial = 0xA001;
constexpr std::uint16_t kKermitPolynomial = 0x8408;

// Entry i is the register after i alone has gone through eight reflected shift steps, which lets
// Kermit handle a whole byte with one lookup.
constexpr std::array<std::uint16_t, 256> KermitTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t r = static_cast<std::uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) {
      r = (r & 1) != 0 ? static_cast<std::uint16_t>((r >> 1) ^ kKermitPolynomial)
                       : static_cast<std::uint16_t>(r >> 1);
    }
    table[i] = r;
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kKermitTable = KermitTable();

}  // namespace

std::uint16_t KomoriChecks::HexFrameCrc(std::span<const std::uint8_t> bytes) {
  std::uint16_t r = kHexCrcStart;
  for (std::uint8_t byte : bytes) {
    r ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      r = (r & 1) != 0 ? static_cast<std::uint16_t>((r >> 1) ^ kHexCrcPolynomial)
                       : static_cast<std::uint16_t>(r >> 1);
    }
  }
  return r;
}

void KomoriChecks::AppendHexFrameCheck(std::vector<std::uint8_t>& frame) {
  const std::uint16_t crc = HexFrameCrc(frame);
  if (crc == 0) {
    // The console reads two zero bytes as a missing check; it expects the digits.
    frame.push_back('0');
    frame.push_back('0');
    return;
  }
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

std::uint8_t KomoriChecks::ZCheck(std::span<const std::uint8_t> frameBeforeCheck) {
  std::uint8_t sum = 0;
  // Starting at index 1 leaves out the leading "Z". If the bytes after it are 0x01 and 0x02, they
  // sum to 3 and the check is 0xFD, so those bytes plus the check add to 0 modulo 256. An empty or
  // one-byte frame gives 0.
  for (std::size_t i = 1; i < frameBeforeCheck.size(); ++i) {
    sum = static_cast<std::uint8_t>(sum + frameBeforeCheck[i]);
  }
  return static_cast<std::uint8_t>(0 - sum);
}

std::uint16_t KomoriChecks::Kermit(std::span<const std::uint8_t> bytes) {
  std::uint16_t r = 0;
  for (std::uint8_t byte : bytes)
    r = static_cast<std::uint16_t>((r >> 8) ^ kKermitTable[(r ^ byte) & 0xFF]);
  return r;
}

void KomoriChecks::AppendPqc3Check(std::vector<std::uint8_t>& frame) {
  // An empty frame still gets two zero check bytes; otherwise the first byte is skipped as
  // described for Kermit.
  const std::uint16_t crc = frame.empty() ? 0 : Kermit(std::span(frame).subspan(1));
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

}  // namespace inkbridge
