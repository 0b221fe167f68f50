#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "documents/XmlNode.h"
#include "platform/FileSystem.h"

namespace inkbridge::test {

// Hands each unit element of an ink-key file to take, in print order (front separations first).
inline void ForEachInkKeyUnit(const std::string& file,
                              const std::function<void(const XmlNode& unit)>& take) {
  XmlNode root;
  if (!root.Load(FileSystem::Current().ReadBytes(file).value_or(""))) return;
  for (const char* side : {"Front", "Back"}) {
    XmlNode* partition = root.FindDescendantWithAttribute("InkZoneProfile", "Side", side, 0);
    if (partition == nullptr) continue;
    for (const auto& child : partition->children()) {
      if (child->FindAttribute("ZoneSettingsX") != nullptr) take(*child);
    }
  }
}

// The units of an ink-key file in print order, each zone as text.
inline std::vector<std::vector<std::string>> InkKeyZones(const std::string& file) {
  std::vector<std::vector<std::string>> units;
  ForEachInkKeyUnit(file, [&](const XmlNode& unit) {
    std::istringstream words(unit.GetAttributeValue("ZoneSettingsX"));
    std::vector<std::string> zones;
    for (std::string zone; words >> zone;) zones.push_back(zone);
    units.push_back(zones);
  });
  return units;
}

// The separation names of an ink-key file in print order.
inline std::vector<std::string> InkKeyNames(const std::string& file) {
  std::vector<std::string> names;
  ForEachInkKeyUnit(
      file, [&](const XmlNode& unit) { names.push_back(unit.GetAttributeValue("Separation")); });
  return names;
}

}  // namespace inkbridge::test
