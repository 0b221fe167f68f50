#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace inkbridge {

// A value for every "%<conversion>" of one kind in a text, e.g. {'d', "6"} for each "%d".
struct Placeholder {
  char conversion;
  std::string_view value;
};

// Fills the "%s" and "%d" of a looked-up text. Texts can come from a language file, so they are
// never used as a printf format: a stray or reordered conversion cannot read a missing argument.
class PlaceholderText {
 public:
  // Every "%c" whose c has a value becomes that value and "%%" becomes "%"; any other '%' stays as
  // written.
  static std::string Fill(std::string_view text, std::initializer_list<Placeholder> values);
};

}  // namespace inkbridge
