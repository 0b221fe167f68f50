#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace inkbridge {

// Keys and language names are matched the way the operators type them: letters compare without
// regard to case (plain ASCII; other bytes must be equal).
class CaselessCompare {
 public:
  static bool Equal(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
      return std::toupper(static_cast<unsigned char>(x)) ==
             std::toupper(static_cast<unsigned char>(y));
    });
  }
};

}  // namespace inkbridge
