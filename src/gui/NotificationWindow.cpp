/*
 * Shows a frameless, topmost tool window with one large bold label on a pale yellow background.
 * ShowText sets the label's text, sizes the window from the desktop rectangle and brings it to the
 * front. The label is laid out again on every resize, so it follows each new window size.
 */
#include "gui/NotificationWindow.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

namespace inkbridge {

NotificationWindow::NotificationWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint),
      label_(new QLabel(this)) {
  QFont font("Arial");
  font.setPointSize(28);
  font.setBold(true);
  label_->setFont(font);
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  // Without auto-fill the palette's Window colour would not paint the background.
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(255, 236, 160));
  setPalette(colours);
}

// For a 1920 by 1080 desktop at 0,0 this gives the rectangle 480,270 with size 960 by 540.
QRect NotificationWindow::GeometryFor(const QRect& desktop) {
  return QRect(desktop.x() + desktop.width() / 4, desktop.y() + desktop.height() / 4,
               desktop.width() / 2, desktop.height() / 2);
}

QRect NotificationWindow::TextGeometryFor(const QSize& window) {
  // A 960 by 540 window gives the label 0,0 with size 955 by 525.
  return QRect(0, 0, window.width() - 5, window.height() - 15);
}

void NotificationWindow::ShowText(const QString& text) {
  QScreen* screen = QGuiApplication::primaryScreen();
  // When there is no primary screen, the text is shown over an 800 by 600 area.
  ShowText(text, screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600));
}

void NotificationWindow::ShowText(const QString& text, const QRect& desktop) {
  label_->setText(text);
  setGeometry(GeometryFor(desktop));
  show();
  raise();
}

void NotificationWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The label's rectangle is recalculated here, so ShowText's setGeometry is what sizes it.
  label_->setGeometry(TextGeometryFor(size()));
}

}  // namespace inkbridge
