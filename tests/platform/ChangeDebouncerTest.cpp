/*
 * Drives ChangeDebouncer with explicit millisecond times. Each entry has a settle time counted
 * from its last change and a hold-off counted from its last Posted, and in these cases it falls
 * due at the later of the two. TakeDue returns the due entries and clears them, and NextDueMs
 * gives the earliest due time, or nothing when none is pending.
 */
#include "platform/ChangeDebouncer.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace inkbridge {
namespace {

using Due = std::vector<std::size_t>;

TEST(ChangeDebouncerTest, BurstOfChangesIsTakenOnceAfterItSettles) {
  ChangeDebouncer d({{100, 500}});
  EXPECT_FALSE(d.NextDueMs());
  for (std::int64_t t : {0, 10, 20, 30}) d.Changed(0, t);  // a file written in four pieces
  EXPECT_EQ(d.NextDueMs(), std::optional<std::int64_t>(130));
  EXPECT_EQ(d.TakeDue(129), Due{});
  EXPECT_EQ(d.TakeDue(130), Due{0});
  EXPECT_EQ(d.TakeDue(1000), Due{}) << "taken once";
  EXPECT_FALSE(d.NextDueMs());
}

TEST(ChangeDebouncerTest, HoldoffAfterAPostDelaysTheNextChangeButDoesNotDropIt) {
  ChangeDebouncer d({{50, 500}});
  d.Changed(0, 0);
  ASSERT_EQ(d.TakeDue(50), Due{0});
  d.Posted(0, 50);
  d.Changed(0, 60);
  // 60 + 50 = 110 would settle, but the post at 50 holds the entry off until 50 + 500 = 550.
  EXPECT_EQ(d.NextDueMs(), std::optional<std::int64_t>(550));
  EXPECT_EQ(d.TakeDue(549), Due{});
  EXPECT_EQ(d.TakeDue(550), Due{0});
  d.Posted(0, 550);

  d.Changed(0, 600);
  EXPECT_EQ(d.NextDueMs(), std::optional<std::int64_t>(1050));
  // Taken without a post (nothing had really changed): no new hold-off begins.
  ASSERT_EQ(d.TakeDue(1050), Due{0});
  d.Changed(0, 1100);
  // 1100 + 100: the take at 1050 posted nothing, so only the settle time applies.
  EXPECT_EQ(d.NextDueMs(), std::optional<std::int64_t>(1150));
}

TEST(ChangeDebouncerTest, FileThatNeverSettlesIsStillTakenAfterTheLongestSettle) {
  ChangeDebouncer d({{100, 0}});
  std::optional<std::int64_t> takenAt;
  for (std::int64_t t = 0; t <= 2000 && !takenAt; t += 50) {
    d.Changed(0, t);
    if (!d.TakeDue(t).empty()) takenAt = t;
  }
  // A change every 50 ms never lets the 100 ms settle time pass, so the take comes from the cap of
  // kLongestSettle settle times after the first change at 0.
  EXPECT_EQ(takenAt, std::optional<std::int64_t>(ChangeDebouncer::kLongestSettle * 100));
}

TEST(ChangeDebouncerTest, EntriesAreIndependent) {
  ChangeDebouncer d({{1000, 0}, {0, 500}, {20, 0}});
  d.Changed(0, 0);  // a suite configuration file: a second before the re-import
  d.Changed(1, 0);
  d.Changed(2, 5);
  d.Changed(7, 5);  // no such entry: ignored
  EXPECT_EQ(d.TakeDue(0), Due{1});
  d.Posted(1, 0);
  d.Changed(1, 10);
  // Entry 1 has no settle time but a 500 ms hold-off from its post at 0, so it waits until 500;
  // entry 2, due at 5 + 20, is the earliest.
  EXPECT_EQ(d.NextDueMs(), std::optional<std::int64_t>(25));
  EXPECT_EQ(d.TakeDue(25), Due{2});
  EXPECT_EQ(d.TakeDue(999), Due{1});
  EXPECT_EQ(d.TakeDue(1000), Due{0});
}

}  // namespace
}  // namespace inkbridge
