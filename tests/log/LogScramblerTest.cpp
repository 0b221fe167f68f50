/*
 * Pins down LogScrambler's byte format for a record: the end marker and fill character added to
 * it, and the position-dependent shift applied to every byte. It also covers how a shift is chosen
 * from a LogRandom, with a reseed from the clock, and how the marker is escaped inside logged text
 * so that it can only end a record.
 */
#include "log/LogScrambler.h"

#include <gtest/gtest.h>

#include "log/ScriptedRandom.h"

namespace inkbridge {
namespace {

TEST(LogScramblerTest, FillCharacterAndShiftFollowTheRecordLength) {
  struct Case {
    std::string record;
    std::string beforeShift;  // with marker and fill, not yet shifted
  };
  // With the 4-byte marker, a record of 19 bytes or fewer gets the fill appended at the end. A
  // longer one gets the fill inserted at index 19, even in the middle of the record's own text.
  const Case cases[] = {
      {"", "ZVOWH"},
      {"0123456789", "0123456789ZVOWH"},
      {"abcdefghijklmno", "abcdefghijklmnoZVOWH"},    // 19 with the marker: fill appended
      {"abcdefghijklmnop", "abcdefghijklmnopZVOHW"},  // 20: fill goes in at 19
      {"abcdefghijklmnopqrs", "abcdefghijklmnopqrsHZVOW"},
      {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrsHtuvwxyz0123ZVOW"},
      {"\xF0\xFF", "\xF0\xFFZVOWH"},  // sums wrap at 256
  };
  for (const Case& c : cases) {
    for (int shift : {1, 7, 20}) {
      const std::string out = LogScrambler::Scramble(c.record, shift);
      ASSERT_EQ(out.size(), c.beforeShift.size()) << c.record;
      for (std::size_t i = 0; i < out.size(); ++i) {
        // Each output byte is the unshifted byte plus the shift plus its index modulo 23, wrapped
        // to a byte. For example, shift 7 at index 25 adds 7 + 2 = 9.
        const auto expected = static_cast<unsigned char>(
            static_cast<unsigned char>(c.beforeShift[i]) + shift + i % 23);
        EXPECT_EQ(static_cast<unsigned char>(out[i]), expected) << c.record << " at " << i;
      }
    }
  }
}

TEST(LogScramblerTest, EvenShiftReseedsFromTheClockAndDrawsAgain) {
  FakeClock clock(1741064767089);
  struct Case {
    std::vector<std::uint32_t> draws;
    int shift;
    bool reseeded;
  };
  const Case cases[] = {
      {{0}, 1, false},     {{18}, 19, false},   {{38}, 19, false},
      {{1, 23}, 12, true}, {{19, 12}, 1, true}, {{5, 4}, 5, true},
  };
  for (const Case& c : cases) {
    test::ScriptedRandom random(c.draws);
    // Cases without a reseed keep the first draw's shift, and those shifts are odd. The other
    // cases expect exactly one Seed call, with the clock's milliseconds divided by 1000, before a
    // second draw decides the shift.
    EXPECT_EQ(LogScrambler::ChooseShift(random, clock), c.shift) << c.draws[0];
    if (c.reseeded) {
      EXPECT_EQ(random.seeds, std::vector<std::uint32_t>{1741064767u});
    } else {
      EXPECT_TRUE(random.seeds.empty());
    }
  }
}

TEST(LogScramblerTest, EndMarkerInsideATextIsEscapedAndRestored) {
  struct Case {
    const char* text;
    const char* escaped;
  };
  const Case cases[] = {
      {"plain", "plain"},       {"ZVOW", "ZVO&#87;"},       {"aZVOWbZVOWc", "aZVO&#87;bZVO&#87;c"},
      {"ZZVOWW", "ZZVO&#87;W"}, {"ZVOZVOW", "ZVOZVO&#87;"},
  };
  for (const Case& c : cases) {
    const std::string escaped = LogScrambler::EscapeMarker(c.text);
    // Only the final W of each marker is written as the character reference &#87;, so an
    // overlapping input like ZZVOWW keeps its outer letters. Unescaping returns the original text.
    EXPECT_EQ(escaped, c.escaped);
    EXPECT_EQ(escaped.find(LogScrambler::kEndMarker), std::string::npos) << c.text;
    EXPECT_EQ(LogScrambler::UnescapeMarker(escaped), c.text);
  }
}

}  // namespace
}  // namespace inkbridge
