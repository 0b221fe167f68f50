#pragma once

#include <array>
#include <string>
#include <string_view>

namespace inkbridge {

class LoopConfig;

// The action strings of the touch-screen synchronisation, from "CVTouchscreen_Sync2.ini": for the
// synchronisation ("SYNCHRONIZE") and the ductor preset ("DUCTORPRESET") each, a "Start" string,
// one string per printing unit ("U1" to "U16") and an "End" string. Missing keys are empty.
class TouchscreenActions {
 public:
  static constexpr const char* kFileName = "CVTouchscreen_Sync2.ini";
  static constexpr int kMaxUnits = 16;

  struct Sequence {
    std::string start;
    std::array<std::string, kMaxUnits> units;  // U1 at index 0
    std::string end;
  };

  void Load(std::string_view path);
  // Writes the file anew with "Start", "U1" to "U<units>" and "End" of both sections.
  bool Save(std::string_view path, int units) const;
  // The file is written back only for the MAN LoopLink system in full scripted mode (2).
  static bool SavedFor(const LoopConfig& config);

  const Sequence& synchronize() const { return synchronize_; }
  const Sequence& ductorPreset() const { return ductorPreset_; }
  Sequence& synchronize() { return synchronize_; }
  Sequence& ductorPreset() { return ductorPreset_; }

 private:
  Sequence synchronize_;
  Sequence ductorPreset_;
};

}  // namespace inkbridge
