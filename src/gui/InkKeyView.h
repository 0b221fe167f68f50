#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "app/InkKeyMonitor.h"

namespace inkbridge {

// The ink keys at a glance: for every unit, the keys last written to the console beside the keys
// read back after that write, as bars in the unit's ink colour, key numbers along the axis. A key
// whose two bars differ is marked, so a wrong or missing transfer shows at once. A read-back made
// before the write says nothing about it: until one follows, the view says "not read back yet"
// and marks nothing. A key's two values show on hover.
class InkKeyView : public QWidget {
  Q_OBJECT

 public:
  explicit InkKeyView(QWidget* parent = nullptr);

  // The keys the bridge wrote and read, as they happen.
  void SetKeys(InkKeyMonitor::State state);
  // A job kept in Logs, on its own: nothing was read back for it here.
  void ShowJob(KeysSnapshot keys, const QString& title);
  const InkKeyMonitor::State& keys() const { return state_; }
  // The read-back that counts against the write: one made after it; null before there is one.
  const KeysSnapshot* ReadAfterWrite() const;
  // The keys marked as differing, as (unit, key) from 0, over every unit that has both.
  std::vector<std::pair<int, int>> Mismatches() const;
  int MismatchCount() const { return static_cast<int>(Mismatches().size()); }
  // What hovering over a point shows: the unit, the key and its two values; empty off the keys.
  QString ToolTipAt(const QPoint& point) const;
  // The middle of a key's bars, for pointing at it.
  QPoint KeyCentre(int unit, int key) const;

  // Cyan, magenta, yellow and black by their names (or C, M, Y, K); any other ink is grey.
  static QColor InkColour(const std::string& separationName);

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int UnitCount() const;
  int KeyCount(int unit) const;
  QRect ChartRect(int unit) const;
  QString Caption(const std::optional<KeysSnapshot>& keys, const QString& what) const;

  InkKeyMonitor::State state_;
  QString jobTitle_;  // set while a job from Logs is shown
};

}  // namespace inkbridge
