/*
 * Wraps a FileWatcher that holds a single Newest entry built from the patterns. Start always stops
 * the previous watch first, so a Start with no patterns leaves nothing running.
 */
#include "platform/ScanSystemWatcher.h"

#include <utility>

namespace inkbridge {

ScanSystemWatcher::ScanSystemWatcher(MessageLoop& loop, Clock& clock) : watcher_(loop, clock) {}

bool ScanSystemWatcher::Start(std::vector<WatchPattern> patterns, unsigned message,
                              std::optional<std::int64_t> knownNewestMs, std::string& note) {
  watcher_.Stop();
  note.clear();
  // Patterns beyond the first two are dropped without a note.
  if (patterns.size() > 2) patterns.resize(2);
  if (patterns.empty()) return true;
  std::vector<WatchEntry> entries;
  entries.push_back(
      WatchEntry::Newest(std::move(patterns), message, kSettleMs, kHoldoffMs, knownNewestMs));
  return watcher_.Start(std::move(entries), note);
}

void ScanSystemWatcher::Stop() {
  watcher_.Stop();
}

bool ScanSystemWatcher::IsRunning() const {
  return watcher_.IsRunning();
}

}  // namespace inkbridge
