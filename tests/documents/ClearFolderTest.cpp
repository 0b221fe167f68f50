/*
 * Tests the two clean-up calls on a folder holding plain files and sub-folders. ClearFolder
 * deletes every file or, with its flag set, only ".xml" files in either case.
 * ClearFolderByExtension deletes files with the given extension in either case. Each returns how
 * many files it deleted, and neither enters nor deletes a sub-folder, even one named like a
 * matching file.
 */
#include "documents/ClearFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

TEST(ClearFolderTest, DeletesMatchingFilesAndNeverSubFolders) {
  struct Case {
    const char* label;
    std::function<int(const std::string&)> clear;
    std::set<std::string> left;
  };
  const Case cases[] = {
      {"everything", [](const std::string& f) { return ClearFolder(f, false); }, {}},
      {"xml only",
       [](const std::string& f) { return ClearFolder(f, true); },
       {"a.png", "noext", "dot.", "scan.tdf", "SCAN2.TDF"}},
      {"by extension",
       [](const std::string& f) { return ClearFolderByExtension(f, "tdf"); },
       {"a.xml", "B.XML", "a.png", "noext", "dot."}},
      {"empty extension",
       [](const std::string& f) { return ClearFolderByExtension(f, ""); },
       {"a.xml", "B.XML", "a.png", "noext", "dot.", "scan.tdf", "SCAN2.TDF"}},
  };
  // "dot." has an empty extension and "noext" has none. Both survive every filter but
  // "everything", and an empty extension deletes nothing, not even "dot.".
  const char* files[] = {"a.xml", "B.XML", "a.png", "noext", "dot.", "scan.tdf", "SCAN2.TDF"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder dir;
    for (const char* name : files) ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / name, "x"));
    for (const char* sub : {"sub.xml", "sub.tdf", "sub"}) {
      ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / sub));
      ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / sub + "/inner.xml", "x"));
      ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / sub + "/inner.tdf", "x"));
    }

    // The count is the seven files less those left, e.g. 7 - 5 = 2 for "xml only".
    EXPECT_EQ(c.clear(dir.path()), static_cast<int>(std::size(files) - c.left.size()));

    std::set<std::string> left;
    for (const FolderEntry& e : FileSystem::Current().List(dir.path())) {
      if (!e.isDirectory) left.insert(e.name);
    }
    EXPECT_EQ(left, c.left);
    for (const char* sub : {"sub.xml", "sub.tdf", "sub"}) {
      // Both inner files of every sub-folder survive, whatever the sub-folder is called.
      EXPECT_EQ(FileSystem::Current().List(dir / sub).size(), 2u) << sub;
    }
  }
}

TEST(ClearFolderTest, MissingFolderAndWindowsSeparators) {
  TempFolder dir;
  // A missing folder counts as nothing deleted.
  EXPECT_EQ(ClearFolder(dir / "missing", false), 0);
  EXPECT_EQ(ClearFolderByExtension(dir / "missing", "tdf"), 0);
  ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "scan"));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "scan/Scan.xml", "x"));
  // A backslash separator in the folder path is accepted, and the one ".xml" file inside is
  // deleted.
  EXPECT_EQ(ClearFolder(dir.path() + "\\scan", true), 1);
  EXPECT_FALSE(FileSystem::Current().Exists(dir / "scan/Scan.xml"));
}

}  // namespace
}  // namespace inkbridge
