/*
 * Checks KeyConversion's mapping between a key's fraction in a job file and the values a console
 * stores, for each of the nine key rules. Convert and FractionText wrap ToConsole and ToFraction
 * so that tables of cases compare plain vectors and three-decimal strings, and RuleName labels the
 * failures. Table tests pin single values and the ends of each range. Sweep tests step the
 * fraction in thousandths to check range, order and a round trip through the suite's file form,
 * and a last test pins ParseFraction.
 */
#include "documents/KeyConversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace inkbridge {
namespace {

// Every slot starts at -1, so a slot that ToConsole leaves unwritten shows as -1 against
// expectations that never contain it. The width comes from the rule: two slots for TwoByteFraction
// and one for the others, as the cases show. A missing piece is passed as an empty optional view,
// not as an empty string.
std::vector<std::int32_t> Convert(KeyRule rule, int maxRange, std::optional<std::string> piece) {
  std::vector<std::int32_t> key(static_cast<std::size_t>(KeyConversion::Width(rule)), -1);
  std::optional<std::string_view> view;
  if (piece) view = *piece;
  KeyConversion::ToConsole(rule, maxRange, view, key.data());
  return key;
}

// Prints the fraction to three decimals; for example, the expected "0.502" for 128 under Fraction
// at MaxRange 255 fits 128 / 255 = 0.50196.
std::string FractionText(KeyRule rule, int maxRange, const std::vector<std::int32_t>& key) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f",
                static_cast<double>(KeyConversion::ToFraction(rule, maxRange, key.data())));
  return text;
}

// An enum value outside the listed rules yields "?".
const char* RuleName(KeyRule rule) {
  switch (rule) {
    case KeyRule::Shinohara: return "Shinohara";
    case KeyRule::Fraction: return "Fraction";
    case KeyRule::FractionNearest: return "FractionNearest";
    case KeyRule::Percent: return "Percent";
    case KeyRule::TwoByteFraction: return "TwoByteFraction";
    case KeyRule::KomoriByte: return "KomoriByte";
    case KeyRule::KomoriDoubled: return "KomoriDoubled";
    case KeyRule::KomoriHalfStep: return "KomoriHalfStep";
    case KeyRule::KomoriDoubleStep: return "KomoriDoubleStep";
  }
  return "?";
}

// Only the rules listed here are walked by the sweep and round-trip tests.
constexpr KeyRule kAllRules[] = {
    KeyRule::Shinohara,     KeyRule::Fraction,        KeyRule::FractionNearest,
    KeyRule::Percent,       KeyRule::TwoByteFraction, KeyRule::KomoriByte,
    KeyRule::KomoriDoubled, KeyRule::KomoriHalfStep,  KeyRule::KomoriDoubleStep};

struct ToConsoleCase {
  KeyRule rule;
  int maxRange;
  std::optional<std::string> piece;  // nullopt: the file has no value for the key
  std::vector<std::int32_t> expected;
};

TEST(KeyConversionTest, FractionsBecomeConsoleValues) {
  // Worked values: TwoByteFraction at 1000 turns 0.5 into 500 = 1 x 256 + 244. KomoriHalfStep at
  // 100 gives 32 + 2 x 100 x 0.5 = 132, and KomoriDoubleStep at 50 gives 32 + 4 x 50 x 0.5 = 132,
  // so both store 32 for a closed or missing key. Empty text, or text that is not a number such as
  // "Cyan", stores a closed key; a leading "+" or trailing letters still let the number in front
  // be read.
  const ToConsoleCase cases[] = {
      // Tenths of a percent in steps of 5, the top at 995.
      {KeyRule::Shinohara, 250, "0.1234", {125}},
      {KeyRule::Shinohara, 250, "0.1220", {120}},
      {KeyRule::Shinohara, 250, "0.989", {990}},
      {KeyRule::Shinohara, 250, "0.99", {995}},
      {KeyRule::Shinohara, 250, "1.000", {995}},
      {KeyRule::Shinohara, 250, "0.0025", {5}},
      {KeyRule::Shinohara, 250, std::nullopt, {0}},
      // The fraction is cut off, of the decimal product.
      {KeyRule::Fraction, 100, "0.456", {45}},
      {KeyRule::Fraction, 100, "0.29", {29}},
      {KeyRule::Fraction, 250, "0.5", {125}},
      {KeyRule::Fraction, 250, "+0.5", {125}},
      {KeyRule::Fraction, 250, "0.5abc", {125}},
      {KeyRule::Fraction, 250, "1", {250}},
      {KeyRule::Fraction, 250, "3.1086244689504383E-15", {0}},
      {KeyRule::Fraction, 250, "", {0}},
      {KeyRule::Fraction, 250, "Cyan", {0}},
      {KeyRule::Fraction, 250, std::nullopt, {0}},
      {KeyRule::FractionNearest, 250, "0.123", {31}},
      {KeyRule::FractionNearest, 250, "0.006", {2}},
      {KeyRule::FractionNearest, 250, "0.002", {0}},  // a half goes to the even neighbour
      {KeyRule::Percent, 250, "0.456", {45}},
      {KeyRule::Percent, 250, "0.57", {57}},
      // High byte first; a key without value is marked 0xFF 0xFF.
      {KeyRule::TwoByteFraction, 1000, "0.5", {1, 244}},
      {KeyRule::TwoByteFraction, 250, "0.456", {0, 114}},
      {KeyRule::TwoByteFraction, 1000, std::nullopt, {0xFF, 0xFF}},
      // Komori: to the nearest, 0.99 at the most (protocols 0, hex, 8).
      {KeyRule::KomoriByte, 100, "0.456", {46}},
      {KeyRule::KomoriByte, 100, "0.995", {99}},
      {KeyRule::KomoriDoubled, 100, "0.5", {100}},
      {KeyRule::KomoriDoubled, 100, "0.075", {15}},
      {KeyRule::KomoriDoubled, 100, "0.99", {198}},
      {KeyRule::KomoriDoubled, 100, "1", {198}},
      {KeyRule::KomoriDoubled, 100, std::nullopt, {0}},
      {KeyRule::KomoriHalfStep, 100, "0.5", {132}},
      {KeyRule::KomoriHalfStep, 100, "1", {232}},
      {KeyRule::KomoriHalfStep, 100, "0", {32}},
      {KeyRule::KomoriHalfStep, 100, std::nullopt, {32}},
      {KeyRule::KomoriDoubleStep, 50, "0.5", {132}},
      {KeyRule::KomoriDoubleStep, 50, "0.25", {82}},
      {KeyRule::KomoriDoubleStep, 50, std::nullopt, {32}},
  };
  // EXPECT rather than ASSERT, so every failing row is reported with its rule, MaxRange and text.
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.rule, c.maxRange, c.piece), c.expected)
        << RuleName(c.rule) << " " << c.maxRange << " " << c.piece.value_or("(none)");
  }
}

TEST(KeyConversionTest, ValuesOutsideTheZoneAreTakenAtTheNearestEndInsteadOfWrapping) {
  // Each row overflows or underflows the stored width and must stop at the nearer end of the
  // rule's range. Fraction at MaxRange 300 makes 1 into 300, which a byte cannot hold, so it stops
  // at 255. TwoByteFraction at 70000 stops at 0xFF 0xFE. "nan" goes to the closed end.
  const ToConsoleCase cases[] = {
      // 1.05 x 250 = 262 would keep its low byte, 6: a key meant wide open nearly shut.
      {KeyRule::Fraction, 250, "1.05", {250}},
      {KeyRule::Fraction, 250, "-0.2", {0}},
      {KeyRule::Fraction, 250, "1e999", {250}},
      {KeyRule::Fraction, 250, "-1e999", {0}},
      {KeyRule::Fraction, 250, "inf", {250}},
      {KeyRule::Fraction, 250, "nan", {0}},
      {KeyRule::Fraction, 300, "1", {255}},  // a byte cannot hold more
      {KeyRule::Shinohara, 250, "1.5", {995}},
      {KeyRule::Shinohara, 250, "-0.5", {0}},
      {KeyRule::Percent, 250, "2.5", {100}},
      {KeyRule::TwoByteFraction, 250, "1.3", {0, 250}},
      {KeyRule::TwoByteFraction, 70000, "1", {0xFF, 0xFE}},  // never the "no value" mark
      {KeyRule::KomoriByte, 100, "7", {99}},
      {KeyRule::KomoriDoubled, 250, "1", {255}},      // near(0.99 x 500) = 495 would wrap
      {KeyRule::KomoriHalfStep, 100, "1.05", {232}},  // would be 242
      {KeyRule::KomoriHalfStep, 250, "1", {255}},
      {KeyRule::KomoriHalfStep, 100, "-0.1", {32}},     // would be 12
      {KeyRule::KomoriDoubleStep, 100, "0.99", {254}},  // 2 x 198 + 32 = 428 would be 172
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.rule, c.maxRange, c.piece), c.expected)
        << RuleName(c.rule) << " " << c.maxRange << " " << c.piece.value_or("(none)");
  }
}

TEST(KeyConversionTest, NoFractionEverLeavesTheConsolesRangeNorGoesBackwards) {
  for (KeyRule rule : kAllRules) {
    // MaxRange runs from 1 to beyond what two bytes hold, and the fraction from -0.5 to 1.5 in
    // thousandths; std::to_string writes six decimals, so step -500 gives "-0.500000".
    for (int maxRange : {1, 50, 100, 200, 250, 255, 1000, 70000}) {
      const KeyRange range = KeyConversion::Range(rule, maxRange);
      int previous = range.lowest;
      for (int step = -500; step <= 1500; ++step) {
        const std::string piece = std::to_string(step / 1000.0);
        const auto key = Convert(rule, maxRange, piece);
        const int number = KeyConversion::KeyNumber(rule, key.data());
        ASSERT_GE(number, range.lowest) << RuleName(rule) << " " << maxRange << " " << piece;
        ASSERT_LE(number, range.highest) << RuleName(rule) << " " << maxRange << " " << piece;
        // A wrapped byte shows as a drop while the fraction rises.
        ASSERT_GE(number, previous) << RuleName(rule) << " " << maxRange << " " << piece;
        previous = number;
      }
      // The sweep ends at 1.5, above a full opening, so the last value must be exactly the top of
      // the range, not merely inside it.
      EXPECT_EQ(previous, range.highest) << RuleName(rule) << " " << maxRange;
    }
  }
}

TEST(KeyConversionTest, StoredKeysBecomeFractionsWithThreeDecimals) {
  struct Case {
    KeyRule rule;
    int maxRange;
    std::vector<std::int32_t> key;
    const char* expected;
  };
  // The two-byte no-value mark reads back as 0, and the Komori offsets are taken off, as 132 under
  // KomoriHalfStep at 100 gives back 0.500.
  const Case cases[] = {
      {KeyRule::Shinohara, 250, {0}, "0.000"},
      {KeyRule::Shinohara, 250, {5}, "0.005"},
      {KeyRule::Shinohara, 250, {995}, "0.995"},
      {KeyRule::Fraction, 255, {255}, "1.000"},
      {KeyRule::Fraction, 255, {128}, "0.502"},
      {KeyRule::FractionNearest, 250, {125}, "0.500"},
      {KeyRule::Percent, 250, {45}, "0.450"},
      {KeyRule::TwoByteFraction, 1000, {1, 244}, "0.500"},
      {KeyRule::TwoByteFraction, 250, {0xFF, 0xFF}, "0.000"},  // no value is no opening
      {KeyRule::KomoriByte, 100, {50}, "0.500"},
      {KeyRule::KomoriDoubled, 100, {100}, "0.500"},
      {KeyRule::KomoriDoubled, 100, {15}, "0.075"},
      {KeyRule::KomoriDoubled, 100, {198}, "0.990"},
      {KeyRule::KomoriDoubled, 100, {0}, "0.000"},
      {KeyRule::KomoriHalfStep, 100, {132}, "0.500"},
      {KeyRule::KomoriHalfStep, 100, {32}, "0.000"},
      {KeyRule::KomoriDoubleStep, 50, {132}, "0.500"},
      {KeyRule::KomoriDoubleStep, 50, {32}, "0.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FractionText(c.rule, c.maxRange, c.key), c.expected) << RuleName(c.rule);
  }
}

// What a console receives, written back for the suite and read again, is what it received:
// every value a job can produce, for the MaxRange values of the installations. The one exception
// is Shinohara's 990: its file value 0.990 is at the threshold above which keys go fully open.
TEST(KeyConversionTest, ConsoleValuesSurviveTheWayThroughTheSuitesFile) {
  for (KeyRule rule : kAllRules) {
    for (int maxRange : {50, 100, 200, 250}) {
      // ASSERT inside the loops ends the whole test at the first value that does not come back, so
      // rules after a failing one go unchecked.
      for (int step = 0; step <= 1000; ++step) {
        const auto key = Convert(rule, maxRange, std::to_string(step / 1000.0));
        // The key goes back through its printed three-decimal text, not the double, which is the
        // path the suite's file takes.
        const std::string text = FractionText(rule, maxRange, key);
        const auto expected =
            rule == KeyRule::Shinohara && key[0] == 990 ? std::vector<std::int32_t>{995} : key;
        ASSERT_EQ(Convert(rule, maxRange, text), expected)
            << RuleName(rule) << " " << maxRange << " " << step << " via " << text;
      }
    }
  }
}

// Only plain decimal notation is read: a comma is not a decimal point, a hex prefix does not give
// 16, and an exponent too small for a double gives 0.
TEST(KeyConversionTest, ParsesDecimalNumbersWhateverTheLocale) {
  EXPECT_DOUBLE_EQ(KeyConversion::ParseFraction("0.25"), 0.25);
  EXPECT_DOUBLE_EQ(KeyConversion::ParseFraction("9.02003271545539E-5"), 9.02003271545539E-5);
  EXPECT_DOUBLE_EQ(KeyConversion::ParseFraction("-0.5"), -0.5);
  EXPECT_DOUBLE_EQ(KeyConversion::ParseFraction("0,25"), 0.0);
  EXPECT_DOUBLE_EQ(KeyConversion::ParseFraction("0x10"), 0.0);
  EXPECT_DOUBLE_EQ(KeyConversion::ParseFraction("1e-999"), 0.0);
}

}  // namespace
}  // namespace inkbridge
