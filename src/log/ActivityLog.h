#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "log/LogRandom.h"
#include "platform/AppendFile.h"
#include "platform/Clock.h"

namespace inkbridge {

// What the activity log needs from the configuration, handed in by whoever configures it.
struct ActivityLogSettings {
  std::string applicationFolder = ".";  // the log is <folder>/Logs/logLOOP.html
  bool enabled = false;                 // AvailableLogs: while off nothing is written at all
  std::string titleSuffix;              // " - v" + version, as the window title ends
  int loopDelay = 0;                    // the rotation header reports LoopDelay, COM1 and COM2
  int com1 = 0;
  int com2 = 0;
};

// The activity log: what the job loop and the console drivers do, as HTML fragments in
// Logs/logLOOP.html, each record scrambled (LogScrambler) and flushed at once. Colours: 1 red,
// 2 blue, 3 green, 4 gray, anything else black. A new file is started on request (loop start,
// every job write, the four-hourly mark); the text logger keeps the old file as a dated copy.
// Both loggers may be called from any thread: one process-wide lock serialises them.
class ActivityLog {
 public:
  explicit ActivityLog(Clock& clock = Clock::System());
  // random: the source of the scrambling shift (tests fix it); null takes a clock-seeded one.
  ActivityLog(Clock& clock, std::unique_ptr<LogRandom> random);
  ~ActivityLog();
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;

  // Takes effect with the next record. Switching the log off, or to another folder, closes the
  // open file.
  void Configure(ActivityLogSettings settings);
  ActivityLogSettings Settings() const;
  std::string LogPath() const;

  // The text logger. newFile starts a new file (the old one goes to a dated copy in "Logs") and
  // puts the rotation header in place of the timestamp; lineBreak ends the record with "</BR>".
  void LogText(std::string_view text, int colour, bool newFile = false, bool lineBreak = true);

  // The frame logger: the bytes in hexadecimal (" 0A" each) behind a timestamp with
  // milliseconds. With newLine false and the colour of the line before, the bytes continue that
  // line. newFile starts a new file without a dated copy.
  void LogFrame(std::span<const std::uint8_t> bytes, int colour, bool newFile = false,
                bool newLine = true);

  static std::string_view ColourName(int colour);

 private:
  // The local time, made into text once per second: every record of that second shares it.
  std::string Timestamp(bool withMilliseconds);
  std::string Header(const std::string& timestamp) const;
  std::string LogsFolder() const;
  // Ends the current file: the record after this opens a new, empty one.
  void DropFile();
  // Closes the span that is open (at the front of the record) and opens one of colour.
  void OpenSpan(std::string& record, int colour) const;
  void Write(std::string_view record, bool newFile);

  static std::mutex& Lock();

  Clock& clock_;
  std::unique_ptr<LogRandom> random_;
  ActivityLogSettings settings_;
  AppendFile file_;
  int currentColour_ = 0;  // colour of the span open in the file; 0 when none is open
  // The whole second the stamp text was made for, and that text ("2025-03-04 06:06:07").
  std::int64_t stampSecond_ = INT64_MIN;
  std::string stampText_;
};

}  // namespace inkbridge
