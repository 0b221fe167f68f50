// The System 90 line messages: sum, stuffing, key mask, bodies and the answer checks.
#include "serial/Web90Frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inkbridge {
namespace {

using namespace Web90Frames;

// The body's first byte is a placeholder that becomes the 0x01 start. A two-byte sum of the other
// body bytes follows, high byte first, then 0x0D. Example: 5 + 7 + 3 + 0 = 0x000F. Any byte listed
// in the third case is sent as a pair led by 0x10.
TEST(Web90FramesTest, MessagesOnTheLine) {
  struct Case {
    std::string name;
    Bytes body;
    Bytes line;
  };
  const Case cases[] = {
      {"nothing to stuff", {0, 5, 7, 3, 0}, {0x01, 0x05, 0x07, 0x03, 0x00, 0x00, 0x0F, 0x0D}},
      {"unit id 17", {0, 17, 7, 3, 0}, {0x01, 0x10, 0x22, 0x07, 0x03, 0x00, 0x00, 0x1B, 0x0D}},
      // Every byte that must not stand alone, the sum's own bytes included (0x0110 -> 10 02 10 20).
      {"each stuffed byte",
       {0, 0x01, 0x0D, 0x10, 0x11, 0x13, 0xCE},
       {0x01, 0x10, 0x02, 0x10, 0x1A, 0x10, 0x20, 0x10, 0x22, 0x10, 0x26, 0xCE, 0x10, 0x02, 0x10,
        0x20, 0x0D}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Frame(c.body), c.line) << c.name;
    // Once unstuffed, the start byte replaces the body's first byte and the two sum bytes and the
    // end follow. That gives the body size plus 3, so byte 0 is left out of the comparison.
    const Bytes back = Unstuff(c.line);
    EXPECT_TRUE(SumMatches(back)) << c.name;
    ASSERT_EQ(back.size(), c.body.size() + 3) << c.name;
    EXPECT_TRUE(std::equal(c.body.begin() + 1, c.body.end(), back.begin() + 1)) << c.name;
  }
  // Unstuff also works on a fragment with no start or end.
  EXPECT_EQ(Unstuff(Bytes{0x10, 0x22}), Bytes{0x11});
  Bytes corrupted = Frame(Bytes{0, 5, 7, 3, 0});
  // Changing a byte without redoing the sum must fail the check.
  corrupted[3] = 4;
  EXPECT_FALSE(SumMatches(Unstuff(corrupted)));
  // A message too short to carry a sum never matches.
  EXPECT_FALSE(SumMatches(Bytes{0x01, 0x0D}));
}

TEST(Web90FramesTest, KeyMaskGroupsGoInTheirOddOrder) {
  struct Case {
    int keys;
    std::array<std::uint8_t, 6> mask;
  };
  // Each key is one bit, with the most significant bit first. The first eight keys go in byte 2 (3
  // keys give 0xE0), keys 32 and 33 in byte 4, and 32 keys fill bytes 0, 1, 2 and 5.
  const Case cases[] = {
      {32, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF}},
      {0, {0, 0, 0, 0, 0, 0}},
      {48, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      // Keys 0..33: group 32 has its first two characters set, the most significant bits.
      {34, {0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xFF}},
      {3, {0x00, 0x00, 0xE0, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyMask(c.keys), c.mask) << c.keys << " keys";
}

TEST(Web90FramesTest, BodiesByState) {
  // Bytes 1 and 2 of each command are the unit id 5 and then the machine 7.
  const Address to{5, 7};
  PairValues values;
  values.upperKeys = {10, 11, 12};
  values.lowerKeys = {20};  // short: the rest go as 0
  values.upperSide = {31, 32};
  values.lowerSide = {41, 42};
  struct Case {
    int state;
    Bytes write;
    Bytes read;
  };
  // The six key-mask bytes sit at body bytes 7..12, so KeyMask(3)'s byte 2 shows as 0xE0 at byte
  // 9. State 4's length, 13 = 2 * 3 + 7, covers the upper and then lower keys. The short lower
  // list is padded with 0. States 8 and 9 carry side values 0 and 1 of both units.
  const Case cases[] = {
      {0, {0, 5, 7, 2, 8, 't', 1, 0, 0, 0xE0, 0, 0, 0}, {0, 5, 7, 2, 3, 200, 1, 141}},
      {1, {0, 5, 7, 3, 0}, {0, 5, 7, 3, 0}},
      {2, {0, 5, 7, 2, 8, 't', 2, 0, 0, 0xE0, 0, 0, 0}, {0, 5, 7, 0, 0}},
      {3, {0, 5, 7, 3, 0}, {0, 5, 7, 0, 0}},
      {4, {0, 5, 7, 2, 13, 200, 4, 141, 1, 1, 10, 11, 12, 1, 2, 20, 0, 0}, {0, 147, 7, 0, 0}},
      {5, {0, 5, 7, 3, 0}, {0, 147, 7, 0, 0}},
      {7, {0, 5, 7, 0, 0}, {0, 147, 7, 0, 0}},
      {8, {0, 5, 7, 2, 9, 200, 4, 141, 2, 1, 31, 2, 2, 41}, {0, 147, 7, 0, 0}},
      {9, {0, 5, 7, 2, 9, 200, 4, 141, 3, 1, 32, 3, 2, 42}, {0, 147, 7, 0, 0}},
      {10, {0, 147, 7, 0, 0}, {0, 147, 7, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteBody(c.state, to, 3, values), c.write) << "write state " << c.state;
    EXPECT_EQ(ReadBody(c.state, to), c.read) << "read state " << c.state;
  }
}

// An answer as the press sends it, unstuffed.
Bytes Answer(const Bytes& body) {
  return Unstuff(Frame(body));
}

TEST(Web90FramesTest, WriteAnswersAreCheckedByState) {
  // Answers name the machine first and the unit id second, the reverse of a command's address.
  const Address to{17, 7};
  const Bytes ack = Answer({0, 7, 17, 0, 0});
  const Bytes longAck = Answer({0, 7, 17, 0, 0, 0});
  const Bytes otherUnit = Answer({0, 7, 18, 0, 0});
  const Bytes otherMachine = Answer({0, 8, 17, 0, 0});
  const Bytes tooLong = Answer({0, 7, 17, 0, 0, 0, 0});
  struct Case {
    int state;
    const Bytes& answer;
    int next;
  };
  // The value is the next state. State 4 jumps to 8. States 0 and 7 insist on this unit and
  // machine, while 1, 3, 4 and 8 take any answer. State 0 accepts 8 or 9 bytes but not 10.
  // Undefined state 10 and a plain ack in state 6 are refused.
  const Case cases[] = {
      {0, ack, 1},
      {0, longAck, 1},
      {0, otherUnit, kRefused},
      {0, otherMachine, kRefused},
      {0, tooLong, kRefused},
      {1, otherUnit, 2},
      {2, ack, 3},
      {3, otherMachine, 4},
      {4, otherUnit, 8},
      {5, ack, 6},
      {7, ack, 8},
      {7, otherUnit, kRefused},
      {8, otherUnit, kPairDone},
      {9, ack, kPairDone},
      {10, ack, kRefused},
      {6, ack, kRefused},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckWriteAnswer(c.state, c.answer, to, 3), c.next) << "state " << c.state;
  }
  // Unit id 17 is stuffed on the line, yet its acknowledgement is still 8 bytes once unstuffed.
  EXPECT_EQ(Frame(Bytes{0, 7, 17, 0, 0}).size(), 9u);
  // State 6 wants a long echo from a unit id 1..6.
  Bytes echo = {0, 7, 3, 0, 7};
  // Five header bytes plus 2 * 3 key bytes plus 3 make a 14-byte body.
  echo.resize(5 + 2 * 3 + 3, 0);
  EXPECT_EQ(CheckWriteAnswer(6, Answer(echo), Address{3, 7}, 3), 7);
  EXPECT_EQ(CheckWriteAnswer(6, Answer(echo), Address{17, 7}, 3), kRefused);
  // The read's first command is checked the same way as write state 0.
  EXPECT_EQ(CheckReadStart(ack, to), 1);
  EXPECT_EQ(CheckReadStart(otherUnit, to), kRefused);
}

TEST(Web90FramesTest, AReadAnswerGivesBothUnitsKeysAndPerSideValues) {
  const int keys = 3;
  // Byte 4 must exceed 4 * keys. The blocks that follow are tagged: 1,1 and 1,2 open the upper and
  // lower keys, each key taking two bytes. 2,s,v and 3,s,v hold side s's first and second values.
  Bytes body = {0, 7, 5, 0, 4 * keys + 12};
  for (int b : {1, 1, 0, 10, 0, 11, 0, 12, 2, 1, 31, 3, 1, 32,
                1, 2, 0, 20, 0, 21, 0, 22, 2, 2, 41, 3, 2, 42}) {
    body.push_back(static_cast<std::uint8_t>(b));
  }
  const auto read = ParseReadAnswer(Answer(body), 7, keys);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->unitId, 5);
  EXPECT_EQ(read->upperKeys, (std::vector<std::uint8_t>{10, 11, 12}));
  EXPECT_EQ(read->lowerKeys, (std::vector<std::uint8_t>{20, 21, 22}));
  EXPECT_EQ(read->upperSide[0], 31);
  EXPECT_EQ(read->upperSide[1], 32);
  EXPECT_EQ(read->lowerSide[0], 41);
  EXPECT_EQ(read->lowerSide[1], 42);

  // A machine other than the answer's rejects the whole answer.
  EXPECT_FALSE(ParseReadAnswer(Answer(body), 8, keys)) << "another machine";
  Bytes low = body;
  low[4] = 4 * keys;
  EXPECT_FALSE(ParseReadAnswer(Answer(low), 7, keys)) << "byte 4 not above 4K";
  EXPECT_FALSE(ParseReadAnswer(Answer({0, 7, 5, 0, 40}), 7, keys)) << "too short";
  // A key block cut short by the sum is not taken; the blocks before it are.
  const Bytes cut = {0, 7, 5, 0, 4 * keys + 12, 2, 1, 31, 3, 1, 32, 2, 2, 41, 3, 2, 42,
                     1, 1, 0, 10};
  const auto partial = ParseReadAnswer(Answer(cut), 7, keys);
  ASSERT_TRUE(partial.has_value());
  EXPECT_TRUE(partial->upperKeys.empty());
  EXPECT_EQ(partial->upperSide[0], 31);
  EXPECT_EQ(partial->lowerSide[1], 42);
}

}  // namespace
}  // namespace inkbridge
