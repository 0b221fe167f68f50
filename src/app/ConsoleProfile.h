#pragma once

#include <string>

#include "documents/JobVariant.h"
#include "documents/SelectionVariant.h"

namespace inkbridge {

// What becomes of a preset that reaches the console while PresetActive is 0. The suite sends
// presets whatever the setting says; the consoles differ in whether the job still counts for them.
enum class InactivePreset {
  // Not loaded and not sent: "Preset not active!", and the job stays where the suite left it.
  kLeftAlone,
  // Loaded for its colour sequence only, so that the keys read next carry the suite's names;
  // nothing goes to the console and the write counts as done.
  kColoursOnly,
  // Noted in the log and sent like any other preset.
  kSentAnyway,
};

// One console family as the document side sees it: how its jobs are read and written, how its
// job files are chosen, and what it does with a preset while presets are off.
struct ConsoleProfile {
  std::string console;  // for the operator, e.g. "MAN LoopLink RCI console"
  JobVariant job;
  SelectionVariant selection;
  InactivePreset inactivePreset = InactivePreset::kColoursOnly;
};

}  // namespace inkbridge
