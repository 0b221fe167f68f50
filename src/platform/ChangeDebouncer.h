#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace inkbridge {

// Decides when a watcher acts on a change: a file written in several pieces is acted on once,
// after it has been quiet for its settle time, and never sooner than its hold-off after the last
// post. A file that never stops changing is still acted on, at the latest kLongestSettle settle
// times after its first change. Plain times in, due entries out: the watcher thread supplies
// the clock.
class ChangeDebouncer {
 public:
  struct Timing {
    std::int64_t settleMs = 0;
    std::int64_t holdoffMs = 0;
  };

  static constexpr std::int64_t kLongestSettle = 5;

  explicit ChangeDebouncer(std::vector<Timing> timings);

  // A change of entry was seen at nowMs.
  void Changed(std::size_t entry, std::int64_t nowMs);
  // When the earliest pending entry falls due; nothing when none is pending.
  std::optional<std::int64_t> NextDueMs() const;
  // The entries due at nowMs, in entry order; they are no longer pending.
  std::vector<std::size_t> TakeDue(std::int64_t nowMs);
  // The watcher posted for entry at nowMs: its hold-off starts.
  void Posted(std::size_t entry, std::int64_t nowMs);

 private:
  struct State {
    Timing timing;
    bool pending = false;
    std::int64_t firstMs = 0;
    std::int64_t lastMs = 0;
    std::optional<std::int64_t> postedMs;
  };
  static std::int64_t DueMs(const State& state);

  std::vector<State> states_;
};

}  // namespace inkbridge
