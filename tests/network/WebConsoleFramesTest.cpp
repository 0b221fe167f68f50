// The System 95 packets to the byte.
#include "network/WebConsoleFrames.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace inkbridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "00 07 ..." as bytes.
Bytes Hex(const std::string& text) {
  // Each whitespace-separated word is read as one base-16 byte, so "00 2A" gives {0x00, 0x2A}; a
  // word that is not hex makes std::stoi throw.
  Bytes out;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(word, nullptr, 16)));
  }
  return out;
}

TEST(WebConsoleFramesTest, EveryPacketHasItsLayout) {
  struct Case {
    std::string name;
    Bytes frame;
    std::size_t length;
    std::string start;  // the bytes up to the last one that is not 0; the rest is 0
  };
  // The key write case expects these six bytes unchanged as the last six of its 44-byte frame.
  const Bytes keys = {0x01, 0x02, 0xFF, 0xFF, 0x00, 0x7F};
  const Case cases[] = {
      {"read request, upper", WebConsoleFrames::ReadRequest(7, 53, 1, 40), 40,
       "00 07 00 35 00 99 00 00 00 1E 2A 95 00 00 00 01 00 FB 00 01 "
       "00 12 02 59 00 67 00 01 00 01 00 00 00 00 00 C9 00 01 00 28"},
      {"read request, lower", WebConsoleFrames::ReadRequest(7, 53, 2, 100), 40,
       "00 07 00 35 00 99 00 00 00 1E 2A 95 00 00 00 01 00 FB 00 01 "
       "00 12 02 59 00 67 00 02 00 01 00 00 00 00 00 C9 00 01 00 64"},
      {"keep-alive", WebConsoleFrames::KeepAlive(53), 40,
       "00 03 00 35 00 99 00 00 00 1E 2A 95 00 00 00 01 00 FB 00 01 "
       "00 12 02 59 00 67 00 01 00 01 00 00 00 00 00 C9 00 01 00 11"},
      {"key write", WebConsoleFrames::KeyWrite(4, 53, 2, keys), 44,
       "00 04 00 35 00 99 00 00 00 22 2A 96 00 01 00 01 00 FB 00 01 "
       "00 32 02 59 00 00 00 02 00 01 00 03 00 01 00 CA 00 00 01 02 "
       "FF FF 00 7F"},
      {"ductor write 12.3", WebConsoleFrames::DuctorWrite(4, 53, 1, 123), 147,
       "00 04 00 35 00 99 00 00 00 1A 2A 96 00 01 00 01 28 A3 00 01 "
       "00 0E 02 5C 00 00 00 01 00 01 00 7B 00 CA"},
      {"ductor write 300.0, high byte first", WebConsoleFrames::DuctorWrite(4, 53, 1, 3000), 147,
       "00 04 00 35 00 99 00 00 00 1A 2A 96 00 01 00 01 28 A3 00 01 "
       "00 0E 02 5C 00 00 00 01 00 01 0B B8 00 CA"},
  };
  for (const Case& c : cases) {
    Bytes expected = Hex(c.start);
    // resize pads the listed prefix with zeros up to the frame length, for example the 34 listed
    // bytes of a ductor write out to 147.
    expected.resize(c.length, 0);
    EXPECT_EQ(c.frame, expected) << c.name;
  }
}

TEST(WebConsoleFramesTest, AHundredKeysFitAndTheLengthByteCountsThem) {
  const Bytes keys(200, 0x11);
  const Bytes frame = WebConsoleFrames::KeyWrite(1, 53, 1, keys);
  // The frame is 38 bytes plus the keys, as 44 is for six key bytes; byte 9 stays 10 below the
  // size (0x22 = 44 - 10, 228 = 238 - 10), and byte 31 counts keys at two bytes each: 3 for six
  // bytes, 100 here.
  ASSERT_EQ(frame.size(), 238u);
  EXPECT_EQ(frame[9], 228);
  EXPECT_EQ(frame[31], 100);
  EXPECT_EQ(frame[237], 0x11);
}

// A read answer of the given length naming unit and side, key k = k * 257 + 1.
Bytes Answer(std::size_t length, int unit, int side) {
  Bytes a(length, 0);
  a[3] = static_cast<std::uint8_t>(unit);
  a[27] = static_cast<std::uint8_t>(side);
  // Key k fills bytes 36 + 4k and 37 + 4k with k and k + 1, which read high byte first gives k *
  // 256 + k + 1; the loop leaves out any key whose second byte would fall past the end.
  for (std::size_t k = 0; 37 + 4 * k < length; ++k) {
    a[36 + 4 * k] = static_cast<std::uint8_t>(k);
    a[37 + 4 * k] = static_cast<std::uint8_t>(k + 1);
  }
  return a;
}

TEST(WebConsoleFramesTest, AReadAnswerIsTakenOnlyForItsUnitAndSideAndWhenLongEnough) {
  struct Case {
    std::string name;
    Bytes answer;
    bool taken;
  };
  const int keys = 5;
  // With 5 keys the last key's second byte is at 37 + 16 = 53, so 54 bytes is the least that holds
  // it, and the 53-byte answer lacks it.
  const Case cases[] = {
      {"exactly 34 + 4 x keys", Answer(34 + 4 * keys, 9, 2), true},
      {"longer", Answer(60, 9, 2), true},
      {"one byte short", Answer(33 + 4 * keys, 9, 2), false},
      {"another unit", Answer(60, 8, 2), false},
      {"the other side", Answer(60, 9, 1), false},
      {"empty", Bytes{}, false},
  };
  for (const Case& c : cases) {
    const auto parsed = WebConsoleFrames::ParseReadAnswer(c.answer, 9, 2, keys);
    ASSERT_EQ(parsed.has_value(), c.taken) << c.name;
    if (!parsed) continue;
    EXPECT_EQ(*parsed, (Bytes{0, 1, 1, 2, 2, 3, 3, 4, 4, 5})) << c.name;
  }
}

}  // namespace
}  // namespace inkbridge
