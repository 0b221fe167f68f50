/*
 * Builds the console's ASCII frames: values become four-digit groups, and each frame is closed
 * with two XOR check digits, "*" and CR. A reply is judged by its exact length and its end code.
 */
#include "serial/ShinoharaFrames.h"

#include <algorithm>
#include <cstdio>

namespace inkbridge::ShinoharaFrames {

namespace {

std::string FourDigits(int value) {
  char text[8];
  // Clamped so that each group stays four digits: -5 becomes "0000" and 12000 becomes "9999".
  std::snprintf(text, sizeof text, "%.4d", std::clamp(value, 0, kHighestValue));
  return text;
}

}  // namespace

std::string Fcs(std::string_view characters) {
  unsigned sum = 0;
  for (char c : characters) sum ^= static_cast<unsigned char>(c);
  static constexpr char kHex[] = "0123456789ABCDEF";
  // High nibble first: a sum of 0x3C gives "3C".
  return {kHex[(sum >> 4) & 0x0F], kHex[sum & 0x0F]};
}

std::string Close(std::string_view characters) {
  return std::string(characters) + Fcs(characters) + "*\r";
}

std::string UnitSelection(const std::array<bool, kSelectableUnits>& selected) {
  std::string frame = "@00WD3207";
  for (int b = 0; b < kSelectableUnits; ++b) {
    frame += selected[static_cast<std::size_t>(b)] ? static_cast<char>('1' + b) : '0';
  }
  return Close(frame);
}

int UnitAddress(int unitIndex) {
  // Unit index 2 starts at 3248 + 2 × 24 = 3296.
  return kFirstKeyAddress + kUnitAddressStep * unitIndex;
}

std::string UnitKeys(int unitIndex, std::span<const std::int32_t> values) {
  std::string frame = "@00WD" + FourDigits(UnitAddress(unitIndex));
  for (std::int32_t value : values) frame += FourDigits(value);
  return Close(frame);
}

std::string EndCode(std::string_view reply) {
  // The two characters right after "@00WD".
  return reply.size() < 7 ? std::string() : std::string(reply.substr(5, 2));
}

bool Accepted(std::string_view reply) {
  return reply.size() == kReplyLength && EndCode(reply) == "00";
}

}  // namespace inkbridge::ShinoharaFrames
