/*
 * Tests the static path helpers of FileSystem, such as wildcard matching and splitting and joining
 * with either separator. They also test the file system returned by Current() against a real
 * temporary folder: reads fail as nullopt and return large files whole, links are replaced and
 * never written through, and copy, move, replace and delete follow fixed rules. Listing is also
 * covered, with its pattern, sizes, times and dropped names. Every test makes its own TempFolder,
 * so no test sees another's files.
 */
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"

namespace inkbridge {
namespace {

using test::TempFolder;

// Matching is whole-name and ignores case. "*.*" still matches a name with no dot, "?" takes
// exactly one character, and "*abd" against "abcabd" must retry after the first "ab" is followed
// by "c".
TEST(FileSystemTest, WildcardPatterns) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      {"job.xml", "*.xml", true},
      {"JOB.XML", "*.xml", true},
      {"job.xml.bak", "*.xml", false},
      {"job.xmlx", "*.xml", false},
      {"noext", "*.*", true},
      {"Scan.xml", "scan.xml", true},
      {"a.xml", "?.xml", true},
      {"ab.xml", "?.xml", false},
      {"abcabd", "*abd", true},
      {"x", "*", true},
      {"AppVersion_1.txt", "AppVersion_*.txt", true},
      {"", "*.xml", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileSystem::MatchesPattern(c.name, c.pattern), c.match)
        << c.name << " ~ " << c.pattern;
  }
}

TEST(FileSystemTest, PathsAcceptBothSeparators) {
  // NativePath turns every backslash into "/". Join adds "/" only when neither side already has a
  // separator at the seam, and an empty left side gives the right side alone.
  EXPECT_EQ(FileSystem::NativePath("C:\\a\\b/c.xml"), "C:/a/b/c.xml");
  EXPECT_EQ(FileSystem::Join("a\\", "b"), "a\\b");
  EXPECT_EQ(FileSystem::Join("a", "/b"), "a/b");
  EXPECT_EQ(FileSystem::Join("", "b"), "b");
  // FileName and Parent split at the last separator of either kind; Parent keeps the separators as
  // given and is empty when there is none.
  EXPECT_EQ(FileSystem::FileName("x\\y/z.xml"), "z.xml");
  EXPECT_EQ(FileSystem::Parent("x\\y/z.xml"), "x\\y");
  EXPECT_EQ(FileSystem::Parent("z.xml"), "");

  TempFolder dir;
  // Backslash paths are accepted by folder creation and writes here and land where the
  // forward-slash spelling finds them.
  std::string windowsStyle = dir.path() + "\\sub\\deeper";
  ASSERT_TRUE(FileSystem::Current().CreateFolders(windowsStyle));
  EXPECT_TRUE(FileSystem::Current().IsDirectory(dir / "sub/deeper"));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(windowsStyle + "\\f.txt", "abc"));
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "sub/deeper/f.txt").value_or(""), "abc");
}

// A read that fails half-way (here: a folder opened as a file, which fails as a /proc file of a
// process that just ended does) is no content, never an exception that ends the bridge; a file
// larger than one read comes back whole.
TEST(FileSystemTest, ReadBytesFailsCleanlyAndReadsLargeFilesWhole) {
  TempFolder dir;
  ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "folder"));
  // A folder opened as a file and a missing file both give nullopt, while an existing empty file
  // gives an empty string, so callers can tell "no file" from "no content".
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "folder"), std::nullopt);
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "missing.xml"), std::nullopt);
  std::string large(200000, '\0');
  // The content is 200000 bytes and begins with a zero byte, so a read that stops after its first
  // chunk or at a zero byte would not match.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "large.bin", large));
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "large.bin"), large);
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "empty.txt"), std::nullopt);
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "empty.txt", ""));
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "empty.txt"), std::string());
}

// A link at a name the bridge writes is never written through: a copy replaces the link itself
// with the file, a write refuses it, and the file the link points to stays as it was. A copy
// leaves no temporary behind.
TEST(FileSystemTest, LinksAtATargetAreReplacedNeverWrittenThrough) {
  TempFolder dir;
  FileSystem& fs = FileSystem::Current();
  ASSERT_TRUE(fs.WriteBytes(dir / "job.xml", "job"));
  ASSERT_TRUE(fs.WriteBytes(dir / "elsewhere.txt", "precious"));
  std::error_code ec;
  // Both links point at elsewhere.txt, whose content must survive everything below.
  std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "copy.xml", ec);
  std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "write.xml", ec);
  ASSERT_FALSE(ec) << ec.message();

  // Without overwrite, a link counts as a taken name; with overwrite, the link itself gives way to
  // a regular file holding the copy.
  EXPECT_FALSE(fs.CopyFile(dir / "job.xml", dir / "copy.xml", false)) << "the name is taken";
  EXPECT_TRUE(fs.CopyFile(dir / "job.xml", dir / "copy.xml", true));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "copy.xml"));
  EXPECT_EQ(fs.ReadBytes(dir / "copy.xml").value_or(""), "job");
  // A plain write refuses a link at its target instead of following it.
  EXPECT_FALSE(fs.WriteBytes(dir / "write.xml", "overwritten"));
  EXPECT_EQ(fs.ReadBytes(dir / "elsewhere.txt").value_or(""), "precious");

  std::vector<std::string> names;
  for (const FolderEntry& entry : fs.List(dir.path())) names.push_back(entry.name);
  // Exactly these four names remain, so the copy over the link left no temporary file behind.
  EXPECT_EQ(names, (std::vector<std::string>{"copy.xml", "elsewhere.txt", "job.xml", "write.xml"}));
}

TEST(FileSystemTest, CopyMoveDeleteFollowTheSystemRules) {
  TempFolder dir;
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "a.txt", "first"));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "b.txt", "second"));

  // A refused copy leaves the target's old content. The copy from a missing source uses the
  // default third argument and fails.
  EXPECT_FALSE(FileSystem::Current().CopyFile(dir / "a.txt", dir / "b.txt", false));
  EXPECT_EQ(*FileSystem::Current().ReadBytes(dir / "b.txt"), "second");
  EXPECT_TRUE(FileSystem::Current().CopyFile(dir / "a.txt", dir / "b.txt", true));
  EXPECT_EQ(*FileSystem::Current().ReadBytes(dir / "b.txt"), "first");
  EXPECT_FALSE(FileSystem::Current().CopyFile(dir / "missing.txt", dir / "c.txt"));

  // MoveFile refuses a taken name whatever it holds. ReplaceFile, just below, is the call that
  // moves onto an existing file.
  EXPECT_FALSE(FileSystem::Current().MoveFile(dir / "a.txt", dir / "b.txt"))
      << "move never replaces";
  EXPECT_TRUE(FileSystem::Current().MoveFile(dir / "a.txt", dir / "c.txt"));
  EXPECT_FALSE(FileSystem::Current().Exists(dir / "a.txt"));

  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "d.txt", "new"));
  EXPECT_TRUE(FileSystem::Current().ReplaceFile(dir / "d.txt", dir / "c.txt"));
  EXPECT_EQ(*FileSystem::Current().ReadBytes(dir / "c.txt"), "new");

  EXPECT_TRUE(FileSystem::Current().DeleteFile(dir / "c.txt"));
  // Deleting the same name twice fails the second time. DeleteFile refuses a folder, while
  // CreateFolder on an existing folder succeeds.
  EXPECT_FALSE(FileSystem::Current().DeleteFile(dir / "c.txt"));
  ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "folder"));
  EXPECT_FALSE(FileSystem::Current().DeleteFile(dir / "folder")) << "a folder is not a file";
  EXPECT_TRUE(FileSystem::Current().CreateFolder(dir / "folder")) << "an existing folder is fine";
}

TEST(FileSystemTest, ListMatchesSizesAndTimes) {
  TempFolder dir;
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "b.xml", "12345"));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "A.XML", "1"));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "c.txt", ""));
  ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "sub.xml"));

  // The pattern ignores case and matches folders too; here the three matches come back as A.XML,
  // b.xml and then the folder sub.xml, which is flagged isDirectory.
  auto xml = FileSystem::Current().List(dir.path(), "*.xml");
  ASSERT_EQ(xml.size(), 3u);
  EXPECT_EQ(xml[0].name, "A.XML");
  EXPECT_EQ(xml[1].name, "b.xml");
  EXPECT_EQ(xml[1].size, 5u);
  EXPECT_FALSE(xml[1].isDirectory);
  EXPECT_TRUE(xml[2].isDirectory);
  // "*.*" takes all four entries, c.txt and the folder included; a missing folder lists as empty,
  // not as an error.
  EXPECT_EQ(FileSystem::Current().List(dir.path(), "*.*").size(), 4u);
  EXPECT_TRUE(FileSystem::Current().List(dir / "missing", "*").empty());

  EXPECT_EQ(FileSystem::Current().Size(dir / "b.xml").value_or(0), 5u);
  EXPECT_GT(FileSystem::Current().LastWriteMs(dir / "b.xml").value_or(0), 1700000000000);
  // A missing file gives no time rather than zero.
  EXPECT_FALSE(FileSystem::Current().LastWriteMs(dir / "none").has_value());
}

TEST(FileSystemTest, ListLeavesOutNamesThatWouldReadAsPaths) {
  // A POSIX name may hold a "\"; handed back to FileSystem it would name ../outside.xml instead.
  TempFolder dir;
  ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "in"));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "outside.xml", "x"));
  // std::ofstream creates a file inside "in" whose own name holds "..\\". The following ASSERT
  // checks that this system allows such a name before List is expected to leave it out.
  std::ofstream(dir.path() + "/in/..\\outside.xml") << "y";
  ASSERT_TRUE(std::filesystem::exists(dir.path() + "/in/..\\outside.xml"));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "in/job.xml", "z"));

  auto listed = FileSystem::Current().List(dir / "in", "*.xml");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "job.xml");
}

}  // namespace
}  // namespace inkbridge
