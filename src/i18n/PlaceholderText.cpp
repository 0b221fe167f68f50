/*
 * Copies the text in one pass, replacing each '%' and its conversion character by the matching
 * value.
 */
#include "i18n/PlaceholderText.h"

namespace inkbridge {

std::string PlaceholderText::Fill(std::string_view text,
                                  std::initializer_list<Placeholder> values) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char conversion = text[i + 1];
    if (conversion == '%') {
      out += '%';
      ++i;
      continue;
    }
    const Placeholder* match = nullptr;
    for (const auto& value : values) {
      // There is no break, so when a conversion is given twice the last value wins.
      if (value.conversion == conversion) match = &value;
    }
    if (match == nullptr) {
      // Only the '%' is written here; the next character is copied on the next pass, so "%x" stays
      // "%x".
      out += '%';
      continue;
    }
    out += match->value;
    ++i;
  }
  return out;
}

}  // namespace inkbridge
