/*
 * Returns a copy of the settings clamped to what the job model can hold; negative counts become 0.
 */
#include "documents/JobSettings.h"

#include <algorithm>

#include "documents/InkUnit.h"

namespace inkbridge {

JobSettings JobSettings::Bounded() const {
  JobSettings bounded = *this;
  bounded.units = std::clamp(units, 0, 12);
  bounded.keysPerUnit = std::clamp(keysPerUnit, 0, InkUnit::kMaxKeys);
  bounded.maxRange = std::max(maxRange, 1);
  return bounded;
}

}  // namespace inkbridge
