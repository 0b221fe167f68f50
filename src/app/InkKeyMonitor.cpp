/*
 * Builds per-unit key snapshots from a job and keeps the latest written and read-back ones behind
 * one mutex. KeysSnapshot::Of converts each configured unit's raw key entries with the job's key
 * rule. The monitor stamps every record from one shared counter, so a write and a read can be
 * ordered against each other, and Get hands out a copy taken under the lock.
 */
#include "app/InkKeyMonitor.h"

#include <algorithm>

#include "documents/InkKeyJob.h"
#include "documents/KeyConversion.h"

namespace inkbridge {

KeysSnapshot KeysSnapshot::Of(const InkKeyJob& job, std::string source, bool succeeded) {
  KeysSnapshot snapshot;
  snapshot.source = std::move(source);
  snapshot.succeeded = succeeded;
  snapshot.time = job.clock().NowSeconds();
  const JobSettings settings = job.settings().Bounded();
  const KeyRule rule = job.variant().keyRule;
  const int width = KeyConversion::Width(rule);
  const int units = std::min(settings.units, InkKeyJob::kUnitCount);
  for (int u = 0; u < units; ++u) {
    const InkUnit& unit = job.units[static_cast<std::size_t>(u)];
    UnitKeys keys;
    keys.separationName = unit.separationName;
    keys.used = unit.used != 0;
    keys.front = job.IsFrontUnit(u);
    // Each key takes width raw entries, and clamping first keeps k*width inside the entry array. A
    // trailing partial key is dropped: with width 2 and keyCount 33, 16 keys.
    const int count = std::clamp(unit.keyCount, 0, InkUnit::kMaxKeyEntries) / width;
    for (int k = 0; k < count; ++k) {
      const std::int32_t* key = &unit.keyValues[static_cast<std::size_t>(k * width)];
      keys.values.push_back(KeyConversion::KeyNumber(rule, key));
      keys.fractions.push_back(KeyConversion::ToFraction(rule, settings.maxRange, key));
    }
    snapshot.units.push_back(std::move(keys));
  }
  return snapshot;
}

int KeysSnapshot::UsedUnits() const {
  return static_cast<int>(
      std::count_if(units.begin(), units.end(), [](const UnitKeys& unit) { return unit.used; }));
}

void InkKeyMonitor::RecordWritten(KeysSnapshot keys) {
  std::lock_guard lock(mutex_);
  // Pre-increment: the first record gets order 1, leaving 0 for snapshots that were never
  // recorded.
  keys.order = ++state_.generation;
  state_.written = std::move(keys);
}

void InkKeyMonitor::RecordRead(KeysSnapshot keys) {
  std::lock_guard lock(mutex_);
  keys.order = ++state_.generation;
  state_.read = std::move(keys);
}

InkKeyMonitor::State InkKeyMonitor::Get() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::uint64_t InkKeyMonitor::generation() const {
  std::lock_guard lock(mutex_);
  return state_.generation;
}

}  // namespace inkbridge
