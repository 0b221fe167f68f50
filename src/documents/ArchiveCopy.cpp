/*
 * Makes and tidies dated copies whose names begin "%Y%m%d_%H%M%S_". ArchiveName builds the name
 * from a local BrokenDownTime. ArchiveCopy optionally prunes, then copies over a copy made in the
 * same second, while ArchiveAppend concatenates onto it instead. ArchivedCopies lists only names
 * of exactly that shape. PruneArchive deletes files by comparing their eight-digit prefix with the
 * date ten days back. All file access goes through FileSystem::Current() and the given Clock.
 */
#include "documents/ArchiveCopy.h"

#include <cstdio>

#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

// 864000 s is 10 × 86400 s, here in milliseconds.
constexpr std::int64_t kTenDaysMs = 864000LL * 1000;

// The date at the start of a dated copy's name, or 0 when the name does not start with one.
// Only eight digits count: a file that merely starts with a digit is not ours to delete.
long DatePrefix(std::string_view name) {
  // At least one character must follow the eight digits, so a name made only of eight digits
  // yields 0.
  if (name.size() < 9) return 0;
  long date = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    char c = name[i];
    if (c < '0' || c > '9') return 0;
    // Read as a YYYYMMDD number, so numeric order is date order.
    date = date * 10 + (c - '0');
  }
  return date;
}

}  // namespace

std::string ArchiveName(const BrokenDownTime& t, std::string_view baseName) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%04d%02d%02d_%02d%02d%02d_", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return std::string(prefix) + std::string(baseName);
}

std::vector<std::string> ArchivedCopies(std::string_view folder, std::string_view baseName) {
  // "%Y%m%d_%H%M%S_" as a shape; the listing comes sorted by name, which is the order of the times.
  constexpr std::string_view kDatedPrefix = "########_######_";
  std::vector<std::string> copies;
  for (const auto& entry : FileSystem::Current().List(folder, "*_" + std::string(baseName))) {
    const std::string& name = entry.name;
    // The exact length rejects names that only end in "_" + baseName, such as one with extra text
    // in front.
    if (entry.isDirectory || name.size() != kDatedPrefix.size() + baseName.size()) continue;
    bool dated = true;
    for (std::size_t i = 0; i < kDatedPrefix.size(); ++i) {
      const bool digit = name[i] >= '0' && name[i] <= '9';
      // Positions marked '#' need a digit, the others an underscore.
      dated = dated && (kDatedPrefix[i] == '#' ? digit : name[i] == '_');
    }
    if (dated) copies.push_back(FileSystem::Join(folder, name));
  }
  return copies;
}

void PruneArchive(std::string_view folder, Clock& clock) {
  const BrokenDownTime limit = clock.LocalAt(clock.NowMs() - kTenDaysMs);
  // Built the same YYYYMMDD way as DatePrefix, so the two compare directly.
  const long limitDate = limit.year * 10000L + limit.month * 100L + limit.day;
  for (const auto& entry : FileSystem::Current().List(folder, "*")) {
    if (entry.isDirectory) continue;
    long date = DatePrefix(entry.name);
    // 0 marks a name without a date prefix. Any file with one is pruned, whatever baseName it
    // carries, and failed deletions are ignored.
    if (date >= 1 && date < limitDate)
      FileSystem::Current().DeleteFile(FileSystem::Join(folder, entry.name));
  }
}

bool ArchiveCopy(std::string_view folder, std::string_view baseName, std::string_view sourcePath,
                 bool prune, Clock& clock, std::string* copyName) {
  // Pruning runs even when there is nothing to copy.
  if (prune) PruneArchive(folder, clock);
  if (sourcePath.empty() || !FileSystem::Current().IsFile(sourcePath)) return false;
  const std::string name = ArchiveName(clock.Local(), baseName);
  bool copied = FileSystem::Current().CopyFile(sourcePath, FileSystem::Join(folder, name), true);
  if (copied && copyName != nullptr) *copyName = name;
  // The wait happens whether or not the copy succeeded.
  clock.SleepMs(50);
  return copied;
}

bool ArchiveAppend(std::string_view folder, std::string_view baseName, std::string_view sourcePath,
                   Clock& clock) {
  if (sourcePath.empty() || !FileSystem::Current().IsFile(sourcePath)) return false;
  const std::string target = FileSystem::Join(folder, ArchiveName(clock.Local(), baseName));
  bool copied = false;
  if (FileSystem::Current().IsFile(target)) {
    auto earlier = FileSystem::Current().ReadBytes(target);
    auto added = FileSystem::Current().ReadBytes(sourcePath);
    // False when either read fails or the write fails.
    copied = earlier && added && FileSystem::Current().WriteBytes(target, *earlier + *added);
  } else {
    copied = FileSystem::Current().CopyFile(sourcePath, target, true);
  }
  clock.SleepMs(50);
  return copied;
}

}  // namespace inkbridge
