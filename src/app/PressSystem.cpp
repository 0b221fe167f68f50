/*
 * Compares console system names without regard to case through CaselessCompare; IsKba accepts
 * either KBA variant, Arcnet or Ethernet.
 */
#include "app/PressSystem.h"

#include "platform/CaselessCompare.h"

namespace inkbridge {

bool PressSystem::Is(std::string_view system, std::string_view wanted) {
  return CaselessCompare::Equal(system, wanted);
}

bool PressSystem::IsKba(std::string_view system) {
  return Is(system, kKbaArcnet) || Is(system, kKbaEthernet);
}

}  // namespace inkbridge
