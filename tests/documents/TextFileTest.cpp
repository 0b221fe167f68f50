/*
 * Checks TextFile's file helpers against real files in a temporary folder. WriteFileViaTemp writes
 * the text to a ".sil" sibling of the target and then moves it into place. The tests check that a
 * target replaced this way holds only the new text, and that any failure keeps the old contents
 * and leaves no temporary behind. ReadWholeFile is checked to sleep on the given clock before
 * reading and to return an empty string for missing, read-only or still-open files. SplitText is
 * checked to keep empty pieces.
 */
#include "documents/TextFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "TempFolder.h"
#include "platform/FaultInjectingFileSystem.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"

namespace inkbridge {
namespace {

using test::TempFolder;

// The last extension of the file name is swapped for ".sil", or ".sil" is appended when there is
// none. A dot in a folder name ("dir.d/file") or a leading dot (".hidden") does not count as an
// extension, and backslash paths are handled the same way.
TEST(TextFileTest, TemporaryNameKeepsTheTargetsFolder) {
  struct Case {
    const char* path;
    const char* temporary;
  };
  const Case cases[] = {
      {"statusCVLoopMAN.xml", "statusCVLoopMAN.sil"},
      {"Logs/a.b.xml", "Logs/a.b.sil"},
      {"C:\\suite\\config.cfg", "C:\\suite\\config.sil"},
      {"noext", "noext.sil"},
      {".hidden", ".hidden.sil"},
      {"dir.d/file", "dir.d/file.sil"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextFile::TemporaryName(c.path), c.temporary) << c.path;
}

TEST(TextFileTest, WriteReplacesTheTargetAndLeavesNoTemporary) {
  TempFolder dir;
  const std::string target = dir / "status.xml";
  // WriteFileViaTemp returns 1 on success and 0 on failure. A long text followed by "3" shows the
  // target is replaced whole, with no tail left from the longer text.
  ASSERT_EQ(TextFile::WriteFileViaTemp(target, "first"), 1);
  ASSERT_EQ(TextFile::WriteFileViaTemp(target, "second, shorter? no: longer"), 1);
  ASSERT_EQ(TextFile::WriteFileViaTemp(target, "3"), 1);
  EXPECT_EQ(FileSystem::Current().ReadBytes(target).value_or(""), "3");
  EXPECT_FALSE(FileSystem::Current().Exists(dir / "status.sil"));

  // A target whose own name is the temporary's still gets written.
  ASSERT_EQ(TextFile::WriteFileViaTemp(dir / "copy.sil", "x"), 1);
  // Here the temporary's name equals the target's own name, yet the write still succeeds.
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "copy.sil").value_or(""), "x");
}

TEST(TextFileTest, FailedWriteKeepsTheOldFile) {
  TempFolder dir;
  const std::string target = dir / "InkKeys.xml";
  ASSERT_EQ(TextFile::WriteFileViaTemp(target, "old keys"), 1);

  // The temporary cannot be created: its name is taken by a folder.
  ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "InkKeys.sil"));
  // The write fails with 0, and the old target is read back unchanged.
  EXPECT_EQ(TextFile::WriteFileViaTemp(target, "new keys"), 0);
  EXPECT_EQ(FileSystem::Current().ReadBytes(target).value_or(""), "old keys");

  // The folder does not exist at all.
  EXPECT_EQ(TextFile::WriteFileViaTemp(dir / "missing/InkKeys.xml", "x"), 0);
  // A failed write must not create the missing folder.
  EXPECT_FALSE(FileSystem::Current().Exists(dir / "missing"));

  // The target is a folder: the temporary is written, cannot replace it, and is removed.
  ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "taken.xml"));
  EXPECT_EQ(TextFile::WriteFileViaTemp(dir / "taken.xml", "x"), 0);
  EXPECT_FALSE(FileSystem::Current().Exists(dir / "taken.sil"));
  EXPECT_TRUE(FileSystem::Current().IsDirectory(dir / "taken.xml"));
}

TEST(TextFileTest, FullDiskKeepsTheOldFile) {
  TempFolder dir;
  const std::string target = dir / "keys.xml";
  ASSERT_EQ(TextFile::WriteFileViaTemp(target, "old"), 1);

  // A child process whose files may not grow past 8 bytes: writing the temporary fails part way,
  // as on a full disk.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      8, 8
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int result = TextFile::WriteFileViaTemp(target, "new keys, longer than the limit");
    ::_exit(result == 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write must report failure";
  EXPECT_EQ(FileSystem::Current().ReadBytes(target).value_or(""), "old");
  EXPECT_FALSE(FileSystem::Current().Exists(dir / "keys.sil"));
}

TEST(TextFileTest, AFailedStepOfAReplacingWriteKeepsTheOldFileAndLeavesNoTemporary) {
  // Both writers that replace a file through a temporary beside it.
  struct Writer {
    const char* name;
    const char* temporary;
    std::function<bool(const std::string& path, const std::string& text)> write;
  };
  // Each writer names the temporary it uses ("keys.sil" or "keys.xml.tmp"), so the check after the
  // write can look for that file.
  const Writer writers[] = {
      {"text file", "keys.sil",
       [](const std::string& path, const std::string& text) {
         return TextFile::WriteFileViaTemp(path, text) == 1;
       }},
      {"INI file", "keys.xml.tmp",
       [](const std::string& path, const std::string& text) {
         return IniFile::FromText(path, text).Flush();
       }},
  };
  struct Fault {
    const char* name;
    test::FileFault fault;
    bool written;
  };
  const Fault faults[] = {
      {"full disk", {.operation = test::FileOperation::Write}, false},
      {"failed rename", {.operation = test::FileOperation::Rename}, false},
      {"rename onto the target",
       {.operation = test::FileOperation::Rename, .pattern = "*/keys.xml"},
       false},
      {"full disk elsewhere",
       {.operation = test::FileOperation::Write, .pattern = "*/other/*"},
       true},
  };
  const std::string oldText = "[Keys]\r\nUnit1=old\r\n";
  const std::string newText = "[Keys]\r\nUnit1=new, longer than before\r\n";
  for (const Writer& writer : writers) {
    for (const Fault& f : faults) {
      SCOPED_TRACE(std::string(writer.name) + ", " + f.name);
      TempFolder dir;
      const std::string target = dir / "keys.xml";
      // Setup and checks go through FileSystem::System(), while the writer runs under the
      // injecting file system installed as the scoped current one.
      ASSERT_TRUE(FileSystem::System().WriteBytes(target, oldText, false));
      test::FaultInjectingFileSystem files;
      FileSystem::ScopedUse use(files);
      files.Add(f.fault);

      EXPECT_EQ(writer.write(target, newText), f.written);
      EXPECT_EQ(FileSystem::System().ReadBytes(target).value_or(""), f.written ? newText : oldText);
      // Whatever the outcome, no temporary may remain.
      EXPECT_FALSE(FileSystem::System().Exists(dir / writer.temporary));
    }
  }
}

TEST(TextFileTest, ReadWholeFileWaitsAndReads) {
  TempFolder dir;
  FakeClock clock;
  // The length is given explicitly because the text holds a NUL byte. The read must return all 9
  // bytes, not stop at the NUL.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "job.xml", std::string("<a>\0b</a>", 9)));
  EXPECT_EQ(TextFile::ReadWholeFile(dir / "job.xml", clock), std::string("<a>\0b</a>", 9));
  // One read of an existing file sleeps exactly 50 ms on the fake clock.
  EXPECT_EQ(clock.SleptMs(), 50);
  EXPECT_EQ(TextFile::ReadWholeFile(dir / "missing.xml", clock), "");
  EXPECT_EQ(TextFile::ReadWholeFile(dir.path(), clock), "") << "a folder is not a file";
}

TEST(TextFileTest, ReadWholeFileRefusesReadOnlyFiles) {
  TempFolder dir;
  FakeClock clock;
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "ro.xml", "data"));
  // Mode 0444 makes the file read-only, and ReadWholeFile then returns an empty string.
  ASSERT_EQ(::chmod((dir / "ro.xml").c_str(), 0444), 0);
  EXPECT_EQ(TextFile::ReadWholeFile(dir / "ro.xml", clock), "");
}

TEST(TextFileTest, ReadWholeFileRefusesAFileStillOpenForWriting) {
  TempFolder dir;
  FakeClock clock;
  const std::string path = dir / "Scan.xml";
  ASSERT_TRUE(FileSystem::Current().WriteBytes(path, "<Scan/>"));

  int ready[2];
  // The pipe holds the parent until the child has opened the file. The child sends '1' only if its
  // open succeeded, then pauses with the file still open.
  ASSERT_EQ(::pipe(ready), 0);
  pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // The suite, still writing the file.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    char byte = fd >= 0 ? '1' : '0';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
    ::pause();
    ::_exit(0);
  }
  char byte = '0';
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, '1');
  EXPECT_EQ(TextFile::ReadWholeFile(path, clock), "");

  ::kill(writer, SIGTERM);
  int status = 0;
  ::waitpid(writer, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(TextFile::ReadWholeFile(path, clock), "<Scan/>")
      << "readable once the writer closed it";

  // An open writer of our own counts too.
  {
    // The append-mode stream keeps the file open for writing until the end of the block.
    std::ofstream own(path, std::ios::app);
    EXPECT_EQ(TextFile::ReadWholeFile(path, clock), "");
  }
  EXPECT_EQ(TextFile::ReadWholeFile(path, clock), "<Scan/>");
}

TEST(TextFileTest, SplitTextKeepsEmptyPieces) {
  struct Case {
    const char* text;
    const char* separator;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"0.5  0.25", " ", {"0.5", "", "0.25"}},
      {"", " ", {""}},
      {" 0.5 ;0.25; ", ";", {"0.5", "0.25", ""}},
      {"a$;b$;", "$;", {"a", "b", ""}},
      {"\t1\r\n", " ", {"1"}},
      {"abc", "", {"abc"}},
  };
  // Consecutive separators yield an empty piece. Blanks, tabs, CR and LF around each piece are
  // trimmed, so " 0.5 ;" gives "0.5". An empty text gives one empty piece, and an empty separator
  // gives the whole text.
  for (const auto& c : cases) EXPECT_EQ(SplitText(c.text, c.separator), c.pieces) << c.text;
}

}  // namespace
}  // namespace inkbridge
