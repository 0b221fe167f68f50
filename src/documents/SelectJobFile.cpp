#include "documents/SelectJobFile.h"

#include <optional>

#include "documents/FindNewestJobFile.h"
#include "platform/FileSystem.h"
#include "platform/FixedFileName.h"

namespace inkbridge {

namespace {

constexpr int kStableSizeChecks = 10;
constexpr std::int64_t kStableSizeCheckMs = 200;

// True once two consecutive checks find the same size; a file that is missing at a check or still
// changing after the last check is not ready.
bool SizeSettles(const std::string& path, Clock& clock) {
  std::optional<std::uint64_t> last = FileSystem::Current().Size(path);
  for (int check = 2; last && check <= kStableSizeChecks; ++check) {
    clock.SleepMs(kStableSizeCheckMs);
    std::optional<std::uint64_t> size = FileSystem::Current().Size(path);
    if (size && *size == *last) return true;
    last = size;
  }
  return false;
}

std::string FirstJobFile(const std::string& folder, const JobFileScan& scan) {
  for (const FolderEntry& entry : FileSystem::Current().List(folder, scan.pattern)) {
    if (scan.IsJobFile(entry)) return entry.name;
  }
  return {};
}

JobFileChoice Take(const FolderPick& rule, const std::string& folder, Clock& clock) {
  if (folder.empty()) return {};
  JobFileChoice choice;
  switch (rule.pick) {
    case JobPick::kNone:
      return {};
    case JobPick::kNewest:
      choice.name = FindNewestJobFile(folder, rule.scan);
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
  if (rule.waitForStableSize && !SizeSettles(choice.path, clock)) return {};
  clock.SleepMs(rule.pauseMs);
  choice.kind = rule.kind;
  return choice;
}

}  // namespace

JobFileChoice SelectJobFile(const SelectionVariant& variant, const JobFolders& folders,
                            bool presetActive, Clock& clock) {
  JobFileChoice choice = Take(variant.sync, folders.sync, clock);
  if (!choice.Found() && presetActive) choice = Take(variant.preset, folders.preset, clock);
  if (!choice.Found()) choice = Take(variant.update, folders.newKeys, clock);
  return choice;
}

}  // namespace inkbridge
