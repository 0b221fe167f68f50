/*
 * Checks AppendFile against the real file system in a temporary folder. Opening without truncation
 * keeps the old bytes and appends after them, and opening with truncation starts the file empty.
 * Each Write is on disk before it returns. The second test checks ReadRange, which returns bytes
 * from an offset up to a maximum, an empty string past the end and nullopt for a missing file.
 */
#include "platform/AppendFile.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

TEST(AppendFileTest, AppendsOrStartsEmptyAndEveryWriteIsInTheFileAtOnce) {
  TempFolder dir;
  const std::string path = dir / "log.html";
  ASSERT_TRUE(FileSystem::Current().WriteBytes(path, "old"));

  AppendFile file;
  ASSERT_TRUE(file.Open(path, false));
  ASSERT_TRUE(file.Write("+one"));
  EXPECT_EQ(FileSystem::Current().ReadBytes(path).value_or(""), "old+one");
  // Nothing waits in a buffer: a copy made while the file is open (the log's dated copy) has
  // every byte.
  ASSERT_TRUE(FileSystem::Current().CopyFile(path, dir / "copy.html"));
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "copy.html").value_or(""), "old+one");

  // Opening again with truncate true on the already open object starts the file empty; the
  // embedded zero byte checks that Write takes the whole string and does not stop at the first
  // zero.
  ASSERT_TRUE(file.Open(path, true));
  ASSERT_TRUE(file.Write(std::string("\0two", 4)));
  EXPECT_EQ(FileSystem::Current().ReadBytes(path).value_or(""), std::string("\0two", 4));
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Write("x"));

  EXPECT_FALSE(file.Open(dir / "missing/log.html", false));
  EXPECT_FALSE(file.IsOpen());
}

TEST(AppendFileTest, ReadRangeReadsWhatAFollowerHasNotSeen) {
  TempFolder dir;
  const std::string path = dir / "log.html";
  ASSERT_TRUE(FileSystem::Current().WriteBytes(path, "0123456789"));
  struct Case {
    std::uint64_t offset;
    std::size_t max;
    const char* bytes;
  };
  // value_or("?") tells an empty read from a failed one: an offset at or past the end, or a zero
  // maximum, gives an empty string, not nullopt.
  const Case cases[] = {{0, 4, "0123"}, {6, 100, "6789"}, {10, 5, ""}, {50, 5, ""}, {3, 0, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(FileSystem::Current().ReadRange(path, c.offset, c.max).value_or("?"), c.bytes)
        << c.offset;
  }
  EXPECT_FALSE(FileSystem::Current().ReadRange(dir / "missing", 0, 4).has_value());
}

}  // namespace
}  // namespace inkbridge
