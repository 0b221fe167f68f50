#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

namespace inkbridge {

// The icon in the notification area with its menu ("Settings" shows the window, "Quit" hides it).
// Where the desktop has no notification area there is no icon, and the window minimises as any
// window does.
class TrayControl : public QObject {
  Q_OBJECT

 public:
  // The icon's identifier: callbacks that name another are not ours.
  static constexpr int kIconId = 1;

  explicit TrayControl(QObject* parent = nullptr);

  // Whether the window hides into the notification area when minimised: on where the desktop
  // has one.
  bool minimiseToTray() const { return minimiseToTray_; }
  void SetMinimiseToTray(bool on) { minimiseToTray_ = on; }
  void ShowIcon();
  void SetToolTip(const QString& text);
  void SetTexts(const QString& settings, const QString& quit);
  QMenu* menu() { return &menu_; }
  QAction* settingsAction() { return settings_; }
  QAction* quitAction() { return quit_; }

  // A mouse event on the icon; false, and nothing done, for an identifier other than ours.
  bool OnCallback(int identifier, QSystemTrayIcon::ActivationReason reason);

 signals:
  void showWindowRequested();
  void hideWindowRequested();

 private:
  QSystemTrayIcon* icon_ = nullptr;
  bool minimiseToTray_ = false;
  QMenu menu_;
  QAction* settings_;
  QAction* quit_;
};

}  // namespace inkbridge
