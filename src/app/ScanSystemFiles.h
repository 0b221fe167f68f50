#pragma once

#include <string>
#include <vector>

#include "platform/WatchEntry.h"

namespace inkbridge {

// Which logs of the measurement software tell the bridge that a sheet was measured, by the
// ScanSystem setting: 0 "Standard (CVMove, Lattice, ..)" watches nothing, 1 and 2 the X-Rite
// IntelliTrax and Easytrax job logs, 3 the Tessera files in the scan folders, 4 the IntelliTrax 2
// log, 5 the eXact AutoScan logs.
class ScanSystemFiles {
 public:
  // The patterns for scanSystem; empty for 0 and for values out of range. commonAppData is the
  // common application-data folder.
  static std::vector<WatchPattern> Patterns(int scanSystem, const std::string& commonAppData,
                                            const std::string& pathScanRcv,
                                            const std::string& pathScanSnd);
};

}  // namespace inkbridge
