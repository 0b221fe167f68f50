/*
 * Builds each KBA console message as a fresh byte vector and parses console answers back into
 * per-unit keys, with no state kept between calls. Unit messages add the unit index to a base
 * byte. Key-data messages carry each key as a two-byte difference from the value last read. TCP
 * messages wrap a payload in an 11-byte header of two big-endian words, zero-padded to a fixed
 * length, and both parsers share the Keys helper to turn byte pairs into one value per key.
 */
#include "network/KbaFrames.h"

#include <algorithm>

namespace inkbridge {

namespace {

// Header words of the TCP frames: short messages use value 10, key data and the mode command use
// 150, and the registration uses 52 with type 1; the two lengths pad the registration and mode
// frames.
constexpr std::uint32_t kShortValue = 10;
constexpr std::uint32_t kKeyDataValue = 150;
constexpr std::uint32_t kRegistrationValue = 52;
constexpr std::uint32_t kRegistrationType = 1;
constexpr std::uint32_t kMessageType = 2;
constexpr std::size_t kRegistrationLength = 64;
constexpr std::size_t kModeLength = 28;

// Keeps only the low 8 bits, so negative values wrap: -5 becomes 0xFB.
std::uint8_t Byte(int value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

// Writes value most significant byte first into out[at..at+3], which must already exist;
// TcpMessage sizes out before calling. A value of 150 gives 00 00 00 96.
void PutBigEndian(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = Byte(value >> (24 - 8 * i));
}

// The key value of a pair; FF FF stands for a key the console does not have.
std::uint8_t KeyOf(std::uint8_t first, std::uint8_t second) {
  // Any other pair yields its first byte; the second byte only matters when both are FF.
  return first == 0xFF && second == 0xFF ? 0 : first;
}

// Reads keyCount pairs, so pairs must hold at least 2 * keyCount bytes; both parsers check the
// length before calling.
std::vector<std::uint8_t> Keys(std::span<const std::uint8_t> pairs, int keyCount) {
  std::vector<std::uint8_t> keys(static_cast<std::size_t>(keyCount));
  for (std::size_t k = 0; k < keys.size(); ++k) keys[k] = KeyOf(pairs[2 * k], pairs[2 * k + 1]);
  return keys;
}

}  // namespace

int KbaFrames::KeysPerMessage(KbaFamily family) {
  return family == KbaFamily::kColortronic ? 40 : 70;
}

std::vector<std::uint8_t> KbaFrames::ReadUnit(int unit) {
  return {kStart, Byte(kReadBase + unit), 0x00, 0x01, 0x05};
}

std::vector<std::uint8_t> KbaFrames::StartWrite() {
  return {kStart, 0x15, 0x00, 0x00, 0x00, 0x01};
}

std::vector<std::uint8_t> KbaFrames::EndWrite() {
  return {kStart, 0x15, 0x00, 0x00, 0x00, 0x00};
}

std::vector<std::uint8_t> KbaFrames::SelectUnit(int unit) {
  return {kStart, 0x18, 0x00, 0x00, 0x00, Byte(unit + 1)};
}

std::vector<std::uint8_t> KbaFrames::SetUnit(int unit) {
  return {kStart, 0x16, 0x00, 0x00, 0x00, Byte(unit + 1)};
}

// The high byte only marks the sign, FF for any negative difference and 00 otherwise, and Byte
// keeps the low 8 bits of the difference: 200 against 10 gives BE 00.
std::array<std::uint8_t, 2> KbaFrames::KeyDifference(int newValue, int current) {
  const int difference = newValue - current;
  return {Byte(difference), static_cast<std::uint8_t>(difference < 0 ? 0xFF : 0x00)};
}

std::vector<std::uint8_t> KbaFrames::KeyData(KbaFamily family, int unit,
                                             std::span<const std::int32_t> newKeys,
                                             std::span<const std::uint8_t> currentKeys,
                                             int keyCount) {
  const int perMessage = KeysPerMessage(family);
  // Byte 1 adds the unit to 0x33, so unit 2 gives 0x35; byte 5 holds the pair count, which is the
  // family's capacity whatever keyCount is.
  std::vector<std::uint8_t> out = {kStart, Byte(kKeyDataBase + unit), 0x00, 0x00,
                                   0x05,   Byte(perMessage),          0x00};
  for (int k = 0; k < perMessage; ++k) {
    const auto at = static_cast<std::size_t>(k);
    // A key goes out only when it is within keyCount and both lists have it; otherwise its pair is
    // 00 00, a zero difference. A new value of 300 is clamped to 255, so against 250 it sends 05
    // 00.
    const bool sent = k < keyCount && at < newKeys.size() && at < currentKeys.size();
    // A key holds one byte: a value beyond it is sent as the nearest the console can hold.
    const auto pair = sent ? KeyDifference(std::clamp(newKeys[at], 0, 255), currentKeys[at])
                           : KeyDifference(0, 0);
    out.insert(out.end(), pair.begin(), pair.end());
  }
  // The Colortronic message closes with one more zero byte.
  if (family == KbaFamily::kColortronic) out.push_back(0x00);
  return out;
}

std::vector<std::uint8_t> KbaFrames::Poll() {
  return {kStart, 0x1A, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00};
}

std::vector<std::uint8_t> KbaFrames::TcpMessage(std::uint32_t value, std::uint32_t type,
                                                std::span<const std::uint8_t> payload,
                                                std::size_t length) {
  // The frame is the larger of length and header plus payload, so a payload never gets cut, and a
  // length of 0 sizes the frame to the payload exactly. Bytes 8..10 and the padding stay zero.
  std::vector<std::uint8_t> out(std::max(length, kTcpHeader + payload.size()), 0);
  PutBigEndian(out, 0, value);
  PutBigEndian(out, 4, type);
  std::copy(payload.begin(), payload.end(), out.begin() + kTcpHeader);
  return out;
}

std::vector<std::uint8_t> KbaFrames::TcpShort(std::span<const std::uint8_t> payload) {
  return TcpMessage(kShortValue, kMessageType, payload, kTcpShortMessage);
}

std::vector<std::uint8_t> KbaFrames::TcpKeyData(std::span<const std::uint8_t> payload) {
  // Key data frames are header plus payload with no padding: 11 + 88 = 99 bytes for Colortronic.
  return TcpMessage(kKeyDataValue, kMessageType, payload, 0);
}

std::vector<std::uint8_t> KbaFrames::TcpReadUnit(int unit) {
  // The TCP read payload has two more zero bytes than the ARCNET ReadUnit, and TcpShort pads it to
  // 22 bytes.
  const std::uint8_t payload[] = {kStart, Byte(kReadBase + unit), 0x00, 0x00, 0x00, 0x01, 0x05};
  return TcpShort(payload);
}

std::vector<std::uint8_t> KbaFrames::Registration() {
  // The registration has no payload; the fixed bytes below go straight into its 64-byte frame
  // behind the header.
  std::vector<std::uint8_t> out = TcpMessage(kRegistrationValue, kRegistrationType,
                                             std::span<const std::uint8_t>(), kRegistrationLength);
  out[11] = kStart;
  out[15] = 1;
  out[19] = 1;
  out[24] = 0xEC;
  out[26] = 1;
  return out;
}

std::vector<std::uint8_t> KbaFrames::StatusRequestA() {
  const std::uint8_t payload[] = {kStart, 0x2C, 0x01, 0x00, 0x00, 0x01, 0x06};
  return TcpShort(payload);
}

std::vector<std::uint8_t> KbaFrames::StatusRequestB() {
  const std::uint8_t payload[] = {kStart, 0xD4, 0x00, 0x00, 0x00, 0x01, 0x04};
  return TcpShort(payload);
}

std::vector<std::uint8_t> KbaFrames::ModeCommand(bool dynamicKeys) {
  const std::uint8_t payload[] = {
      kStart, 0x00, 0x02, 0x00, 0x05, 0x05, 0x00, static_cast<std::uint8_t>(dynamicKeys ? 1 : 0)};
  // Byte 7 of the payload is 1 for dynamic keys and 0 otherwise; the frame carries the key-data
  // value 150 but is padded to 28 bytes.
  return TcpMessage(kKeyDataValue, kMessageType, payload, kModeLength);
}

KbaUnitKeys KbaFrames::ParseArcnetAnswer(std::span<const std::uint8_t> payload, int keyCount) {
  KbaUnitKeys answer;
  // The length needed is 7 + 2 * keyCount, so 40 keys need 87 bytes; a negative keyCount counts as
  // 0.
  const std::size_t needed = kArcnetKeysAt + 2 * static_cast<std::size_t>(std::max(keyCount, 0));
  // A payload shorter than two bytes, or not starting with 0x7F, gives unit -1 and no keys.
  if (payload.size() < 2 || payload[0] != kStart) return answer;
  // Any second byte is taken: below 0x1F the unit is negative and above 0x2A it is beyond 11,
  // which is left for the caller to judge.
  answer.unit = static_cast<int>(payload[1]) - kReadBase;
  if (payload.size() < needed) {
    // A unit answer cut short is no answer; another message keeps its name so the caller asks
    // again.
    if (answer.unit >= 0 && answer.unit < kUnits) answer.unit = -1;
    return answer;
  }
  answer.keys = Keys(payload.subspan(kArcnetKeysAt), std::max(keyCount, 0));
  return answer;
}

std::vector<KbaUnitKeys> KbaFrames::ParseTcpStream(std::span<const std::uint8_t> stream,
                                                   int keyCount) {
  std::vector<KbaUnitKeys> records;
  // Each record spans 11 + 2 * keyCount bytes: 91 for 40 keys, 151 for 70.
  const std::size_t length = kTcpKeysAt + 2 * static_cast<std::size_t>(std::max(keyCount, 0));
  std::size_t at = 0;
  // A match needs 7F, a unit byte 1F..2A and a whole record behind it; it jumps past the record,
  // otherwise the scan moves one byte on, so stray bytes and a cut-off last record yield nothing.
  // A unit sent twice gives two records in stream order.
  while (at + 1 < stream.size()) {
    const int unit = static_cast<int>(stream[at + 1]) - kReadBase;
    if (stream[at] == kStart && unit >= 0 && unit < kUnits && at + length <= stream.size()) {
      records.push_back({unit, Keys(stream.subspan(at + kTcpKeysAt), std::max(keyCount, 0))});
      at += length;
    } else {
      ++at;
    }
  }
  return records;
}

}  // namespace inkbridge
