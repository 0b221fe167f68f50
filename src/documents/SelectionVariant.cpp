/*
 * Builds each console's SelectionVariant from two helpers: a fixed-name pick of the new-ink-keys
 * file, and a folder scan taking the newest or first job file. Consoles sharing a layout simply
 * return another factory's result.
 */
#include "documents/SelectionVariant.h"

namespace inkbridge {

namespace {

// Values for JobFileChoice::kind; MAN WIN numbers its three folders 1, 2 and 3 instead.
constexpr int kPresetKind = 1;
constexpr int kUpdateKind = 0;

FolderPick NewInkKeys() {
  FolderPick p;
  p.pick = JobPick::kNamed;
  // Lower case is enough, as the named pick matches the name in any case.
  p.fileName = "newinkkeys.xml";
  // SelectJobFile sleeps this long after finding the file, before handing it on.
  p.pauseMs = 1000;
  p.kind = kUpdateKind;
  return p;
}

FolderPick Scanned(JobPick pick, JobFileScan scan, int kind) {
  FolderPick p;
  p.pick = pick;
  p.scan = scan;
  p.kind = kind;
  return p;
}

SelectionVariant NewestPresetOrNewInkKeys() {
  SelectionVariant v;
  v.preset = Scanned(JobPick::kNewest, JobFileScan::LongNames(), kPresetKind);
  v.update = NewInkKeys();
  return v;
}

}  // namespace

SelectionVariant SelectionVariant::ManLoopLink() {
  return NewestPresetOrNewInkKeys();
}

SelectionVariant SelectionVariant::Kba() {
  return NewestPresetOrNewInkKeys();
}

SelectionVariant SelectionVariant::ManLoopWebArcnet() {
  return NewestPresetOrNewInkKeys();
}

SelectionVariant SelectionVariant::ManLoopWebSerial() {
  SelectionVariant v;
  v.preset = Scanned(JobPick::kNewest, JobFileScan::AllNames(), kPresetKind);
  v.update = Scanned(JobPick::kNewest, JobFileScan::AllNames(), kUpdateKind);
  return v;
}

SelectionVariant SelectionVariant::ManWin() {
  SelectionVariant v;
  // The sync pick has no scan, only its fixed name; SelectJobFile tries it before preset and
  // update.
  v.sync.pick = JobPick::kNamed;
  v.sync.fileName = "LoopSynch.xml";
  v.sync.kind = 1;
  v.preset = Scanned(JobPick::kNewest, JobFileScan::AllNames(), 2);
  v.update = Scanned(JobPick::kNewest, JobFileScan::AllNames(), 3);
  return v;
}

SelectionVariant SelectionVariant::Shinohara() {
  SelectionVariant v;
  v.preset = Scanned(JobPick::kFirst, JobFileScan::AllNames(), kPresetKind);
  v.update = NewInkKeys();
  return v;
}

SelectionVariant SelectionVariant::Komori() {
  return Shinohara();
}

}  // namespace inkbridge
