/*
 * Shows a followed log file in a read-only, fixed-width, unwrapped text view. A timer calls Poll,
 * which takes new records from the LogFollower, and Append decodes each one to plain text, escapes
 * it and wraps it in a span of the carried colour. Every line read is kept in lines_ with a frame
 * flag, so SetShowFrames can rebuild the view from it; Follow resets all of this for a new path.
 */
#include "gui/LogView.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextCursor>
#include <cctype>

#include "log/ActivityLog.h"
#include "log/LogDecoder.h"

namespace inkbridge {

namespace {

constexpr std::size_t kStampLength = 19;  // "2026-12-13 14:15:00"

// True only for a non-empty run of digits; the cast keeps std::isdigit defined for bytes above
// 127.
bool Digits(std::string_view text) {
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return !text.empty();
}

bool HexByte(std::string_view text) {
  return text.size() == 2 && std::isxdigit(static_cast<unsigned char>(text[0])) != 0 &&
         std::isxdigit(static_cast<unsigned char>(text[1])) != 0;
}

}  // namespace

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  // The same cap as lines_, so rebuilding from lines_ gives back what the view held.
  setMaximumBlockCount(kMaxLines);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setLineWrapMode(QPlainTextEdit::NoWrap);
  connect(&timer_, &QTimer::timeout, this, &LogView::Poll);
}

// The stamped form needs more than 24 characters, with '-' at index 4, ':' at index 19 just past
// the stamp, and digits at indexes 20 to 23. Otherwise the line must be whole groups of a space
// and two hex digits, so a six-character line is checked at offsets 0 and 3; an empty line is not
// a frame.
bool LogView::IsFrameRecord(std::string_view plainText) {
  // Only the frame logger stamps milliseconds: "2026-12-13 14:15:00:0123 02 41 03".
  if (plainText.size() > kStampLength + 5 && plainText[4] == '-' &&
      plainText[kStampLength] == ':' && Digits(plainText.substr(kStampLength + 1, 4))) {
    return true;
  }
  // A frame that goes on: " 0A 0B", nothing else.
  if (plainText.empty() || plainText.size() % 3 != 0) return false;
  for (std::size_t at = 0; at < plainText.size(); at += 3) {
    if (plainText[at] != ' ' || !HexByte(plainText.substr(at + 1, 2))) return false;
  }
  return true;
}

void LogView::Follow(const std::string& path) {
  // Following the same path again keeps what is shown instead of rereading it from the start.
  if (path == path_) return;
  path_ = path;
  timer_.stop();
  follower_.reset();
  colour_ = 0;
  lines_.clear();
  clear();
  if (path_.empty()) return;
  follower_ = std::make_unique<LogFollower>(path_);
  // Reads what is already there at once rather than waiting for the first tick.
  Poll();
  timer_.start(kPollMs);
}

void LogView::Poll() {
  if (!follower_) return;
  const LogFollower::Batch batch = follower_->Poll(false);
  if (!batch.readable || batch.records.empty()) return;
  // Keep the view where the operator scrolled to, unless it was at the end.
  QScrollBar* bar = verticalScrollBar();
  // Taken before appending, because appending raises the maximum.
  const bool atEnd = bar->value() == bar->maximum();
  for (const LogRecord& record : batch.records) Append(record);
  if (atEnd) bar->setValue(bar->maximum());
}

void LogView::Append(const LogRecord& record) {
  // A record goes on in the colour of the one before it unless it opens a span of its own.
  colour_ = LogDecoder::ColourAfter(record.html, colour_);
  const std::string plain = LogDecoder::PlainText(record.html);
  const QString text = QString::fromStdString(plain).toHtmlEscaped();
  const QString colour =
      QString::fromUtf8(ActivityLog::ColourName(colour_).data(),
                        static_cast<qsizetype>(ActivityLog::ColourName(colour_).size()));
  lines_.push_back(
      {"<span style=\"color:" + colour + "\">" + text + "</span>", IsFrameRecord(plain)});
  while (lines_.size() > static_cast<std::size_t>(kMaxLines)) lines_.pop_front();
  Show(lines_.back());
}

void LogView::Show(const Line& line) {
  if (line.frame && !showFrames_) return;
  appendHtml(line.html);
}

void LogView::SetShowFrames(bool show) {
  if (show == showFrames_) return;
  showFrames_ = show;
  clear();
  for (const Line& line : lines_) Show(line);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool LogView::Find(const QString& text, bool fromTop) {
  QTextCursor cursor = textCursor();
  if (fromTop) {
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
  }
  // An empty search counts as found, so the field is not tinted; with fromTop the cursor is
  // already back at the start.
  if (text.isEmpty()) return true;
  if (find(text)) return true;
  // Past the last one: go round once from the top.
  cursor.movePosition(QTextCursor::Start);
  setTextCursor(cursor);
  if (find(text)) return true;
  cursor.clearSelection();
  setTextCursor(cursor);
  return false;
}

}  // namespace inkbridge
