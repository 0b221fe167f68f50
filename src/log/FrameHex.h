#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace inkbridge {

// The frame logger's picture of bytes: " 0A" for each, upper-case. Looked up in a table of all
// 256 byte values, since a console exchange logs every byte it moves.
struct FrameHex {
  static void Append(std::string& out, std::span<const std::uint8_t> bytes);
};

}  // namespace inkbridge
