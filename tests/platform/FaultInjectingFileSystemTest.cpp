/*
 * Checks that FileSystem::ScopedUse makes a given file system the one every caller reaches through
 * FileSystem::Current() and restores the previous one when its scope ends. It then drives
 * FaultInjectingFileSystem to show that its faults match by operation, by wildcard pattern over
 * the full path, and by skip and times counts. It also shows that a failed write leaves a partial
 * file, and that a vanished file still lists but is gone once read. Each test holds its own
 * TempFolder and its own FaultInjectingFileSystem, so faults and counts never carry from one test
 * to the next.
 */
#include "platform/FaultInjectingFileSystem.h"

#include <gtest/gtest.h>

#include <functional>

#include "TempFolder.h"
#include "platform/AppendFile.h"

namespace inkbridge {
namespace {

using test::FaultInjectingFileSystem;
using test::FileFault;
using test::FileOperation;
using test::TempFolder;

// Scopes nest like a stack: ending the inner scope brings back the outer one, not System().
TEST(FileSystemSeamTest, AScopedFileSystemTakesEveryCallUntilItEnds) {
  FileSystem& system = FileSystem::System();
  // Precondition: no earlier test left a scope open, or every later check here would compare
  // against the wrong system.
  ASSERT_EQ(&FileSystem::Current(), &system);
  {
    FaultInjectingFileSystem outer;
    FileSystem::ScopedUse useOuter(outer);
    EXPECT_EQ(&FileSystem::Current(), &outer);
    {
      FaultInjectingFileSystem inner;
      FileSystem::ScopedUse useInner(inner);
      EXPECT_EQ(&FileSystem::Current(), &inner);
    }
    EXPECT_EQ(&FileSystem::Current(), &outer);
  }
  EXPECT_EQ(&FileSystem::Current(), &system);
}

TEST(FileSystemSeamTest, TheLogsAppendsPassThroughTheCurrentFileSystem) {
  TempFolder dir;
  const std::string path = dir / "log.html";
  FaultInjectingFileSystem files;
  FileSystem::ScopedUse use(files);

  AppendFile log;
  ASSERT_TRUE(log.Open(path, true));
  ASSERT_TRUE(log.Write("one;"));
  // The disk fills while the log is open.
  files.Add({.operation = FileOperation::Write, .pattern = "*.html"});
  EXPECT_FALSE(log.Write("two;"));
  // A fresh open of the same path fails too, so opening for append passes through the same Write
  // fault as writing does.
  EXPECT_FALSE(AppendFile().Open(path, false));
  // Heal drops the faults, but the log opened earlier stays usable and appends again.
  files.Heal();
  EXPECT_TRUE(log.Write("three;"));
  // Reading through System() goes around the fault layer; "two;" is missing because the failed
  // write left nothing.
  EXPECT_EQ(FileSystem::System().ReadBytes(path).value_or(""), "one;three;");
  // The 5 matches one counted Write for each of the two Opens and each of the three Writes, the
  // two failed calls included.
  EXPECT_EQ(files.Count(FileOperation::Write), 5);
}

TEST(FaultInjectingFileSystemTest, AFaultHitsOnlyItsOperationItsPathsAndItsTurns) {
  // Each action is tried three times; the pattern says which tries fail ('x') and pass ('.').
  using Action = std::function<bool(FileSystem&, const TempFolder&)>;
  const Action writeXml = [](FileSystem& fs, const TempFolder& dir) {
    return fs.WriteBytes(dir / "job.xml", "text", false);
  };
  const Action replaceXml = [](FileSystem& fs, const TempFolder& dir) {
    // The .sil is written through System(), so only the rename reaches the faulting file system; a
    // Write fault therefore leaves the replace untouched ("...").
    return FileSystem::System().WriteBytes(dir / "job.sil", "new", false) &&
           fs.ReplaceFile(dir / "job.sil", dir / "job.xml");
  };
  const Action deleteXml = [](FileSystem& fs, const TempFolder& dir) {
    return FileSystem::System().WriteBytes(dir / "job.xml", "text", false) &&
           fs.DeleteFile(dir / "job.xml");
  };
  const Action readXml = [](FileSystem& fs, const TempFolder& dir) {
    return FileSystem::System().WriteBytes(dir / "job.xml", "text", false) &&
           fs.ReadExclusive(dir / "job.xml").has_value();
  };
  const Action createFolder = [](FileSystem& fs, const TempFolder& dir) {
    return fs.CreateFolders(dir / "Logs/deeper");
  };
  struct Case {
    const char* name;
    FileFault fault;
    Action action;
    const char* tries;
  };
  const Case cases[] = {
      {"every write", {.operation = FileOperation::Write}, writeXml, "xxx"},
      {"writes of another name", {.operation = FileOperation::Write, .pattern = "*.sil"}, writeXml, "..."},
      {"only the second write", {.operation = FileOperation::Write, .pattern = "*", .skip = 1, .times = 1}, writeXml, ".x."},
      {"writes from the third on", {.operation = FileOperation::Write, .pattern = "*.XML", .skip = 2}, writeXml, "..x"},
      {"a rename onto the name", {.operation = FileOperation::Rename, .pattern = "*/job.xml"}, replaceXml, "xxx"},
      {"a rename from the name", {.operation = FileOperation::Rename, .pattern = "*.sil", .skip = 0, .times = 1}, replaceXml, "x.."},
      {"a rename, not a write", {.operation = FileOperation::Write}, replaceXml, "..."},
      {"a delete", {.operation = FileOperation::Delete, .pattern = "*.xml", .skip = 1}, deleteXml, ".xx"},
      {"a read", {.operation = FileOperation::Read, .pattern = "*job*"}, readXml, "xxx"},
      {"a folder", {.operation = FileOperation::CreateFolder, .pattern = "*/Logs/*"}, createFolder, "xxx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    FaultInjectingFileSystem files;
    files.Add(c.fault);
    std::string tries;
    // The same dir and files serve all three tries, so skip and times count across them. For
    // example, skip 1 and times 1 give pass, fail, pass; skip 1 with no times fails every try from
    // the second on.
    for (int i = 0; i < 3; ++i) tries += c.action(files, dir) ? '.' : 'x';
    EXPECT_EQ(tries, c.tries);
  }
}

// A faulted write or copy stops half-way: eight bytes asked for, four on disk, as a full disk
// would leave them.
TEST(FaultInjectingFileSystemTest, AFailedWriteLeavesWhatAFullDiskLeaves) {
  TempFolder dir;
  FaultInjectingFileSystem files;
  // These writes come before the fault is added, so they succeed and give the copies a source and
  // a name already taken.
  ASSERT_TRUE(files.WriteBytes(dir / "source.xml", "12345678", false));
  ASSERT_TRUE(files.WriteBytes(dir / "kept.xml", "kept", false));
  files.Add({.operation = FileOperation::Write});

  EXPECT_FALSE(files.WriteBytes(dir / "written.xml", "abcdefgh", true));
  EXPECT_EQ(files.ReadBytes(dir / "written.xml").value_or("?"), "abcd");
  EXPECT_FALSE(files.CopyFile(dir / "source.xml", dir / "copy.xml", true));
  EXPECT_EQ(files.ReadBytes(dir / "copy.xml").value_or("?"), "1234");
  // Without overwrite the taken name is refused before anything is written, so the earlier content
  // stays as it was.
  EXPECT_FALSE(files.CopyFile(dir / "source.xml", dir / "kept.xml", false));
  EXPECT_EQ(files.ReadBytes(dir / "kept.xml").value_or("?"), "kept") << "never overwritten";
}

TEST(FaultInjectingFileSystemTest, AVanishingFileIsGoneWhenItIsRead) {
  TempFolder dir;
  FaultInjectingFileSystem files;
  ASSERT_TRUE(files.WriteBytes(dir / "job.xml", "text", false));
  ASSERT_TRUE(files.WriteBytes(dir / "other.xml", "text", false));
  // Vanish leaves the file in listings and name checks; only a read finds it gone, and from then
  // on Exists agrees.
  files.Vanish("*/job.xml");

  EXPECT_EQ(files.List(dir.path(), "*.xml").size(), 2u);
  EXPECT_TRUE(files.IsFile(dir / "job.xml"));
  EXPECT_FALSE(files.ReadBytes(dir / "job.xml").has_value());
  EXPECT_FALSE(files.Exists(dir / "job.xml"));
  EXPECT_EQ(files.ReadExclusive(dir / "other.xml").value_or(""), "text");
}

}  // namespace
}  // namespace inkbridge
