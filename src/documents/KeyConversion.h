#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace inkbridge {

// How a console turns a zone fraction of a job file into key values and back.
enum class KeyRule : std::uint8_t {
  Shinohara,         // tenths of a percent, in steps of 5, 0..995
  Fraction,          // integer part of v x MaxRange, one byte
  FractionNearest,   // v x MaxRange to the nearest integer, one byte
  Percent,           // integer part of v x 100, one byte
  TwoByteFraction,   // integer part of v x MaxRange, two bytes, high byte first
  KomoriByte,        // Komori binary framing: one byte, near(k x m)
  KomoriDoubled,     // Komori hex framings: one byte, near(k x 2m)
  KomoriHalfStep,    // Komori text framing: one byte, near(v x 2m + 32)
  KomoriDoubleStep,  // Komori protocol without a console: one byte, 2 x near(k x 2m) + 32
};

// The values a console accepts for one key, as the number a key stands for (KeyNumber).
struct KeyRange {
  int lowest = 0;
  int highest = 0;
};

// The conversions between zone fractions and console key values. A key takes Width entries of the
// stored values (one byte, a 32-bit number for Shinohara, or two bytes).
class KeyConversion {
 public:
  // Stored entries per key: 2 for the two-byte rules, else 1.
  static int Width(KeyRule rule);

  // The decimal number at the start of a piece of "ZoneSettingsX" ("0.25", "3.1E-15", "+1");
  // 0 for text that is not a number. Never depends on the process locale.
  static double ParseFraction(std::string_view piece);

  // Converts one key. piece is the key's text, or nullopt when the file has no value for the key.
  // Writes Width(rule) entries to out. The result always lies within Range(rule, maxRange), except
  // the two-byte "no value" mark 0xFF 0xFF of the web console over ARCNET.
  static void ToConsole(KeyRule rule, int maxRange, std::optional<std::string_view> piece,
                        std::int32_t* out);

  // The number a stored key stands for: two bytes as one 16-bit number, otherwise the stored
  // value itself.
  static int KeyNumber(KeyRule rule, const std::int32_t* key);

  // The zone fraction a stored key stands for, in single precision as the suite's files carry it.
  static float ToFraction(KeyRule rule, int maxRange, const std::int32_t* key);

  // What the console accepts for one key with this MaxRange.
  static KeyRange Range(KeyRule rule, int maxRange);

  // The two-byte mark for a key the job has no value for.
  static constexpr int kNoTwoByteValue = 0xFFFF;
};

}  // namespace inkbridge
