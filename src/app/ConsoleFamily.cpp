/*
 * Matches a configured PressSystem and PressType against a family row, and builds the
 * document-side profile from the row's job and selection functions and its inactive-preset rule.
 */
#include "app/ConsoleFamily.h"

#include <string>
#include <utility>

#include "platform/CaselessCompare.h"

namespace inkbridge {

bool ConsoleFamily::Matches(std::string_view pressSystem, int pressType) const {
  if (!CaselessCompare::Equal(pressSystem, system)) return false;
  switch (pressTypes) {
    case PressTypes::kFirst:
      return pressType != 1;
    case PressTypes::kSecond:
      return pressType == 1;
    case PressTypes::kAny:
      break;
  }
  return true;
}

ConsoleProfile ConsoleFamily::Profile(int pqcType, int komoriType) const {
  JobVariant variant = job(pqcType, komoriType);
  std::string name(console);
  // A negative komoriProtocol means none; with protocol 3 the name becomes the console text
  // followed by ", protocol 3".
  if (variant.komoriProtocol >= 0) name += ", protocol " + std::to_string(variant.komoriProtocol);
  return ConsoleProfile{std::move(name), std::move(variant), selection(), inactivePreset};
}

}  // namespace inkbridge
