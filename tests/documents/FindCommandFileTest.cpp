/*
 * Tests FindCommandFile, which reports whether a request waits in one of two folders: "Scan.xml"
 * in the scan folder or "Synchronize.xml" in the commands folder. Names match in any case but
 * otherwise exactly. The call sets isSynchronize to say which request it found and prefers
 * Synchronize when both are present. It ignores folders that carry these names and leaves the
 * request files where they are.
 */
#include "documents/FindCommandFile.h"

#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

TEST(FindCommandFileTest, ScanOrSynchronizeRequest) {
  struct Case {
    const char* label;
    std::vector<const char*> files;    // below the test folder
    std::vector<const char*> folders;  // sub-folders that merely carry a request's name
    bool found;
    bool isSynchronize;
  };
  const Case cases[] = {
      {"nothing", {}, {}, false, false},
      {"scan", {"scan/Scan.xml"}, {}, true, false},
      {"synchronize", {"commands/Synchronize.xml"}, {}, true, true},
      {"both: synchronize wins", {"scan/Scan.xml", "commands/Synchronize.xml"}, {}, true, true},
      {"each name in the other folder",
       {"scan/Synchronize.xml", "commands/Scan.xml"},
       {},
       false,
       false},
      {"folders are no requests", {}, {"scan/Scan.xml", "commands/Synchronize.xml"}, false, false},
      {"other files", {"scan/Scan.xml.tmp", "commands/statusCVLoopMAN.xml"}, {}, false, false},
      {"scan in capitals", {"scan/SCAN.XML"}, {}, true, false},
      {"scan in small letters", {"scan/scan.xml"}, {}, true, false},
      {"synchronize in another case", {"commands/SYNCHRONIZE.xml"}, {}, true, true},
      {"near misses in any case",
       {"scan/xSCAN.XML", "commands/Synchronize.XML.tmp"},
       {},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder dir;
    ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "scan"));
    ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "commands"));
    for (const char* f : c.files) ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / f, "my"));
    for (const char* f : c.folders) ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / f));

    // Starting from the opposite of the expected value shows that the call sets the flag in every
    // case, including when nothing is found.
    bool isSynchronize = !c.isSynchronize;
    EXPECT_EQ(FindCommandFile(dir / "scan", dir / "commands", isSynchronize), c.found);
    EXPECT_EQ(isSynchronize, c.isSynchronize);
    for (const char* f : c.files)
      EXPECT_TRUE(FileSystem::Current().IsFile(dir / f)) << "left in place";
  }
}

TEST(FindCommandFileTest, FoldersWithWindowsSeparators) {
  TempFolder dir;
  ASSERT_TRUE(FileSystem::Current().CreateFolders(dir / "press1/scan"));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "press1/scan/Scan.xml", "x"));
  std::string windowsStyle = dir.path() + "\\press1\\scan";
  bool isSynchronize = true;
  // The scan folder is given with backslashes and the commands folder is missing, yet the scan
  // request is still found.
  EXPECT_TRUE(FindCommandFile(windowsStyle, dir / "missing", isSynchronize));
  EXPECT_FALSE(isSynchronize);
}

}  // namespace
}  // namespace inkbridge
