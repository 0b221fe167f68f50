#pragma once

#include <cstdint>
#include <string_view>

#include "documents/JobFileScan.h"

namespace inkbridge {

// How one exchange folder yields a job file.
enum class JobPick {
  kNone,    // the folder is not looked at
  kNewest,  // the newest job file; older ones and their previews are deleted
  kFirst,   // the first job file by name; nothing is deleted
  kNamed,   // one fixed file name
};

struct FolderPick {
  JobPick pick = JobPick::kNone;
  JobFileScan scan = JobFileScan::AllNames();  // kNewest and kFirst
  std::string_view fileName;                   // kNamed, matched in any case
  // A pause after the choice, before the file is read, so that the suite can finish writing it.
  std::int64_t pauseMs = 0;
  // The kind the job loop gets for a file from this folder.
  int kind = 0;

  bool operator==(const FolderPick&) const = default;
};

// What sets one console's job-file selection apart. The selection looks at the sync folder, then
// (only while presets are active) the preset folder, then the new-keys folder, and takes the first
// file it finds; each console differs only in how each folder is looked at and in the kinds.
struct SelectionVariant {
  FolderPick sync;
  FolderPick preset;
  FolderPick update;

  bool operator==(const SelectionVariant&) const = default;

  // MAN RCI console: newest preset of any ".xml" case, else "newinkkeys.xml".
  static SelectionVariant ManLoopLink();
  static SelectionVariant Kba();
  // MAN System 95 web console over ARCNET.
  static SelectionVariant ManLoopWebArcnet();
  // MAN System 90 web console over serial lines: newest file in both folders.
  static SelectionVariant ManLoopWebSerial();
  // MAN WIN console: "LoopSynch.xml" first, then presets and updates, each its own kind.
  static SelectionVariant ManWin();
  // First preset found, kept in place, else "newinkkeys.xml".
  static SelectionVariant Shinohara();
  // As Shinohara. (That a file is taken only once it stands still holds for every console.)
  static SelectionVariant Komori();
};

}  // namespace inkbridge
