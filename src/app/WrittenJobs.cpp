/*
 * Keeps job records in a plain vector. Add replaces any record of the same path, Holds compares a
 * path's current size and write time with its record, and DropDone removes the records flagged
 * done. Describe reads both values through FileSystem::Current().
 */
#include "app/WrittenJobs.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/FileSystem.h"

namespace inkbridge {

bool WrittenJobs::Describe(const std::string& path, std::uint64_t& size,
                           std::int64_t& lastWriteMs) {
  const std::optional<std::uint64_t> nowSize = FileSystem::Current().Size(path);
  const std::optional<std::int64_t> nowTime = FileSystem::Current().LastWriteMs(path);
  // Both values must be readable; a file whose size or time cannot be read counts as gone.
  if (!nowSize || !nowTime) return false;
  size = *nowSize;
  lastWriteMs = *nowTime;
  return true;
}

void WrittenJobs::Add(WrittenJob job) {
  // Every earlier record is marked answered, since the single status file will now carry this
  // job's answer.
  for (WrittenJob& earlier : jobs_) earlier.answered = true;
  std::erase_if(jobs_, [&](const WrittenJob& earlier) { return earlier.path == job.path; });
  jobs_.push_back(std::move(job));
}

bool WrittenJobs::Holds(const std::string& path) {
  const auto known = std::find_if(jobs_.begin(), jobs_.end(),
                                  [&](const WrittenJob& job) { return job.path == path; });
  if (known == jobs_.end()) return false;
  std::uint64_t size = 0;
  std::int64_t lastWriteMs = 0;
  if (Describe(path, size, lastWriteMs) && size == known->size &&
      lastWriteMs == known->lastWriteMs) {
    return true;
  }
  // A vanished file or a changed size or time removes the record, so the caller takes the path as
  // a new job.
  jobs_.erase(known);
  return false;
}

void WrittenJobs::DropDone() {
  std::erase_if(jobs_, [](const WrittenJob& job) { return job.done; });
}

}  // namespace inkbridge
