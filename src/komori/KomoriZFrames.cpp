/*
 * Builds and checks protocol 0's binary Z frames as stateless functions. Frame fills the shared
 * header fields, and Close writes the check into the last byte, so Close must come after every
 * other field. PresetBlock turns one record into a 58-byte block and PresetFrame joins the blocks
 * behind one header. ParseUnitAnswer reads the same layout back and saves bytes 44..57 as the
 * tail, so PresetBlock can return the console's settings unchanged.
 */
#include "komori/KomoriZFrames.h"

#include <algorithm>
#include <charconv>

#include "komori/KomoriChecks.h"

namespace inkbridge {

namespace {

constexpr std::uint8_t kSmallZ = 0x7A;
constexpr std::uint8_t kMarker = 0x11;
constexpr std::size_t kUnitSetLength = 28;
constexpr std::size_t kVarnishBytes = 4;

// Low byte first. For example, 0x0104 is written as 0x04 then 0x01.
void PutWord(std::vector<std::uint8_t>& frame, std::size_t at, int value) {
  frame[at] = static_cast<std::uint8_t>(value & 0xFF);
  frame[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// The inverse of PutWord. The caller must ensure at + 1 is inside bytes.
int Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8);
}

void Close(std::vector<std::uint8_t>& frame) {
  // The check covers every byte except the last one, which receives it.
  frame.back() = KomoriChecks::ZCheck(std::span(frame).first(frame.size() - 1));
}

}  // namespace

KomoriZFrames::Bytes KomoriZFrames::Frame(std::uint8_t function, int address, int wordCount,
                                          bool preset, std::span<const std::uint8_t> data) {
  // For example, a read request has no data, so it is 25 + 0 + 1 = 26 bytes, with 23 in the length
  // field and 6 in the data field. Two preset blocks (116 bytes) give 142 bytes, with 139 and 122
  // in those fields.
  Bytes frame(kHead + data.size() + 1, 0);
  frame[0] = kZ;
  PutWord(frame, 1, static_cast<int>(frame.size()) - 3);
  frame[3] = 0xFF;
  frame[4] = kSmallZ;
  frame[7] = kMarker;
  frame[13] = preset ? 1 : 0;
  frame[16] = 1;
  PutWord(frame, 17, static_cast<int>(data.size()) + 6);
  frame[19] = function;
  PutWord(frame, 20, address);
  PutWord(frame, 23, wordCount);
  std::copy(data.begin(), data.end(), frame.begin() + kHead);
  Close(frame);
  return frame;
}

KomoriZFrames::Bytes KomoriZFrames::ReadRequest(int address, int wordCount, bool b19i) {
  return Frame(b19i ? 0x21 : 0x22, address, wordCount, false, {});
}

KomoriZFrames::Bytes KomoriZFrames::PresetFrame(int address, std::span<const Bytes> blocks,
                                                bool b19p) {
  Bytes data;
  for (const Bytes& block : blocks) data.insert(data.end(), block.begin(), block.end());
  // Each 58-byte block is 29 words, so three blocks give a word count of 87.
  return Frame(b19p ? 0x23 : 0x24, address, static_cast<int>(blocks.size()) * kWordsPerUnit, true,
               data);
}

KomoriZFrames::Bytes KomoriZFrames::PresetBlock(const KomoriUnitRecord& unit, int keysPerUnit,
                                                int maxRange) {
  Bytes block(kBlockBytes, 0);
  if (unit.active) {
    // Keys are limited to 44 bytes so they never overwrite the sweep at byte 44.
    const std::size_t keys = std::min<std::size_t>(
        {unit.keys.size(), static_cast<std::size_t>(std::max(keysPerUnit, 0)), kTailFrom});
    std::copy_n(unit.keys.begin(), keys, block.begin());
  }
  // The tail must be exactly the 14 bytes 44..57. Tail index 0 corresponds to block byte 44, so
  // block[45] takes tail[1]. Bytes 48..55 stay 0.
  if (unit.tail.size() == kBlockBytes - kTailFrom) {
    block[45] = unit.tail[45 - kTailFrom];
    block[46] = unit.tail[46 - kTailFrom];
    block[47] = unit.tail[47 - kTailFrom];
    block[56] = unit.tail[56 - kTailFrom];
  }
  int sweep = 0;
  std::from_chars(unit.inkSweep.data(), unit.inkSweep.data() + unit.inkSweep.size(), sweep);
  // For example, sweep 50 with MaxRange 200 gives 100. A MaxRange below 1 is treated as 1, and the
  // result is clamped to a byte.
  block[44] = static_cast<std::uint8_t>(std::clamp(sweep * std::max(maxRange, 1) / 100, 0, 0xFF));
  // Byte 57 is always 1, whatever the tail holds there.
  block[57] = 1;
  return block;
}

KomoriZFrames::Bytes KomoriZFrames::UnitSetFrame(bool twoKeys, int activeUnits) {
  Bytes frame(kUnitSetLength, 0);
  frame[0] = kZ;
  PutWord(frame, 1, 25);
  frame[3] = 0xFF;
  frame[4] = kSmallZ;
  frame[7] = kMarker;
  frame[13] = 2;
  frame[16] = 1;
  PutWord(frame, 17, 8);
  PutWord(frame, 23, 1);
  if (twoKeys) {
    frame[14] = 0xC0;
    // For example, 6 active units give 32, and fewer than 5 units give 30.
    frame[25] = static_cast<std::uint8_t>(activeUnits < 5 ? 30 : activeUnits + 26);
    frame[26] = 0;
  } else {
    frame[14] = 0xC2;
    frame[25] = 0xFF;
    frame[26] = 0xFF;
  }
  Close(frame);
  return frame;
}

KomoriZFrames::Bytes KomoriZFrames::Acknowledgement(std::uint8_t function) {
  // A fixed 11 bytes, with 8 in the length field. Byte 9 stays 0, which is what IsAcknowledgement
  // requires.
  Bytes frame(kAcknowledgementLength, 0);
  frame[0] = kZ;
  PutWord(frame, 1, static_cast<int>(kAcknowledgementLength) - 3);
  frame[3] = 0xFF;
  frame[4] = kSmallZ;
  frame[7] = kMarker;
  frame[8] = function;
  Close(frame);
  return frame;
}

bool KomoriZFrames::IsAcknowledgement(std::span<const std::uint8_t> answer) {
  // The length, the fixed bytes, byte 9 and the check must all match. The function byte is not
  // compared.
  return answer.size() == kAcknowledgementLength && answer[0] == kZ && answer[4] == kSmallZ &&
         answer[7] == kMarker && answer[9] == 0 &&
         KomoriChecks::ZCheck(answer.first(kAcknowledgementLength - 1)) == answer.back();
}

bool KomoriZFrames::ParseUnitAnswer(std::span<const std::uint8_t> answer, int units, int wordCount,
                                    int keysPerUnit, int maxRange, bool tailsOnly,
                                    std::span<KomoriUnitRecord> records,
                                    std::vector<std::uint8_t>* varnish) {
  // These checks, together with the length check, keep every block subspan in range. The word
  // count must equal the one requested.
  if (units <= 0 || static_cast<std::size_t>(units) > records.size()) return false;
  if (answer.size() < static_cast<std::size_t>(units) * kBlockBytes + kHead) return false;
  if (answer[0] != kZ || answer[4] != kSmallZ || answer[7] != kMarker) return false;
  if (Word(answer, 23) != wordCount) return false;
  const std::size_t keys =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(keysPerUnit, 0)), kTailFrom);
  const int range = std::max(maxRange, 1);
  for (int u = 0; u < units; ++u) {
    const auto block =
        answer.subspan(kHead + static_cast<std::size_t>(u) * kBlockBytes, kBlockBytes);
    KomoriUnitRecord& record = records[static_cast<std::size_t>(u)];
    // The tail is taken even with tailsOnly.
    record.tail.assign(block.begin() + kTailFrom, block.end());
    if (tailsOnly) continue;
    record.keys.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(keys));
    // This is the inverse of the preset scaling but can lose precision. For example, with MaxRange
    // 7, sweep 33 is sent as byte 2, which reads back as 28.
    record.inkSweep = std::to_string(block[44] * 100 / range);
  }
  // Byte 44 of the block after the last unit. If the answer is too short, varnish is left as it
  // was and the parse still succeeds.
  const std::size_t varnishAt = kHead + static_cast<std::size_t>(units) * kBlockBytes + kTailFrom;
  if (varnish != nullptr && answer.size() >= varnishAt + kVarnishBytes) {
    varnish->assign(answer.begin() + static_cast<std::ptrdiff_t>(varnishAt),
                    answer.begin() + static_cast<std::ptrdiff_t>(varnishAt + kVarnishBytes));
  }
  return true;
}

}  // namespace inkbridge
