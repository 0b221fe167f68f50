#pragma once

#include <QColor>
#include <QWidget>
#include <string>

#include "app/InkKeyMonitor.h"

namespace inkbridge {

// The ink keys at a glance: for every unit, the keys last written to the console beside the keys
// last read back, as bars in the unit's ink colour. A key whose two bars differ is marked, so a
// wrong or missing transfer shows at once.
class InkKeyView : public QWidget {
  Q_OBJECT

 public:
  explicit InkKeyView(QWidget* parent = nullptr);

  void SetKeys(InkKeyMonitor::State state);
  const InkKeyMonitor::State& keys() const { return state_; }
  // Keys whose written and read values differ, over every unit that has both.
  int MismatchCount() const;

  // Cyan, magenta, yellow and black by their names (or C, M, Y, K); any other ink is grey.
  static QColor InkColour(const std::string& separationName);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int UnitCount() const;
  QString Caption(const std::optional<KeysSnapshot>& keys, const QString& what) const;

  InkKeyMonitor::State state_;
};

}  // namespace inkbridge
