#pragma once

#include <string>
#include <vector>

namespace inkbridge {

// Words the drivers' log lines and failure texts share, so a unit reads the same in every
// console's log. Units are counted from 1 for the operator; the code counts them from 0.

// "unit 3" for the unit at index 2.
std::string UnitText(int unitIndex);
// "1, 4, 5" for the units at indices 0, 3 and 4.
std::string UnitList(const std::vector<int>& unitIndices);

// The key values of one unit as the log shows them: "12 0 255".
template <typename Keys>
std::string KeyList(const Keys& keys) {
  std::string text;
  for (auto key : keys) text += (text.empty() ? "" : " ") + std::to_string(key);
  return text;
}

}  // namespace inkbridge
