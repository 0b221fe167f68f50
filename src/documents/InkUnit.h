#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/CaselessCompare.h"

namespace inkbridge {

// One printing unit of an ink-key job: its separation, its keys in console units and the per-key
// flags the consoles use.
struct InkUnit {
  static constexpr int kMaxKeys = 100;
  // Two-byte consoles store two entries per key, and their counts count entries.
  static constexpr int kMaxKeyEntries = 2 * kMaxKeys;
  // Per-unit texts some consoles keep beside the keys (see texts).
  static constexpr int kTextCount = 3;

  std::string separationName;  // empty for a unit beyond the job's separations
  std::string inkSweep;        // "mr:InkSweep" as written; "0" when the unit has no separation
  int used = 0;                // the unit carries ink values for the press
  int transfer = 0;            // the console's per-unit transfer flag, where it has one

  // The keys being worked on, in file order (key 1 first): one entry per key (a byte, or tenths
  // of a percent for Shinohara), or two per key for the two-byte consoles.
  int keyCount = 0;
  std::array<std::int32_t, kMaxKeyEntries> keyValues{};

  // The second copy that the KBA, MAN WIN and web consoles keep: the keys as last loaded.
  int savedKeyCount = 0;
  std::array<std::int32_t, kMaxKeyEntries> savedKeyValues{};

  std::array<std::int32_t, kMaxKeys> keyStatus{};        // 1: the key may be set
  std::array<std::uint8_t, kMaxKeys> density{};          // KBA target densities x MaxRange
  std::array<std::uint8_t, kMaxKeys> measuredDensity{};  // KBA measured densities x MaxRange

  // Decimal texts per unit: the MAN WIN console keeps the values of its ',' '-' telegrams in the
  // first and of its '.' '/' telegrams in the second; the web consoles keep their two per-side
  // values in the first two and the ductor value in the third.
  std::array<std::string, kTextCount> texts;

  // The suite's name for a unit position that prints nothing, in any case.
  static bool IsDummyName(std::string_view name) {
    return CaselessCompare::Equal(name, "DUMMYCOLOR");
  }
};

}  // namespace inkbridge
