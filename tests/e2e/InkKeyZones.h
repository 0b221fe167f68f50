#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "documents/XmlNode.h"
#include "platform/FileSystem.h"

namespace inkbridge::test {

// The units of an ink-key file in print order (front separations first), each zone as text.
inline std::vector<std::vector<std::string>> InkKeyZones(const std::string& file) {
  std::vector<std::vector<std::string>> units;
  XmlNode root;
  if (!root.Load(FileSystem::Current().ReadBytes(file).value_or(""))) return units;
  for (const char* side : {"Front", "Back"}) {
    XmlNode* partition = root.FindDescendantWithAttribute("InkZoneProfile", "Side", side, 0);
    if (partition == nullptr) continue;
    for (const auto& child : partition->children()) {
      if (child->FindAttribute("ZoneSettingsX") == nullptr) continue;
      std::istringstream words(child->GetAttributeValue("ZoneSettingsX"));
      std::vector<std::string> zones;
      for (std::string zone; words >> zone;) zones.push_back(zone);
      units.push_back(zones);
    }
  }
  return units;
}

}  // namespace inkbridge::test
