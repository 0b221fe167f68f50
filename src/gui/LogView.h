#pragma once

#include <QPlainTextEdit>
#include <QTimer>
#include <memory>
#include <string>

#include "log/LogFollower.h"

namespace inkbridge {

// The activity log as it is written: the log file followed record by record (also across its
// rotations), each record decoded as `inkbridge log` decodes it and shown in the colour the
// logger gave it.
class LogView : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit LogView(QWidget* parent = nullptr);

  // Follows the log at path from its beginning; an empty path stops following.
  void Follow(const std::string& path);
  const std::string& path() const { return path_; }
  // Reads what was added since the last look (the timer does this every quarter second).
  void Poll();

  static constexpr int kPollMs = 250;
  static constexpr int kMaxLines = 5000;

 private:
  void Append(const LogRecord& record);

  std::string path_;
  std::unique_ptr<LogFollower> follower_;
  QTimer timer_;
  int colour_ = 0;
};

}  // namespace inkbridge
