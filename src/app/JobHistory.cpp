/*
 * Writes, and reads back, the one activity-log line that each job transfer leaves, and gathers
 * those lines over several days. RecordText composes the line. ParseRecord takes a decoded record
 * apart into a JobHistoryEntry and rejects anything not of exactly that shape. Read picks the
 * log's dated copies by the date in their names, decodes each file, keeps the records from the
 * first day on and returns them newest first.
 */
#include "app/JobHistory.h"

#include <algorithm>
#include <cstdio>

#include "log/LogDecoder.h"
#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

constexpr std::string_view kTransferOf = "Transfer of ";
constexpr std::string_view kKeptAs = "kept in Logs as ";
constexpr std::string_view kNotKept = "not kept in Logs (";
constexpr std::size_t kStampLength = 19;  // "2026-12-13 14:15:00"
constexpr std::int64_t kDayMs = 86400LL * 1000;

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "2026-12-13 ..." as 20261213; 0 when the text does not start with a date.
long DateOfStamp(std::string_view stamp) {
  // Needs dashes at positions 4 and 7. The three digit groups are joined into YYYYMMDD, so dates
  // compare as plain integers.
  if (stamp.size() < 10 || stamp[4] != '-' || stamp[7] != '-') return 0;
  const std::string digits = std::string(stamp.substr(0, 4)) + std::string(stamp.substr(5, 2)) +
                             std::string(stamp.substr(8, 2));
  return AllDigits(digits) ? std::stol(digits) : 0;
}

// The date a dated copy's name starts with, as ArchiveCopy writes it; 0 for any other name.
long DateOfCopy(std::string_view name) {
  // A dated copy's name is eight digits, '_', six digits, '_', then the original file name. That
  // makes 16 characters of prefix, which Read and ParseRecord strip with substr(16).
  if (name.size() < 16 || name[8] != '_' || name[15] != '_') return 0;
  if (!AllDigits(name.substr(0, 8)) || !AllDigits(name.substr(9, 6))) return 0;
  return std::stol(std::string(name.substr(0, 8)));
}

bool TakePrefix(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace

std::string JobHistory::RecordText(const TransferReport& report, int units,
                                   const std::string& copyName) {
  const bool update = report.kind == TransferReport::Kind::kUpdate;
  std::string text = std::string(kTransferOf) + (update ? "an " : "a ") +
                     TransferReport::KindName(report.kind) + ", " + std::to_string(units) +
                     " units, ";
  // ParseRecord tells the two forms apart by these prefixes and, for the second, by the closing
  // parenthesis.
  text +=
      copyName.empty() ? std::string(kNotKept) + report.job + ")" : std::string(kKeptAs) + copyName;
  return text + ": " + report.result;
}

bool JobHistory::ParseRecord(std::string_view plainText, JobHistoryEntry& entry) {
  if (plainText.size() < kStampLength + 1 || DateOfStamp(plainText) == 0) return false;
  std::string_view rest = plainText.substr(kStampLength + 1);
  if (!TakePrefix(rest, kTransferOf)) return false;
  JobHistoryEntry parsed;
  parsed.time = std::string(plainText.substr(0, kStampLength));
  // Only these two spellings parse, so the kind names RecordText writes must read exactly this
  // way.
  if (TakePrefix(rest, "a preset, ")) {
    parsed.kind = TransferReport::Kind::kPreset;
  } else if (TakePrefix(rest, "an update, ")) {
    parsed.kind = TransferReport::Kind::kUpdate;
  } else {
    return false;
  }
  const std::size_t unitsEnd = rest.find(" units, ");
  if (unitsEnd == std::string_view::npos || !AllDigits(rest.substr(0, unitsEnd))) return false;
  parsed.units = std::stoi(std::string(rest.substr(0, unitsEnd)));
  rest.remove_prefix(unitsEnd + 8);
  // The name ends at the first ": ": the answer after it may hold colons of its own.
  const std::size_t nameEnd = rest.find(": ");
  if (nameEnd == std::string_view::npos) return false;
  std::string_view name = rest.substr(0, nameEnd);
  parsed.result = std::string(rest.substr(nameEnd + 2));
  if (TakePrefix(name, kKeptAs)) {
    if (DateOfCopy(name) == 0) return false;
    parsed.copyPath = std::string(name);
    parsed.job = std::string(name.substr(16));
  } else if (TakePrefix(name, kNotKept) && !name.empty() && name.back() == ')') {
    name.remove_suffix(1);
    parsed.job = std::string(name);
  } else {
    return false;
  }
  entry = std::move(parsed);
  return true;
}

std::vector<JobHistoryEntry> JobHistory::Read(const std::string& logPath, int days, Clock& clock) {
  const std::string folder = FileSystem::Parent(logPath);
  const std::string logName = FileSystem::FileName(logPath);
  // days*kDayMs is computed in 64 bits. The local date of that moment becomes Y*10000+M*100+D, the
  // lower bound for both copy names and record stamps.
  const BrokenDownTime first = clock.LocalAt(clock.NowMs() - days * kDayMs);
  const long firstDate = first.year * 10000L + first.month * 100L + first.day;

  // The dated copies, oldest first (their names start with when they were closed), then the log
  // being written. A copy closed before the first day holds nothing later than that.
  std::vector<std::string> files;
  for (const FolderEntry& entry : FileSystem::Current().List(folder, "*")) {
    // A copy's name is exactly 16 characters longer than the log's name and ends with it. Copies
    // dated before the first day are skipped, and so are names without a date, which give 0.
    if (entry.isDirectory || entry.name.size() != logName.size() + 16) continue;
    if (entry.name.substr(16) != logName || DateOfCopy(entry.name) < firstDate) continue;
    files.push_back(entry.name);
  }
  // Names start with the close date and time, so a plain sort puts them oldest first; the live log
  // goes last.
  std::sort(files.begin(), files.end());
  files.push_back(logName);

  std::vector<JobHistoryEntry> entries;
  for (const std::string& name : files) {
    const std::optional<std::string> bytes =
        FileSystem::Current().ReadBytes(FileSystem::Join(folder, name));
    if (!bytes) continue;
    for (const LogRecord& record : LogDecoder::Decode(*bytes, true).records) {
      JobHistoryEntry entry;
      if (!ParseRecord(LogDecoder::PlainText(record.html), entry)) continue;
      // A copy closed on or after the first day can still hold earlier records, so each record is
      // filtered again.
      if (DateOfStamp(entry.time) < firstDate) continue;
      if (!entry.copyPath.empty()) entry.copyPath = FileSystem::Join(folder, entry.copyPath);
      entries.push_back(std::move(entry));
    }
  }
  // Files and their records were read in the order written; reversing lists the latest first.
  std::reverse(entries.begin(), entries.end());
  return entries;
}

}  // namespace inkbridge
