#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTimer>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "log/LogFollower.h"

namespace inkbridge {

// The activity log as it is written: the log file followed record by record (also across its
// rotations), each record decoded as `inkbridge log` decodes it and shown in the colour the
// logger gave it. The frame records (the bytes exchanged with the console) can be hidden, so the
// story of the jobs reads without them.
class LogView : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit LogView(QWidget* parent = nullptr);

  // Follows the log at path from its beginning; an empty path stops following.
  void Follow(const std::string& path);
  const std::string& path() const { return path_; }
  // Reads what was added since the last look (the timer does this every quarter second).
  void Poll();

  // Shows or hides the frame records, those kept and those to come.
  void SetShowFrames(bool show);
  bool showFrames() const { return showFrames_; }
  // Selects the next place that holds text, from the top when fromTop is set; false (and the
  // selection cleared) when there is none.
  bool Find(const QString& text, bool fromTop);

  // A record of the frame logger, as LogDecoder::PlainText gives it: a time with milliseconds and
  // the bytes, or the bytes alone where a frame goes on.
  static bool IsFrameRecord(std::string_view plainText);

  static constexpr int kPollMs = 250;
  static constexpr int kMaxLines = 5000;

 private:
  struct Line {
    QString html;
    bool frame = false;
  };

  void Append(const LogRecord& record);
  void Show(const Line& line);

  std::string path_;
  std::unique_ptr<LogFollower> follower_;
  QTimer timer_;
  int colour_ = 0;
  bool showFrames_ = true;
  // What was read, shown or not, so a change of the filter shows it again.
  std::deque<Line> lines_;
};

}  // namespace inkbridge
