/*
 * Checks that TemporaryFolder::Make creates a new folder, named with the given prefix, directly
 * under the folder TMPDIR names, with access for the owner alone. It also checks that Make returns
 * an empty string with a reason when TMPDIR points to a folder that does not exist.
 */
#include "platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ScopedEnvironment.h"
#include "TempFolder.h"

namespace inkbridge {
namespace {

TEST(TemporaryFolderTest, EachCallMakesANewPrivateFolderUnderTheTemporaryFolder) {
  test::TempFolder parent;
  test::ScopedEnvironment env;
  // TMPDIR points at a fresh test folder so that the parent of each made folder can be compared
  // exactly.
  env.Set("TMPDIR", parent.path());
  std::string reason;
  const std::string first = TemporaryFolder::Make("inkbridge-demo-", reason);
  const std::string second = TemporaryFolder::Make("inkbridge-demo-", reason);
  ASSERT_FALSE(first.empty()) << reason;
  ASSERT_FALSE(second.empty()) << reason;
  EXPECT_NE(first, second);
  for (const std::string& made : {first, second}) {
    const std::filesystem::path path(made);
    EXPECT_EQ(path.parent_path(), std::filesystem::path(parent.path()));
    EXPECT_EQ(path.filename().string().rfind("inkbridge-demo-", 0), 0u) << made;
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // owner_all is read, write and execute for the owner and nothing for group or others.
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_all);
  }
}

TEST(TemporaryFolderTest, NoFolderAndAReasonWhenTheTemporaryFolderIsMissing) {
  test::TempFolder parent;
  test::ScopedEnvironment env;
  env.Set("TMPDIR", parent / "gone");
  std::string reason;
  EXPECT_EQ(TemporaryFolder::Make("inkbridge-demo-", reason), "");
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace inkbridge
