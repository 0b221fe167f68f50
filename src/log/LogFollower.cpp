/*
 * Follows a growing log file by polling. Poll reads only the bytes past offset_, adds them to
 * pending_ and decodes pending_, keeping whatever LogDecoder does not consume for the next poll.
 * The first 64 bytes stay in head_ so WasReplaced can tell a rotated file from one that grew.
 * Follow calls Poll in a loop.
 */
#include "log/LogFollower.h"

#include <optional>
#include <utility>

#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

constexpr std::size_t kHeadSize = 64;

}  // namespace

LogFollower::LogFollower(std::string path) : path_(std::move(path)) {}

bool LogFollower::WasReplaced(std::uint64_t size) const {
  if (size < offset_) return true;
  if (head_.empty()) return false;
  // A failed read gives nullopt, which never equals head_, so it counts as a replaced file.
  return FileSystem::Current().ReadRange(path_, 0, head_.size()) != head_;
}

LogFollower::Batch LogFollower::Poll(bool atEnd) {
  Batch batch;
  std::optional<std::uint64_t> size = FileSystem::Current().Size(path_);
  if (!size || !FileSystem::Current().IsFile(path_)) return batch;
  if (WasReplaced(*size)) {
    batch.restarted = true;
    batch.skipped += pending_.size();
    offset_ = 0;
    head_.clear();
    pending_.clear();
  }
  if (*size > offset_) {
    std::optional<std::string> added =
        FileSystem::Current().ReadRange(path_, offset_, static_cast<std::size_t>(*size - offset_));
    if (!added) return batch;
    offset_ += added->size();
    if (head_.size() < kHeadSize) {
      head_ += added->substr(0, kHeadSize - head_.size());
    }
    pending_ += *added;
  }
  batch.readable = true;
  // File offset of the first byte in pending_: with offset_ at 150 and 30 bytes pending it is 120,
  // so a record at 5 in pending_ lands at 125.
  const std::uint64_t pendingOffset = offset_ - pending_.size();
  LogDecodeResult decoded = LogDecoder::Decode(pending_, atEnd);
  pending_.erase(0, decoded.consumed);
  batch.records = std::move(decoded.records);
  for (LogRecord& record : batch.records) record.offset += static_cast<std::size_t>(pendingOffset);
  batch.skipped += decoded.skipped;
  return batch;
}

void LogFollower::Follow(const std::function<void(const Batch&)>& sink,
                         const std::function<bool()>& stop, Clock& clock, std::int64_t pollMs) {
  while (!stop()) {
    sink(Poll(false));
    if (stop()) break;
    clock.SleepMs(pollMs);
  }
}

}  // namespace inkbridge
