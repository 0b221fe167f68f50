/*
 * Saves a PNG of each tab of the main window and then one of the busy notification into a folder
 * it creates if needed. Each tab is made current in turn. The current tab and the notification's
 * visibility and text are put back afterwards.
 */
#include "gui/Screenshots.h"

#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>

#include "gui/MainWindow.h"

namespace inkbridge {

namespace {

// The longest wait for the jobs list before its page is captured anyway.
constexpr int kJobsWaitMs = 3000;

}  // namespace

bool SaveScreenshots(MainWindow& window, const QString& folder) {
  QDir().mkpath(folder);
  const char* names[] = {"gui-loop.png", "gui-settings.png", "gui-log.png", "gui-jobs.png",
                         "gui-keys.png"};
  bool ok = true;
  const int current = window.tabs()->currentIndex();
  // Only the first five tabs are saved, because only five file names exist.
  for (int i = 0; i < window.tabs()->count() && i < 5; ++i) {
    // The jobs are read on the loop thread when their page is shown: the picture waits for them.
    QEventLoop listed;
    QObject::connect(&window, &MainWindow::jobsShown, &listed, &QEventLoop::quit);
    QTimer::singleShot(kJobsWaitMs, &listed, &QEventLoop::quit);
    window.tabs()->setCurrentIndex(i);
    // The local loop runs only on the jobs page, and it ends on jobsShown or after kJobsWaitMs.
    if (window.tabs()->currentWidget() == window.jobsPage()) listed.exec();
    // The `&& ok` comes last, so each page is still saved after an earlier save has failed.
    ok = window.grab().save(QDir(folder).filePath(names[i])) && ok;
  }
  window.tabs()->setCurrentIndex(current);

  NotificationWindow* note = window.notification();
  const bool wasVisible = note->isVisible();
  const QString wasText = note->text();
  // The fixed 800 by 500 desktop gives a 400 by 250 window, so the picture does not depend on the
  // screen.
  note->ShowText(QString::fromStdString(LanguageTable::Instance().Lookup("MSG_30")),
                 QRect(0, 0, 800, 500));
  ok = note->grab().save(QDir(folder).filePath("gui-notification.png")) && ok;
  if (wasVisible) {
    note->ShowText(wasText);
  } else {
    note->hide();
  }
  return ok;
}

}  // namespace inkbridge
