/*
 * Checks StableFileWatch::Check, which looks at a file and answers one of three things: waiting,
 * with a time to look again; ready, saying whether the file reads as a whole document; or gone. A
 * file is ready once its size and time stamp have held still for kSettleMs and it parses, or, if
 * it never parses, after a further kUnreadableMs. A last-write stamp shortly before the first look
 * counts toward that wait, up to kWriteCreditMs. Each test drives a FakeClock and changes the file
 * between looks.
 */
#include "documents/StableFileWatch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "documents/JobFolderFiles.h"

namespace inkbridge {
namespace {

using test::kTenOClock;
using test::PutFile;
using test::TempFolder;
using Verdict = StableFileWatch::Verdict;

constexpr std::int64_t kSettle = StableFileWatch::kSettleMs;
constexpr std::int64_t kUnreadable = StableFileWatch::kUnreadableMs;
constexpr std::int64_t kCredit = StableFileWatch::kWriteCreditMs;

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// look.
void Append(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::app | std::ios::binary) << text;
}

// What the suite does to the file at a moment, and what the watch must say when it looks then.
struct Step {
  // Time since the case began, not since the previous step.
  std::int64_t atMs;
  std::function<void(const std::string& path)> write;  // may be empty
  Verdict::State expected;
  std::int64_t recheckMs = -1;  // -1: not checked
};

TEST(StableFileWatchTest, AFileIsTakenOnlyOnceItHoldsStillAndParses) {
  const auto write = [](const char* text) {
    return [text](const std::string& path) {
      ASSERT_TRUE(FileSystem::Current().WriteBytes(path, text));
    };
  };
  const auto append = [](const char* text) {
    return [text](const std::string& path) { Append(path, text); };
  };
  // The content is the same every time, so two dated writes differ only in their time stamp.
  const auto dated = [](std::int64_t ms) {
    return [ms](const std::string& path) { ASSERT_TRUE(PutFile(path, ms, "<job>1</job>")); };
  };
  struct Case {
    const char* label;
    std::vector<Step> steps;
    bool whole = true;  // what the last, ready, verdict says
  };
  // In "first seen shortly after its last write" the stamp is 20 ms before the first look, so the
  // wait shrinks to kSettle - 20. A stamp 60 s old takes off only kCredit, and a stamp ahead of
  // the clock takes off nothing.
  const Case cases[] = {
      {"a whole job waits one settling time",
       {{0, write("<job/>"), Verdict::kWaiting, kSettle},
        {kSettle - 1, {}, Verdict::kWaiting, 1},
        {kSettle, {}, Verdict::kReady, 0}}},
      {"every piece starts the time again",
       {{0, write("<job>"), Verdict::kWaiting, kSettle},
        {250, append("<a/>"), Verdict::kWaiting, kSettle},
        {1250, append("</job>"), Verdict::kWaiting, kSettle},
        {1250 + kSettle, {}, Verdict::kReady}}},
      {"the same size with a new time is a change",
       {{0, dated(kTenOClock), Verdict::kWaiting},
        {kSettle, dated(kTenOClock + 1000), Verdict::kWaiting, kSettle},
        {2 * kSettle, {}, Verdict::kReady}}},
      {"a pause longer than the settling time in the middle of a job",
       {{0, write("<job><a/>"), Verdict::kWaiting},
        {kSettle, {}, Verdict::kWaiting, kSettle},
        {kSettle + 900, append("</job>"), Verdict::kWaiting, kSettle},
        {2 * kSettle + 900, {}, Verdict::kReady}}},
      {"never valid: handed over once it has held still the settling time and the grace",
       {{0, write("<job><a/>"), Verdict::kWaiting},
        {kSettle, {}, Verdict::kWaiting, kSettle},
        {kSettle + kUnreadable - 100, {}, Verdict::kWaiting, 100},
        {kSettle + kUnreadable, {}, Verdict::kReady}},
       false},
      {"an element cut short after its text",
       {{0, write("<job>text"), Verdict::kWaiting},
        {kSettle, {}, Verdict::kWaiting},
        {kSettle, append("</job>"), Verdict::kWaiting},
        {2 * kSettle, {}, Verdict::kReady}}},
      {"an empty file is not a job yet",
       {{0, write(""), Verdict::kWaiting},
        {kSettle + kUnreadable - 1, {}, Verdict::kWaiting},
        {kSettle + kUnreadable, {}, Verdict::kReady}},
       false},
      {"a change late in the grace starts everything again",
       {{0, write("<job>"), Verdict::kWaiting},
        {4000, append("<a/>"), Verdict::kWaiting},
        {4000 + kSettle + kUnreadable - 1, {}, Verdict::kWaiting},
        {4000 + kSettle + kUnreadable, {}, Verdict::kReady}},
       false},
      {"first seen shortly after its last write: that time counts",
       {{0, dated(kTenOClock - 20), Verdict::kWaiting, kSettle - 20},
        {kSettle - 21, {}, Verdict::kWaiting, 1},
        {kSettle - 20, {}, Verdict::kReady}}},
      {"an old time stamp counts no more than the credit",
       {{0, dated(kTenOClock - 60000), Verdict::kWaiting, kSettle - kCredit},
        {kSettle - kCredit - 1, {}, Verdict::kWaiting, 1},
        {kSettle - kCredit, {}, Verdict::kReady}}},
      {"a time stamp ahead of the clock counts nothing",
       {{0, dated(kTenOClock + 5000), Verdict::kWaiting, kSettle},
        {kSettle - 1, {}, Verdict::kWaiting, 1},
        {kSettle, {}, Verdict::kReady}}},
      {"taken back by the suite",
       {{0, write("<job/>"), Verdict::kWaiting},
        {100, [](const std::string& path) { FileSystem::Current().DeleteFile(path); },
         Verdict::kGone}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder dir;
    const std::string path = dir / "job.xml";
    FakeClock clock(kTenOClock);
    StableFileWatch watch(clock);
    std::int64_t now = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.atMs);
      // Advancing by the difference keeps the clock at the step's absolute time, and the file
      // changes after the clock moves but before the look.
      clock.Advance(step.atMs - now);
      now = step.atMs;
      if (step.write) step.write(path);
      const Verdict verdict = watch.Check(path);
      EXPECT_EQ(verdict.state, step.expected);
      if (step.recheckMs >= 0) {
        EXPECT_EQ(verdict.recheckMs, step.recheckMs);
      }
      // whole is checked only on a ready verdict.
      if (verdict.state == Verdict::kReady) {
        EXPECT_EQ(verdict.whole, c.whole);
      }
    }
  }
}

TEST(StableFileWatchTest, AFileStillOpenForWritingWaitsUntilItIsClosed) {
  TempFolder dir;
  const std::string path = dir / "job.xml";
  FakeClock clock(kTenOClock);
  StableFileWatch watch(clock);
  {
    // The writer has the whole job in the file but has not let go of it.
    std::ofstream writer(path, std::ios::binary);
    writer << "<job/>" << std::flush;
    EXPECT_EQ(watch.Check(path).state, Verdict::kWaiting);
    // Twice the settling time passes with size and stamp unchanged, yet the open writer keeps the
    // file waiting.
    clock.Advance(kSettle);
    EXPECT_EQ(watch.Check(path).state, Verdict::kWaiting);
    clock.Advance(kSettle);
    EXPECT_EQ(watch.Check(path).state, Verdict::kWaiting);
  }
  // Leaving the block closes the stream; the file has already held still long enough, so this look
  // is ready without a further wait.
  EXPECT_EQ(watch.Check(path).state, Verdict::kReady);
}

TEST(StableFileWatchTest, FoldersAndMissingFilesAreNeverReady) {
  TempFolder dir;
  ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "folder.xml"));
  FakeClock clock(kTenOClock);
  StableFileWatch watch(clock);
  // Looking again as time passes shows that neither a folder named like a job nor a missing file
  // ever becomes ready.
  for (int look = 0; look < 3; ++look) {
    EXPECT_EQ(watch.Check(dir / "folder.xml").state, Verdict::kGone);
    EXPECT_EQ(watch.Check(dir / "missing.xml").state, Verdict::kGone);
    clock.Advance(kSettle);
  }
}

TEST(StableFileWatchTest, AFileThatComesBackIsWatchedAfresh) {
  TempFolder dir;
  const std::string path = dir / "job.xml";
  FakeClock clock(kTenOClock);
  StableFileWatch watch(clock);
  ASSERT_TRUE(PutFile(path, kTenOClock, "<job/>"));
  EXPECT_EQ(watch.Check(path).state, Verdict::kWaiting);
  clock.Advance(kSettle);
  ASSERT_TRUE(FileSystem::Current().DeleteFile(path));
  EXPECT_EQ(watch.Check(path).state, Verdict::kGone);
  // The same name, size and time again, as a copy that keeps the original's time would give.
  ASSERT_TRUE(PutFile(path, kTenOClock, "<job/>"));
  // After gone, the watch keeps nothing of the earlier look: although kSettle has passed since the
  // first look, the copy with the same name, size and time waits again and is ready only after
  // another kSettle.
  EXPECT_EQ(watch.Check(path).state, Verdict::kWaiting);
  clock.Advance(kSettle);
  EXPECT_EQ(watch.Check(path).state, Verdict::kReady);
}

}  // namespace
}  // namespace inkbridge
