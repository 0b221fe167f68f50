#include "documents/ArchiveCopy.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

// 2025-03-04 05:06:07 UTC; an hour ahead in local time.
constexpr std::int64_t kNowMs = 1741064767089;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const FolderEntry& e : FileSystem::List(folder)) names.push_back(e.name);
  return names;
}

TEST(ArchiveCopyTest, CopiesUnderTheLocalDateAndWaits) {
  TempFolder dir;
  FakeClock clock(kNowMs, 60);
  ASSERT_TRUE(FileSystem::CreateFolder(dir / "Logs"));
  ASSERT_TRUE(FileSystem::WriteBytes(dir / "CVLoopMAN.ini", "[GENERAL]\n"));

  EXPECT_TRUE(ArchiveCopy::Make(clock, dir / "Logs", "cfg.cfg", dir / "CVLoopMAN.ini", false));
  EXPECT_EQ(Names(dir / "Logs"), std::vector<std::string>{"20250304_060607_cfg.cfg"});
  EXPECT_EQ(FileSystem::ReadBytes(dir / "Logs/20250304_060607_cfg.cfg").value_or(""),
            "[GENERAL]\n");
  EXPECT_EQ(clock.SleptMs(), 50);
  EXPECT_TRUE(FileSystem::Exists(dir / "CVLoopMAN.ini"));

  // No source: only the pruning runs, nothing is copied.
  EXPECT_FALSE(ArchiveCopy::Make(clock, dir / "Logs", "Start.xml", "", true));
  EXPECT_FALSE(ArchiveCopy::Make(clock, dir / "Logs", "x.xml", dir / "missing.xml", false));
  EXPECT_EQ(Names(dir / "Logs").size(), 1u);
}

TEST(ArchiveCopyTest, PruningDeletesOnlyDatedCopiesOlderThanTenDays) {
  TempFolder dir;
  // Local date 2025-03-04, so the cut-off is 2025-02-22.
  FakeClock clock(kNowMs, 60);
  struct Case {
    const char* name;
    bool kept;
  };
  const Case cases[] = {
      {"20250221_235959_logLOOP.html", false},
      {"20240101_000000_cfg.cfg", false},
      {"00000001_x", false},
      {"20250222_000000_logLOOP.html", true},  // exactly ten days ago
      {"20250304_060000_InkKey.xml", true},
      {"00000000_x", true},   // date 0 is no date
      {"12345678", true},     // too short to carry a name
      {"2_notes.txt", true},  // a digit, but no date
      {"2024010_x.txt", true},
      {"logLOOP.html", true},
      {"AppVersion_10.25.11.04.txt", true},
  };
  for (const Case& c : cases) ASSERT_TRUE(FileSystem::WriteBytes(dir / c.name, "x"));
  ASSERT_TRUE(FileSystem::CreateFolder(dir / "20200101_folder"));

  EXPECT_EQ(ArchiveCopy::Prune(clock, dir.path()), 3);
  for (const Case& c : cases) EXPECT_EQ(FileSystem::Exists(dir / c.name), c.kept) << c.name;
  EXPECT_TRUE(FileSystem::IsDirectory(dir / "20200101_folder"));
}

TEST(ArchiveCopyTest, ACopyWithinTheSameSecondNeverReplacesAnotherFile) {
  TempFolder dir;
  FakeClock clock(kNowMs, 0);
  ASSERT_TRUE(FileSystem::CreateFolder(dir / "Logs"));
  ASSERT_TRUE(FileSystem::WriteBytes(dir / "job.xml", "first job"));
  ASSERT_TRUE(ArchiveCopy::Make(clock, dir / "Logs", "job.xml", dir / "job.xml", false));
  // The same file again: nothing is lost by copying it over its own copy.
  ASSERT_TRUE(ArchiveCopy::Make(clock, dir / "Logs", "job.xml", dir / "job.xml", false));
  ASSERT_TRUE(FileSystem::WriteBytes(dir / "job.xml", "second job"));
  ASSERT_TRUE(ArchiveCopy::Make(clock, dir / "Logs", "job.xml", dir / "job.xml", false));

  EXPECT_EQ(Names(dir / "Logs"),
            (std::vector<std::string>{"20250304_050607_job.xml", "20250304_050608_job.xml"}));
  EXPECT_EQ(FileSystem::ReadBytes(dir / "Logs/20250304_050607_job.xml").value_or(""), "first job");
  EXPECT_EQ(FileSystem::ReadBytes(dir / "Logs/20250304_050608_job.xml").value_or(""), "second job");
}

}  // namespace
}  // namespace inkbridge
