// The exchange folders are shared with another program, and their names come from settings: the
// selection and clean-up must never reach a file outside the folder they were given.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempFolder.h"
#include "documents/ClearFolder.h"
#include "documents/FindCommandFile.h"
#include "documents/FindNewestJobFile.h"
#include "documents/JobFileSelector.h"
#include "documents/JobFolderFiles.h"

namespace inkbridge {
namespace {

using test::kMinute;
using test::kTenOClock;
using test::PutFile;
using test::TempFolder;

// Runs the test body inside a folder, and goes back afterwards.
class InFolder {
 public:
  // The previous working folder is kept so the destructor can return to it even when an assertion
  // ends the test early.
  explicit InFolder(const std::string& path) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~InFolder() { std::filesystem::current_path(previous_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// The working folder is full of files that every search would match. Each call given an empty
// folder must still find and delete nothing, instead of reading "" as the working folder.
TEST(ExchangeFolderSafetyTest, AnUnsetFolderIsNoFolder) {
  TempFolder dir;
  const char* files[] = {"a.xml",           "b.xml",          "Scan.xml",
                         "Synchronize.xml", "newinkkeys.xml", "LoopSynch.xml"};
  std::int64_t t = kTenOClock;
  for (const char* name : files) ASSERT_TRUE(PutFile(dir / name, t += kMinute));
  InFolder here(dir.path());

  EXPECT_EQ(FindNewestJobFile("", JobFileScan::LongNames()), "");
  EXPECT_EQ(FindNewestJobFile("", JobFileScan::AllNames()), "");
  EXPECT_EQ(ClearFolder("", false), 0);
  EXPECT_EQ(ClearFolderByExtension("", "xml"), 0);
  bool isSynchronize = true;
  EXPECT_FALSE(FindCommandFile("", "", isSynchronize));
  for (auto console :
       {&SelectionVariant::ManLoopLink, &SelectionVariant::ManLoopWebSerial,
        &SelectionVariant::ManWin, &SelectionVariant::Shinohara, &SelectionVariant::Komori}) {
    FakeClock clock;
    JobFileSelector selector(clock);
    // A default JobFolders leaves every folder empty, and for each console the selection must
    // neither find a file nor wait for one.
    const JobFileChoice choice = selector.Select(console(), JobFolders{}, true);
    EXPECT_FALSE(choice.Found());
    EXPECT_FALSE(choice.Waiting());
  }
  for (const char* name : files) EXPECT_TRUE(FileSystem::Current().Exists(dir / name)) << name;
}

TEST(ExchangeFolderSafetyTest, NamesAreNeverReadAsPaths) {
  // On this system a file may be called "..\victim.xml"; taken as a path it names a file one
  // folder up.
  TempFolder dir;
  ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "in"));
  for (const char* name : {"victim.xml", "victim.png", "victim_back.png"}) {
    ASSERT_TRUE(PutFile(dir / name, kTenOClock));
  }
  // These are plain files in "in" whose names contain backslashes; the assertion checks that the
  // system allowed such names.
  for (const char* name : {"..\\victim.xml", "..\\victim.png"}) {
    std::ofstream(dir / "in/" + name) << "x";
    ASSERT_TRUE(std::filesystem::exists(dir / "in/" + name));
  }
  ASSERT_TRUE(PutFile(dir / "in/job.xml", kTenOClock + kMinute));

  // The older "..\victim.xml" and its preview are deleted from "in" by name. That leaves only
  // job.xml for ClearFolder to count.
  EXPECT_EQ(FindNewestJobFile(dir / "in", JobFileScan::LongNames()), "job.xml");
  EXPECT_EQ(FindNewestJobFile(dir / "in", JobFileScan::AllNames()), "job.xml");
  EXPECT_EQ(ClearFolder(dir / "in", false), 1);
  for (const char* name : {"victim.xml", "victim.png", "victim_back.png"}) {
    EXPECT_TRUE(FileSystem::Current().Exists(dir / name)) << name;
  }
}

// ClearFolder with the xml filter deletes and counts the file link "linked.xml" itself but leaves
// its target. It neither counts nor removes the folder link "folder.xml" or what that link points
// to.
TEST(ExchangeFolderSafetyTest, LinksAreRemovedNotFollowed) {
  TempFolder dir;
  ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "in"));
  ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "elsewhere"));
  ASSERT_TRUE(PutFile(dir / "outside.xml", kTenOClock));
  ASSERT_TRUE(PutFile(dir / "elsewhere/kept.xml", kTenOClock));
  std::filesystem::create_symlink(dir / "outside.xml", dir / "in/linked.xml");
  std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "in/folder.xml");

  EXPECT_EQ(ClearFolder(dir / "in", true), 1);
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "in/linked.xml"));
  EXPECT_TRUE(FileSystem::Current().IsFile(dir / "outside.xml"));
  EXPECT_TRUE(FileSystem::Current().IsFile(dir / "elsewhere/kept.xml"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "in/folder.xml"));
}

}  // namespace
}  // namespace inkbridge
