/*
 * Loads and saves the touch-screen action strings through IniFile, one section per sequence. Load
 * reads all sixteen unit keys, with missing ones empty; Save builds the file from an empty
 * IniFile, writes only the first units keys and then flushes.
 */
#include "app/TouchscreenActions.h"

#include <algorithm>

#include "app/LoopConfig.h"
#include "app/PressSystem.h"
#include "platform/IniFile.h"

namespace inkbridge {

namespace {

constexpr const char* kSynchronize = "SYNCHRONIZE";
constexpr const char* kDuctorPreset = "DUCTORPRESET";

std::string UnitKey(int index) {
  // Keys are one-based: index 0 gives "U1" and index 15 gives "U16".
  return "U" + std::to_string(index + 1);
}

void Read(const IniFile& ini, const char* section, TouchscreenActions::Sequence& sequence) {
  sequence.start = ini.GetString(section, "Start", "");
  for (int i = 0; i < TouchscreenActions::kMaxUnits; ++i) {
    sequence.units[static_cast<std::size_t>(i)] = ini.GetString(section, UnitKey(i), "");
  }
  sequence.end = ini.GetString(section, "End", "");
}

bool Write(IniFile& ini, const char* section, const TouchscreenActions::Sequence& sequence,
           int units) {
  bool ok = ini.SetString(section, "Start", sequence.start);
  for (int i = 0; i < units; ++i) {
    // The write comes before the &&, so one failed key does not skip the rest; ok ends false if
    // any write failed.
    ok = ini.SetString(section, UnitKey(i), sequence.units[static_cast<std::size_t>(i)]) && ok;
  }
  return ini.SetString(section, "End", sequence.end) && ok;
}

}  // namespace

void TouchscreenActions::Load(std::string_view path) {
  IniFile ini{std::string(path)};
  Read(ini, kSynchronize, synchronize_);
  Read(ini, kDuctorPreset, ductorPreset_);
}

bool TouchscreenActions::Save(std::string_view path, int units) const {
  // Counts outside 0 to 16 are clamped: 20 writes U1 to U16, and -1 writes only Start and End.
  units = std::clamp(units, 0, kMaxUnits);
  IniFile ini = IniFile::Empty(std::string(path));
  bool ok = Write(ini, kSynchronize, synchronize_, units);
  ok = Write(ini, kDuctorPreset, ductorPreset_, units) && ok;
  return ok && ini.Flush();
}

bool TouchscreenActions::SavedFor(const LoopConfig& config) {
  return PressSystem::Is(config.GetSystem(), PressSystem::kManLoopLink) &&
         config.GetTouchscreenControl() == 2;
}

}  // namespace inkbridge
