// The Komori framings as pure functions: check values, field layouts and the answer parsers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "komori/KomoriChecks.h"
#include "komori/KomoriHexFrames.h"
#include "komori/KomoriPqc3Frames.h"
#include "komori/KomoriProtocol.h"
#include "komori/KomoriZFrames.h"

namespace inkbridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Of turns a string into bytes; Text cuts 'length' bytes starting at 'from' back into a string,
// for comparing the ASCII parts of frames.
Bytes Of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}
std::string Text(const Bytes& bytes, std::size_t from, std::size_t length) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
}

// AppendHexFrameCheck appends the CRC low byte first: 0xE798 goes out as 0x98, 0xE7.
TEST(KomoriChecksTest, KnownCheckValues) {
  EXPECT_EQ(KomoriChecks::Kermit(Of("123456789")), 0x2189);
  EXPECT_EQ(KomoriChecks::HexFrameCrc(Of("abc")), 0xE798);
  Bytes frame = Of("abc");
  KomoriChecks::AppendHexFrameCheck(frame);
  EXPECT_EQ(frame, (Bytes{'a', 'b', 'c', 0x98, 0xE7}));
  // A message followed by its own CRC leaves a register of 0: that check goes out as "00".
  Bytes zero = frame;
  KomoriChecks::AppendHexFrameCheck(zero);
  EXPECT_EQ(Text(zero, 5, 2), "00");
  // The Z check makes the bytes after the leading 'Z' sum to 0.
  const Bytes z = KomoriZFrames::ReadRequest(0x1C, 87, false);
  // The sum is unsigned and may grow past 255; only its value modulo 256 is checked.
  unsigned sum = 0;
  for (std::size_t i = 1; i < z.size(); ++i) sum += z[i];
  EXPECT_EQ(sum % 256, 0u);
}

// A request is STX (0x02) at index 0, then 22 ASCII characters, ETX (0x03) at index 23 and two
// more bytes, 26 in all. Announce(0) and FamilyCRequest(3, ...) give empty frames.
TEST(KomoriHexFramesTest, RequestLayoutAndWordCountWrap) {
  const Bytes read = KomoriHexFrames::ReadSide(false, 9);
  ASSERT_EQ(read.size(), 26u);
  EXPECT_EQ(read[0], 0x02);
  EXPECT_EQ(read[23], 0x03);
  // 9 x 29 = 261 words: only the low byte goes out.
  EXPECT_EQ(Text(read, 1, 22), "F009FFFF0000221C000500");
  EXPECT_EQ(Text(KomoriHexFrames::ReadSide(true, 2), 1, 22), "F009FFFF00002204013A00");
  EXPECT_TRUE(KomoriHexFrames::Announce(0).empty());
  EXPECT_EQ(Text(KomoriHexFrames::FamilyBRequest(KomoriHexFrames::FamilyB::kStatus, 4), 1, 22),
            "F009FFFF0000250000"
            "9400");
  EXPECT_EQ(Text(KomoriHexFrames::FamilyCRequest(0, 4, 0), 1, 22), "0009FFFF00000284000C00");
  EXPECT_EQ(Text(KomoriHexFrames::FamilyCRequest(1, 4, 0), 1, 22), "9109FFFF00000210005000");
  EXPECT_TRUE(KomoriHexFrames::FamilyCRequest(3, 4, 0).empty());
  const Bytes frame3 = KomoriHexFrames::Frame3();
  // Frame3 carries 26 characters between its first byte and ETX, making 30 bytes.
  ASSERT_EQ(frame3.size(), 30u);
  EXPECT_EQ(Text(frame3, 1, 26), "F009FFFF02C20000000100FFFF");
  EXPECT_EQ(KomoriHexFrames::Closing().size(), 26u);
  // The adjacent literals are joined into one string by the compiler; the split carries no
  // meaning.
  EXPECT_EQ(Text(KomoriHexFrames::Closing(), 1, 22),
            "F009FFFF000021040"
            "11D00");
}

// Every byte is written as two hex digits, so the 112-character header is 56 bytes.
TEST(KomoriHexFramesTest, JobHeaderAndUnitBlock) {
  const std::string four = KomoriHexFrames::JobHeaderText(KomoriHexFrames::HeaderKind::kFamilyA, 4);
  ASSERT_EQ(four.size(), 112u);
  EXPECT_EQ(four.substr(0, 12), "333834383900");  // "38489" then 0x00
  EXPECT_EQ(four.substr(80, 8), "04001E00");      // words 4, 30 low byte first
  const std::string b = KomoriHexFrames::JobHeaderText(KomoriHexFrames::HeaderKind::kFamilyB, 4);
  EXPECT_EQ(b.substr(80, 8), "05002200");

  KomoriUnitRecord unit;
  unit.active = true;
  unit.keys = {0x0A, 0x1B, 0x2C};
  unit.inkSweep = "15";
  // For 3 keys the block is 116 characters: the keys from the start (a 4th key position padded to
  // '00'), the sweep at 88 ('15' x 2 = 30 = '1E'), and a 26-character tail from 90 (116 = 88 + 2 +
  // 26).
  const std::string block = KomoriHexFrames::UnitBlockText(unit, 3);
  ASSERT_EQ(block.size(), 116u);
  EXPECT_EQ(block.substr(0, 8), "0A1B2C00");
  EXPECT_EQ(block.substr(88, 2), "1E");               // sweep x 2
  EXPECT_EQ(block.substr(90), std::string(26, '0'));  // never read: no tail
  // An inactive unit zeroes its key and sweep area but still sends the tail it was given.
  unit.active = false;
  unit.tail = Of(std::string(26, 'E'));
  const std::string inactive = KomoriHexFrames::UnitBlockText(unit, 3);
  EXPECT_EQ(inactive.substr(0, 88), std::string(88, '0'));
  EXPECT_EQ(inactive.substr(90), std::string(26, 'E'));
}

TEST(KomoriHexFramesTest, ReadAnswerIsCheckedWhole) {
  // The answer is STX, a 10-character head and the word count '3A00', low byte first: 0x3A = 58
  // words = 2 units x 29. Each unit has 116 characters: keys '1122', 84 zeros, sweep '14', and 26
  // tail letters ('A' or 'B').
  std::string text =
      "\x02"
      "F005000000"
      "3A00";
  for (int u = 0; u < 2; ++u)
    text += "1122" + std::string(84, '0') + "14" + std::string(26, 'A' + static_cast<char>(u));
  KomoriUnitRecord records[2];
  ASSERT_TRUE(KomoriHexFrames::ParseReadAnswer(Of(text), 2, 2, 58, false, records));
  EXPECT_EQ(records[1].keys, (Bytes{0x11, 0x22}));
  // The sweep '14' is 0x14 = 20, halved to 10.
  EXPECT_EQ(records[1].inkSweep, "10");
  EXPECT_EQ(records[1].tail, Of(std::string(26, 'B')));
  struct Case {
    std::string answer;
    std::optional<int> count;
  };
  // The answer is rejected for an expected count of 57 instead of 58, for an answer missing its
  // last character, and for a head that differs in its last character. std::nullopt passes no
  // expected count, so the last two cases fail without one.
  for (const Case& bad : {Case{text, 57}, Case{text.substr(0, text.size() - 1), std::nullopt},
                          Case{"\x02"
                               "F005000001" +
                                   text.substr(11),
                               std::nullopt}}) {
    EXPECT_FALSE(KomoriHexFrames::ParseReadAnswer(Of(bad.answer), 2, 2, bad.count, false, records));
  }
  EXPECT_TRUE(
      KomoriHexFrames::IsHeaderAnswer(Of("\x02"
                                         "F003010000")));
  EXPECT_FALSE(
      KomoriHexFrames::IsHeaderAnswer(Of("\x02"
                                         "F0030E0000")));
  EXPECT_TRUE(
      KomoriHexFrames::IsFrame3Answer(Of("\x02"
                                         "F00302C200")));
}

TEST(KomoriZFramesTest, LayoutOfRequestsAndPreset) {
  // The request has 25 bytes starting with 'Z' (0x5A), plus a 26th byte, the check covered by
  // KnownCheckValues.
  const Bytes read = KomoriZFrames::ReadRequest(0x0104, 58, true);
  ASSERT_EQ(read.size(), 26u);
  EXPECT_EQ((Bytes(read.begin(), read.begin() + 25)),
            (Bytes{0x5A, 23, 0, 0xFF, 0x7A, 0, 0,    0x11, 0,    0, 0,  0, 0,
                   0,    0,  0, 1,    6,    0, 0x21, 0x04, 0x01, 0, 58, 0}));
  KomoriUnitRecord unit;
  unit.active = true;
  unit.keys = {10, 20, 30};
  unit.inkSweep = "50";
  unit.tail = Bytes(14, 7);
  // Index 2 holds the third key. The tail is 14 sevens, yet index 45 is 7 while 48 is 0, so only
  // part of the tail is copied.
  const Bytes block = KomoriZFrames::PresetBlock(unit, 3, 200);
  EXPECT_EQ(block[2], 30);
  EXPECT_EQ(block[44], 100);  // 50 x 200 / 100
  EXPECT_EQ(block[45], 7);
  EXPECT_EQ(block[48], 0);
  EXPECT_EQ(block[57], 1);
  const Bytes preset = KomoriZFrames::PresetFrame(0x1C, std::vector<Bytes>{block, block}, false);
  // Two blocks take 116 bytes, so each block is 58 bytes. The frame adds a 25-byte head and one
  // check byte.
  EXPECT_EQ(preset.size(), 25u + 116 + 1);
  EXPECT_EQ(preset[13], 1);
  // The length field at 17 and 18 is low byte first: 116 + 6 = 122.
  EXPECT_EQ(preset[17] | (preset[18] << 8), 116 + 6);
  EXPECT_EQ(preset[19], 0x24);
  EXPECT_EQ(preset[23], 58);
  const Bytes set = KomoriZFrames::UnitSetFrame(true, 6);
  ASSERT_EQ(set.size(), 28u);
  EXPECT_EQ(set[14], 0xC0);
  EXPECT_EQ(set[25], 32);
  // Byte 25 of the unit-set frame follows the count: 4 gives 30 and 6 gives 32.
  EXPECT_EQ(KomoriZFrames::UnitSetFrame(true, 4)[25], 30);
  EXPECT_EQ(KomoriZFrames::UnitSetFrame(false, 4)[14], 0xC2);
  EXPECT_TRUE(KomoriZFrames::IsAcknowledgement(KomoriZFrames::Acknowledgement(0x24)));
}

TEST(KomoriPqc3FramesTest, RequestsAnswerWithNoiseAndUnitData) {
  // The read request is 26 bytes with 22 ASCII characters after its first byte. The write request
  // is one byte longer and has a NUL at index 21.
  const Bytes read = KomoriPqc3Frames::ReadRequest(4);
  ASSERT_EQ(read.size(), 26u);
  EXPECT_EQ(Text(read, 1, 22), "0000y2KMSc1000        ");
  EXPECT_EQ(KomoriPqc3Frames::WriteRequest(4).size(), 27u);
  EXPECT_EQ(KomoriPqc3Frames::WriteRequest(4)[21], 0x00);
  EXPECT_EQ(KomoriPqc3Frames::ReadRequest(10), KomoriPqc3Frames::WriteRequest(6));

  // Two units of three keys, with line noise before the answer.
  Bytes answer = {0xFF, 0x7E, 0x02};
  // The noise 0xFF, 0x7E comes before STX and is followed by 54 '0' characters. Each unit then
  // takes 20 bytes: 3 keys, the sweep byte 0x2A, 4 tail characters and 12 '0' characters of
  // padding.
  answer.resize(3 + 54, '0');
  for (int u = 0; u < 2; ++u) {
    const Bytes block = {0x30, 0x40, 0x50, 0x2A, 'w', 'x', 'y', 'z'};
    answer.insert(answer.end(), block.begin(), block.end());
    answer.resize(answer.size() + 12, '0');
  }
  KomoriUnitRecord records[2];
  ASSERT_TRUE(KomoriPqc3Frames::ParseAnswer(answer, 2, 3, 4, false, records));
  EXPECT_EQ(records[1].keys, (Bytes{0x30, 0x40, 0x50}));
  EXPECT_EQ(records[1].inkSweep, "5");  // (0x2A - 0x20) / 2 for protocol 4
  EXPECT_EQ(records[1].tail, Of("wxyz"));
  // For protocol 6 the sweep is 0x2A - 0x20 = 10, without the halving used for protocol 4.
  ASSERT_TRUE(KomoriPqc3Frames::ParseAnswer(answer, 2, 3, 6, false, records));
  EXPECT_EQ(records[0].inkSweep, "10");
  // Dropping the last byte leaves the last unit short, and the parse fails.
  answer.pop_back();
  EXPECT_FALSE(KomoriPqc3Frames::ParseAnswer(answer, 2, 3, 6, false, records));

  // records[0] still holds what the protocol 6 parse stored, so the sweep 10 and the tail 'wxyz'
  // are written back even though the unit is inactive.
  records[0].active = false;
  const Bytes data = KomoriPqc3Frames::UnitData(std::span(records, 1), 2, 3, 6);
  // The frame is a 55-byte head, one unit of 20 bytes and 3 more bytes. The sweep goes back as 10
  // + 0x20 = 0x2A.
  ASSERT_EQ(data.size(), 55u + 20 + 3);
  EXPECT_EQ(Text(data, 1, 21), "0001edKMSu10000301003");
  EXPECT_EQ(Text(data, 55, 3), "000");  // inactive: "0" in the key area
  EXPECT_EQ(data[58], 0x2A);            // but its sweep and tail still go
  EXPECT_EQ(Text(data, 59, 4), "wxyz");
  // The check covers everything except the first byte and the last two. Those last two hold the
  // check, low byte first.
  EXPECT_EQ(KomoriChecks::Kermit(std::span(data).subspan(1, data.size() - 3)),
            data[data.size() - 2] | (data.back() << 8));
}

// Protocol numbers select the framing, line settings, key rule and PQC type. Numbers 11 and -1
// fall back to no framing with KomoriByte, yet the job variant still records the number as given.
TEST(KomoriProtocolTest, EachProtocolHasItsFramingLineKeysAndPqcType) {
  struct Case {
    int protocol;
    KomoriFraming framing;
    int baudRate;
    int stopBits;
    bool handshake;
    KeyRule keyRule;
    int pqcType;
  };
  const Case cases[] = {
      {0, KomoriFraming::kZ, 115200, 1, false, KeyRule::KomoriByte, 4},
      {1, KomoriFraming::kHexA, 19200, 1, false, KeyRule::KomoriDoubled, 4},
      {2, KomoriFraming::kHexB, 19200, 2, true, KeyRule::KomoriDoubled, 4},
      {3, KomoriFraming::kHexB, 19200, 1, false, KeyRule::KomoriDoubled, 4},
      {4, KomoriFraming::kPqc3, 19200, 1, false, KeyRule::KomoriHalfStep, 3},
      {5, KomoriFraming::kHex5, 19200, 1, false, KeyRule::KomoriDoubled, 4},
      {6, KomoriFraming::kPqc3, 9600, 1, false, KeyRule::KomoriHalfStep, 3},
      {7, KomoriFraming::kHexA, 115200, 1, false, KeyRule::KomoriDoubled, 4},
      {8, KomoriFraming::kNone, 19200, 2, false, KeyRule::KomoriDoubleStep, 4},
      {9, KomoriFraming::kHexC, 19200, 2, false, KeyRule::KomoriDoubled, 4},
      {10, KomoriFraming::kPqc3, 19200, 1, false, KeyRule::KomoriHalfStep, 4},
      // Numbers no console speaks: nothing is driven, the job reads as protocol 0's.
      {11, KomoriFraming::kNone, 19200, 2, false, KeyRule::KomoriByte, 4},
      {-1, KomoriFraming::kNone, 19200, 2, false, KeyRule::KomoriByte, 4},
  };
  for (const Case& c : cases) {
    const KomoriProtocolRow& row = KomoriProtocol::Row(c.protocol);
    EXPECT_EQ(row.framing, c.framing) << c.protocol;
    EXPECT_EQ(row.baudRate, c.baudRate) << c.protocol;
    EXPECT_EQ(row.stopBits, c.stopBits) << c.protocol;
    EXPECT_EQ(row.handshake, c.handshake) << c.protocol;
    EXPECT_EQ(row.keyRule, c.keyRule) << c.protocol;
    EXPECT_EQ(row.pqcType, c.pqcType) << c.protocol;
    const JobVariant variant = KomoriProtocol::JobVariantFor(c.protocol);
    EXPECT_EQ(variant.keyRule, c.keyRule) << c.protocol;
    EXPECT_EQ(variant.komoriProtocol, c.protocol) << c.protocol;
    // Only the binary framing's console drops the values of a dummy separation.
    EXPECT_EQ(variant.dummyKeepsValues, c.keyRule != KeyRule::KomoriByte) << c.protocol;
  }
}

// The job holds plain key numbers; the hex framings turn each into two hex digits on the way out
// and back into the number on the way in.
TEST(KomoriHexFramesTest, KeyNumbersTravelAsTwoHexDigits) {
  struct Case {
    std::uint8_t key;
    const char* digits;
  };
  // Each case writes one unit of two keys, the chosen key followed by 1, and parses it back from
  // an answer carrying the same block.
  const Case cases[] = {{0, "00"}, {15, "0F"}, {100, "64"}, {198, "C6"}, {255, "FF"}};
  for (const Case& c : cases) {
    KomoriUnitRecord unit;
    unit.active = true;
    unit.keys = {c.key, 1};
    const std::string block = KomoriHexFrames::UnitBlockText(unit, 2);
    const Bytes frame = KomoriHexFrames::WriteUnits(KomoriHexFrames::kWrite,
                                                    KomoriHexFrames::kFrontAddress, 1, block);
    // The unit block starts after the 22 characters of the request head.
    EXPECT_EQ(Text(frame, 23, 4), std::string(c.digits) + "01") << int{c.key};

    const std::string answer =
        "\x02"
        "F005000000"
        "1D00" +
        block;
    KomoriUnitRecord read[1];
    ASSERT_TRUE(KomoriHexFrames::ParseReadAnswer(Of(answer), 1, 2, 29, false, read));
    EXPECT_EQ(read[0].keys, (Bytes{c.key, 1})) << c.digits;
  }
}

// A console that fills a key with other characters is read as its own parser reads it: as far as
// the characters are hex digits, in either case.
TEST(KomoriHexFramesTest, KeyCharactersAreReadAsFarAsTheyAreHexDigits) {
  struct Case {
    const char* characters;
    std::uint8_t key;
  };
  // Keys are read hex digit by hex digit, in either case, until a character that is not one. '7 '
  // gives 7, ' 7' and 'G1' give 0, 'c6' gives 198, and 'A' followed by NUL gives 10.
  const Case cases[] = {{"c6", 198}, {"7 ", 7}, {" 7", 0}, {"G1", 0}, {"A\0", 10}};
  for (const Case& c : cases) {
    // The explicit length of 2 keeps the NUL of the last case, which a plain C-string constructor
    // would stop at.
    std::string keys(c.characters, 2);
    // The two key characters plus 86 zeros fill the 88-character key area. After them come the
    // sweep '14' and a 26-character tail, 116 characters for the single unit.
    std::string answer =
        "\x02"
        "F005000000"
        "1D00" +
        keys + std::string(86, '0') + "14" + std::string(26, '0');
    KomoriUnitRecord read[1];
    ASSERT_TRUE(KomoriHexFrames::ParseReadAnswer(Of(answer), 1, 1, std::nullopt, false, read))
        << c.characters;
    EXPECT_EQ(read[0].keys, Bytes{c.key}) << c.characters;
  }
}

}  // namespace
}  // namespace inkbridge
