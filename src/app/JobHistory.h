#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/TransferReport.h"
#include "platform/Clock.h"

namespace inkbridge {

// One job the loop wrote to the console, as the activity log tells it.
struct JobHistoryEntry {
  std::string time;  // local time as the log shows it, "2026-12-13 14:15:00"
  std::string job;   // the job file's name
  TransferReport::Kind kind = TransferReport::Kind::kUpdate;
  std::string result;    // what the suite was answered, in the status file's words
  int units = 0;         // units the console took
  std::string copyPath;  // the job's dated copy in Logs; empty when none was kept
};

// The transfers of the last days, read back from what the bridge keeps in Logs: every job write
// leaves one record in the activity log (RecordText) naming its kind, the units written, its
// dated copy and its answer, and the log's own dated copies keep those records as long as Logs
// keeps the jobs. Nothing else is written for it.
class JobHistory {
 public:
  // Ten days, as long as Logs keeps its dated copies.
  static constexpr int kDays = 10;

  // The log record of one write; copyName empty when no copy could be kept.
  static std::string RecordText(const TransferReport& report, int units,
                                const std::string& copyName);
  // Reads a record as the log decoder gives it back ("2026-12-13 14:15:00 Transfer of a ...");
  // false for any other record. copyPath is left as the name; Read puts the folder in front.
  static bool ParseRecord(std::string_view plainText, JobHistoryEntry& entry);

  // The writes recorded in the log at logPath and its dated copies beside it, newest first, back
  // to the start of the day `days` days ago (local time).
  static std::vector<JobHistoryEntry> Read(const std::string& logPath, int days, Clock& clock);
};

}  // namespace inkbridge
