/*
 * Tests FindNewestJobFile, which returns the name of the newest ".xml" job file in a folder by
 * modification time. It deletes every older job file together with that job's "name.png" and
 * "name_back.png" previews, and leaves other files, sub-folders and their contents in place.
 * JobFileScan::LongNames() ignores a file named only ".xml", while AllNames() takes it. A missing
 * folder gives "", and equal times are decided by name.
 */
#include "documents/FindNewestJobFile.h"

#include <gtest/gtest.h>

#include <vector>

#include "TempFolder.h"
#include "documents/JobFolderFiles.h"

namespace inkbridge {
namespace {

using test::kMinute;
using test::kTenOClock;
using test::PutFile;
using test::TempFolder;

struct Scan {
  const char* label;
  JobFileScan scan;
};
// Both scans must agree whenever no file is named just ".xml".
const Scan kBothScans[] = {{"long names", JobFileScan::LongNames()},
                           {"all names", JobFileScan::AllNames()}};

TEST(FindNewestJobFileTest, NewestWinsAndOlderJobsGoWithTheirPreviews) {
  for (const Scan& s : kBothScans) {
    SCOPED_TRACE(s.label);
    TempFolder dir;
    ASSERT_TRUE(PutFile(dir / "p1.xml", kTenOClock));
    ASSERT_TRUE(PutFile(dir / "p2.xml", kTenOClock + 5 * kMinute));
    ASSERT_TRUE(PutFile(dir / "p3.xml", kTenOClock + 3 * kMinute));
    for (const char* preview : {"p1.png", "p1_back.png", "p2.png", "p2_back.png", "p3.png"}) {
      // The previews are newer than every job, so only the ".xml" times decide the winner.
      ASSERT_TRUE(PutFile(dir / preview, kTenOClock + 9 * kMinute));
    }
    ASSERT_TRUE(PutFile(dir / "notes.txt", kTenOClock + 9 * kMinute));
    // "p1.xml.png" is not a preview of p1, so it stays after p1 is deleted.
    ASSERT_TRUE(PutFile(dir / "p1.xml.png", kTenOClock));

    EXPECT_EQ(FindNewestJobFile(dir.path(), s.scan), "p2.xml");
    for (const char* kept : {"p2.xml", "p2.png", "p2_back.png", "notes.txt", "p1.xml.png"}) {
      EXPECT_TRUE(FileSystem::Current().Exists(dir / kept)) << kept;
    }
    for (const char* gone : {"p1.xml", "p1.png", "p1_back.png", "p3.xml", "p3.png"}) {
      EXPECT_FALSE(FileSystem::Current().Exists(dir / gone)) << gone;
    }
  }
}

TEST(FindNewestJobFileTest, WhatCountsAsAJobFile) {
  struct Case {
    const char* label;
    std::vector<const char*> files;    // dated one minute apart, in this order
    std::vector<const char*> folders;  // sub-folders, dated after every file
    const char* all;                   // result with long names only
    const char* xml;                   // result with every name
  };
  const Case cases[] = {
      {"capital extension", {"a.xml", "JOB.XML"}, {}, "JOB.XML", "JOB.XML"},
      {"text file and a folder named like a job", {"readme.txt"}, {"newer.xml"}, "", ""},
      {"folder newer than the job", {"job.xml"}, {"zz.xml"}, "job.xml", "job.xml"},
      {"a name that is only the extension", {"a.xml", ".xml"}, {}, "a.xml", ".xml"},
      {"other extensions", {"job.xml", "job.xmlx", "job.xml.bak"}, {}, "job.xml", "job.xml"},
      {"empty folder", {}, {}, "", ""},
  };
  for (const Case& c : cases) {
    for (bool listAll : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (listAll ? ", long names" : ", all names"));
      TempFolder dir;
      std::int64_t t = kTenOClock;
      for (const char* name : c.files) ASSERT_TRUE(PutFile(dir / name, t += kMinute));
      for (const char* name : c.folders) {
        ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / name));
        ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / name + "/inner.xml", "x"));
      }
      const std::string expected = listAll ? c.all : c.xml;
      EXPECT_EQ(FindNewestJobFile(dir.path(),
                                  listAll ? JobFileScan::LongNames() : JobFileScan::AllNames()),
                expected);
      for (const char* name : c.folders) {
        EXPECT_TRUE(FileSystem::Current().IsFile(dir / name + "/inner.xml")) << name;
      }
      for (const char* name : c.files) {
        // A file is a job file when it matches "*.xml" and either the scan takes all names or the
        // name is longer than ".xml". A job file is deleted unless it won. So ".xml" survives the
        // long-names scan, which returns "a.xml", but wins the all-names scan as the later file.
        bool isJob = FileSystem::MatchesPattern(name, "*.xml") &&
                     (std::string_view(name).size() > 4 || !listAll);
        EXPECT_EQ(FileSystem::Current().Exists(dir / name), !isJob || name == expected) << name;
      }
    }
  }
}

// At equal times the name that sorts last, job-0002.xml, wins and the other two are deleted,
// whatever order the folder lists them in.
TEST(FindNewestJobFileTest, EqualTimesAreDecidedByNameNotByListingOrder) {
  TempFolder dir;
  ASSERT_TRUE(PutFile(dir / "job-0002.xml", kTenOClock));
  ASSERT_TRUE(PutFile(dir / "Job-0001.xml", kTenOClock));
  ASSERT_TRUE(PutFile(dir / "job-0001.xml", kTenOClock));
  EXPECT_EQ(FindNewestJobFile(dir.path(), JobFileScan::LongNames()), "job-0002.xml");
  EXPECT_EQ(FileSystem::Current().List(dir.path(), "*.xml").size(), 1u);
}

TEST(FindNewestJobFileTest, MissingFolderAndWindowsSeparators) {
  TempFolder dir;
  EXPECT_EQ(FindNewestJobFile(dir / "missing", JobFileScan::LongNames()), "");
  ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "in"));
  ASSERT_TRUE(PutFile(dir / "in/old.xml", kTenOClock));
  ASSERT_TRUE(PutFile(dir / "in/new.xml", kTenOClock + kMinute));
  // A backslash before the sub-folder still reaches it, and the older job is deleted.
  EXPECT_EQ(FindNewestJobFile(dir.path() + "\\in", JobFileScan::AllNames()), "new.xml");
  EXPECT_FALSE(FileSystem::Current().Exists(dir / "in/old.xml"));
}

}  // namespace
}  // namespace inkbridge
