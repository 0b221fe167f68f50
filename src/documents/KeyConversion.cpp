#include "documents/KeyConversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace inkbridge {

namespace {

// The files carry three decimals, and 0.29 x 100 comes out of binary arithmetic as 28.999...;
// cutting off the fraction must give 29, as the decimal product is. The margin is far below the
// smallest step a file can express and far above the rounding error of a double.
constexpr double kDecimalMargin = 1e-9;

// The Komori consoles take a fraction of 0.99 or more as 0.99.
constexpr float kKomoriTop = 0.990f;

// What a one-byte key can hold.
constexpr int kByteTop = 0xFF;
// The largest value of protocol 8 before 2 x n + 32 leaves the byte.
constexpr int kDoubleStepTop = (kByteTop - 32) / 2;

// To the nearest integer with halves going up, in single precision as the Komori consoles count.
int Near(float x) {
  return static_cast<int>(std::floor(x + 0.5f));
}

int CutOff(double x) {
  return static_cast<int>(std::floor(x + kDecimalMargin));
}

}  // namespace

int KeyConversion::Width(KeyRule rule) {
  return rule == KeyRule::TwoByteFraction ? 2 : 1;
}

double KeyConversion::ParseFraction(std::string_view piece) {
  while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
  // from_chars takes a minus sign but no plus sign.
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value,
                                   std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the sign of the exponent tells which.
    std::string_view number(piece.data(), static_cast<std::size_t>(end - piece.data()));
    bool tiny = number.find("e-") != std::string_view::npos ||
                number.find("E-") != std::string_view::npos;
    if (tiny) return 0;
    return number.starts_with('-') ? -std::numeric_limits<double>::max()
                                   : std::numeric_limits<double>::max();
  }
  if (ec != std::errc()) return 0;
  return value;
}

KeyRange KeyConversion::Range(KeyRule rule, int maxRange) {
  const int m = std::max(1, maxRange);
  const float mf = static_cast<float>(m);
  switch (rule) {
    case KeyRule::Shinohara:
      return {0, 995};
    case KeyRule::Fraction:
    case KeyRule::FractionNearest:
      return {0, std::min(m, kByteTop)};
    case KeyRule::Percent:
      return {0, 100};
    case KeyRule::TwoByteFraction:
      return {0, std::min(m, kNoTwoByteValue - 1)};
    case KeyRule::KomoriByte:
      return {0, std::min(Near(kKomoriTop * mf), kByteTop)};
    case KeyRule::KomoriDoubled:
      return {0, std::min(Near(kKomoriTop * (2.0f * mf)), kByteTop)};
    case KeyRule::KomoriHalfStep:
      return {32, std::min(Near(2.0f * mf + 32.0f), kByteTop)};
    case KeyRule::KomoriDoubleStep:
      return {32, 32 + 2 * std::min(Near(kKomoriTop * (2.0f * mf)), kDoubleStepTop)};
  }
  return {};
}

void KeyConversion::ToConsole(KeyRule rule, int maxRange, std::optional<std::string_view> piece,
                              std::int32_t* out) {
  const int m = std::max(1, maxRange);
  const float mf = static_cast<float>(m);
  const KeyRange range = Range(rule, m);

  if (!piece) {
    // No value in the file for this key: a closed key in the console's own terms (the web
    // console over ARCNET has a mark of its own for it).
    switch (rule) {
      case KeyRule::TwoByteFraction:
        out[0] = 0xFF;
        out[1] = 0xFF;
        return;
      default:
        out[0] = range.lowest;
        return;
    }
  }

  // A zone is open from 0 to 1; anything beyond (or no number at all) is taken at the nearest
  // end, so a key meant wide open can never come out nearly shut.
  double v = ParseFraction(*piece);
  if (!(v > 0)) v = 0;
  if (v > 1) v = 1;
  const float k = std::min(static_cast<float>(v), kKomoriTop);
  auto bounded = [&range](int n) { return std::clamp(n, range.lowest, range.highest); };

  switch (rule) {
    case KeyRule::Shinohara: {
      if (v >= 0.99) v = 0.995;
      int n = static_cast<int>(v * 1000 + 0.5);
      int r = n % 5;
      out[0] = bounded(r < 3 ? n - r : n - r + 5);
      return;
    }
    case KeyRule::Fraction:
      out[0] = bounded(CutOff(v * m));
      return;
    case KeyRule::FractionNearest:
      // As "%.0f" prints it: to the nearest, a half to the even neighbour.
      out[0] = bounded(static_cast<int>(std::nearbyint(v * m)));
      return;
    case KeyRule::Percent:
      out[0] = bounded(CutOff(v * 100));
      return;
    case KeyRule::TwoByteFraction: {
      int n = bounded(CutOff(v * m));
      out[0] = n >> 8;
      out[1] = n & 0xFF;
      return;
    }
    case KeyRule::KomoriByte:
      out[0] = bounded(Near(k * mf));
      return;
    case KeyRule::KomoriDoubled:
      out[0] = bounded(Near(k * (2.0f * mf)));
      return;
    case KeyRule::KomoriHalfStep:
      out[0] = bounded(Near(static_cast<float>(v) * (2.0f * mf) + 32.0f));
      return;
    case KeyRule::KomoriDoubleStep:
      out[0] = bounded(2 * Near(k * (2.0f * mf)) + 32);
      return;
  }
}

int KeyConversion::KeyNumber(KeyRule rule, const std::int32_t* key) {
  switch (rule) {
    case KeyRule::TwoByteFraction:
      return ((key[0] & 0xFF) << 8) | (key[1] & 0xFF);
    default:
      return key[0];
  }
}

float KeyConversion::ToFraction(KeyRule rule, int maxRange, const std::int32_t* key) {
  const float m = static_cast<float>(std::max(1, maxRange));
  const float n = static_cast<float>(KeyNumber(rule, key));
  switch (rule) {
    case KeyRule::Shinohara:
      return n * 0.001f;
    case KeyRule::Percent:
      return n * 0.01f;
    case KeyRule::TwoByteFraction:
      // The "no value" mark is not a key opening; the suite gets a closed key for it.
      return KeyNumber(rule, key) == kNoTwoByteValue ? 0.0f : n / m;
    case KeyRule::Fraction:
    case KeyRule::FractionNearest:
    case KeyRule::KomoriByte:
      return n / m;
    case KeyRule::KomoriDoubled:
      return n / (2.0f * m);
    case KeyRule::KomoriHalfStep:
      return (n - 32.0f) * 0.5f / m;
    case KeyRule::KomoriDoubleStep:
      return (n - 32.0f) * 0.5f / (2.0f * m);
  }
  return 0.0f;
}

}  // namespace inkbridge
