#include "documents/ArchiveCopy.h"

#include <chrono>
#include <cstdio>

#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

// Later copies within one second get the following seconds' names; past this many the copy
// overwrites, as the first program always did.
constexpr int kMaxSecondsAhead = 60;

std::chrono::sys_seconds ToCalendarSeconds(const BrokenDownTime& t) {
  using namespace std::chrono;
  sys_days day{year{t.year} / month{static_cast<unsigned>(t.month)} /
               std::chrono::day{static_cast<unsigned>(t.day)}};
  return day + hours{t.hour} + minutes{t.minute} + seconds{t.second};
}

BrokenDownTime FromCalendarSeconds(std::chrono::sys_seconds s) {
  using namespace std::chrono;
  sys_days day = floor<days>(s);
  year_month_day ymd{day};
  hh_mm_ss hms{s - day};
  BrokenDownTime t;
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.hour = static_cast<int>(hms.hours().count());
  t.minute = static_cast<int>(hms.minutes().count());
  t.second = static_cast<int>(hms.seconds().count());
  return t;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string ArchiveCopy::DatedName(const BrokenDownTime& local, std::string_view name) {
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "%04d%02d%02d_%02d%02d%02d_", local.year, local.month,
                local.day, local.hour, local.minute, local.second);
  return prefix + std::string(name);
}

int ArchiveCopy::Prune(const Clock& clock, std::string_view folder) {
  BrokenDownTime tenDaysAgo =
      FromCalendarSeconds(ToCalendarSeconds(clock.Local()) - std::chrono::days{10});
  const long cutoff =
      static_cast<long>(tenDaysAgo.year) * 10000L + tenDaysAgo.month * 100L + tenDaysAgo.day;
  int deleted = 0;
  for (const FolderEntry& entry : FileSystem::List(folder)) {
    if (entry.isDirectory || entry.name.size() < 9) continue;
    // Only names that begin with a whole date are dated copies; a name that merely starts with a
    // digit belongs to someone else.
    long date = 0;
    bool dated = true;
    for (int i = 0; i < 8 && dated; ++i) {
      dated = IsDigit(entry.name[i]);
      date = date * 10 + (entry.name[i] - '0');
    }
    if (!dated || date < 1 || date >= cutoff) continue;
    if (FileSystem::DeleteFile(FileSystem::Join(folder, entry.name))) ++deleted;
  }
  return deleted;
}

bool ArchiveCopy::Make(Clock& clock, std::string_view folder, std::string_view name,
                       std::string_view sourcePath, bool prune) {
  if (prune) Prune(clock, folder);
  if (sourcePath.empty()) return false;
  bool copied = false;
  if (FileSystem::IsFile(sourcePath)) {
    const std::chrono::sys_seconds now = ToCalendarSeconds(clock.Local());
    std::string target;
    for (int ahead = 0; ahead <= kMaxSecondsAhead; ++ahead) {
      target = FileSystem::Join(
          folder, DatedName(FromCalendarSeconds(now + std::chrono::seconds{ahead}), name));
      if (!FileSystem::Exists(target)) break;
      // The same file archived twice within a second may simply be copied again.
      if (FileSystem::ReadBytes(target) == FileSystem::ReadBytes(sourcePath)) break;
    }
    copied = FileSystem::CopyFile(sourcePath, target, true);
  }
  clock.SleepMs(50);
  return copied;
}

}  // namespace inkbridge
