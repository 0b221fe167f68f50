/*
 * Checks that LogFollower, pointed at the activity log's current file, returns only records added
 * since its last Poll. It also checks that it notices when the log rotates and starts over, and
 * that it holds back or skips a record cut off mid-write. The fixture writes through a real
 * ActivityLog driven by a FakeClock, so every record carries the same timestamp and Follow's waits
 * are counted rather than slept. Plain reduces a batch to its text lines for comparison.
 */
#include "log/LogFollower.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "log/ActivityLog.h"
#include "log/LogScrambler.h"
#include "log/TestLogSettings.h"
#include "platform/AppendFile.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

constexpr std::int64_t kNowMs = 1741064767089;

class LogFollowerTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so dir_ exists before the follower gets its path. The
  // Logs folder is made here because the log writes into it once Configure switches it on.
  LogFollowerTest() : clock_(kNowMs), log_(clock_), follower_(dir_ / "Logs/logLOOP.html") {
    FileSystem::Current().CreateFolder(dir_ / "Logs");
    log_.Configure(test::TestLogSettings(dir_.path()));
  }

  static std::vector<std::string> Plain(const LogFollower::Batch& batch) {
    std::vector<std::string> lines;
    for (const LogRecord& r : batch.records) lines.push_back(LogDecoder::PlainText(r.html));
    return lines;
  }

  TempFolder dir_;
  FakeClock clock_;
  ActivityLog log_;
  LogFollower follower_;
};

TEST_F(LogFollowerTest, ReadsOnlyWhatWasAddedAndFollowsANewFile) {
  // Nothing has been logged yet, so there is no file to read and the batch is marked unreadable.
  EXPECT_FALSE(follower_.Poll(false).readable);

  log_.LogText("one", 3);
  log_.LogText("two", 3);
  LogFollower::Batch batch = follower_.Poll(false);
  EXPECT_TRUE(batch.readable);
  EXPECT_EQ(Plain(batch),
            (std::vector<std::string>{"2025-03-04 05:06:07 one", "2025-03-04 05:06:07 two"}));
  // A poll with no new writes returns no records, because the follower resumes where the last
  // batch ended.
  EXPECT_TRUE(Plain(follower_.Poll(false)).empty());

  log_.LogFrame(std::vector<std::uint8_t>{0x01, 0x4B}, 2);
  // A frame record also shows milliseconds: the 089 that ends kNowMs appears as the field 0089,
  // followed by the bytes in hex.
  EXPECT_EQ(Plain(follower_.Poll(false)),
            std::vector<std::string>{"2025-03-04 05:06:07:0089 01 4B"});

  // A rotation deletes the file and starts it anew, here even longer than before.
  log_.LogText("Start LOOP application:", 3, true);
  for (int i = 0; i < 5; ++i) log_.LogText("after " + std::to_string(i), 3);
  batch = follower_.Poll(false);
  // The new file is longer than the follower's saved position, yet the batch is still flagged
  // restarted. Its six records are the rotation record and the five after it.
  EXPECT_TRUE(batch.restarted);
  ASSERT_EQ(batch.records.size(), 6u);
  // The first record of a new file joins an end line built from TestLogSettings (title suffix,
  // loop delay 15, ports 1 and 2) with the text logged with the rotation flag.
  EXPECT_EQ(LogDecoder::PlainText(batch.records[0].html),
            "Log end at 2025-03-04 05:06:07     - v10.25.11.04 LT - 15; Port1 - 1; Port2 - 2 "
            "Start LOOP application:");
  EXPECT_EQ(batch.records[0].offset, 0u);
  // Offsets count from the start of the new file, so each record begins where the previous
  // record's size ends.
  EXPECT_EQ(batch.records[1].offset, batch.records[0].size);
}

TEST_F(LogFollowerTest, ARecordHalfWrittenWaitsForItsRest) {
  log_.LogText("first", 3);
  ASSERT_EQ(follower_.Poll(false).records.size(), 1u);

  const std::string record =
      LogScrambler::Scramble("2025-03-04 05:06:07<span style='color:red'>second</BR>", 5);
  AppendFile file;
  ASSERT_TRUE(file.Open(dir_ / "Logs/logLOOP.html", false));
  ASSERT_TRUE(file.Write(record.substr(0, 30)));
  LogFollower::Batch batch = follower_.Poll(false);
  EXPECT_TRUE(batch.records.empty());
  // A normal poll treats the cut-off tail as not yet written: it returns no record and skips
  // nothing, so the second half can complete the record.
  EXPECT_EQ(batch.skipped, 0u);

  ASSERT_TRUE(file.Write(record.substr(30)));
  EXPECT_EQ(Plain(follower_.Poll(false)), std::vector<std::string>{"2025-03-04 05:06:07 second"});

  // Read to the end once, the same cut-off record is skipped instead.
  ASSERT_TRUE(file.Write(record.substr(0, 30)));
  LogFollower once(dir_ / "Logs/logLOOP.html");
  // Poll(true) reads to the end once, so a fresh follower returns the two whole records and counts
  // the 30 trailing bytes as skipped instead of waiting.
  batch = once.Poll(true);
  EXPECT_EQ(batch.records.size(), 2u);
  EXPECT_EQ(batch.skipped, 30u);
}

TEST_F(LogFollowerTest, FollowSleepsBetweenPollsUntilStopped) {
  log_.LogText("one", 3);
  int polls = 0;
  std::vector<std::string> lines;
  follower_.Follow(
      [&](const LogFollower::Batch& batch) {
        ++polls;
        for (auto& line : Plain(batch)) lines.push_back(line);
        // Logging during the second poll makes the third poll pick the new record up; the stop
        // predicate ends the loop after the fourth poll.
        if (polls == 2) log_.LogText("two", 3);
      },
      [&] { return polls == 4; }, clock_, 250);
  EXPECT_EQ(polls, 4);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"2025-03-04 05:06:07 one", "2025-03-04 05:06:07 two"}));
  // Three waits between four polls: an idle follower never spins.
  EXPECT_EQ(clock_.SleptMs(), 3 * 250);
}

}  // namespace
}  // namespace inkbridge
