/*
 * Tests how SuiteDataFolder takes the InstallationFolder value from the suite's version text and
 * makes it a folder under /NR/. It falls back to ColvanePerfect8 when the file is missing, has no
 * such line, or names a path with "..".
 */
#include "app/SuiteDataFolder.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

TEST(SuiteDataFolderTest, InstallationNameFromTheVersionFile) {
  struct Case {
    const char* text;
    const char* want;
  };
  // Leading spaces and a trailing CR are removed but inner spaces are kept. A last line needs no
  // newline, and a missing or empty value gives "".
  const Case cases[] = {
      {"Version=8.1\nInstallationFolder=ColvanePerfect9\nBuild=3\n", "ColvanePerfect9"},
      {"Version=8.1\r\nInstallationFolder=   Colvane Perfect 9\r\nBuild=3\r\n",
       "Colvane Perfect 9"},
      {"InstallationFolder=Last", "Last"},
      {"Version=8.1\n", ""},
      {"InstallationFolder=\n", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SuiteDataFolder::InstallationName(c.text), c.want) << c.text;
}

TEST(SuiteDataFolderTest, LocateFallsBackToTheDefaultName) {
  TempFolder appData;
  SuiteDataFolder missing = SuiteDataFolder::Locate(appData.path());
  EXPECT_EQ(missing.folder(), "/NR/ColvanePerfect8/");
  EXPECT_FALSE(missing.fromVersionFile());

  // The version file sits under the given application-data folder. Its parent folders do not exist
  // yet, so they are created before writing.
  std::string versionFile = SuiteDataFolder::VersionFilePath(appData.path());
  EXPECT_EQ(versionFile, appData / "NR/ColvaneMove/Colvane/NRVersion.txt");
  ASSERT_TRUE(FileSystem::Current().CreateFolders(FileSystem::Parent(versionFile)));

  ASSERT_TRUE(FileSystem::Current().WriteBytes(versionFile, "InstallationFolder=ColvaneX\r\n"));
  SuiteDataFolder found = SuiteDataFolder::Locate(appData.path());
  EXPECT_EQ(found.folder(), "/NR/ColvaneX/");
  EXPECT_TRUE(found.fromVersionFile());

  // Each text falls back to the default: ".." alone or inside the path is refused, and a file
  // without the line gives no name.
  for (const char* bad :
       {"InstallationFolder=..\r\n", "InstallationFolder=a/../../etc\n", "Version=1\n"}) {
    ASSERT_TRUE(FileSystem::Current().WriteBytes(versionFile, bad));
    EXPECT_EQ(SuiteDataFolder::Locate(appData.path()).folder(), "/NR/ColvanePerfect8/") << bad;
  }
}

}  // namespace
}  // namespace inkbridge
