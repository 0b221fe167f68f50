/*
 * Simulates a Komori console on a serial line as a byte-stream state machine. The protocol number
 * fixes the line settings it hears at and its frame family: Z frames with a length and byte sum,
 * three hex-text variants checked by ConsoleCrc, or PQC3 frames checked by CRC-16/KERMIT. Receive
 * buffers heard bytes in pending_ and the family's Take function cuts whole frames from it; the
 * Answer functions read or write a word-addressed memory_ (for PQC3, per-unit blocks) and queue
 * replies. Faults alter or replace replies, and TakeOutput hands out all queued replies at once.
 */
#include "sim/KomoriConsole.h"

#include <algorithm>

namespace inkbridge {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kNak = 0x15;
constexpr std::uint8_t kZ = 0x5A;
constexpr int kFrontWord = 0x001C;
constexpr int kBackWord = 0x0104;
constexpr int kMemoryWords = 0x0400;
constexpr std::size_t kPqc3Head = 55;
constexpr std::size_t kPqc3Extra = 17;
constexpr std::size_t kPendingLimit = 20000;
// Put in front of every queued answer under the noiseBeforeStx fault.
const Bytes kNoise = {0xFF, 0x00, 0x7E, 0x55};

// The line each protocol's console listens at: baud rate and stop bits.
struct Line {
  int baud;
  int stopBits;
};

// Example: protocol 8 listens at 19200 baud with 2 stop bits; protocols not listed, such as 1, at
// 19200 with 1.
Line LineOf(int protocol) {
  switch (protocol) {
    case 0:
    case 7:
      return {115200, 1};
    case 6:
      return {9600, 1};
    case 2:
    case 8:
    case 9:
      return {19200, 2};
    default:
      return {19200, 1};
  }
}

// The check as the console computes it: register 0x6A7F, polynomial 0x8005 with the register
// shifted left, each byte's bits fed least significant first, the register mirrored at the end.
std::uint16_t ConsoleCrc(std::span<const std::uint8_t> bytes) {
  std::uint16_t r = 0x6A7F;
  for (std::uint8_t byte : bytes) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool in = ((byte >> bit) & 1) != 0;
      const bool top = (r & 0x8000) != 0;
      r = static_cast<std::uint16_t>(r << 1);
      if (in != top) r ^= 0x8005;
    }
  }
  // Reverses the 16 bits: 0x0001 becomes 0x8000.
  std::uint16_t mirrored = 0;
  for (int bit = 0; bit < 16; ++bit) {
    if ((r >> bit) & 1) mirrored = static_cast<std::uint16_t>(mirrored | (0x8000 >> bit));
  }
  return mirrored;
}

// CRC-16/KERMIT bit by bit, over the bytes after STX.
std::uint16_t KermitBitwise(std::span<const std::uint8_t> bytes) {
  // Reflected polynomial 0x8408, start 0, no final xor.
  std::uint16_t r = 0;
  for (std::uint8_t byte : bytes) {
    r ^= byte;
    for (int bit = 0; bit < 8; ++bit)
      r = (r & 1) ? static_cast<std::uint16_t>((r >> 1) ^ 0x8408)
                  : static_cast<std::uint16_t>(r >> 1);
  }
  return r;
}

void AppendConsoleCrc(Bytes& frame) {
  const std::uint16_t crc = ConsoleCrc(frame);
  // A check of zero is sent as two ASCII '0' bytes; TakeHex builds its expected frame the same
  // way, so such frames still compare equal.
  if (crc == 0) {
    frame.push_back('0');
    frame.push_back('0');
  } else {
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  }
}

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int HexByteAt(const std::string& text, std::size_t at) {
  // Two uppercase hex digits to a byte; callers pass text already checked to be hex digits.
  return Digit(text[at]) * 16 + Digit(text[at + 1]);
}

std::string Hex(int value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Only the low 8 bits are written: Hex(0x1A3) gives "A3".
  return {kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
}

int Decimal(const Bytes& bytes, std::size_t at, std::size_t width) {
  int value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    // Any non-digit gives -1 so callers can reject the field: "042" gives 42.
    if (bytes[at + i] < '0' || bytes[at + i] > '9') return -1;
    value = value * 10 + (bytes[at + i] - '0');
  }
  return value;
}

// Only STX and the text; callers add ETX and the check where their family needs them.
Bytes Framed(const std::string& text) {
  Bytes frame;
  frame.push_back(kStx);
  for (char c : text) frame.push_back(static_cast<std::uint8_t>(c));
  return frame;
}

}  // namespace

// Units stay within 1..12, keys within 1..44; frontUnits of 0 or less puts every unit in front,
// otherwise at most all units. Memory is 0x0400 words, 2048 bytes, all zero.
KomoriConsole::KomoriConsole(int protocol, int units, int frontUnits, int keys, Clock& clock)
    : protocol_(protocol),
      units_(std::clamp(units, 1, 12)),
      frontUnits_(frontUnits > 0 ? std::min(frontUnits, std::clamp(units, 1, 12))
                                 : std::clamp(units, 1, 12)),
      keys_(std::clamp(keys, 1, 44)),
      clock_(clock),
      memory_(static_cast<std::size_t>(kMemoryWords) * 2, 0) {
  switch (protocol) {
    case 0:
      family_ = Family::kZ;
      break;
    case 1:
    case 7:
      family_ = Family::kHexA;
      break;
    case 2:
    case 3:
    case 5:
      family_ = Family::kHexB;
      break;
    case 9:
      family_ = Family::kHexC;
      break;
    case 4:
    case 6:
    case 10:
      family_ = Family::kPqc3;
      break;
    default:
      family_ = Family::kNone;
      break;
  }
  // Bytes the console keeps for itself, different per unit, so a test sees them come back.
  for (int u = 0; u < units_; ++u) {
    const std::size_t at = UnitOffset(u);
    // Unit u's bytes from 45 on are 0xA0 + u (unit 2 gets 0xA2); its keys start at 0.
    for (std::size_t b = 45; b < kUnitBytes; ++b)
      memory_[at + b] = static_cast<std::uint8_t>(0xA0 + u);
    // A PQC3 block is keys_ spaces, one space, four letters ('a' for unit 0) and '0' to the end:
    // 36 keys give 53 bytes.
    Bytes block(static_cast<std::size_t>(keys_) + kPqc3Extra, '0');
    std::fill_n(block.begin(), keys_, 0x20);
    block[static_cast<std::size_t>(keys_)] = 0x20;
    for (std::size_t t = 1; t <= 4; ++t)
      block[static_cast<std::size_t>(keys_) + t] = static_cast<std::uint8_t>('a' + u);
    pqc3Units_.push_back(block);
  }
}

std::size_t KomoriConsole::UnitOffset(int unit) const {
  // Each unit is 29 words. Example with frontUnits 4: unit 1 starts at word 57, byte 114; unit 4
  // at word 0x104, byte 520.
  const int word =
      unit < frontUnits_ ? kFrontWord + unit * 29 : kBackWord + (unit - frontUnits_) * 29;
  return static_cast<std::size_t>(word) * 2;
}

bool KomoriConsole::IsBackAddress(int address) const {
  // Only the first back unit's address counts.
  return address == kBackWord;
}

void KomoriConsole::HearLine(int baudRate, int stopBits) {
  const Line line = LineOf(protocol_);
  hearing_ = baudRate == line.baud && stopBits == line.stopBits;
}

void KomoriConsole::Receive(std::span<const std::uint8_t> bytes) {
  if (faults_.silent || bytes.empty()) return;
  if (!hearing_) {
    // At other line settings the bytes arrive as noise.
    bytesUnheard_ += static_cast<int>(bytes.size());
    return;
  }
  if (family_ == Family::kNone) {
    // With no frame family every chunk is answered with a single NAK.
    Queue({kNak}, false);
    return;
  }
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  // Past the limit the whole buffer is dropped, so a stream that never completes a frame cannot
  // grow it without bound.
  if (pending_.size() > kPendingLimit) pending_.clear();
  switch (family_) {
    case Family::kZ:
      TakeZ();
      break;
    case Family::kPqc3:
      TakePqc3();
      break;
    default:
      TakeHex();
      break;
  }
}

std::vector<std::uint8_t> KomoriConsole::TakeOutput() {
  Bytes out;
  for (const Bytes& answer : answers_) out.insert(out.end(), answer.begin(), answer.end());
  answers_.clear();
  return out;
}

std::optional<std::int64_t> KomoriConsole::NextOutputMs() const {
  if (answers_.empty()) return std::nullopt;
  // Queued answers are due at once.
  return clock_.SteadyMs();
}

void KomoriConsole::Queue(Bytes bytes, bool isReadAnswer) {
  if (isReadAnswer) {
    // The full answer is kept before any truncation, for staleBackAnswers to replay; truncation
    // halves it, 20 bytes to 10.
    lastReadAnswer_ = bytes;
    if (faults_.truncated) bytes.resize(bytes.size() / 2);
  }
  // Noise goes in front of every answer, replays included.
  if (faults_.noiseBeforeStx) bytes.insert(bytes.begin(), kNoise.begin(), kNoise.end());
  answers_.push_back(std::move(bytes));
}

void KomoriConsole::TakeHex() {
  for (;;) {
    const auto stx = std::find(pending_.begin(), pending_.end(), kStx);
    pending_.erase(pending_.begin(), stx);
    const auto etx = std::find(pending_.begin(), pending_.end(), kEtx);
    // A frame ends two check bytes after ETX; until both have arrived the bytes stay buffered.
    if (etx == pending_.end() || pending_.end() - etx < 3) return;
    const std::size_t etxAt = static_cast<std::size_t>(etx - pending_.begin());
    const Bytes frame(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(etxAt + 3));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(etxAt + 3));
    const std::string text(frame.begin() + 1, frame.begin() + static_cast<std::ptrdiff_t>(etxAt));
    // The text between STX and ETX must be all uppercase hex digits and at least 22 long, and the
    // frame must match STX, text and ETX with the check recomputed over them; otherwise it is
    // counted and skipped.
    const bool digits = std::all_of(text.begin(), text.end(), [](char c) { return Digit(c) >= 0; });
    Bytes expected(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(etxAt + 1));
    AppendConsoleCrc(expected);
    if (!digits || text.size() < 22 || expected != frame) {
      ++checkErrors_;
      continue;
    }
    ++framesTaken_;
    AnswerHex(text);
  }
}

Bytes KomoriConsole::HexReadAnswer(int address, int countField) const {
  // Reply: "F005000000", the count field, "00", then countField words of memory as hex, two bytes
  // each; bytes past memory read as 00. Example: count 2 at word 0x1C gives bytes 56..59.
  std::string text = "F005000000" + Hex(countField) + "00";
  for (int i = 0; i < countField * 2; ++i) {
    const std::size_t at = static_cast<std::size_t>(address) * 2 + static_cast<std::size_t>(i);
    text += Hex(at < memory_.size() ? memory_[at] : 0);
  }
  Bytes frame = Framed(text);
  frame.push_back(kEtx);
  AppendConsoleCrc(frame);
  return frame;
}

void KomoriConsole::AnswerHex(const std::string& text) {
  const std::string route = text.substr(0, 4);
  const bool familyC = family_ == Family::kHexC;
  // Family C takes two routes, the others one; other frames are dropped unanswered though counted
  // in framesTaken_.
  if (familyC ? (route != "9109" && route != "0009") : route != "F009") return;
  auto answer = [&](const std::string& reply) {
    Bytes frame = Framed(reply);
    // Only family C replies carry ETX and a check; families A and B reply with STX and text alone.
    if (familyC) {
      frame.push_back(kEtx);
      AppendConsoleCrc(frame);
    }
    Queue(std::move(frame), false);
  };
  const std::string flag = text.substr(8, 2);
  if (flag == "02" && text.substr(10, 2) == "C2") {
    answer("F00302C200");
    return;
  }
  // Fields by character: command at 12, address low byte at 14 and high at 16, count at 18, data
  // from 22. Example: "1C00" gives address 0x001C.
  const std::string command = text.substr(12, 2);
  const int address = HexByteAt(text, 14) | (HexByteAt(text, 16) << 8);
  const int count = HexByteAt(text, 18);
  if (flag == "01" && (command == "24" || command == "27")) {
    // Only writes at address 0 are refused; a negative fault count refuses every time, a positive
    // one counts down.
    if (address == 0 && faults_.wrongHeaderAnswers != 0) {
      if (faults_.wrongHeaderAnswers > 0) --faults_.wrongHeaderAnswers;
      answer("F0030E0000");
      return;
    }
    const std::string data = text.substr(22);
    // Each hex pair writes one byte from the word address on; bytes past memory are dropped.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
      const std::size_t at = static_cast<std::size_t>(address) * 2 + i / 2;
      if (at < memory_.size()) memory_[at] = static_cast<std::uint8_t>(HexByteAt(data, i));
    }
    // From the first unit word on, each 116 hex characters (58 bytes, 29 words) count one unit
    // written: 232 characters count 2.
    if (address >= kFrontWord) unitsWritten_ += static_cast<int>(data.size() / 116);
    answer("F003010000");
    return;
  }
  // Which command reads depends on the family; C reads with 02.
  const bool read = family_ == Family::kHexA ? command == "22"
                    : family_ == Family::kHexB
                        ? (command == "22" || command == "25" || command == "30")
                        : command == "02";
  if (read) {
    // The last read answer is replayed instead of the back unit's memory, once one exists; a
    // negative count does so every time. The replay is not queued as a read answer, so it is
    // neither truncated nor kept.
    if (IsBackAddress(address) && faults_.staleBackAnswers != 0 && !lastReadAnswer_.empty()) {
      if (faults_.staleBackAnswers > 0) --faults_.staleBackAnswers;
      Queue(lastReadAnswer_, false);
      return;
    }
    Queue(HexReadAnswer(address, count), true);
    return;
  }
  // Only family A acknowledges commands 20 and 21; other commands get no reply.
  if (family_ == Family::kHexA && (command == "20" || command == "21")) answer("F003000000");
}

void KomoriConsole::TakeZ() {
  for (;;) {
    const auto z = std::find(pending_.begin(), pending_.end(), kZ);
    pending_.erase(pending_.begin(), z);
    if (pending_.size() < 3) return;
    // The length is 16 bits, low byte first, after Z, plus 3 for Z and the length: 5A 17 00 gives
    // 26, the shortest accepted.
    const std::size_t length = static_cast<std::size_t>(pending_[1] | (pending_[2] << 8)) + 3;
    if (length < 26 || length > 5000) {
      // Only the Z is dropped, so the search resumes right after it in case that Z was a data
      // byte.
      pending_.erase(pending_.begin());
      continue;
    }
    if (pending_.size() < length) return;
    const Bytes frame(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i < frame.size(); ++i) sum = static_cast<std::uint8_t>(sum + frame[i]);
    // All bytes after Z, the last included, must sum to 0 mod 256; close sets the last byte to the
    // negated sum of the others so replies meet the same rule.
    if (sum != 0 || frame[4] != 0x7A || frame[7] != 0x11) {
      ++checkErrors_;
      continue;
    }
    ++framesTaken_;
    AnswerZ(frame);
  }
}

void KomoriConsole::AnswerZ(const Bytes& frame) {
  auto close = [](Bytes& out) {
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i + 1 < out.size(); ++i) sum = static_cast<std::uint8_t>(sum + out[i]);
    out.back() = static_cast<std::uint8_t>(0 - sum);
  };
  auto acknowledge = [&](std::uint8_t function, std::uint8_t status) {
    // 11 bytes, so the length field is 8.
    Bytes out = {kZ, 8, 0, 0xFF, 0x7A, 0, 0, 0x11, function, status, 0};
    close(out);
    Queue(std::move(out), false);
  };
  // Function at byte 19, address at 20..21 and count at 23..24, low byte first.
  const std::uint8_t function = frame[19];
  const int address = frame[20] | (frame[21] << 8);
  const int count = frame[23] | (frame[24] << 8);
  // Such a frame is acknowledged with function and status 0, whatever else it holds.
  if (frame[13] == 2) {
    acknowledge(0, 0);
  } else if (function == 0x21 || function == 0x22) {
    // A 25-byte head, count words and the sum byte: count 29 gives 84 bytes and a length field of
    // 81.
    Bytes out(25 + static_cast<std::size_t>(count) * 2 + 1, 0);
    out[0] = kZ;
    out[1] = static_cast<std::uint8_t>((out.size() - 3) & 0xFF);
    out[2] = static_cast<std::uint8_t>((out.size() - 3) >> 8);
    out[3] = 0xFF;
    out[4] = 0x7A;
    out[7] = 0x11;
    out[19] = function;
    out[20] = frame[20];
    out[21] = frame[21];
    out[23] = frame[23];
    out[24] = frame[24];
    for (int i = 0; i < count * 2; ++i) {
      const std::size_t at = static_cast<std::size_t>(address) * 2 + static_cast<std::size_t>(i);
      out[25 + static_cast<std::size_t>(i)] = at < memory_.size() ? memory_[at] : 0;
    }
    close(out);
    if (IsBackAddress(address) && faults_.staleBackAnswers != 0 && !lastReadAnswer_.empty()) {
      if (faults_.staleBackAnswers > 0) --faults_.staleBackAnswers;
      Queue(lastReadAnswer_, false);
      return;
    }
    Queue(std::move(out), true);
  } else if (function == 0x23 || function == 0x24) {
    if (faults_.wrongHeaderAnswers != 0) {
      if (faults_.wrongHeaderAnswers > 0) --faults_.wrongHeaderAnswers;
      acknowledge(function, 1);
      return;
    }
    // Data runs from byte 25 up to the sum byte and is written from the word address; bytes past
    // memory are dropped.
    for (std::size_t i = 25; i + 1 < frame.size(); ++i) {
      const std::size_t at = static_cast<std::size_t>(address) * 2 + (i - 25);
      if (at < memory_.size()) memory_[at] = frame[i];
    }
    unitsWritten_ += static_cast<int>((frame.size() - 26) / kUnitBytes);
    acknowledge(function, 0);
  }
}

void KomoriConsole::TakePqc3() {
  for (;;) {
    const auto stx = std::find(pending_.begin(), pending_.end(), kStx);
    pending_.erase(pending_.begin(), stx);
    // STX, the ten characters compared below and at least one more.
    if (pending_.size() < 12) return;
    std::size_t length = 0;
    const std::string start(pending_.begin() + 1, pending_.begin() + 11);
    // Key bytes can equal ETX, so such a frame's length comes from its head: count at 17 and keys
    // at 19 in decimal. Example: 2 units of 36 keys give 55 + 2 × 53 + 3 = 164 bytes.
    if (start == "0001edKMSu") {
      // Unit data carries raw key bytes: its length comes from its head.
      if (pending_.size() < kPqc3Head) return;
      const int count = Decimal(pending_, 17, 2);
      const int keys = Decimal(pending_, 19, 3);
      if (count < 0 || keys < 0) {
        // A head without digits: only the STX is dropped and the search resumes.
        pending_.erase(pending_.begin());
        continue;
      }
      length = kPqc3Head +
               static_cast<std::size_t>(count) * (static_cast<std::size_t>(keys) + kPqc3Extra) + 3;
    } else {
      const auto etx = std::find(pending_.begin(), pending_.end(), kEtx);
      if (etx == pending_.end()) return;
      // Other frames end at the first ETX, then two check bytes.
      length = static_cast<std::size_t>(etx - pending_.begin()) + 3;
    }
    if (pending_.size() < length) return;
    const Bytes frame(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
    // The check covers everything after STX through ETX and is sent low byte first.
    const std::uint16_t crc = KermitBitwise(std::span(frame).subspan(1, length - 3));
    if (frame[length - 3] != kEtx || frame[length - 2] != (crc & 0xFF) ||
        frame[length - 1] != (crc >> 8)) {
      ++checkErrors_;
      continue;
    }
    ++framesTaken_;
    const std::string text(frame.begin() + 1, frame.end() - 3);
    if (start == "0001edKMSu") {
      // The first unit is 1-based at characters 15..16.
      const int first = Decimal(frame, 15, 2) - 1;
      const int count = Decimal(frame, 17, 2);
      const std::size_t stride = static_cast<std::size_t>(Decimal(frame, 19, 3)) + kPqc3Extra;
      // Unit data with another key count or past the last unit is taken but not answered.
      if (Decimal(frame, 19, 3) != keys_ || first < 0 || first + count > units_) continue;
      if (faults_.wrongHeaderAnswers != 0) {
        if (faults_.wrongHeaderAnswers > 0) --faults_.wrongHeaderAnswers;
        AnswerPqc3("0000NO");
        continue;
      }
      for (int u = 0; u < count; ++u) {
        const auto block = frame.begin() + static_cast<std::ptrdiff_t>(
                                               kPqc3Head + static_cast<std::size_t>(u) * stride);
        pqc3Units_[static_cast<std::size_t>(first + u)].assign(
            block, block + static_cast<std::ptrdiff_t>(stride));
      }
      unitsWritten_ += count;
      AnswerPqc3("0000OK");
      continue;
    }
    const bool readRequest = text == "0000y2KMSc1000        ";
    const bool bRequest = text == "0001edKMSb1000QCSd1000C";
    const bool cRequest = text == std::string("0001edKMSc1000QCSa00\0yC", 23);
    // Example: protocol 10 answers only the second request, with the units; protocol 6 answers the
    // first with the units and the second with OK.
    if ((readRequest && (protocol_ == 4 || protocol_ == 6)) || (bRequest && protocol_ == 10)) {
      Queue(Pqc3ReadAnswer(), true);
    } else if ((bRequest && protocol_ == 6) || (cRequest && protocol_ == 4)) {
      AnswerPqc3("0000OK");
    }
  }
}

void KomoriConsole::AnswerPqc3(const std::string& text) {
  Bytes frame = Framed(text);
  frame.push_back(kEtx);
  const std::uint16_t crc = KermitBitwise(std::span(frame).subspan(1));
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  Queue(std::move(frame), false);
}

Bytes KomoriConsole::Pqc3ReadAnswer() const {
  std::string head = "0000y2KMSc1";
  // Padded with '0' to 54 characters, so with STX the head is kPqc3Head bytes, the same layout as
  // unit data, followed by every unit's block.
  head.resize(kPqc3Head - 1, '0');
  Bytes frame = Framed(head);
  for (const Bytes& block : pqc3Units_) frame.insert(frame.end(), block.begin(), block.end());
  frame.push_back(kEtx);
  const std::uint16_t crc = KermitBitwise(std::span(frame).subspan(1));
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

std::vector<std::uint8_t> KomoriConsole::UnitKeys(int unit) const {
  if (unit < 0 || unit >= units_) return {};
  if (family_ == Family::kPqc3) {
    const Bytes& block = pqc3Units_[static_cast<std::size_t>(unit)];
    // The keys are a block's first keys_ bytes; UnitTail returns the five after them.
    return Bytes(block.begin(), block.begin() + keys_);
  }
  const auto at = memory_.begin() + static_cast<std::ptrdiff_t>(UnitOffset(unit));
  return Bytes(at, at + keys_);
}

void KomoriConsole::SetUnitKeys(int unit, std::span<const std::uint8_t> keys) {
  if (unit < 0 || unit >= units_) return;
  // Keys beyond keys_ are ignored; a shorter list overwrites only the first keys.
  const std::size_t n = std::min(keys.size(), static_cast<std::size_t>(keys_));
  if (family_ == Family::kPqc3) {
    std::copy_n(keys.begin(), n, pqc3Units_[static_cast<std::size_t>(unit)].begin());
  } else {
    std::copy_n(keys.begin(), n, memory_.begin() + static_cast<std::ptrdiff_t>(UnitOffset(unit)));
  }
}

std::vector<std::uint8_t> KomoriConsole::UnitTail(int unit) const {
  if (unit < 0 || unit >= units_) return {};
  if (family_ == Family::kPqc3) {
    const Bytes& block = pqc3Units_[static_cast<std::size_t>(unit)];
    return Bytes(block.begin() + keys_, block.begin() + keys_ + 5);
  }
  const auto at = memory_.begin() + static_cast<std::ptrdiff_t>(UnitOffset(unit));
  // Other families' tail runs from byte 44 to the end of the unit.
  return Bytes(at + 44, at + kUnitBytes);
}

}  // namespace inkbridge
