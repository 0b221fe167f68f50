/*
 * Frames and unframes System 90 messages with a two-byte additive sum and byte stuffing, and
 * splits a byte stream into messages at each carriage return.
 */
#include "sim/Web90Line.h"

namespace inkbridge {

namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kDle = 0x10;
constexpr std::size_t kLongest = 2000;

bool Special(std::uint8_t b) {
  return b == 0x01 || b == kCr || b == kDle || b == 0x11 || b == 0x13;
}

}  // namespace

Web90Line::Bytes Web90Line::Message(const Bytes& body) {
  unsigned sum = 0;
  // The sum covers every body byte, b0 included. Only its low 16 bits are sent, high byte first.
  for (std::uint8_t b : body) sum += b;
  Bytes plain = body;
  plain.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xFF));
  plain.push_back(static_cast<std::uint8_t>(sum & 0xFF));
  Bytes out = {0x01};
  for (std::size_t i = 1; i < plain.size(); ++i) {
    // Stuffing starts after the start byte. For example, a 0x11 goes out as 0x10 0x22.
    if (Special(plain[i])) {
      out.push_back(kDle);
      out.push_back(static_cast<std::uint8_t>(plain[i] << 1));
    } else {
      out.push_back(plain[i]);
    }
  }
  out.push_back(kCr);
  return out;
}

Web90Line::Bytes Web90Line::Body(std::span<const std::uint8_t> message) {
  if (message.size() < 2 || message.front() != 0x01 || message.back() != kCr) return {};
  // b0 is restored as 0, so a body built with b0 = 0 is checked against the same sum it was sent
  // with.
  Bytes plain = {0};
  for (std::size_t i = 1; i + 1 < message.size(); ++i) {
    // A DLE directly before the closing CR is kept as a plain byte.
    if (message[i] == kDle && i + 2 < message.size()) {
      plain.push_back(static_cast<std::uint8_t>(message[++i] >> 1));
    } else {
      plain.push_back(message[i]);
    }
  }
  // A body needs at least b0, one byte and the two sum bytes.
  if (plain.size() < 4) return {};
  unsigned sum = 0;
  for (std::size_t i = 0; i + 2 < plain.size(); ++i) sum += plain[i];
  const std::size_t at = plain.size() - 2;
  if (plain[at] != ((sum >> 8) & 0xFF) || plain[at + 1] != (sum & 0xFF)) return {};
  plain.resize(at);
  return plain;
}

std::vector<Web90Line::Bytes> Web90Line::Take(std::span<const std::uint8_t> bytes) {
  std::vector<Bytes> messages;
  for (std::uint8_t b : bytes) {
    partial_.push_back(b);
    if (b == kCr) {
      messages.push_back(std::move(partial_));
      partial_.clear();
    } else if (partial_.size() > kLongest) {
      partial_.clear();
    }
  }
  return messages;
}

}  // namespace inkbridge
