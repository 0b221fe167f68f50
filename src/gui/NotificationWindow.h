#pragma once

#include <QLabel>
#include <QRect>
#include <QWidget>

namespace inkbridge {

// The small topmost window that tells the operator at the press that the bridge holds the press
// connection ("Press connection is busy!"): a quarter of the desktop in from its top-left corner,
// half the desktop wide and high, its text in Arial filling it less 5 by 15 pixels.
class NotificationWindow : public QWidget {
  Q_OBJECT

 public:
  explicit NotificationWindow(QWidget* parent = nullptr);

  // Shows text over the desktop (the primary screen's available area).
  void ShowText(const QString& text);
  void ShowText(const QString& text, const QRect& desktop);
  QString text() const { return label_->text(); }
  QLabel* label() const { return label_; }

  static QRect GeometryFor(const QRect& desktop);
  static QRect TextGeometryFor(const QSize& window);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* label_;
};

}  // namespace inkbridge
