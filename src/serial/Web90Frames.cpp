/*
 * Builds and checks System 90 line messages. WriteBody and ReadBody make the body for one state of
 * a pair, and Frame adds the sum and stuffing. Unstuff and SumMatches undo and check a received
 * message. CheckWriteAnswer, CheckReadStart and ParseReadAnswer turn an unstuffed answer into the
 * next state or the read values. MessageGatherer, the only part with state, cuts a byte stream
 * into messages at each carriage return.
 */
#include "serial/Web90Frames.h"

#include <algorithm>

namespace inkbridge {

namespace Web90Frames {

namespace {

constexpr std::uint8_t ByteOf(int value) {
  // Only the low 8 bits are kept: 300 gives 44, and -1 gives 255.
  return static_cast<std::uint8_t>(value & 0xFF);
}

bool Stuffed(std::uint8_t byte) {
  // Each of these bytes is sent as 10 and twice its value, which keeps 01 and 0D out of the
  // message: 0x13 goes as 10 26.
  return byte == 0x01 || byte == 0x0D || byte == 0x10 || byte == 0x11 || byte == 0x13;
}

// The head every addressed body starts with.
Bytes Head(const Address& to) {
  // Byte 0 is a 0 that Frame replaces with the start byte.
  return {0, ByteOf(to.unitId), ByteOf(to.machineId)};
}

Bytes NoUnit(const Address& to) {
  return {0, ByteOf(kNoUnitId), ByteOf(to.machineId), 0, 0};
}

void Append(Bytes& body, std::initializer_list<int> bytes) {
  for (int b : bytes) body.push_back(ByteOf(b));
}

// The keys as they go: exactly keys bytes, missing ones 0.
void AppendKeys(Bytes& body, const std::vector<std::uint8_t>& values, int keys) {
  for (int k = 0; k < keys; ++k) {
    body.push_back(k < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(k)] : 0);
  }
}

bool Addressed(std::span<const std::uint8_t> answer, const Address& to) {
  // An answer carries the machine id at byte 1 and the unit id at byte 2, the other way round from
  // a body's head.
  return answer.size() > 2 && answer[1] == ByteOf(to.machineId) && answer[2] == ByteOf(to.unitId);
}

bool ShortAcknowledgement(std::span<const std::uint8_t> answer, const Address& to) {
  return (answer.size() == 8 || answer.size() == 9) && Addressed(answer, to);
}

}  // namespace

std::uint16_t Sum(std::span<const std::uint8_t> body) {
  unsigned sum = 0;
  for (std::uint8_t b : body) sum += b;
  // The sum wraps at 16 bits.
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

// Example: the body 00 11 03 03 00 sums to 0x0017, so the plain bytes are 00 11 03 03 00 00 17.
// Stuffing 11 gives 00 10 22 03 03 00 00 17, and the message is 01 10 22 03 03 00 00 17 0D.
Bytes Frame(std::span<const std::uint8_t> body) {
  Bytes plain(body.begin(), body.end());
  const std::uint16_t sum = Sum(body);
  plain.push_back(static_cast<std::uint8_t>(sum >> 8));
  plain.push_back(static_cast<std::uint8_t>(sum & 0xFF));
  Bytes out;
  // The worst case: every byte stuffed, plus the end byte.
  out.reserve(plain.size() * 2 + 1);
  for (std::uint8_t b : plain) {
    if (Stuffed(b)) {
      out.push_back(kEscape);
      out.push_back(static_cast<std::uint8_t>(b * 2));
    } else {
      out.push_back(b);
    }
  }
  if (out.empty()) out.push_back(0);
  // The sum included byte 0, which is 0 in every body built here, so it matches SumMatches, which
  // skips byte 0.
  out[0] = kStart;
  out.push_back(kEnd);
  return out;
}

Bytes Unstuff(std::span<const std::uint8_t> received) {
  Bytes out;
  out.reserve(received.size());
  for (std::size_t i = 0; i < received.size(); ++i) {
    // An escape as the last byte, with nothing after it, stays as it is.
    if (received[i] == kEscape && i + 1 < received.size()) {
      out.push_back(static_cast<std::uint8_t>(received[++i] >> 1));
    } else {
      out.push_back(received[i]);
    }
  }
  return out;
}

bool SumMatches(std::span<const std::uint8_t> unstuffed) {
  // 01, at least b1, the two sum bytes, 0D.
  if (unstuffed.size() < 5) return false;
  const std::size_t sumAt = unstuffed.size() - 3;
  // Example: 01 11 03 03 00 00 17 0D has size 8, so sumAt is 5; bytes 1..4 sum to 23, and 00 17
  // matches.
  const std::uint16_t sum = Sum(unstuffed.subspan(1, sumAt - 1));
  return unstuffed[sumAt] == (sum >> 8) && unstuffed[sumAt + 1] == (sum & 0xFF);
}

std::array<std::uint8_t, 6> KeyMask(int keys) {
  const auto group = [keys](int first) {
    std::uint8_t byte = 0;
    for (int c = first; c < first + 8; ++c)
      byte = static_cast<std::uint8_t>(byte << 1 | (c < keys));
    return byte;
  };
  return {group(16), group(8), group(0), group(40), group(32), group(24)};
}

Bytes WriteBody(int state, const Address& to, int keys, const PairValues& values) {
  Bytes body = Head(to);
  switch (state) {
    case 0:
    case 2: {
      Append(body, {2, 8, 't', state == 0 ? 1 : 2});
      const auto mask = KeyMask(keys);
      body.insert(body.end(), mask.begin(), mask.end());
      return body;
    }
    case 1:
    case 3:
    case 5:
      Append(body, {3, 0});
      return body;
    case 4:
      // The length byte grows with the keys: 32 keys give 71.
      Append(body, {2, 2 * keys + 7, 200, 4, 141, 1, 1});
      AppendKeys(body, values.upperKeys, keys);
      Append(body, {1, 2});
      AppendKeys(body, values.lowerKeys, keys);
      return body;
    case 6:
    case 7:
      Append(body, {0, 0});
      return body;
    case 8:
    case 9: {
      const int block = state == 8 ? 2 : 3;
      // State 8 sends each unit's first per-side value, and state 9 its second.
      const std::size_t which = state == 8 ? 0 : 1;
      Append(body, {2, 9, 200, 4, 141, block, 1, values.upperSide[which], block, 2,
                    values.lowerSide[which]});
      return body;
    }
    default:
      return NoUnit(to);
  }
}

Bytes ReadBody(int state, const Address& to) {
  Bytes body = Head(to);
  switch (state) {
    case 0:
      Append(body, {2, 3, 200, 1, 141});
      return body;
    case 1:
      Append(body, {3, 0});
      return body;
    case 2:
    case 3:
      Append(body, {0, 0});
      return body;
    default:
      return NoUnit(to);
  }
}

int CheckWriteAnswer(int state, std::span<const std::uint8_t> answer, const Address& to, int keys) {
  switch (state) {
    case 0:
    case 2:
    case 5:
    case 7:
      return ShortAcknowledgement(answer, to) ? state + 1 : kRefused;
    case 1:
    case 3:
      // States 1 and 3 take any answer that passed the sum, and state 4 jumps to 8.
      return state + 1;
    case 4:
      return 8;
    case 6: {
      // State 6 needs more than 2K + 10 bytes, the right address, a unit id of 1 to 6 and byte 4
      // above 2K.
      const bool accepted = static_cast<int>(answer.size()) > 2 * keys + 10 &&
                            Addressed(answer, to) && to.unitId >= 1 && to.unitId <= 6 &&
                            answer[4] > 2 * keys;
      return accepted ? 7 : kRefused;
    }
    case 8:
    case 9:
      return kPairDone;
    default:
      return kRefused;
  }
}

int CheckReadStart(std::span<const std::uint8_t> answer, const Address& to) {
  return ShortAcknowledgement(answer, to) ? 1 : kRefused;
}

std::optional<ReadAnswer> ParseReadAnswer(std::span<const std::uint8_t> answer, int machineId,
                                          int keys) {
  if (static_cast<int>(answer.size()) <= 4 * keys + 10 || answer[1] != ByteOf(machineId) ||
      answer[4] <= 4 * keys) {
    return std::nullopt;
  }
  ReadAnswer read;
  read.unitId = answer[2];
  // The blocks end before the sum and the end byte.
  const std::size_t end = answer.size() - 3;
  std::size_t at = 5;
  // The loop stops at the first block of unknown kind or side, or one cut short, and keeps what it
  // gathered; a repeated key block replaces the earlier one.
  while (at + 1 < end) {
    const std::uint8_t kind = answer[at];
    const std::uint8_t side = answer[at + 1];
    if ((side != 1 && side != 2) || kind < 1 || kind > 3) break;
    const bool upper = side == 1;
    if (kind == 1) {
      const std::size_t words = at + 2;
      if (words + 2 * static_cast<std::size_t>(keys) > end) break;
      std::vector<std::uint8_t>& into = upper ? read.upperKeys : read.lowerKeys;
      into.clear();
      for (int k = 0; k < keys; ++k)
        into.push_back(answer[words + 2 * static_cast<std::size_t>(k) + 1]);
      at = words + 2 * static_cast<std::size_t>(keys);
      continue;
    }
    // A value block needs its value byte before the sum.
    if (at + 2 >= end) break;
    (upper ? read.upperSide : read.lowerSide)[kind == 2 ? 0 : 1] = answer[at + 2];
    at += 3;
  }
  return read;
}

std::vector<Bytes> MessageGatherer::Add(std::span<const std::uint8_t> bytes) {
  std::vector<Bytes> complete;
  for (std::uint8_t b : bytes) {
    if (b == kEnd) {
      // A message that ran too long is dropped whole, with its carriage return, and the next byte
      // starts a fresh message.
      if (!overlong_) {
        partial_.push_back(b);
        complete.push_back(std::move(partial_));
      }
      partial_.clear();
      overlong_ = false;
      continue;
    }
    if (overlong_) continue;
    partial_.push_back(b);
    // Past kLongest bytes with no carriage return, the rest is dropped up to the next one; a
    // partial message is kept across calls.
    if (partial_.size() > kLongest) {
      partial_.clear();
      overlong_ = true;
    }
  }
  return complete;
}

}  // namespace Web90Frames

}  // namespace inkbridge
