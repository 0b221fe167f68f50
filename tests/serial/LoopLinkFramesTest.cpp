/*
 * Pins down the bridge's wire bytes without a console. The checksum is the complement of the byte
 * sum, command frames are four bytes, and data blocks are exactly the key count plus a checksum.
 * The parsers judge acknowledgements and key answers as needing more, complete, unexpected, or
 * failing the checksum. Each test is table driven, so a new case is one more row.
 */
#include "serial/LoopLinkFrames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace inkbridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Worked examples: 0x01 + 0x02 + 0x03 = 6, whose complement is 0xF9; 0xFF + 0xFF = 0x1FE wraps to
// 0xFE, giving 0x01; 0x02 + 0x01 + 0x22 = 0x25 gives 0xDA, the checksum of the request frame
// below.
TEST(LoopLinkFramesTest, ChecksumIsTheComplementOfTheByteSum) {
  const struct {
    Bytes bytes;
    std::uint8_t expected;
  } cases[] = {
      {{0x01, 0x02, 0x03}, 0xF9},
      {{}, 0x00},  // not 0xFF
      {{0x00}, 0xFF},
      {{0x80, 0x80}, 0xFF},  // the sum wraps at 256
      {{0xFF, 0xFF}, 0x01},
      {{0x02, 0x01, 0x22}, 0xDA},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoopLinkFrames::Checksum(c.bytes), c.expected) << ::testing::PrintToString(c.bytes);
  }
}

// Each frame is the command, the unit index plus one, the key count's low byte, and the checksum
// of those three. Announcing unit index 5 with 300 keys gives 0x06 and 0x2C, and 0x01 + 0x06 +
// 0x2C = 0x33 gives 0xCC; 256 keys give a count byte of 0x00.
TEST(LoopLinkFramesTest, FramesAreCommandUnitKeyCountChecksum) {
  const struct {
    const char* name;
    Bytes frame;
    Bytes expected;
  } cases[] = {
      {"request unit 1, 34 keys", LoopLinkFrames::Request(0, 34), {0x02, 0x01, 0x22, 0xDA}},
      {"announce unit 6, 300 keys", LoopLinkFrames::Announce(5, 300), {0x01, 0x06, 0x2C, 0xCC}},
      {"close unit 12, 40 keys", LoopLinkFrames::CloseBlock(11, 40), {0x03, 0x0C, 0x28, 0xC8}},
      {"end unit 1, 8 keys", LoopLinkFrames::EndUnit(0, 8), {0x25, 0x01, 0x08, 0xD1}},
      {"test asks for unit 2", LoopLinkFrames::TestRequest(34), {0x02, 0x02, 0x22, 0xD9}},
      {"generic frame", LoopLinkFrames::Frame(LoopLinkCommand::EndUnit, 2, 256),
       {0x25, 0x03, 0x00, 0xD7}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.frame, c.expected) << c.name;
}

// Values are held to 0..255, cut or padded with zeros to keyCount, then followed by their
// checksum. For example, 10 + 20 + 30 + 40 + 50 = 150 = 0x96 gives 0x69, and 0 + 255 + 255 = 510
// wraps to 0xFE, giving 0x01.
TEST(LoopLinkFramesTest, DataBlockIsExactlyKeyCountBytesAndTheirChecksum) {
  const struct {
    const char* name;
    std::vector<std::int32_t> keys;
    int keyCount;
    Bytes expected;
  } cases[] = {
      {"short unit padded with zeros", {10, 20, 30, 40, 50}, 8,
       {0x0A, 0x14, 0x1E, 0x28, 0x32, 0x00, 0x00, 0x00, 0x69}},
      {"values beyond K left out", {1, 2, 3, 4}, 2, {0x01, 0x02, 0xFC}},
      {"out-of-range values held at a byte's limits", {-5, 300, 255}, 3, {0x00, 0xFF, 0xFF, 0x01}},
      {"no keys at all", {}, 2, {0x00, 0x00, 0xFF}},
      {"zero keys gives the empty checksum", {7}, 0, {0x00}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoopLinkFrames::DataBlock(c.keys, c.keyCount), c.expected) << c.name;
  }
}

// Announce and CloseBlock expect exactly 0x00 0xFF, and EndUnit expects that pair twice. A proper
// beginning of the expected bytes is NeedMore; anything else, extra bytes included, is Unexpected,
// and a Request has no acknowledgement at all.
TEST(LoopLinkFramesTest, AcknowledgementsAreJudgedByContent) {
  const struct {
    LoopLinkCommand command;
    Bytes received;
    LoopLinkAnswer expected;
  } cases[] = {
      {LoopLinkCommand::Announce, {}, LoopLinkAnswer::NeedMore},
      {LoopLinkCommand::Announce, {0x00}, LoopLinkAnswer::NeedMore},
      {LoopLinkCommand::Announce, {0x00, 0xFF}, LoopLinkAnswer::Complete},
      {LoopLinkCommand::Announce, {0xFF}, LoopLinkAnswer::Unexpected},
      {LoopLinkCommand::Announce, {0x00, 0xFE}, LoopLinkAnswer::Unexpected},
      {LoopLinkCommand::Announce, {0x00, 0xFF, 0x00}, LoopLinkAnswer::Unexpected},
      {LoopLinkCommand::CloseBlock, {0x00, 0xFF}, LoopLinkAnswer::Complete},
      {LoopLinkCommand::CloseBlock, {0x55, 0x00, 0xFF}, LoopLinkAnswer::Unexpected},
      {LoopLinkCommand::EndUnit, {0x00, 0xFF}, LoopLinkAnswer::NeedMore},
      {LoopLinkCommand::EndUnit, {0x00, 0xFF, 0x00}, LoopLinkAnswer::NeedMore},
      {LoopLinkCommand::EndUnit, {0x00, 0xFF, 0x00, 0xFF}, LoopLinkAnswer::Complete},
      {LoopLinkCommand::EndUnit, {0x00, 0xFF, 0xFF, 0x00}, LoopLinkAnswer::Unexpected},
      {LoopLinkCommand::Request, {0x00, 0xFF}, LoopLinkAnswer::Unexpected},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoopLinkFrames::ParseAcknowledgement(c.received, c.command), c.expected)
        << "command " << static_cast<int>(c.command) << " "
        << ::testing::PrintToString(c.received);
  }
}

// A key answer of three keys behind two leading bytes the bridge does not look at.
class LoopLinkKeyAnswerTest : public ::testing::Test {
 protected:
  static constexpr int kKeys = 3;
  static constexpr std::size_t kLeading = 2;
  static constexpr std::uint8_t kFlips[] = {0x01, 0x80, 0xFF};
  // The checksum 0xC3 is the complement of 10 + 20 + 30 = 60 = 0x3C.
  const Bytes good_ = {0x00, 0xFF, 0x0A, 0x14, 0x1E, 0xC3};

  LoopLinkAnswer Parse(const Bytes& received) {
    return LoopLinkFrames::ParseKeys(received, kKeys, keys_);
  }
  std::vector<std::int32_t> keys_;
};

TEST_F(LoopLinkKeyAnswerTest, GoodAnswerGivesTheKeysBeforeTheChecksum) {
  EXPECT_EQ(Parse(good_), LoopLinkAnswer::Complete);
  EXPECT_EQ(keys_, (std::vector<std::int32_t>{10, 20, 30}));

  // K + 1 bytes are enough; the leading bytes are optional.
  EXPECT_EQ(Parse(Bytes(good_.begin() + kLeading, good_.end())), LoopLinkAnswer::Complete);
  EXPECT_EQ(keys_, (std::vector<std::int32_t>{10, 20, 30}));

  // Zero keys: one byte, the checksum of nothing.
  EXPECT_EQ(LoopLinkFrames::ParseKeys(Bytes{0x00}, 0, keys_), LoopLinkAnswer::Complete);
  EXPECT_TRUE(keys_.empty());
}

TEST_F(LoopLinkKeyAnswerTest, KeyCountBytesOrFewerAreNotYetAnAnswer) {
  const Bytes keysOnly(good_.begin() + kLeading, good_.end());
  // Up to K bytes, the keys without their checksum, never make an answer, and keys_ is left empty
  // each time.
  for (std::size_t n = 0; n <= kKeys; ++n) {
    EXPECT_EQ(Parse(Bytes(keysOnly.begin(), keysOnly.begin() + static_cast<long>(n))),
              LoopLinkAnswer::NeedMore)
        << n << " bytes";
    EXPECT_TRUE(keys_.empty());
  }
}

TEST_F(LoopLinkKeyAnswerTest, EveryCorruptedKeyOrChecksumByteIsRejected) {
  // The answer is judged by its last K + 1 bytes, so the leading bytes may change freely. Any
  // other change fails the checksum and must empty keys_, which starts each try as {99} so that
  // stale keys would show.
  for (std::size_t i = 0; i < good_.size(); ++i) {
    for (std::uint8_t flip : kFlips) {
      Bytes corrupt = good_;
      corrupt[i] ^= flip;
      keys_ = {99};
      const LoopLinkAnswer answer = Parse(corrupt);
      if (i < kLeading) {
        EXPECT_EQ(answer, LoopLinkAnswer::Complete) << "leading byte " << i;
        EXPECT_EQ(keys_, (std::vector<std::int32_t>{10, 20, 30}));
      } else {
        EXPECT_EQ(answer, LoopLinkAnswer::BadChecksum) << "byte " << i << " ^ " << int(flip);
        EXPECT_TRUE(keys_.empty()) << "keys of a rejected answer kept, byte " << i;
      }
    }
  }
}

TEST_F(LoopLinkKeyAnswerTest, NoiseAroundTheAnswer) {
  // Bytes before the answer are passed over, since only the last K + 1 count.
  Bytes noisyFront = {0x13, 0x37, 0x00, 0x42};
  noisyFront.insert(noisyFront.end(), good_.begin(), good_.end());
  EXPECT_EQ(Parse(noisyFront), LoopLinkAnswer::Complete);

  // A byte behind the checksum shifts the keys out of place.
  Bytes trailing = good_;
  trailing.push_back(0x55);
  EXPECT_EQ(Parse(trailing), LoopLinkAnswer::BadChecksum);

  // Answers that lost a byte in the middle.
  for (std::size_t i = kLeading; i < good_.size(); ++i) {
    Bytes lost = good_;
    lost.erase(lost.begin() + static_cast<long>(i));
    // A byte lost from the keys or the checksum must never give Complete, whatever else it gives.
    EXPECT_NE(Parse(lost), LoopLinkAnswer::Complete) << "byte " << i << " lost";
  }

  // A negative key count is Unexpected.
  EXPECT_EQ(LoopLinkFrames::ParseKeys(good_, -1, keys_), LoopLinkAnswer::Unexpected);
}

}  // namespace
}  // namespace inkbridge
