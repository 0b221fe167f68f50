/*
 * Tests the archive helpers, which copy a file into a folder under a name that begins with an
 * eight-digit date and a six-digit time from the clock's local time, as in
 * "yyyymmdd_hhmmss_InkKey.xml". ArchiveCopy replaces a copy made in the same second and can also
 * prune old dated copies. ArchiveAppend adds the source's bytes to the copy of the same second.
 * ArchivedCopies lists the dated copies of one name. Each call takes a FakeClock, so stamps and
 * pauses are fixed, and each failure comes back as a plain false.
 */
#include "documents/ArchiveCopy.h"

#include <gtest/gtest.h>

#include <functional>

#include "TempFolder.h"
#include "platform/FaultInjectingFileSystem.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

// 2026-03-15 14:05:09 UTC.
constexpr std::int64_t kNow = 1773583509000;

// FakeClock's second argument shifts local time by 60 minutes, so the stamp's hour is one above
// the UTC hour used by the other tests: 140509 becomes 150509 here.
TEST(ArchiveCopyTest, CopiesUnderTheLocalTimeAndWaits) {
  TempFolder dir;
  FakeClock clock(kNow, 60);  // local time is UTC+1
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "InkKeys.xml", "keys"));
  ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "Logs"));

  EXPECT_TRUE(ArchiveCopy(dir / "Logs", "InkKey.xml", dir / "InkKeys.xml", false, clock));
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "Logs/20260315_150509_InkKey.xml").value_or(""),
            "keys");
  // The copy ends with a 50 ms pause, which the fake clock counts instead of waiting for.
  EXPECT_EQ(clock.SleptMs(), 50);

  // The same second again replaces the copy.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "InkKeys.xml", "newer"));
  // Resetting the time undoes whatever the pause advanced, so the second copy is stamped in
  // exactly the same second as the first.
  clock.SetNowMs(kNow);
  EXPECT_TRUE(ArchiveCopy(dir / "Logs", "InkKey.xml", dir / "InkKeys.xml", false, clock));
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "Logs/20260315_150509_InkKey.xml").value_or(""),
            "newer");
  // A single entry shows that the second copy overwrote the first rather than taking another name.
  EXPECT_EQ(FileSystem::Current().List(dir / "Logs").size(), 1u);
}

// Two appends in one second add to the same copy: "first;" and then "second;" give
// "first;second;". One second later a fresh name starts.
TEST(ArchiveCopyTest, AppendKeepsEveryCopyOfTheSameSecond) {
  TempFolder dir;
  // Without an offset the local time is UTC, so the stamp is 140509.
  FakeClock clock(kNow);
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "log.html", "first;"));
  EXPECT_TRUE(ArchiveAppend(dir.path(), "log.html", dir / "log.html", clock));
  clock.SetNowMs(kNow);
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "log.html", "second;"));
  EXPECT_TRUE(ArchiveAppend(dir.path(), "log.html", dir / "log.html", clock));
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "20260315_140509_log.html").value_or(""),
            "first;second;");
  // A thousand ms on, the stamp becomes 140510, a new file that holds only the current source.
  clock.SetNowMs(kNow + 1000);
  EXPECT_TRUE(ArchiveAppend(dir.path(), "log.html", dir / "log.html", clock));
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "20260315_140510_log.html").value_or(""),
            "second;");
  EXPECT_FALSE(ArchiveAppend(dir.path(), "log.html", dir / "missing.html", clock));
}

// Each case only returns false: a missing source, a target folder that does not exist, and an
// empty source. With pruning on, an empty source only prunes and so reports no copy.
TEST(ArchiveCopyTest, FailuresAreSilent) {
  TempFolder dir;
  FakeClock clock(kNow);
  EXPECT_FALSE(ArchiveCopy(dir / "Logs", "x.xml", dir / "missing.xml", false, clock));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "a.xml", "a"));
  EXPECT_FALSE(ArchiveCopy(dir / "no-such-folder", "a.xml", dir / "a.xml", false, clock));
  EXPECT_FALSE(ArchiveCopy(dir.path(), "Start.xml", "", true, clock)) << "prune only";
}

// Each case archives while every write inside "Logs" fails. The call must report false and the
// source must keep all its bytes. Once Heal lifts the fault, the same call succeeds. The cases are
// a plain copy, the first append of a second, and an append to a copy that already exists.
TEST(ArchiveCopyTest, AFullDiskIsReportedAndTheSourceStays) {
  using Archive = std::function<bool(const TempFolder& dir, Clock& clock)>;
  struct Case {
    const char* name;
    Archive archive;
  };
  const Case cases[] = {
      {"copy",
       [](const TempFolder& dir, Clock& clock) {
         return ArchiveCopy(dir / "Logs", "InkKey.xml", dir / "source.xml", true, clock);
       }},
      {"append, first of its second",
       [](const TempFolder& dir, Clock& clock) {
         return ArchiveAppend(dir / "Logs", "log.html", dir / "source.xml", clock);
       }},
      {"append to a copy of the same second",
       [](const TempFolder& dir, Clock& clock) {
         // The earlier copy is written through FileSystem::System(), not the fault-injecting file
         // system that ScopedUse installs, so it exists before the append to it fails.
         return FileSystem::System().WriteBytes(dir / "Logs/20260315_140509_log.html", "earlier;",
                                                false) &&
                ArchiveAppend(dir / "Logs", "log.html", dir / "source.xml", clock);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    FakeClock clock(kNow);
    ASSERT_TRUE(FileSystem::System().CreateFolder(dir / "Logs"));
    ASSERT_TRUE(FileSystem::System().WriteBytes(dir / "source.xml", "every byte counts", false));
    test::FaultInjectingFileSystem files;
    FileSystem::ScopedUse use(files);
    // The pattern matches every path inside Logs, so only writes to the archive fail and the
    // source can still be read.
    files.Add({.operation = test::FileOperation::Write, .pattern = "*/Logs/*"});

    EXPECT_FALSE(c.archive(dir, clock));
    // A failed archive must neither move nor shorten the source.
    EXPECT_EQ(FileSystem::System().ReadBytes(dir / "source.xml").value_or(""), "every byte counts");
    files.Heal();
    EXPECT_TRUE(c.archive(dir, clock)) << "the same archive works once there is room";
  }
}

// Pruning looks only at names that start with an eight-digit date and an underscore, and the
// cutoff is a whole day. A copy stamped at midnight of the tenth day back is kept, though it is
// more than ten full days older than kNow. One stamped a second before that midnight is deleted.
TEST(ArchiveCopyTest, PruningDeletesOnlyDatedCopiesOlderThanTenDays) {
  TempFolder dir;
  FakeClock clock(kNow);  // ten days before: 2026-03-05
  const char* kept[] = {"20260305_000000_cfg.cfg",
                        "20260315_140509_InkKey.xml",
                        "logLOOP.html",
                        "AppVersion_10.25.11.04.txt",
                        "2026030",
                        "1st_report.txt",
                        "2026-03-01_note.txt"};
  // "00000001_x" has the dated prefix without a time and lies far before the cutoff, so it is
  // deleted too.
  const char* deleted[] = {"20260304_235959_cfg.cfg", "20250101_120000_logLOOP.html", "00000001_x"};
  for (const char* name : kept) ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / name, "k"));
  for (const char* name : deleted) ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / name, "d"));
  // A folder with a dated name is left in place although its date is older than the cutoff.
  ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "20200101_folder"));

  ArchiveCopy(dir.path(), "Start.xml", "", true, clock);
  for (const char* name : kept) EXPECT_TRUE(FileSystem::Current().Exists(dir / name)) << name;
  for (const char* name : deleted) EXPECT_FALSE(FileSystem::Current().Exists(dir / name)) << name;
  EXPECT_TRUE(FileSystem::Current().IsDirectory(dir / "20200101_folder"));
}

// A name counts as a copy only when it is exactly eight digits, an underscore, six digits, an
// underscore and then the whole file name. Each near miss below breaks one of these, and a missing
// folder gives an empty list.
TEST(ArchiveCopyTest, ArchivedCopiesListsTheDatedCopiesOfOneFileOldestFirst) {
  TempFolder dir;
  const char* copies[] = {"20260315_140509_logLOOP.html", "20251231_235959_logLOOP.html",
                          "20260315_140510_logLOOP.html"};
  const char* others[] = {"logLOOP.html",
                          "20260315_140509_cfg.cfg",
                          "old_logLOOP.html",
                          "2026031_140509_logLOOP.html",
                          "20260315-140509_logLOOP.html",
                          "20260315_140509_xlogLOOP.html"};
  for (const char* name : copies) ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / name, "c"));
  for (const char* name : others) ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / name, "o"));
  // The result holds full paths ordered by stamp: the copy from the previous year first, then
  // 140509, then 140510.
  EXPECT_EQ(ArchivedCopies(dir.path(), "logLOOP.html"),
            (std::vector<std::string>{dir / copies[1], dir / copies[0], dir / copies[2]}));
  EXPECT_TRUE(ArchivedCopies(dir / "missing", "logLOOP.html").empty());
}

}  // namespace
}  // namespace inkbridge
