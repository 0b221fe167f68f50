/*
 * Draws the program icon at run time on a transparent 32 by 32 pixmap.
 */
#include "gui/AppIcon.h"

#include <QPainter>
#include <QPixmap>

namespace inkbridge {

QIcon AppIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  const QColor inks[] = {QColor(0, 160, 227), QColor(228, 0, 124), QColor(255, 221, 0),
                         QColor(30, 30, 30)};
  const int heights[] = {20, 28, 14, 24};
  for (int i = 0; i < 4; ++i) {
    // Each bar is 6 wide, at x 2, 9, 16 and 23, and all four stand on y 30.
    painter.fillRect(2 + i * 7, 30 - heights[i], 6, heights[i], inks[i]);
  }
  return QIcon(pixmap);
}

}  // namespace inkbridge
