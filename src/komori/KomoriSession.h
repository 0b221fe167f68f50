#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "app/LoopConfig.h"
#include "komori/KomoriExchange.h"
#include "komori/KomoriUnitRecord.h"

namespace inkbridge {

// What the Komori sequences share: the configuration, the exchange on the console port and the
// unit records that live between calls (a read before a write supplies the saved tails).
struct KomoriSession {
  static constexpr int kMaxUnits = 12;
  // Retry limits of the sequences.
  static constexpr int kReadAttempts = 5;
  static constexpr int kWriteRounds = 11;

  const LoopConfig& config;
  KomoriExchange& exchange;
  std::array<KomoriUnitRecord, kMaxUnits>& units;
  std::vector<std::uint8_t>& varnish;
  int protocol = 0;

  int AllUnits() const { return std::clamp(config.GetUnits(), 0, kMaxUnits); }
  // The units before the perfecting device; all units when there is none.
  int FrontUnits() const {
    const int perfector = config.GetPerfector();
    return perfector > 0 ? std::min(perfector, AllUnits()) : AllUnits();
  }
  int BackUnits() const { return AllUnits() - FrontUnits(); }
  int Keys() const { return std::max(config.GetInkKeys(), 0); }
  bool Combined() const { return config.GetFBTransferCombined() == 1; }
  bool TwoKeys() const { return config.GetKomoriSend2Keys(); }
  std::span<KomoriUnitRecord> From(int first) {
    return std::span(units).subspan(static_cast<std::size_t>(std::clamp(first, 0, kMaxUnits)));
  }
};

// The result of a Komori write as the link reports it.
enum class KomoriWriteResult { kDone, kNoAnswer, kWrongAnswers, kPortFailed };

}  // namespace inkbridge
