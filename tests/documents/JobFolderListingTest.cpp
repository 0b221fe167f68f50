#include "documents/JobFolderListing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "documents/JobFolderFiles.h"
#include "platform/FaultInjectingFileSystem.h"

namespace inkbridge {
namespace {

using test::Date;
using test::FileOperation;
using test::kMinute;
using test::kTenOClock;
using test::PutFile;
using test::TempFolder;

std::vector<std::string> Names(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> names;
  for (const FolderEntry& entry : entries) names.push_back(entry.name);
  return names;
}

class JobFolderListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PutFile(dir / "b.xml", kTenOClock));
    ASSERT_TRUE(PutFile(dir / "A.XML", kTenOClock));
    for (int i = 0; i < 20; ++i)
      ASSERT_TRUE(PutFile(dir / ("p" + std::to_string(i) + ".png"), kTenOClock));
    // The folder last changed at ten o'clock, long before the clock's now.
    ASSERT_TRUE(Date(dir.path(), kTenOClock));
  }

  int Listings() const { return files.Count(FileOperation::List); }

  TempFolder dir;
  test::FaultInjectingFileSystem files;
  FileSystem::ScopedUse use{files};
  FakeClock clock{kTenOClock + kMinute};
  JobFolderListing listing{clock};
};

TEST_F(JobFolderListingTest, AFolderThatHasNotChangedIsNotListedAgain) {
  EXPECT_EQ(Names(listing.List(dir.path())), (std::vector<std::string>{"A.XML", "b.xml"}));
  EXPECT_EQ(Listings(), 1);
  for (int tick = 0; tick < 5; ++tick) {
    EXPECT_EQ(Names(listing.List(dir.path())), (std::vector<std::string>{"A.XML", "b.xml"}));
  }
  EXPECT_EQ(Listings(), 1);

  // A job rewritten in place leaves the folder's time alone: its size and time are still new.
  std::ofstream(dir / "b.xml", std::ios::app) << "<more/>";
  const std::vector<FolderEntry> entries = listing.List(dir.path());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].size, FileSystem::Current().Size(dir / "b.xml").value_or(0));
  EXPECT_EQ(entries[1].lastWriteMs, FileSystem::Current().LastWriteMs(dir / "b.xml").value_or(0));
  EXPECT_EQ(Listings(), 1);
}

TEST_F(JobFolderListingTest, AFileAddedOrRemovedIsSeenAtTheNextLook) {
  ASSERT_EQ(Names(listing.List(dir.path())).size(), 2u);
  ASSERT_TRUE(PutFile(dir / "c.xml", kTenOClock));
  EXPECT_EQ(Names(listing.List(dir.path())), (std::vector<std::string>{"A.XML", "b.xml", "c.xml"}));
  ASSERT_TRUE(FileSystem::Current().DeleteFile(dir / "A.XML"));
  EXPECT_EQ(Names(listing.List(dir.path())), (std::vector<std::string>{"b.xml", "c.xml"}));
  EXPECT_EQ(Listings(), 3);
}

TEST_F(JobFolderListingTest, AListingTakenSoonAfterTheFoldersChangeIsTakenAgain) {
  // The folder changed within the time grain of now: a file added in the same grain would leave
  // the folder's time as it is, so nothing listed now can be relied on later.
  clock.SetNowMs(kTenOClock + JobFolderListing::kTimeGrainMs);
  listing.List(dir.path());
  listing.List(dir.path());
  EXPECT_EQ(Listings(), 2);
  clock.Advance(1);
  listing.List(dir.path());
  listing.List(dir.path());
  EXPECT_EQ(Listings(), 3);
}

TEST_F(JobFolderListingTest, AMissingFolderHasNoEntries) {
  EXPECT_TRUE(listing.List(dir / "missing").empty());
  ASSERT_EQ(listing.List(dir.path()).size(), 2u);
  ASSERT_TRUE(FileSystem::Current().DeleteFile(dir / "A.XML"));
  ASSERT_TRUE(FileSystem::Current().DeleteFile(dir / "b.xml"));
  EXPECT_TRUE(listing.List(dir.path()).empty());
}

}  // namespace
}  // namespace inkbridge
