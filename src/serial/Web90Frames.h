#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace inkbridge {

// The System 90 web console's line messages. The bridge builds a body b0..bn-1 (b0 = 0), appends
// the 16-bit sum of the body, high byte first, stuffs body and sum, then sets the first byte to
// 0x01 and ends the message with a carriage return:
//
//   01  b1 .. bn-1  sum-high sum-low  0D
//
// Stuffing: each of 01, 0D, 10, 11, 13 becomes 10 followed by the byte times two (0x11 -> 10 22),
// so the start and end bytes never occur inside. Unstuffing halves the byte after each 10.
//
// Byte 1 is the console unit id, byte 2 the machine id. Write bodies by write state (K keys):
//
//   0      0 id M 2 8 't' 1 mask(6)
//   1 3 5  0 id M 3 0
//   2      0 id M 2 8 't' 2 mask(6)
//   4      0 id M 2 (2K+7) 200 4 141 1 1 upper keys(K) 1 2 lower keys(K)
//   6 7    0 id M 0 0
//   8      0 id M 2 9 200 4 141 2 1 upper first value 2 2 lower first value
//   9      0 id M 2 9 200 4 141 3 1 upper second value 3 2 lower second value
//   other  0 147 M 0 0
//
// Read bodies by read state: 0: 0 id M 2 3 200 1 141; 1: 0 id M 3 0; 2, 3: 0 id M 0 0; other as
// above. A read answer carries blocks from byte 5 on: 1 1 and 1 2 open the upper and lower unit's
// keys (each key a word, high byte first, the value in its low byte), 2 1 / 2 2 and 3 1 / 3 2 a
// unit's first and second per-side value (one byte each).
namespace Web90Frames {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kStart = 0x01;
inline constexpr std::uint8_t kEnd = 0x0D;
inline constexpr std::uint8_t kEscape = 0x10;
// The key mask has room for 48 keys.
inline constexpr int kMaxKeys = 48;
// The unit id of a message for no unit (a state beyond the tables).
inline constexpr int kNoUnitId = 147;

// What answer checks give besides the next state within a pair.
inline constexpr int kPairDone = -1;
inline constexpr int kRefused = -2;

std::uint16_t Sum(std::span<const std::uint8_t> body);
// The whole message for a body, as it goes on the line.
Bytes Frame(std::span<const std::uint8_t> body);
// A received message with its stuffing undone; start and end bytes stay where they are, so byte
// positions are those of the message the sender built.
Bytes Unstuff(std::span<const std::uint8_t> received);
// Whether an unstuffed message ends in the sum of its body (bytes 1 .. n-4, byte 0 taken as 0).
bool SumMatches(std::span<const std::uint8_t> unstuffed);

// "1" for each key below keys, "0" for the rest, 48 characters in six groups of eight; the bytes
// are the groups at 16, 8, 0, 40, 32 and 24, first character most significant.
std::array<std::uint8_t, 6> KeyMask(int keys);

// Who a message is for.
struct Address {
  int unitId = 0;
  int machineId = 0;
};

// What a write sends for one pair: the keys as they go (already in the order the side wants),
// one byte each, and the two per-side values of each unit.
struct PairValues {
  std::vector<std::uint8_t> upperKeys;
  std::vector<std::uint8_t> lowerKeys;
  std::array<std::uint8_t, 2> upperSide{};
  std::array<std::uint8_t, 2> lowerSide{};
};

Bytes WriteBody(int state, const Address& to, int keys, const PairValues& values);
Bytes ReadBody(int state, const Address& to);

// The next write state for a pair, given the answer to the command of state (unstuffed, sum
// checked): state + 1, 8 after 4, kPairDone after 8 or 9, or kRefused. Every check counts the
// length of the unstuffed answer, start and end byte included: an acknowledgement is 8 or 9 bytes
// however many of its bytes the line had to stuff, so a unit id such as 17 is never refused.
int CheckWriteAnswer(int state, std::span<const std::uint8_t> answer, const Address& to, int keys);

// What a read answer carried; a block it lacked stays empty.
struct ReadAnswer {
  int unitId = 0;  // byte 2: the unit id of the pair's upper unit
  std::vector<std::uint8_t> upperKeys;
  std::vector<std::uint8_t> lowerKeys;
  std::array<std::optional<std::uint8_t>, 2> upperSide;
  std::array<std::optional<std::uint8_t>, 2> lowerSide;
};

// Read state 0 takes a short acknowledgement: 1 then, else kRefused.
int CheckReadStart(std::span<const std::uint8_t> answer, const Address& to);
// The blocks of a read answer (unstuffed, sum checked) for the machine; nullopt when it is not
// one: shorter than 4K + 11, another machine, or byte 4 not above 4K.
std::optional<ReadAnswer> ParseReadAnswer(std::span<const std::uint8_t> answer, int machineId,
                                          int keys);

// Gathers a stream into messages that end with a carriage return. A message that grows past
// kLongest without one is line noise: it is dropped up to the next carriage return.
class MessageGatherer {
 public:
  static constexpr std::size_t kLongest = 1000;

  // The messages the bytes completed, each with its carriage return.
  std::vector<Bytes> Add(std::span<const std::uint8_t> bytes);
  // Between two messages: nothing of the next one has come yet.
  bool AtBoundary() const { return partial_.empty() && !overlong_; }

 private:
  Bytes partial_;
  bool overlong_ = false;
};

}  // namespace Web90Frames

}  // namespace inkbridge
