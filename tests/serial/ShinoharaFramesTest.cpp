/*
 * Builds and checks the text frames of the Shinohara link: unit key writes, the unit selection
 * word, the fixed command frames and the replies. Each built frame is its body, then two check-sum
 * characters from Fcs over that body, then "*\r". Replies count as accepted only when they are
 * exactly kReplyLength long and carry end code "00".
 */
#include "serial/ShinoharaFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inkbridge {
namespace {

using namespace ShinoharaFrames;

TEST(ShinoharaFramesTest, UnitKeysCarryTheAddressFourDigitValuesAndTheirCheckSum) {
  // The frame starts with UnitAddress(2): 3248 + 2 * 24 = 3296. After it come 0012 and 0034, one
  // four-digit group per key.
  const std::vector<std::int32_t> keys = {12, 34};
  // XOR of "@00WD329600120034" is 0x59.
  EXPECT_EQ(UnitKeys(2, keys), "@00WD32960012003459*\r");
  // Each unit's address is 24 above the one before it.
  EXPECT_EQ(UnitAddress(0), 3248);
  EXPECT_EQ(UnitAddress(1), 3272);
  // Values outside four digits are held to them, so every group stays four characters.
  const std::vector<std::int32_t> wide = {10000, -5};
  // 10000 is held to 9999 and -5 to 0000.
  EXPECT_EQ(UnitKeys(0, wide).substr(0, 17), "@00WD324899990000");
  // 9 header characters ("@00WD" and the four-digit address), four per value, then two check-sum
  // characters and "*\r".
  EXPECT_EQ(UnitKeys(0, wide).size(), 9u + 4u * 2u + 4u);
}

TEST(ShinoharaFramesTest, SelectionDigitsNameTheUnitsWritten) {
  struct Case {
    std::array<bool, kSelectableUnits> selected;
    std::string digits;
  };
  // Digit i holds i + 1 when unit i is selected and '0' otherwise. Selections shorter than the
  // array leave the rest false, so {true, false, false, true} gives "10040000".
  const Case cases[] = {
      {{true, false, false, true}, "10040000"},
      {{true, true, false, true}, "12040000"},
      {{}, "00000000"},
      {{true, true, true, true, true, true, true, true}, "12345678"},
  };
  for (const auto& c : cases) {
    const std::string frame = UnitSelection(c.selected);
    ASSERT_EQ(frame.size(), 21u);
    EXPECT_EQ(frame.substr(0, 17), "@00WD3207" + c.digits);
    EXPECT_EQ(frame.substr(17, 2), Fcs(frame.substr(0, 17)));
    EXPECT_EQ(frame[17], '5') << "an even count of digits leaves the high nibble of 0x53";
    EXPECT_EQ(frame.substr(19), "*\r");
  }
}

TEST(ShinoharaFramesTest, FixedFramesCarryTheirOwnCheckSums) {
  // These frames are 17 characters long, and their check sum sits at 13..14 over the first 13
  // characters.
  for (std::string_view frame : {kReadStatusWord, kWriteWord3204, kStartTransfer}) {
    ASSERT_EQ(frame.size(), 17u) << frame;
    EXPECT_EQ(std::string(frame.substr(13, 2)), Fcs(frame.substr(0, 13))) << frame;
  }
  EXPECT_EQ(kInitialise, "@**\r");
}

TEST(ShinoharaFramesTest, OnlyAnElevenCharacterReplyWithEndCode00IsAccepted) {
  // Close puts the check sum and the end onto a reply body, which gives 11 characters for a
  // seven-character body.
  const std::string accepted = Close("@00WD00");
  EXPECT_EQ(accepted.size(), kReplyLength);
  EXPECT_TRUE(Accepted(accepted));
  EXPECT_FALSE(Accepted(Close("@00WD13")));
  EXPECT_EQ(EndCode(Close("@00WD13")), "13");
  EXPECT_FALSE(Accepted(accepted.substr(0, 10)));
  EXPECT_FALSE(Accepted(accepted + "x"));
  // A reply too short to hold an end code gives an empty one.
  EXPECT_EQ(EndCode("@00W"), "");
}

}  // namespace
}  // namespace inkbridge
