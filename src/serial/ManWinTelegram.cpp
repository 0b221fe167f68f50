/*
 * Builds the telegrams the bridge sends to the stations, and reads back telegrams captured from
 * the relayed streams. Telegram lays out a 14-byte header, one two-byte slot per value and a
 * two-byte sum. UnitSelect and KeyTelegram differ only in code, payload length and values, while
 * the side sets the code and the two address bytes. On the capture side, TakeChunks cuts a stream
 * at each EOT ACK pair into pieces that each start with ENQ. ParseChunk then reads each piece as
 * keys or as a three-digit text.
 */
#include "serial/ManWinTelegram.h"

#include <algorithm>
#include <cstdio>

namespace inkbridge::ManWinTelegram {

namespace {

constexpr std::size_t kHeaderSize = 14;
constexpr std::size_t kTextChunkSize = 19;

// Little-endian: 0x0102 is stored as 02 at at and 01 at at + 1.
void PutWord(Bytes& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Header, values and sum; byte 0 is filled in after the sum, as the sum counts it as 0.
Bytes Telegram(Side side, std::uint8_t code, int unitIndex, std::uint8_t payloadLength,
               std::span<const std::int32_t> values, std::size_t valueCount) {
  // Worked example: 40 values give 14 + 80 + 2 = 96 bytes, and byte 0 later holds 95.
  Bytes t(kHeaderSize + 2 * valueCount + 2, 0);
  const bool port1 = side == Side::kPort1;
  t[1] = 0x80;
  // Bytes 2 and 3 are swapped between sides: port 1 sends 02 01, port 2 sends 01 02.
  t[2] = port1 ? 2 : 1;
  t[3] = port1 ? 1 : 2;
  t[4] = code;
  t[8] = payloadLength;
  PutWord(t, 10, 1);
  PutWord(t, 12, unitIndex + 1);
  for (std::size_t v = 0; v < valueCount; ++v) {
    // Each value takes only the even byte of its slot, cut to its low 8 bits (300 goes out as
    // 0x2C); the odd byte stays 0, and slots past values.size() stay 0 too.
    t[kHeaderSize + 2 * v] = v < values.size() ? static_cast<std::uint8_t>(values[v] & 0xFF) : 0;
  }
  PutWord(t, t.size() - 2, Sum(std::span(t).first(t.size() - 2)));
  t[0] = static_cast<std::uint8_t>(t.size() - 1);
  return t;
}

}  // namespace

std::uint16_t Sum(std::span<const std::uint8_t> bytes) {
  unsigned sum = 0;
  // Starting at index 1 leaves byte 0 out of the sum; the total wraps at 16 bits.
  for (std::size_t i = 1; i < bytes.size(); ++i) sum += bytes[i];
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

Bytes UnitSelect(Side side, int unitIndex) {
  return Telegram(side, side == Side::kPort1 ? 0x18 : 0x17, unitIndex, 4, {}, 0);
}

Bytes KeyTelegram(Side side, int unitIndex, std::span<const std::int32_t> values, int inkKeys) {
  const int keys = std::max(inkKeys, 0);
  // The payload length is (keys + 2) * 2, so 40 keys give 84.
  return Telegram(side, side == Side::kPort1 ? '+' : '*', unitIndex,
                  static_cast<std::uint8_t>((keys + 2) * 2), values,
                  static_cast<std::size_t>(keys));
}

std::vector<Bytes> TakeChunks(Bytes& buffer) {
  std::vector<Bytes> chunks;
  for (;;) {
    static constexpr std::uint8_t kExchangeEnd[] = {kEot, kAck};
    const auto end =
        std::search(buffer.begin(), buffer.end(), std::begin(kExchangeEnd), std::end(kExchangeEnd));
    if (end == buffer.end()) break;
    for (auto at = buffer.begin(); at != end;) {
      // ENQ marks a telegram whose next byte is the length; bytes before an ENQ, and an ENQ right
      // before the end, are skipped.
      if (*at != kEnq || at + 1 == end) {
        ++at;
        continue;
      }
      // A length byte of 95 makes a 97-byte chunk: the ENQ plus a 96-byte telegram. A chunk is cut
      // short at the EOT ACK when fewer bytes are left.
      const std::size_t length = static_cast<std::size_t>(at[1]) + 2;
      const auto chunkEnd = static_cast<std::size_t>(end - at) < length
                                ? end
                                : at + static_cast<std::ptrdiff_t>(length);
      chunks.emplace_back(at, chunkEnd);
      at = chunkEnd;
    }
    // The EOT ACK pair is removed together with everything before it.
    buffer.erase(buffer.begin(), end + 2);
  }
  return chunks;
}

std::optional<Captured> ParseChunk(std::span<const std::uint8_t> chunk, int inkKeys, int units) {
  // Chunk offsets are telegram offsets plus one because of the leading ENQ: chunk[2] is the 0x80
  // byte, chunk[5] the code, chunk[13] the low byte of the unit number.
  if (chunk.size() < kTextChunkSize || chunk[2] != 0x80) return std::nullopt;
  const int unitIndex = chunk[13] - 1;
  if (unitIndex < 0 || unitIndex >= units) return std::nullopt;
  const std::uint8_t code = chunk[5];
  Captured captured;
  captured.unitIndex = unitIndex;
  const std::size_t keys = static_cast<std::size_t>(std::max(inkKeys, 0));
  // Keys need more than keys * 2 + 14 bytes, so 40 keys need at least 95. Each key is the even
  // byte of its slot, read from chunk[15] on and stopping at the chunk's end.
  if ((code == '*' || code == '+') && chunk.size() > keys * 2 + kHeaderSize) {
    for (std::size_t k = 0; k < keys && 15 + 2 * k < chunk.size(); ++k) {
      captured.keys.push_back(chunk[15 + 2 * k]);
    }
    return captured;
  }
  if (chunk.size() != kTextChunkSize) return std::nullopt;
  char text[8];
  // "%.3d" pads to three digits, so a byte of 7 becomes "007".
  std::snprintf(text, sizeof text, "%.3d", chunk[15]);
  captured.text = text;
  if (code == ',' || code == '-') {
    captured.kind = Captured::Kind::kFirstText;
    return captured;
  }
  // A '.' or '/' telegram counts only when chunk[11], the low byte of the header's first word, is
  // 1.
  if ((code == '.' || code == '/') && chunk[11] == 1) {
    captured.kind = Captured::Kind::kSecondText;
    return captured;
  }
  return std::nullopt;
}

}  // namespace inkbridge::ManWinTelegram
