#pragma once

#include <string>

#include "documents/SelectionVariant.h"
#include "platform/Clock.h"

namespace inkbridge {

// The exchange folders a selection looks at, as configured (no trailing separator). An empty
// folder is not looked at.
struct JobFolders {
  std::string preset;   // "PathPresetRCV"
  std::string newKeys;  // "PathLoopKeysRCV"
  std::string sync;     // "PathSynchronize", MAN WIN only
};

// The file the job loop is to work on next.
struct JobFileChoice {
  std::string name;  // file name only; empty when there is nothing to do
  std::string path;  // the folder it lies in and the name, ready to open
  // 0 nothing or an update, 1 a preset (MAN WIN: 1 the sync file, 2 a preset, 3 an update).
  int kind = 0;

  bool Found() const { return !name.empty(); }
};

// Picks the next job file as the console's variant describes: a preset only while presetActive is
// set, and a preset before an update. Waits (pauses, size checks) go through clock.
JobFileChoice SelectJobFile(const SelectionVariant& variant, const JobFolders& folders,
                            bool presetActive, Clock& clock = Clock::System());

}  // namespace inkbridge
