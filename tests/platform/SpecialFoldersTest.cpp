/*
 * Checks how SpecialFolders::Path finds the four folders a SpecialFolder names. An INKBRIDGE_
 * override variable wins when it is set and not empty, with its trailing slashes dropped.
 * Otherwise the folder comes from HOME, the XDG variables and user-dirs.dirs, or from fixed places
 * for program files and common data. ScopedEnvironment sets and clears variables for one test, so
 * each test controls the whole lookup. A SpecialFolderPaths value fixes some folders itself, falls
 * back to the machine lookup for its empty entries, and lists its given folders as overrides for
 * another program.
 */
#include "platform/SpecialFolders.h"

#include <gtest/gtest.h>

#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::ScopedEnvironment;
using test::TempFolder;

// Lists all four kinds, so ClearOverrides can unset every override variable by the name
// OverrideVariable gives it.
constexpr SpecialFolder kAll[] = {SpecialFolder::Documents, SpecialFolder::ApplicationData,
                                  SpecialFolder::ProgramFiles,
                                  SpecialFolder::CommonApplicationData};

void ClearOverrides(ScopedEnvironment& env) {
  for (auto folder : kAll) env.Clear(SpecialFolders::OverrideVariable(folder));
}

TEST(SpecialFoldersTest, OverridesWinAndLoseTheirTrailingSeparator) {
  ScopedEnvironment env;
  // Trailing separators are dropped however many there are: "/srv/docs/" and "/srv/common//" come
  // back without them.
  env.Set("INKBRIDGE_DOCUMENTS", "/srv/docs/");
  env.Set("INKBRIDGE_APPDATA", "/srv/appdata");
  env.Set("INKBRIDGE_PROGRAMFILES", "/srv/programs");
  env.Set("INKBRIDGE_COMMONAPPDATA", "/srv/common//");
  EXPECT_EQ(SpecialFolders::Path(SpecialFolder::Documents), "/srv/docs");
  EXPECT_EQ(SpecialFolders::Path(SpecialFolder::ApplicationData), "/srv/appdata");
  EXPECT_EQ(SpecialFolders::Path(SpecialFolder::ProgramFiles), "/srv/programs");
  EXPECT_EQ(SpecialFolders::Path(SpecialFolder::CommonApplicationData), "/srv/common");
}

TEST(SpecialFoldersTest, WithoutOverridesTheXdgFoldersAndFixedPlaces) {
  TempFolder home;
  ScopedEnvironment env;
  ClearOverrides(env);
  env.Set("INKBRIDGE_APPDATA", "");  // empty counts as not set
  env.Set("HOME", home.path());
  env.Clear("XDG_CONFIG_HOME");
  env.Clear("XDG_DATA_HOME");
  // With no XDG variables, Documents falls under HOME and application data under
  // HOME/.local/share, while program files and common data take fixed places.
  EXPECT_EQ(SpecialFolders::Path(SpecialFolder::Documents), home / "Documents");
  EXPECT_EQ(SpecialFolders::Path(SpecialFolder::ApplicationData), home / ".local/share");
  EXPECT_EQ(SpecialFolders::Path(SpecialFolder::ProgramFiles), "/opt");
  EXPECT_EQ(SpecialFolders::Path(SpecialFolder::CommonApplicationData), "/var/lib");

  // Once set, XDG_DATA_HOME replaces .local/share.
  env.Set("XDG_DATA_HOME", home / "data");
  EXPECT_EQ(SpecialFolders::Path(SpecialFolder::ApplicationData), home / "data");

  // The user's own name for the documents folder.
  ASSERT_TRUE(FileSystem::Current().CreateFolders(home / ".config"));
  // Each line has the form VAR="$HOME/..." and $HOME is expanded against the HOME set above, so
  // XDG_DOCUMENTS_DIR gives home/Dokumente. The comment line and the desktop line do not disturb
  // it.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(home / ".config/user-dirs.dirs",
                                               "# written by xdg-user-dirs-update\n"
                                               "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                               "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"));
  EXPECT_EQ(SpecialFolders::Path(SpecialFolder::Documents), home / "Dokumente");
  // With XDG_CONFIG_HOME pointing elsewhere, the file is no longer read, so Documents falls back
  // to HOME/Documents.
  env.Set("XDG_CONFIG_HOME", home / "elsewhere");
  EXPECT_EQ(SpecialFolders::Path(SpecialFolder::Documents), home / "Documents");
}

TEST(SpecialFoldersTest, FoldersGivenAsAValueWinAndTheRestAreTheMachines) {
  ScopedEnvironment env;
  ClearOverrides(env);
  env.Set("INKBRIDGE_PROGRAMFILES", "/srv/programs");
  // Entries follow the order of kAll: Documents and common data are given, while application data
  // and program files are left empty.
  const SpecialFolderPaths given{"/demo/documents", "", "", "/demo/common"};
  EXPECT_EQ(given.Path(SpecialFolder::Documents), "/demo/documents");
  EXPECT_EQ(given.Path(SpecialFolder::ApplicationData),
            SpecialFolders::Path(SpecialFolder::ApplicationData));
  // An empty entry falls back to the machine lookup, which still honours the override variable set
  // above.
  EXPECT_EQ(given.Path(SpecialFolder::ProgramFiles), "/srv/programs");
  EXPECT_EQ(given.Path(SpecialFolder::CommonApplicationData), "/demo/common");

  // Another program started on the same folders is told the given ones, and only those.
  using Overrides = std::vector<std::pair<std::string, std::string>>;
  // Only non-empty entries are listed, as pairs of variable name and path, in the order of kAll; a
  // value with no entries gives an empty list.
  EXPECT_EQ(given.AsOverrides(), (Overrides{{"INKBRIDGE_DOCUMENTS", "/demo/documents"},
                                            {"INKBRIDGE_COMMONAPPDATA", "/demo/common"}}));
  EXPECT_EQ(SpecialFolderPaths{}.AsOverrides(), Overrides{});
}

}  // namespace
}  // namespace inkbridge
