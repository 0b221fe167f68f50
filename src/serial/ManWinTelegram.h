#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace inkbridge {

// The MAN WIN console's line: two stations talk through the bridge, each telegram announced
// with ENQ, taken up with EOT and acknowledged with ACK. A telegram, numbers little-endian:
//
//   0     length - 1 (the index of the last byte)
//   1     0x80
//   2     destination station     (2 towards port 1's station, 1 towards port 2's)
//   3     source station          (1 on port 1, 2 on port 2)
//   4     code
//   5..7  0
//   8..9  payload length in bytes (from offset 10 up to the sum)
//   10..11  1
//   12..13  unit number, 1-based
//   14..    one word per value: the value in the low byte, 0 in the high byte
//   last 2  sum of every byte before it, byte 0 counted as 0
namespace ManWinTelegram {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kEnq = 0x05;  // request to send
inline constexpr std::uint8_t kEot = 0x04;  // ready to receive
inline constexpr std::uint8_t kAck = 0x06;  // telegram taken

enum class Side { kPort1, kPort2 };

// The unit selection (code 0x18 on port 1, 0x17 on port 2), 16 bytes.
Bytes UnitSelect(Side side, int unitIndex);
// The keys of a unit (code '+' on port 1, '*' on port 2), 16 + 2 x inkKeys bytes; values beyond
// those given are 0.
Bytes KeyTelegram(Side side, int unitIndex, std::span<const std::int32_t> values, int inkKeys);
// The 16-bit sum of the bytes, the first taken as 0.
std::uint16_t Sum(std::span<const std::uint8_t> bytes);

// What the bridge keeps of a telegram it saw pass between the stations.
struct Captured {
  enum class Kind { kKeys, kFirstText, kSecondText };
  Kind kind = Kind::kKeys;
  int unitIndex = 0;
  std::vector<std::int32_t> keys;  // kKeys
  std::string text;                // the texts: the value as "%.3d"
};

// Cuts every completed exchange (everything up to an EOT followed by ACK) out of a stream's
// capture buffer and returns its chunks: each starts with ENQ and runs for the length its
// telegram gives (shorter where the exchange ends first). What follows the last EOT ACK stays.
std::vector<Bytes> TakeChunks(Bytes& buffer);
// A chunk as captured: a key telegram of a unit below units, or a per-unit value; nullopt for
// anything else.
std::optional<Captured> ParseChunk(std::span<const std::uint8_t> chunk, int inkKeys, int units);

}  // namespace ManWinTelegram

}  // namespace inkbridge
