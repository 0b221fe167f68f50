#include "documents/JobFileSelector.h"

#include <utility>

#include "documents/FindNewestJobFile.h"
#include "platform/FileSystem.h"
#include "platform/FixedFileName.h"

namespace inkbridge {

bool JobFileSelector::RefusedLink(const std::string& path) {
  // A link out of the folders would hand the console, and the copies in Logs and Templates, any
  // file the bridge can read. One that stays inside leads to a file the suite gave us anyway.
  FileSystem& files = FileSystem::Current();
  if (!files.IsLink(path)) return false;
  const std::string target = files.ResolvedPath(path);
  if (!target.empty()) {
    for (const std::string& folder : exchange_) {
      const std::string root = folder.empty() ? std::string() : files.ResolvedPath(folder);
      if (!root.empty() && target.starts_with(root + "/")) return false;
    }
  }
  // Removing the link is what keeps it from being looked at again at every tick; DeleteFile
  // removes the link itself, never the file it leads to.
  files.DeleteFile(path);
  refused_.push_back(FileSystem::NativePath(path) + " -> " + (target.empty() ? "nowhere" : target));
  return true;
}

std::vector<FolderEntry> JobFileSelector::JobEntries(const std::string& folder) {
  std::vector<FolderEntry> entries = listing_.List(folder);
  std::erase_if(entries, [&](const FolderEntry& entry) {
    return !entry.isDirectory && RefusedLink(FileSystem::Join(folder, entry.name));
  });
  return entries;
}

std::string JobFileSelector::FirstJobFile(const std::string& folder, const JobFileScan& scan) {
  for (const FolderEntry& entry : JobEntries(folder)) {
    if (scan.IsJobFile(entry) && !PassedOver(folder + "/" + entry.name)) return entry.name;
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
      choice.name = FindNewestJobFile(folder, rule.scan, JobEntries(folder));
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
  // The newest file written already stands for its folder: an older one beside it was
  // superseded by it and is not sent in its place.
  if (!choice.Found() || RefusedLink(choice.path) || PassedOver(choice.path)) return {};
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
  exchange_ = folders.exchange;
  refused_.clear();
  JobFileChoice choice = Take(variant.sync, folders.sync);
  if (!choice.Found() && !choice.Waiting() && presetActive) {
    choice = Take(variant.preset, folders.preset);
  }
  if (!choice.Found() && !choice.Waiting()) choice = Take(variant.update, folders.newKeys);
  choice.refusedLinks = std::move(refused_);
  refused_.clear();
  return choice;
}

}  // namespace inkbridge
