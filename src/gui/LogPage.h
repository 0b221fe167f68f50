#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QWidget>

#include "gui/LogView.h"

namespace inkbridge {

// The activity log tab: the log itself, a switch for the frame records, and a field that finds
// as the operator types (Enter goes on to the next place).
class LogPage : public QWidget {
  Q_OBJECT

 public:
  explicit LogPage(QWidget* parent = nullptr);

  LogView* view() const { return view_; }
  QCheckBox* framesBox() const { return frames_; }
  QLineEdit* findEdit() const { return find_; }

 private:
  void Search(bool fromTop);

  QCheckBox* frames_;
  QLineEdit* find_;
  LogView* view_;
};

}  // namespace inkbridge
