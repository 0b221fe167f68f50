/*
 * Checks the byte frames KbaFrames builds and reads: key differences, key data for each family,
 * control messages and their TCP frames, single ARCNET answers and a TCP stream of several
 * records. Builders are compared byte for byte with expected vectors. Parsers get hand-built
 * answers, including short, foreign and unfinished ones, and must report no unit for them or leave
 * them out.
 */
#include "network/KbaFrames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace inkbridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each difference is new minus current as a 16-bit two's complement value, low byte first. For
// example, 45 from 50 is -5, which is 0xFFFB, giving 0xFB then 0xFF; 0 from 255 is -255, which is
// 0xFF01, giving 0x01 then 0xFF.
TEST(KbaFramesTest, KeyDifferenceIsSixteenBitsLowByteFirst) {
  struct Case {
    int newValue, current;
    std::uint8_t low, high;
  };
  const Case cases[] = {{45, 50, 0xFB, 0xFF}, {50, 45, 0x05, 0x00}, {7, 7, 0x00, 0x00},
                        {0, 255, 0x01, 0xFF}, {255, 0, 0xFF, 0x00}, {0, 1, 0xFF, 0xFF}};
  for (const Case& c : cases) {
    const auto pair = KbaFrames::KeyDifference(c.newValue, c.current);
    EXPECT_EQ(pair[0], c.low) << c.newValue << " from " << c.current;
    EXPECT_EQ(pair[1], c.high) << c.newValue << " from " << c.current;
  }
}

TEST(KbaFramesTest, KeyDataCarriesTheFamilysKeyCountAndZeroBeyondTheConfiguredKeys) {
  const std::vector<std::int32_t> newKeys = {45, 50, 60, 70};
  const std::vector<std::uint8_t> current = {50, 45, 60, 10};
  for (KbaFamily family : {KbaFamily::kColortronic, KbaFamily::kDensitronic}) {
    const bool colortronic = family == KbaFamily::kColortronic;
    // The call gets four new and four current keys for unit 2, but only 3 configured keys. The
    // frame length follows the family alone: 88 bytes for one, 147 for the other.
    const Bytes data = KbaFrames::KeyData(family, 2, newKeys, current, 3);
    ASSERT_EQ(data.size(), colortronic ? 88u : 147u);
    // The seven-byte header differs between the families only in its sixth byte.
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 7),
              (Bytes{0x7F, 0x35, 0x00, 0x00, 0x05,
                     static_cast<std::uint8_t>(colortronic ? 0x28 : 0x46), 0x00}));
    // Key pairs start at offset 7: 45 from 50 gives FB FF, 50 from 45 gives 05 00, and 60 from 60
    // gives 00 00.
    EXPECT_EQ(Bytes(data.begin() + 7, data.begin() + 13),
              (Bytes{0xFB, 0xFF, 0x05, 0x00, 0x00, 0x00}));
    // A value beyond a byte goes as the byte's highest.
    const std::vector<std::int32_t> high = {300};
    const std::vector<std::uint8_t> low = {250};
    // 300 is capped at 255, and 255 minus the current 250 leaves 5 in the first low byte at offset
    // 7.
    EXPECT_EQ(KbaFrames::KeyData(family, 0, high, low, 1)[7], 5);
    // The fourth key is beyond the three configured: its difference is not sent.
    for (std::size_t i = 13; i < data.size(); ++i) EXPECT_EQ(data[i], 0) << i;
  }
}

TEST(KbaFramesTest, ControlMessagesAndTheirTcpFrames) {
  EXPECT_EQ(KbaFrames::ReadUnit(3), (Bytes{0x7F, 0x22, 0x00, 0x01, 0x05}));
  EXPECT_EQ(KbaFrames::StartWrite(), (Bytes{0x7F, 0x15, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(KbaFrames::EndWrite(), (Bytes{0x7F, 0x15, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(KbaFrames::SelectUnit(0), (Bytes{0x7F, 0x18, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(KbaFrames::SetUnit(11), (Bytes{0x7F, 0x16, 0x00, 0x00, 0x00, 0x0C}));
  EXPECT_EQ(KbaFrames::Poll(), (Bytes{0x7F, 0x1A, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00}));

  // The TCP frame is an 11-byte header with bytes 3 and 7 set, then the seven-byte message copied
  // from offset 11, then zero padding up to 22 bytes.
  Bytes read(22, 0);
  read[3] = 10;
  read[7] = 2;
  const Bytes readPayload = {0x7F, 0x20, 0x00, 0x00, 0x00, 0x01, 0x05};
  std::copy(readPayload.begin(), readPayload.end(), read.begin() + 11);
  EXPECT_EQ(KbaFrames::TcpReadUnit(1), read);

  // Both status requests keep the read frame's header and length; only the seven message bytes at
  // offset 11 change.
  Bytes statusA = read;
  const Bytes a = {0x7F, 0x2C, 0x01, 0x00, 0x00, 0x01, 0x06};
  std::copy(a.begin(), a.end(), statusA.begin() + 11);
  EXPECT_EQ(KbaFrames::StatusRequestA(), statusA);
  Bytes statusB = read;
  const Bytes b = {0x7F, 0xD4, 0x00, 0x00, 0x00, 0x01, 0x04};
  std::copy(b.begin(), b.end(), statusB.begin() + 11);
  EXPECT_EQ(KbaFrames::StatusRequestB(), statusB);

  // Registration is a fixed 64-byte frame in which only these bytes are nonzero.
  Bytes registration(64, 0);
  registration[3] = 52;
  registration[7] = 1;
  registration[11] = 0x7F;
  registration[15] = 1;
  registration[19] = 1;
  registration[24] = 0xEC;
  registration[26] = 1;
  EXPECT_EQ(KbaFrames::Registration(), registration);

  // The two mode commands differ only in byte 18, which is 1 for dynamic and 0 otherwise.
  for (bool dynamic : {false, true}) {
    Bytes mode(28, 0);
    mode[3] = 150;
    mode[7] = 2;
    mode[11] = 0x7F;
    mode[13] = 2;
    mode[15] = 5;
    mode[16] = 5;
    mode[18] = dynamic ? 1 : 0;
    EXPECT_EQ(KbaFrames::ModeCommand(dynamic), mode);
  }

  // Even with no keys and zero configured keys, TcpKeyData only puts an 11-byte header in front
  // and leaves the key data unchanged.
  const Bytes keyData = KbaFrames::KeyData(KbaFamily::kDensitronic, 0, {}, {}, 0);
  const Bytes framed = KbaFrames::TcpKeyData(keyData);
  ASSERT_EQ(framed.size(), 11 + keyData.size());
  EXPECT_EQ(Bytes(framed.begin(), framed.begin() + 11), (Bytes{0, 0, 0, 150, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(Bytes(framed.begin() + 11, framed.end()), keyData);
}

// Builds a seven-byte header carrying the given code, followed by the raw key pairs.
Bytes ArcnetAnswer(std::uint8_t code, const Bytes& pairs) {
  Bytes answer = {0x7F, code, 0x00, 0x01, 0x05, 0x00, 0x00};
  answer.insert(answer.end(), pairs.begin(), pairs.end());
  return answer;
}

TEST(KbaFramesTest, ArcnetAnswerNamesItsUnitAndReadsMissingKeysAsZero) {
  const KbaUnitKeys keys = KbaFrames::ParseArcnetAnswer(
      ArcnetAnswer(0x21, {40, 0, 0xFF, 0xFF, 0xFF, 0x00, 12, 0x34}), 4);
  // In these tests code 0x21 gives unit 2, 0x1F gives unit 0 and 0x24 gives unit 5. Each key is
  // the first byte of its pair, except FF FF, which reads as 0. So the pairs 40 00, FF FF, FF 00
  // and 12 34 give 40, 0, 0xFF and 12.
  EXPECT_EQ(keys.unit, 2);
  EXPECT_EQ(keys.keys, (Bytes{40, 0, 0xFF, 12}));

  // Too short for the keys asked: no answer.
  EXPECT_EQ(KbaFrames::ParseArcnetAnswer(ArcnetAnswer(0x21, {40, 0}), 4).unit, -1);
  // Another message (the poll's answer) names no unit of the press.
  const KbaUnitKeys poll = KbaFrames::ParseArcnetAnswer(KbaFrames::Poll(), 1);
  // Only the range is checked: the poll's unit must fall outside 0 to kUnits - 1.
  EXPECT_TRUE(poll.unit < 0 || poll.unit >= KbaFrames::kUnits);
  // A message starting with 0x12 instead of 0x7F is not read as an answer.
  EXPECT_EQ(KbaFrames::ParseArcnetAnswer(Bytes{0x12, 0x20, 0, 0, 0, 0, 0, 1, 0}, 1).unit, -1);
}

TEST(KbaFramesTest, TcpStreamWithTwoRecordsBackToBackFillsBoth) {
  auto record = [](std::uint8_t code, std::uint8_t first, std::uint8_t second) {
    Bytes r = {0x7F, code, 0, 0, 0, 0x01, 0x05, 0, 0, 0, 0, first, 0, second, 0};
    return r;
  };
  // The parser must skip this 11-byte header and read two back-to-back 15-byte records. The two
  // trailing bytes must not produce a third record.
  Bytes stream = {0, 0, 0, 26, 0, 0, 0, 2, 0, 0, 0};  // a frame header in front
  const Bytes one = record(0x1F, 11, 12);
  const Bytes two = record(0x24, 0xFF, 0x7F);
  stream.insert(stream.end(), one.begin(), one.end());
  stream.insert(stream.end(), two.begin(), two.end());
  stream.push_back(0x7F);  // a record that has only begun
  stream.push_back(0x20);

  // With 2 keys asked for, each record's keys come from its offsets 11 and 13.
  const std::vector<KbaUnitKeys> records = KbaFrames::ParseTcpStream(stream, 2);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].unit, 0);
  EXPECT_EQ(records[0].keys, (Bytes{11, 12}));
  EXPECT_EQ(records[1].unit, 5);
  EXPECT_EQ(records[1].keys, (Bytes{0xFF, 0x7F}));
}

}  // namespace
}  // namespace inkbridge
