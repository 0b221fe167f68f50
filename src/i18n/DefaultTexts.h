#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace inkbridge {

// One entry of a language table: the key and its text as stored ("//" not yet a line break).
struct LanguageText {
  std::string_view key;
  std::string_view text;
};

// The built-in English texts. Whatever a language file does not give comes from here.
class DefaultTexts {
 public:
  // Every key with its text, in the order the tables are kept (buttons, labels, messages, settings
  // help, serial-port errors).
  static std::span<const LanguageText> All();

  // The text for key, compared without regard to case; nullopt for a key that has no default.
  static std::optional<std::string_view> Find(std::string_view key);
};

}  // namespace inkbridge
