/*
 * Builds and parses the PQC 3 text frames as stateless functions. Frame wraps each text in STX and
 * ETX and appends the KomoriChecks check. UnitData lays the units out in the same block layout
 * that ParseAnswer reads, so the sweeps and tails a read stores are sent back unchanged by a
 * write. AnswerStart finds the first STX, and both IsAcknowledgement and ParseAnswer measure from
 * it, so noise before it is skipped.
 */
#include "komori/KomoriPqc3Frames.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "komori/KomoriChecks.h"

namespace inkbridge {

namespace {

// Added to every sweep byte. For example, sweep 10 becomes 0x2A under protocols 6 and 10, and 0x34
// under protocol 4, where the sweep is doubled first.
constexpr std::uint8_t kSweepBase = 0x20;
constexpr std::string_view kAcknowledgementText = "0000OK";

// Clamps the value to what the width can hold (0..99 or 0..999), then left-pads it with '0'. For
// example, Digits(7, 3) gives "007" and Digits(120, 2) gives "99". Only widths 2 and 3 are used
// here.
std::string Digits(int value, int width) {
  std::string text = std::to_string(std::clamp(value, 0, width == 2 ? 99 : 999));
  return std::string(static_cast<std::size_t>(width) - text.size(), '0') + text;
}

}  // namespace

KomoriPqc3Frames::Bytes KomoriPqc3Frames::Frame(std::string_view text) {
  Bytes frame;
  // The four extra bytes are STX, ETX and the two check bytes.
  frame.reserve(text.size() + 4);
  frame.push_back(kStx);
  for (char c : text) frame.push_back(static_cast<std::uint8_t>(c));
  frame.push_back(kEtx);
  KomoriChecks::AppendPqc3Check(frame);
  return frame;
}

KomoriPqc3Frames::Bytes KomoriPqc3Frames::ReadRequest(int protocol) {
  // Protocol 10 reads with its write request, and its console answers that with the units.
  if (protocol == 10) return WriteRequest(protocol);
  return Frame("0000y2KMSc1000        ");
}

KomoriPqc3Frames::Bytes KomoriPqc3Frames::WriteRequest(int protocol) {
  // The explicit length of 23 keeps the embedded zero byte, which a plain literal would end at.
  if (protocol == 4) return Frame(std::string_view("0001edKMSc1000QCSa00\0yC", 23));
  return Frame("0001edKMSb1000QCSd1000C");
}

std::uint8_t KomoriPqc3Frames::SweepByte(int sweep, int protocol) {
  const int value = protocol == 4 ? sweep * 2 : sweep;
  // The clamp keeps a negative or oversized sweep from wrapping when it is cast to a byte.
  return static_cast<std::uint8_t>(std::clamp(value + kSweepBase, 0, 0xFF));
}

// This is the inverse of SweepByte. Integer division drops the odd bit under protocol 4, so byte
// 0x35 gives 10. Bytes below 0x20 give negative sweeps.
int KomoriPqc3Frames::SweepOf(std::uint8_t byte, int protocol) {
  const int value = byte - kSweepBase;
  return protocol == 4 ? value / 2 : value;
}

KomoriPqc3Frames::Bytes KomoriPqc3Frames::UnitData(std::span<const KomoriUnitRecord> units,
                                                   int firstUnit, int keysPerUnit, int protocol) {
  // Clamped to 0..999 so the key count matches its three-digit field.
  const std::size_t keys = static_cast<std::size_t>(std::clamp(keysPerUnit, 0, 999));
  std::string text = "0001edKMSu1000" + Digits(firstUnit + 1, 2) +
                     Digits(static_cast<int>(units.size()), 2) + Digits(keysPerUnit, 3);
  // Pads the 21 characters built so far with '0' to 54. With STX in front, the first unit block
  // then starts at byte 55 (kHead), as in the read answer.
  text.resize(kHead - 1, '0');
  for (const KomoriUnitRecord& unit : units) {
    // The block starts as all '0' characters. An inactive unit therefore keeps '0' in its key
    // area, and the last 12 bytes stay '0'.
    std::string block(keys + kExtra, '0');
    if (unit.active) {
      // Copies at most keys bytes. A shorter key vector leaves the rest of the key area as '0'.
      std::copy_n(unit.keys.begin(), std::min(keys, unit.keys.size()), block.begin());
    }
    int sweep = 0;
    // If inkSweep does not parse, from_chars leaves sweep at 0.
    std::from_chars(unit.inkSweep.data(), unit.inkSweep.data() + unit.inkSweep.size(), sweep);
    block[keys] = static_cast<char>(SweepByte(sweep, protocol));
    // Only a tail of exactly 4 bytes is copied. A unit never read sends '0' characters instead.
    if (unit.tail.size() == kTailBytes)
      std::copy(unit.tail.begin(), unit.tail.end(), block.begin() + keys + 1);
    text += block;
  }
  return Frame(text);
}

KomoriPqc3Frames::Bytes KomoriPqc3Frames::Acknowledgement() {
  return Frame(kAcknowledgementText);
}

// Compares the expected 10-byte frame with the bytes from the first STX. Bytes after it are
// ignored, and an answer with no STX is never an acknowledgement.
bool KomoriPqc3Frames::IsAcknowledgement(std::span<const std::uint8_t> answer) {
  const std::size_t start = AnswerStart(answer);
  if (start == std::string_view::npos) return false;
  const Bytes expected = Acknowledgement();
  return answer.size() - start >= expected.size() &&
         std::equal(expected.begin(), expected.end(),
                    answer.begin() + static_cast<std::ptrdiff_t>(start));
}

// Negative counts are treated as 0. For example, 4 units of 32 keys need (32 + 17) × 4 + 55 = 251
// bytes. ETX and the check are not counted.
std::size_t KomoriPqc3Frames::AnswerLength(int units, int keysPerUnit) {
  return (static_cast<std::size_t>(std::max(keysPerUnit, 0)) + kExtra) *
             static_cast<std::size_t>(std::max(units, 0)) +
         kHead;
}

std::size_t KomoriPqc3Frames::AnswerStart(std::span<const std::uint8_t> received) {
  const auto at = std::find(received.begin(), received.end(), kStx);
  return at == received.end() ? std::string_view::npos
                              : static_cast<std::size_t>(at - received.begin());
}

bool KomoriPqc3Frames::ParseAnswer(std::span<const std::uint8_t> received, int units,
                                   int keysPerUnit, int protocol, bool tailsOnly,
                                   std::span<KomoriUnitRecord> records) {
  // These checks, together with the length check below, keep every block subspan and record index
  // in range.
  if (units <= 0 || keysPerUnit < 0 || static_cast<std::size_t>(units) > records.size()) {
    return false;
  }
  const std::size_t start = AnswerStart(received);
  if (start == std::string_view::npos) return false;
  const auto answer = received.subspan(start);
  if (answer.size() < AnswerLength(units, keysPerUnit)) return false;
  const std::size_t keys = static_cast<std::size_t>(keysPerUnit);
  for (int u = 0; u < units; ++u) {
    const auto block =
        answer.subspan(kHead + static_cast<std::size_t>(u) * (keys + kExtra), keys + kExtra);
    KomoriUnitRecord& record = records[static_cast<std::size_t>(u)];
    // The tail is taken even with tailsOnly, so a non-verifying read still refreshes what the next
    // write sends back.
    record.tail.assign(block.begin() + static_cast<std::ptrdiff_t>(keys + 1),
                       block.begin() + static_cast<std::ptrdiff_t>(keys + 1 + kTailBytes));
    if (tailsOnly) continue;
    record.keys.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(keys));
    record.inkSweep = std::to_string(SweepOf(block[keys], protocol));
  }
  return true;
}

}  // namespace inkbridge
