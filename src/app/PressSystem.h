#pragma once

#include <string_view>

namespace inkbridge {

// The console system a bridge drives, held as its display string. The configuration compares it
// without regard to case (the job loop compares it exactly).
class PressSystem {
 public:
  static constexpr std::string_view kManLoopLink = "MAN LoopLink";
  static constexpr std::string_view kManLoopWeb = "MAN LoopWeb";
  static constexpr std::string_view kKbaArcnet = "KBA Arcnet";
  static constexpr std::string_view kKbaEthernet = "KBA Ethernet";
  static constexpr std::string_view kKomori = "Komori";
  static constexpr std::string_view kShinohara = "Shinohara";

  // The configuration's comparison: equal without regard to case.
  static bool Is(std::string_view system, std::string_view wanted);
  static bool IsKba(std::string_view system);
};

}  // namespace inkbridge
