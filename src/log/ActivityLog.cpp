#include "log/ActivityLog.h"

#include <cstdio>

#include "documents/ArchiveCopy.h"
#include "log/FrameHex.h"
#include "log/LogScrambler.h"
#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

constexpr std::string_view kLogName = "logLOOP.html";
constexpr std::string_view kCloseSpan = "</span></BR>";
constexpr std::string_view kLineBreak = "</BR>";

}  // namespace

ActivityLog::ActivityLog(Clock& clock) : ActivityLog(clock, nullptr) {}

ActivityLog::ActivityLog(Clock& clock, std::unique_ptr<LogRandom> random)
    : clock_(clock), random_(std::move(random)) {
  if (!random_) {
    random_ = std::make_unique<LogRandom>(static_cast<std::uint32_t>(clock_.NowMs()));
  }
}

ActivityLog::~ActivityLog() {
  std::lock_guard lock(Lock());
  file_.Close();
}

std::mutex& ActivityLog::Lock() {
  static std::mutex lock;
  return lock;
}

void ActivityLog::Configure(ActivityLogSettings settings) {
  std::lock_guard lock(Lock());
  if (!settings.enabled || settings.applicationFolder != settings_.applicationFolder) {
    file_.Close();
  }
  settings_ = std::move(settings);
}

ActivityLogSettings ActivityLog::Settings() const {
  std::lock_guard lock(Lock());
  return settings_;
}

std::string ActivityLog::LogPath() const {
  std::lock_guard lock(Lock());
  return FileSystem::Join(LogsFolder(), kLogName);
}

std::string ActivityLog::LogsFolder() const {
  return FileSystem::Join(settings_.applicationFolder, "Logs");
}

std::string_view ActivityLog::ColourName(int colour) {
  switch (colour) {
    case 1:
      return "red";
    case 2:
      return "blue";
    case 3:
      return "green";
    case 4:
      return "gray";
    default:
      return "black";
  }
}

std::string ActivityLog::Timestamp(bool withMilliseconds) {
  const std::int64_t nowMs = clock_.NowMs();
  // Floored, so that instants before 1970 fall in their own second too.
  const std::int64_t second = nowMs / 1000 - (nowMs % 1000 < 0 ? 1 : 0);
  if (second != stampSecond_) {
    const BrokenDownTime t = clock_.LocalAt(second * 1000);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    stampText_ = text;
    stampSecond_ = second;
  }
  std::string stamp;
  stamp.reserve(stampText_.size() + 5);
  stamp = stampText_;
  if (withMilliseconds) {
    // Local and UTC time share the millisecond field; four digits, as ":%.4d" gives them.
    const int ms = static_cast<int>(nowMs - second * 1000);
    const char digits[] = {':', '0', static_cast<char>('0' + ms / 100),
                           static_cast<char>('0' + ms / 10 % 10), static_cast<char>('0' + ms % 10)};
    stamp.append(digits, sizeof digits);
  }
  return stamp;
}

std::string ActivityLog::Header(const std::string& timestamp) const {
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, "LT - %d; Port1 - %d; Port2 - %d", settings_.loopDelay,
                settings_.com1, settings_.com2);
  return "Log end at " + timestamp + "    " + LogScrambler::EscapeMarker(settings_.titleSuffix) +
         std::string(kLineBreak) + numbers + std::string(kLineBreak);
}

void ActivityLog::DropFile() {
  file_.Close();
  FileSystem::Current().DeleteFile(FileSystem::Join(LogsFolder(), kLogName));
  // A new file has no span open yet; carrying the old colour over would leave its first record
  // closing a span that was never opened, or outside any span.
  currentColour_ = 0;
}

void ActivityLog::OpenSpan(std::string& record, int colour) const {
  if (currentColour_ > 0) record.insert(0, kCloseSpan);
  record += "<span style='color:";
  record += ColourName(colour);
  record += "'>";
}

void ActivityLog::LogText(std::string_view text, int colour, bool newFile, bool lineBreak) {
  std::lock_guard lock(Lock());
  if (!settings_.enabled) return;
  std::string record = Timestamp(false);
  if (newFile) {
    record = Header(record);
    // Two new files within one second would share the dated name: the second copy is added to
    // the first so no record is lost.
    ArchiveAppend(LogsFolder(), kLogName, FileSystem::Join(LogsFolder(), kLogName), clock_);
    DropFile();
    clock_.SleepMs(50);
  }
  if (colour != currentColour_) OpenSpan(record, colour);
  record += LogScrambler::EscapeMarker(text);
  currentColour_ = colour;
  if (lineBreak) record += kLineBreak;
  Write(record, newFile);
}

void ActivityLog::LogFrame(std::span<const std::uint8_t> bytes, int colour, bool newFile,
                           bool newLine) {
  std::lock_guard lock(Lock());
  if (!settings_.enabled) return;
  std::string record = Timestamp(true);
  if (newFile) {
    record = Header(record);
    DropFile();
  }
  // A new file always starts a line, so that its header is not lost.
  if (colour == currentColour_ && !newLine && !newFile) {
    record.clear();
  } else {
    OpenSpan(record, colour);
  }
  FrameHex::Append(record, bytes);
  currentColour_ = colour;
  Write(record, newFile);
}

void ActivityLog::Write(std::string_view record, bool newFile) {
  if (!file_.IsOpen() && !file_.Open(FileSystem::Join(LogsFolder(), kLogName), newFile)) return;
  const int shift = LogScrambler::ChooseShift(*random_, clock_);
  // A failed write closes the file, so that the next record tries to open it again.
  if (!file_.Write(LogScrambler::Scramble(record, shift))) file_.Close();
}

}  // namespace inkbridge
