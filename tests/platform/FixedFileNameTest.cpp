/*
 * Checks that FindFixedFileName looks in a folder for a regular file whose name equals the asked
 * name, ignoring case, and returns the name as it is stored, or an empty string when there is
 * none. FixedFilePath joins the folder with that stored name, or with the asked spelling when
 * nothing is found. The tests also check that the lookup changes nothing on disk and that it works
 * with a missing folder or a backslash folder path.
 */
#include "platform/FixedFileName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

// When several files differ only in case, the exact spelling asked for wins. Otherwise the first
// in byte order wins: "SCAN.XML" sorts before "Scan.XML" because 'C' sorts before 'c'.
TEST(FixedFileNameTest, FindsTheNameTheFileHasInAnyCase) {
  struct Case {
    const char* label;
    std::vector<const char*> files;  // in the folder; a trailing "/" makes a sub-folder
    const char* asked;
    const char* found;  // empty for none
  };
  const Case cases[] = {
      {"as spelled", {"Scan.xml"}, "Scan.xml", "Scan.xml"},
      {"capitals", {"SCAN.XML"}, "Scan.xml", "SCAN.XML"},
      {"small letters", {"scan.xml"}, "Scan.xml", "scan.xml"},
      {"mixed spelling", {"NewInkKeys.xml"}, "newinkkeys.xml", "NewInkKeys.xml"},
      {"asked in another case", {"newinkkeys.xml"}, "newInkKeys.xml", "newinkkeys.xml"},
      {"near misses",
       {"Scan.xml.tmp", "xScan.xml", "Scan.xm", "Scan_xml", "Scan.xmll", "Scan"},
       "Scan.xml",
       ""},
      {"empty folder", {}, "Synchronize.xml", ""},
      {"a folder of that name is no file", {"SCAN.XML/", "Scan.xml/"}, "Scan.xml", ""},
      {"the file beside a folder of that name", {"Scan.xml/", "scan.XML"}, "Scan.xml", "scan.XML"},
      {"the spelling asked for wins", {"SCAN.XML", "Scan.xml", "scan.xml"}, "Scan.xml", "Scan.xml"},
      {"else the first in byte order",
       {"scan.xml", "Scan.XML", "SCAN.XML"},
       "Scan.xml",
       "SCAN.XML"},
      {"other requests are not this one",
       {"Synchronize.xml", "LoopSynch.xml"},
       "transfertoCVKomori.xml",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder dir;
    for (const std::string f : c.files) {
      // A trailing "/" in the case table makes a sub-folder, which the lookup must skip even when
      // its name matches.
      const bool made = f.back() == '/' ? FileSystem::Current().CreateFolder(dir / f)
                                        : FileSystem::Current().WriteBytes(dir / f, "x");
      ASSERT_TRUE(made) << f;
    }

    const std::string found = FindFixedFileName(dir.path(), c.asked);
    EXPECT_EQ(found, c.found);
    // With nothing found, the path falls back to the asked spelling, so a caller can still create
    // the file under that name.
    EXPECT_EQ(FixedFilePath(dir.path(), c.asked),
              dir / (found.empty() ? std::string(c.asked) : found));
    // Lookup is read-only: every file and folder made for the case is still there afterwards.
    for (const std::string f : c.files)
      EXPECT_TRUE(FileSystem::Current().Exists(dir / f)) << f << " left alone";
  }
}

TEST(FixedFileNameTest, MissingFolderAndWindowsSeparators) {
  TempFolder dir;
  // A missing folder gives no name, and the path is still formed from the asked spelling.
  EXPECT_EQ(FindFixedFileName(dir / "missing", "Scan.xml"), "");
  EXPECT_EQ(FixedFilePath(dir / "missing", "Scan.xml"), dir / "missing/Scan.xml");

  ASSERT_TRUE(FileSystem::Current().CreateFolders(dir / "press1/commands"));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "press1/commands/SYNCHRONIZE.xml", "x"));
  const std::string windowsStyle = dir.path() + "\\press1\\commands";
  // A backslash folder path finds the same file as the forward-slash one, and the path built from
  // it reads that file.
  EXPECT_EQ(FindFixedFileName(windowsStyle, "Synchronize.xml"), "SYNCHRONIZE.xml");
  EXPECT_EQ(FileSystem::Current().ReadBytes(FixedFilePath(windowsStyle, "Synchronize.xml")), "x");
}

}  // namespace
}  // namespace inkbridge
