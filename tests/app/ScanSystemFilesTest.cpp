/*
 * Checks that ScanSystemFiles::Patterns maps each scan-system number to the folders and file masks
 * to watch. The folders come from the application-data folder or from the two given scan folders,
 * and numbers outside 1 to 5 give no pattern.
 */
#include "app/ScanSystemFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace inkbridge {
namespace {

TEST(ScanSystemFilesTest, PatternsFollowTheScanSystem) {
  const std::string appData = "/var/lib";
  struct Case {
    int scanSystem;
    std::vector<WatchPattern> want;
  };
  const Case cases[] = {
      {0, {}},
      {1, {{"/var/lib/X-Rite/IntelliTrax/LogFiles/LOGGING_OFF-CURRENT_JOB", "*.csv"}}},
      {2, {{"/var/lib/X-Rite/Easytrax/LogFiles/LOGGING_OFF-CURRENT_JOB", "*.csv"}}},
      {3, {{"/suite/scan/in", "*.tdf"}, {"/suite/scan/out", "*.tdf"}}},
      {4, {{"/var/lib/X-Rite/IntelliTrax/LogFiles", "CBRLog.csv"}}},
      {5, {{"/var/lib/X-Rite/eXact InkKeyControl/LogFiles", "LogFile_*.log"}}},
      {6, {}},
      {-1, {}},
  };
  // Scan system 3 is the one case that ignores appData and watches both given folders, the in
  // folder first.
  for (const Case& c : cases) {
    EXPECT_EQ(ScanSystemFiles::Patterns(c.scanSystem, appData, "/suite/scan/in", "/suite/scan/out"),
              c.want)
        << c.scanSystem;
  }
}

}  // namespace
}  // namespace inkbridge
