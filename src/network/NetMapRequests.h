#pragma once

#include <string>
#include <vector>

#include "platform/ArcnetTransport.h"

namespace inkbridge {

// The two net-map requests of the adapter and their texts, shared by every ARCNET link.
class NetMapRequests {
 public:
  static constexpr std::size_t kRequestSize = 34;

  // 32 bytes of 0xFF (every node checks in), then 0xFF 0xFF.
  static std::vector<std::uint8_t> CheckInSettings();
  // Sets every node to check in; appends what happened to lines. True on success.
  static bool Settings(ArcnetTransport& transport, std::vector<std::string>& lines);
  // Reads the map into map; appends what happened and the 32 bytes to lines.
  static bool Get(ArcnetTransport& transport, ArcnetNetMap& map, std::vector<std::string>& lines);
  // Each byte as "%X ".
  static std::string Bytes(std::span<const std::uint8_t> bytes);
  // The nodes present, for the operator ("nodes on the net: 101 130").
  static std::string Nodes(const ArcnetNetMap& map);
};

}  // namespace inkbridge
