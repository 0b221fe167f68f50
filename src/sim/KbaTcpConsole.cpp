/*
 * Frames a byte stream for a KbaConsole. Receive appends bytes to buffer_ and, while MessageLength
 * can tell the front message's length and the buffer holds all of it, passes its type and the
 * payload after the 11-byte header to the console, then drops it. TakeOutput frames every due
 * answer with the same header.
 */
#include "sim/KbaTcpConsole.h"

namespace inkbridge {

namespace {

constexpr std::size_t kHeader = 11;

std::uint32_t BigEndian(std::span<const std::uint8_t> bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

long KbaTcpConsole::MessageLength() const {
  // The header plus six bytes are needed because payload byte 5 chooses the key-data length; a
  // registration is 64 bytes whatever follows.
  if (buffer_.size() < kHeader + 6) return 0;
  const std::span<const std::uint8_t> bytes(buffer_);
  const std::uint32_t value = BigEndian(bytes.first(4));
  const std::uint32_t type = BigEndian(bytes.subspan(4, 4));
  if (type == KbaConsole::kRegistrationType) return 64;
  if (type != KbaConsole::kMessageType) return -1;
  if (value == 10) return 22;
  if (value != 150) return -1;
  const std::uint8_t code = bytes[kHeader + 1];
  if (code == 0x00) return 28;
  // Payload byte 5 is the pair count: 40 gives 11 + 88 = 99 bytes, anything else 158.
  return static_cast<long>(kHeader) + (bytes[kHeader + 5] == 40 ? 88 : 147);
}

void KbaTcpConsole::Receive(std::span<const std::uint8_t> bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  for (;;) {
    const long length = MessageLength();
    if (length < 0) {
      // Nothing after a broken header can be trusted.
      ++framingErrors_;
      buffer_.clear();
      return;
    }
    // With the length unknown or the message incomplete, the bytes stay buffered until more
    // arrive.
    if (length == 0 || buffer_.size() < static_cast<std::size_t>(length)) return;
    const std::span<const std::uint8_t> message(buffer_.data(), static_cast<std::size_t>(length));
    console_.Receive(BigEndian(message.subspan(4, 4)), message.subspan(kHeader));
    buffer_.erase(buffer_.begin(), buffer_.begin() + length);
  }
}

std::vector<std::uint8_t> KbaTcpConsole::TakeOutput() {
  std::vector<std::uint8_t> out;
  for (const KbaConsole::Answer& answer : console_.TakeAnswers()) {
    // The header is value, type and three zero bytes. Example: a 9-byte poll answer gets value 10,
    // 9 payload bytes and 2 zero bytes, 22 in all; a 151-byte read record gets value 151 and no
    // padding.
    const bool shortAnswer = answer.payload.size() <= 11;
    PutBigEndian(out, shortAnswer ? 10 : static_cast<std::uint32_t>(answer.payload.size()));
    PutBigEndian(out, answer.type);
    out.insert(out.end(), 3, 0);
    out.insert(out.end(), answer.payload.begin(), answer.payload.end());
    // Short answers fill their 22 bytes.
    if (shortAnswer) out.insert(out.end(), 11 - answer.payload.size(), 0);
  }
  return out;
}

}  // namespace inkbridge
