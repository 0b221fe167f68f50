/*
 * Checks the ManWin telegram builders and the parser against fixed bytes. UnitSelect and
 * KeyTelegram build a telegram for one side of the link. TakeChunks cuts complete exchanges out of
 * a receive buffer. ParseChunk then turns one chunk into a Captured value, or into nothing when
 * the unit, the marker or the kind does not fit. The first byte of each telegram is its length
 * less one: 16 bytes give 0x0F and 80 give 79.
 */
#include "serial/ManWinTelegram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace inkbridge {
namespace {

using namespace ManWinTelegram;

TEST(ManWinTelegramTest, UnitSelectOnEitherPort) {
  // Port 1 uses code 0x18 and unit byte 1 for index 0; its sum is 0x80 + 2 + 1 + 0x18 + 4 + 1 + 1
  // = 0xA1.
  EXPECT_EQ(UnitSelect(Side::kPort1, 0),
            (Bytes{0x0F, 0x80, 0x02, 0x01, 0x18, 0, 0, 0, 0x04, 0, 0x01, 0, 0x01, 0, 0xA1, 0}));
  // Port 2: stations swapped, code 0x17, unit 3; the sum is 0x80 + 1 + 2 + 0x17 + 4 + 1 + 3.
  EXPECT_EQ(UnitSelect(Side::kPort2, 2),
            (Bytes{0x0F, 0x80, 0x01, 0x02, 0x17, 0, 0, 0, 0x04, 0, 0x01, 0, 0x03, 0, 0xA2, 0}));
}

TEST(ManWinTelegramTest, KeyTelegramCarriesEveryKeyAsAWordAndASixteenBitSum) {
  std::vector<std::int32_t> keys(32, 250);
  // 32 keys give 14 leading bytes, 64 bytes of words and a two-byte sum, 80 in all; byte 8 is 32 ×
  // 2 + 4 = 68.
  const Bytes t = KeyTelegram(Side::kPort1, 1, keys, 32);
  ASSERT_EQ(t.size(), 80u);
  EXPECT_EQ(t[0], 79);
  EXPECT_EQ(t[4], '+');
  EXPECT_EQ(t[8], 68);
  EXPECT_EQ(t[9], 0);
  // Unit index 1 is written as 2, and each key goes low byte first, so 250 is 250 then 0.
  EXPECT_EQ(t[12], 2);
  EXPECT_EQ(t[14], 250);
  EXPECT_EQ(t[15], 0);
  // 0x80 + 2 + 1 + '+' + 68 + 1 + 2 + 32 x 250 = 8245 = 0x2035: the sum runs past one byte.
  EXPECT_EQ(t[78], 0x35);
  EXPECT_EQ(t[79], 0x20);
  // Port 2 marks a key telegram with '*' where port 1 uses '+'.
  EXPECT_EQ(KeyTelegram(Side::kPort2, 0, keys, 32)[4], '*');
  // Fewer values than keys: the rest are 0.
  EXPECT_EQ(KeyTelegram(Side::kPort1, 0, std::vector<std::int32_t>{7}, 3)[18], 0);
}

// ENQ followed by the telegram, as a station sends it.
Bytes Chunk(const Bytes& telegram) {
  // The chunk is filled with ENQ so that byte 0 is already the ENQ; the copy then starts at offset
  // 1.
  Bytes chunk(telegram.size() + 1, kEnq);
  std::copy(telegram.begin(), telegram.end(), chunk.begin() + 1);
  return chunk;
}

TEST(ManWinTelegramTest, ACompletedExchangeGivesItsChunksAndLeavesTheRest) {
  std::vector<std::int32_t> keys = {1, 2, 3, 4};
  Bytes buffer = Chunk(KeyTelegram(Side::kPort2, 1, keys, 4));
  for (std::uint8_t b : {kEot, kAck, kEnq, std::uint8_t{0x0F}}) buffer.push_back(b);
  // Only the exchange closed by EOT and ACK is taken out; the ENQ and the byte after it stay in
  // the buffer for the next call.
  const auto chunks = TakeChunks(buffer);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(buffer, (Bytes{kEnq, 0x0F}));
  const auto captured = ParseChunk(chunks[0], 4, 6);
  ASSERT_TRUE(captured.has_value());
  EXPECT_EQ(captured->kind, Captured::Kind::kKeys);
  EXPECT_EQ(captured->unitIndex, 1);
  EXPECT_EQ(captured->keys, keys);

  Bytes incomplete = Chunk(KeyTelegram(Side::kPort2, 1, keys, 4));
  // Without EOT and ACK nothing is taken, and the buffer keeps its bytes until the exchange
  // completes.
  EXPECT_TRUE(TakeChunks(incomplete).empty());
  EXPECT_FALSE(incomplete.empty());
}

TEST(ManWinTelegramTest, ChunksOfUnitsOutsideThePressOrOfOtherKindsAreIgnored) {
  std::vector<std::int32_t> keys = {1, 2, 3, 4};
  // Unit index -1 is written as unit byte 0, which the parser rejects; index 6 lies past the 6
  // given as the last argument.
  Bytes unitZero = Chunk(KeyTelegram(Side::kPort1, -1, keys, 4));
  EXPECT_FALSE(ParseChunk(unitZero, 4, 6).has_value());
  EXPECT_FALSE(ParseChunk(Chunk(KeyTelegram(Side::kPort1, 6, keys, 4)), 4, 6).has_value());
  EXPECT_FALSE(ParseChunk(Chunk(UnitSelect(Side::kPort1, 0)), 4, 6).has_value());
  Bytes wrongMark = Chunk(KeyTelegram(Side::kPort1, 0, keys, 4));
  // Offset 2 of the chunk holds the 0x80 marker byte; any other value makes the chunk rejected.
  wrongMark[2] = 0x81;
  EXPECT_FALSE(ParseChunk(wrongMark, 4, 6).has_value());
}

TEST(ManWinTelegramTest, PerUnitValuesAreKeptAsThreeDigitTexts) {
  // 19 bytes with ENQ: one value at chunk offset 15.
  auto chunk = [](std::uint8_t code, std::uint8_t flag, std::uint8_t value) {
    // A unit select is the base, widened to 19 bytes and given its code at offset 5, its flag at
    // 11 and its value at 15.
    Bytes c = Chunk(UnitSelect(Side::kPort1, 2));
    c.resize(19, 0);
    c[5] = code;
    c[11] = flag;
    c[15] = value;
    return c;
  };
  auto first = ParseChunk(chunk(',', 1, 7), 32, 6);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->kind, Captured::Kind::kFirstText);
  // One byte of 7 comes back as three digits, zero padded.
  EXPECT_EQ(first->text, "007");
  EXPECT_EQ(first->unitIndex, 2);
  auto second = ParseChunk(chunk('/', 1, 123), 32, 6);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->kind, Captured::Kind::kSecondText);
  EXPECT_EQ(second->text, "123");
  // A '.' code with flag 0 gives no capture.
  EXPECT_FALSE(ParseChunk(chunk('.', 0, 5), 32, 6).has_value());
}

}  // namespace
}  // namespace inkbridge
