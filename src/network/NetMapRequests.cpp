/*
 * Turns the adapter's two net-map requests into lines for the operator: Settings asks every node
 * to check in, and Get reads the node bitmap. Each appends its status lines to the caller's list.
 * A refused request adds its error code and a text picked from the status, and Nodes and Bytes
 * format the map for display.
 */
#include "network/NetMapRequests.h"

#include <cstdio>

namespace inkbridge {

namespace {

std::string ErrorCode(std::uint32_t code) {
  // The code is printed as signed, so a status with the top bit set prints as negative.
  return "Errorcode " + std::to_string(static_cast<std::int32_t>(code));
}

// The text of a refused net-map request; prefix names the request.
std::string Refusal(const std::string& prefix, std::uint32_t code, bool get) {
  // Some statuses have a text for one request only: an illegal check-in node for Settings, a
  // pending or unchanged map for Get. Those cases on the other request, and any unknown code, fall
  // back to the handle text.
  switch (code) {
    case arcnet_status::kNotInitialised:
      return prefix + "No Inited yet performed";
    case arcnet_status::kNoOtherNodes:
      return prefix + "No other nodes are on the net";
    case arcnet_status::kBufferTooSmall:
      return prefix + "output buffer size too small in call to DeviceIoControl";
    case arcnet_status::kIllegalCheckInNode:
      if (!get) return prefix + "no node or illegal node set for checking in";
      break;
    case arcnet_status::kNetMapPending:
      if (get) return prefix + "FARC GET NETMAP just pending";
      break;
    case arcnet_status::kNoNetMapChange:
      if (get) return prefix + "No netmap change detected";
      break;
    default:
      break;
  }
  return prefix + "perhaps wrong handle";
}

}  // namespace

std::vector<std::uint8_t> NetMapRequests::CheckInSettings() {
  return std::vector<std::uint8_t>(kRequestSize, 0xFF);
}

std::string NetMapRequests::Bytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  char hex[8];
  for (std::uint8_t b : bytes) {
    // Each byte is printed as hex with no leading zero and a trailing space, so 0x0A gives "A ";
    // the 8-byte buffer fits any byte.
    std::snprintf(hex, sizeof hex, "%X ", b);
    text += hex;
  }
  return text;
}

std::string NetMapRequests::Nodes(const ArcnetNetMap& map) {
  std::string text = "nodes on the net:";
  for (int node = 0; node < 256; ++node) {
    // Node n is bit n % 8 of byte n / 8, least significant bit first, so node 130 is bit 2 of byte
    // 16.
    if ((map[static_cast<std::size_t>(node / 8)] >> (node % 8)) & 1) {
      text += " " + std::to_string(node);
    }
  }
  return text;
}

bool NetMapRequests::Settings(ArcnetTransport& transport, std::vector<std::string>& lines) {
  const std::vector<std::uint8_t> settings = CheckInSettings();
  const std::uint32_t code = transport.SetNetMapCheckIn(settings);
  if (code != arcnet_status::kOk) {
    lines.push_back(ErrorCode(code));
    lines.push_back(Refusal("NetMap Settings: ", code, false));
    return false;
  }
  // Only the first 32 of the 34 bytes are shown.
  lines.push_back("NetMap Settings: " + Bytes(std::span(settings).first(32)));
  return true;
}

bool NetMapRequests::Get(ArcnetTransport& transport, ArcnetNetMap& map,
                         std::vector<std::string>& lines) {
  const std::uint32_t code = transport.GetNetMap(map);
  const bool ok = code == arcnet_status::kOk;
  if (ok) {
    lines.push_back("Get NetMap successful ");
  } else {
    lines.push_back(ErrorCode(code));
    lines.push_back(Refusal("Get NetMap: ", code, true));
  }
  // The map bytes are listed even on failure, showing whatever GetNetMap left in map.
  lines.push_back("Get NetMap: " + Bytes(map));
  return ok;
}

}  // namespace inkbridge
