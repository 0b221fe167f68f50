#include "gui/LogView.h"

#include <QFontDatabase>
#include <QScrollBar>

#include "log/ActivityLog.h"
#include "log/LogDecoder.h"

namespace inkbridge {

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setMaximumBlockCount(kMaxLines);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setLineWrapMode(QPlainTextEdit::NoWrap);
  connect(&timer_, &QTimer::timeout, this, &LogView::Poll);
}

void LogView::Follow(const std::string& path) {
  if (path == path_) return;
  path_ = path;
  timer_.stop();
  follower_.reset();
  colour_ = 0;
  if (path_.empty()) return;
  follower_ = std::make_unique<LogFollower>(path_);
  Poll();
  timer_.start(kPollMs);
}

void LogView::Poll() {
  if (!follower_) return;
  const LogFollower::Batch batch = follower_->Poll(false);
  if (!batch.readable || batch.records.empty()) return;
  // Keep the view where the operator scrolled to, unless it was at the end.
  QScrollBar* bar = verticalScrollBar();
  const bool atEnd = bar->value() == bar->maximum();
  for (const LogRecord& record : batch.records) Append(record);
  if (atEnd) bar->setValue(bar->maximum());
}

void LogView::Append(const LogRecord& record) {
  // A record goes on in the colour of the one before it unless it opens a span of its own.
  colour_ = LogDecoder::ColourAfter(record.html, colour_);
  const QString text = QString::fromStdString(LogDecoder::PlainText(record.html)).toHtmlEscaped();
  const QString colour =
      QString::fromUtf8(ActivityLog::ColourName(colour_).data(),
                        static_cast<qsizetype>(ActivityLog::ColourName(colour_).size()));
  appendHtml("<span style=\"color:" + colour + "\">" + text + "</span>");
}

}  // namespace inkbridge
