#include "documents/JobFileSelector.h"

#include "documents/FindNewestJobFile.h"
#include "platform/FileSystem.h"
#include "platform/FixedFileName.h"

namespace inkbridge {

std::string JobFileSelector::FirstJobFile(const std::string& folder, const JobFileScan& scan) {
  for (const FolderEntry& entry : listing_.List(folder)) {
    if (scan.IsJobFile(entry)) return entry.name;
  }
  return {};
}

JobFileChoice JobFileSelector::Take(const FolderPick& rule, const std::string& folder) {
  if (folder.empty()) return {};
  JobFileChoice choice;
  switch (rule.pick) {
    case JobPick::kNone:
      return {};
    case JobPick::kNewest:
      choice.name = FindNewestJobFile(folder, rule.scan, listing_.List(folder));
      choice.path = folder + "/" + choice.name;
      break;
    case JobPick::kFirst:
      choice.name = FirstJobFile(folder, rule.scan);
      choice.path = folder + "/" + choice.name;
      break;
    case JobPick::kNamed:
      // Taken in any case ("NewInkKeys.xml"), and then opened under the name it has.
      choice.name = FindFixedFileName(folder, rule.fileName);
      choice.path = folder + "\\" + choice.name;
      break;
  }
  if (!choice.Found()) return {};
  const StableFileWatch::Verdict verdict = watch_.Check(choice.path);
  if (verdict.state == StableFileWatch::Verdict::kGone) return {};
  if (verdict.state == StableFileWatch::Verdict::kWaiting) {
    JobFileChoice waiting;
    waiting.recheckMs = verdict.recheckMs;
    return waiting;
  }
  clock_.SleepMs(rule.pauseMs);
  choice.kind = rule.kind;
  choice.whole = verdict.whole;
  return choice;
}

JobFileChoice JobFileSelector::Select(const SelectionVariant& variant, const JobFolders& folders,
                                      bool presetActive) {
  JobFileChoice choice = Take(variant.sync, folders.sync);
  if (!choice.Found() && !choice.Waiting() && presetActive) {
    choice = Take(variant.preset, folders.preset);
  }
  if (!choice.Found() && !choice.Waiting()) choice = Take(variant.update, folders.newKeys);
  return choice;
}

}  // namespace inkbridge
