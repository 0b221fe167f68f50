/*
 * Turns bytes into the frame logger's hex text, three characters per byte, from a table built at
 * compile time.
 */
#include "log/FrameHex.h"

#include <array>

namespace inkbridge {

namespace {

constexpr std::size_t kCell = 3;  // " 0A"

constexpr std::array<char, 256 * kCell> MakeTable() {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<char, 256 * kCell> table{};
  for (std::size_t b = 0; b < 256; ++b) {
    table[b * kCell] = ' ';
    table[b * kCell + 1] = kDigits[b >> 4];
    // Byte 0x3C, for example, gets the cell " 3C".
    table[b * kCell + 2] = kDigits[b & 0xF];
  }
  return table;
}

constexpr std::array<char, 256 * kCell> kTable = MakeTable();

}  // namespace

void FrameHex::Append(std::string& out, std::span<const std::uint8_t> bytes) {
  const std::size_t start = out.size();
  // The string grows once for all bytes and is then filled in place, so 4 bytes add 12 characters.
  out.resize(start + bytes.size() * kCell);
  char* at = out.data() + start;
  for (std::uint8_t b : bytes) {
    const char* cell = kTable.data() + static_cast<std::size_t>(b) * kCell;
    at[0] = cell[0];
    at[1] = cell[1];
    at[2] = cell[2];
    at += kCell;
  }
}

}  // namespace inkbridge
