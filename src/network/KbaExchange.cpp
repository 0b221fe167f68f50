/*
 * Derives the console family from the configured type, where only 1 means Colortronic, and clamps
 * the configured key count to what one message carries.
 */
#include "network/KbaExchange.h"

#include <algorithm>

namespace inkbridge {

KbaFamily KbaExchangeContext::Family() const {
  return config.GetKBAConsoleType() == 1 ? KbaFamily::kColortronic : KbaFamily::kDensitronic;
}

int KbaExchangeContext::KeyCount() const {
  return std::clamp(config.GetInkKeys(), 0, KbaFrames::KeysPerMessage(Family()));
}

}  // namespace inkbridge
