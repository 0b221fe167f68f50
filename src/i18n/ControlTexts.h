#pragma once

#include <span>
#include <string>
#include <string_view>

namespace inkbridge {

// A button or label of the window that takes its caption from the language table.
struct ControlText {
  std::string_view key;
  // Shown when the lookup gives no text at all.
  std::string_view fallback;
  // The synchronise folder exists for the MAN LoopLink console only.
  bool manLoopLinkOnly = false;
};

// The captions a front end sets when it starts and after a language change.
class ControlTexts {
 public:
  static std::span<const ControlText> All();

  // The looked-up text, or the control's own fallback when that text is empty (empty for a key
  // that is not a control).
  static std::string Resolve(std::string_view key, std::string lookedUp);
};

}  // namespace inkbridge
