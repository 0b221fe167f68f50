/*
 * Turns zero-based unit indices into the numbers the operator reads, which count from 1; an empty
 * list gives an empty text.
 */
#include "log/LogWords.h"

namespace inkbridge {

std::string UnitText(int unitIndex) {
  return "unit " + std::to_string(unitIndex + 1);
}

std::string UnitList(const std::vector<int>& unitIndices) {
  std::string text;
  for (int unit : unitIndices) text += (text.empty() ? "" : ", ") + std::to_string(unit + 1);
  return text;
}

}  // namespace inkbridge
