#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace inkbridge {

// The Shinohara console's ASCII frames, in the controller link style:
//
//   '@' unit(2) header(2) data... FCS(2) '*' CR
//
// unit is always "00"; the FCS is the XOR of every character from '@' to the last data
// character, as two upper-case hex digits. Replies to a write are 11 characters:
//
//   "@00WD" end-code(2) FCS(2) '*' CR        end code "00": accepted
namespace ShinoharaFrames {

inline constexpr int kSelectableUnits = 8;
inline constexpr std::size_t kReplyLength = 11;
inline constexpr int kFirstKeyAddress = 3248;  // unit index 0; each unit 24 words further
inline constexpr int kUnitAddressStep = 24;
inline constexpr int kHighestValue = 9999;  // four digits per value

// The fixed frames, with their check sums.
inline constexpr std::string_view kInitialise = "@**\r";
inline constexpr std::string_view kReadStatusWord = "@00RD3001000155*\r";
inline constexpr std::string_view kWriteWord3204 = "@00WD3204002450*\r";
inline constexpr std::string_view kStartTransfer = "@00WD3001000150*\r";

// The two hex digits of the XOR of the characters.
std::string Fcs(std::string_view characters);
// Closes a frame: characters + FCS + "*" + CR.
std::string Close(std::string_view characters);

// "@00WD3207" + eight digits (position b: '1' + b when unit b is written, else '0'), closed.
std::string UnitSelection(const std::array<bool, kSelectableUnits>& selected);
// "@00WD" + the unit's first address ("%.4d") + one "%.4d" group per value, closed. Values are
// held to 0..9999, so each group keeps its four digits.
std::string UnitKeys(int unitIndex, std::span<const std::int32_t> values);
int UnitAddress(int unitIndex);

// A reply of exactly 11 characters with end code "00".
bool Accepted(std::string_view reply);
// The end code of a reply ("00", "13", ...); empty when the reply is too short.
std::string EndCode(std::string_view reply);

}  // namespace ShinoharaFrames

}  // namespace inkbridge
