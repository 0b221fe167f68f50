/*
 * Tracks bursts of changes per entry and works out when each burst falls due, from its last
 * change, its first change and its last post. The watcher calls Changed as changes arrive,
 * NextDueMs to learn how long it may wait, TakeDue to collect and clear the entries that are due,
 * and Posted after acting, which starts that entry's hold-off. Entries are indexed by their
 * position in the constructor's list, and indexes past the end are ignored.
 */
#include "platform/ChangeDebouncer.h"

#include <algorithm>

namespace inkbridge {

ChangeDebouncer::ChangeDebouncer(std::vector<Timing> timings) {
  for (const Timing& timing : timings) {
    State state;
    // Negative timings are clamped to 0, so an entry with no settle time falls due at its first
    // change unless a hold-off is still running.
    state.timing.settleMs = std::max<std::int64_t>(timing.settleMs, 0);
    state.timing.holdoffMs = std::max<std::int64_t>(timing.holdoffMs, 0);
    states_.push_back(state);
  }
}

void ChangeDebouncer::Changed(std::size_t entry, std::int64_t nowMs) {
  if (entry >= states_.size()) return;
  State& state = states_[entry];
  if (!state.pending) {
    state.pending = true;
    state.firstMs = nowMs;
  }
  state.lastMs = nowMs;
}

std::int64_t ChangeDebouncer::DueMs(const State& state) {
  std::int64_t settle = state.timing.settleMs;
  // Example: settle 200, first change at 1000, last at 1900 gives min(2100, 1000 + 5 * 200 = 2000)
  // = 2000, so a file still changing at 1900 is acted on at 2000.
  std::int64_t due = std::min(state.lastMs + settle, state.firstMs + kLongestSettle * settle);
  // Continuing the example, a post at 1800 with a hold-off of 500 moves the due time from 2000 to
  // 2300.
  if (state.postedMs) due = std::max(due, *state.postedMs + state.timing.holdoffMs);
  return due;
}

std::optional<std::int64_t> ChangeDebouncer::NextDueMs() const {
  std::optional<std::int64_t> next;
  for (const State& state : states_) {
    if (!state.pending) continue;
    std::int64_t due = DueMs(state);
    if (!next || due < *next) next = due;
  }
  return next;
}

std::vector<std::size_t> ChangeDebouncer::TakeDue(std::int64_t nowMs) {
  std::vector<std::size_t> due;
  for (std::size_t i = 0; i < states_.size(); ++i) {
    if (states_[i].pending && DueMs(states_[i]) <= nowMs) {
      // Clearing pending here means the next Changed starts a new burst and sets a fresh firstMs.
      states_[i].pending = false;
      due.push_back(i);
    }
  }
  return due;
}

void ChangeDebouncer::Posted(std::size_t entry, std::int64_t nowMs) {
  if (entry < states_.size()) states_[entry].postedMs = nowMs;
}

}  // namespace inkbridge
