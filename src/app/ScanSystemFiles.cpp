/*
 * Maps the ScanSystem setting to the folders and file patterns whose changes announce a measured
 * sheet, most of them below the common application-data folder.
 */
#include "app/ScanSystemFiles.h"

#include "platform/FileSystem.h"

namespace inkbridge {

std::vector<WatchPattern> ScanSystemFiles::Patterns(int scanSystem,
                                                    const std::string& commonAppData,
                                                    const std::string& pathScanRcv,
                                                    const std::string& pathScanSnd) {
  auto underAppData = [&](const char* folder, const char* pattern) {
    return WatchPattern{FileSystem::Join(commonAppData, folder), pattern};
  };
  // Value 3 watches the two scan folders as given rather than joined under commonAppData; 0 and
  // any other value fall to the default and give no patterns, so nothing is watched.
  switch (scanSystem) {
    case 1:
      return {underAppData("X-Rite/IntelliTrax/LogFiles/LOGGING_OFF-CURRENT_JOB", "*.csv")};
    case 2:
      return {underAppData("X-Rite/Easytrax/LogFiles/LOGGING_OFF-CURRENT_JOB", "*.csv")};
    case 3:
      return {{pathScanRcv, "*.tdf"}, {pathScanSnd, "*.tdf"}};
    case 4:
      return {underAppData("X-Rite/IntelliTrax/LogFiles", "CBRLog.csv")};
    case 5:
      return {underAppData("X-Rite/eXact InkKeyControl/LogFiles", "LogFile_*.log")};
    default:
      return {};
  }
}

}  // namespace inkbridge
