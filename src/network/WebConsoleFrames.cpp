/*
 * Builds the console's payloads byte by byte. Head sets the bytes shared by every packet in a
 * zero-filled buffer, Request adds those of read requests and keep-alives, and KeyWrite and
 * DuctorWrite add their own. The answer functions read unit, side and keys back from a received
 * payload. They give nothing when the payload is too short or names another unit or side.
 */
#include "network/WebConsoleFrames.h"

#include <algorithm>

namespace inkbridge {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low 8 bits only, e.g. 0x1234 gives 0x34.
std::uint8_t Byte(int value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

// The bytes every packet of the console starts with: unit, console, and the fixed marks.
Bytes Head(std::size_t length, int unitId, int consoleId) {
  // Every byte not set below stays 0.
  Bytes p(length, 0);
  p[1] = Byte(unitId);
  p[3] = Byte(consoleId);
  p[5] = 0x99;
  p[10] = 0x2A;
  p[15] = 0x01;
  p[19] = 0x01;
  p[22] = 0x02;
  p[29] = 0x01;
  return p;
}

// Read requests and keep-alives share their layout but for three bytes.
Bytes Request(int first, int consoleId, int side, int last) {
  Bytes p = Head(WebConsoleFrames::kRequestLength, first, consoleId);
  p[9] = 0x1E;
  p[11] = 0x95;
  p[17] = 0xFB;
  p[21] = 0x12;
  p[23] = 0x59;
  p[25] = 0x67;
  p[27] = Byte(side);
  p[35] = 0xC9;
  p[37] = 0x01;
  p[39] = Byte(last);
  return p;
}

}  // namespace

std::vector<std::uint8_t> WebConsoleFrames::ReadRequest(int unitId, int consoleId, int side,
                                                        int keys) {
  return Request(unitId, consoleId, side, keys);
}

std::vector<std::uint8_t> WebConsoleFrames::KeepAlive(int consoleId) {
  // A keep-alive is a request with unit byte 3, side 1 and last byte 0x11.
  return Request(kKeepAliveNode, consoleId, 1, 0x11);
}

std::vector<std::uint8_t> WebConsoleFrames::KeyWrite(int unitId, int consoleId, int side,
                                                     std::span<const std::uint8_t> keyBytes) {
  // Half the byte count, capped at kMaxKeys. E.g. 5 bytes give 2 keys: the payload is 42 bytes
  // long, byte 9 is 32, and the odd byte is dropped.
  const int keys = static_cast<int>(std::min<std::size_t>(keyBytes.size() / 2, kMaxKeys));
  Bytes p = Head(kKeyWriteHeader + 2 * static_cast<std::size_t>(keys), unitId, consoleId);
  p[9] = Byte(2 * keys + 28);
  p[11] = 0x96;
  p[13] = 0x01;
  p[17] = 0xFB;
  p[21] = 0x32;
  p[23] = 0x59;
  p[27] = Byte(side);
  p[31] = Byte(keys);
  p[33] = 0x01;
  p[35] = 0xCA;
  // Copies exactly 2 x keys bytes, so bytes past the cap are not sent.
  std::copy_n(keyBytes.begin(), 2 * keys, p.begin() + kKeyWriteHeader);
  return p;
}

std::vector<std::uint8_t> WebConsoleFrames::DuctorWrite(int unitId, int consoleId, int side,
                                                        int ductorTenths) {
  const int value = std::clamp(ductorTenths, 0, 0xFFFF);
  Bytes p = Head(kDuctorLength, unitId, consoleId);
  p[9] = 0x1A;
  p[11] = 0x96;
  p[13] = 0x01;
  p[16] = 0x28;
  p[17] = 0xA3;
  p[21] = 0x0E;
  p[23] = 0x5C;
  p[27] = Byte(side);
  // High byte first, e.g. 300 is sent as 01 2C.
  p[30] = Byte(value >> 8);
  p[31] = Byte(value);
  p[33] = 0xCA;
  return p;
}

bool WebConsoleFrames::CarriesKeys(std::span<const std::uint8_t> payload, int keys) {
  // E.g. 3 keys need at least 34 + 12 = 46 bytes; the last key is then read at 44 and 45. A
  // negative count is refused.
  return keys >= 0 && payload.size() >= kAnswerHeader + 4 * static_cast<std::size_t>(keys);
}

std::optional<std::vector<std::uint8_t>> WebConsoleFrames::AnswerKeys(
    std::span<const std::uint8_t> payload, int keys) {
  if (!CarriesKeys(payload, keys)) return std::nullopt;
  Bytes out;
  out.reserve(2 * static_cast<std::size_t>(keys));
  for (int k = 0; k < keys; ++k) {
    // Keys sit 4 bytes apart; only the first two bytes of each are kept.
    const std::size_t at = kAnswerKeysAt + 4 * static_cast<std::size_t>(k);
    out.push_back(payload[at]);
    out.push_back(payload[at + 1]);
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> WebConsoleFrames::ParseReadAnswer(
    std::span<const std::uint8_t> payload, int unitId, int side, int keys) {
  // A payload too short to hold byte 3 or 27 reads as -1 there, so it fails the match before its
  // length is checked.
  if (AnswerUnit(payload) != unitId || AnswerSide(payload) != side) return std::nullopt;
  return AnswerKeys(payload, keys);
}

}  // namespace inkbridge
