#include "app/PressSystem.h"

#include <cctype>

namespace inkbridge {

bool PressSystem::Is(std::string_view system, std::string_view wanted) {
  if (system.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < system.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(system[i])) !=
        std::tolower(static_cast<unsigned char>(wanted[i]))) {
      return false;
    }
  }
  return true;
}

bool PressSystem::IsKba(std::string_view system) {
  return Is(system, kKbaArcnet) || Is(system, kKbaEthernet);
}

}  // namespace inkbridge
