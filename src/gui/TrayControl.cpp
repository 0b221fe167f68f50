/*
 * Builds the Settings and Quit menu and, where a system tray exists, an icon carrying that menu.
 * Both actions and the icon's clicks end in the two signals. Clicks go through OnCallback with
 * kIconId. minimiseToTray_ is true only when the icon was created.
 */
#include "gui/TrayControl.h"

#include <QCursor>

#include "gui/AppIcon.h"

namespace inkbridge {

TrayControl::TrayControl(QObject* parent)
    : QObject(parent), settings_(menu_.addAction("Settings")), quit_(menu_.addAction("Quit")) {
  menu_.setDefaultAction(settings_);
  connect(settings_, &QAction::triggered, this, &TrayControl::showWindowRequested);
  // Quit only asks for the window to be hidden, as the signal's name says.
  connect(quit_, &QAction::triggered, this, &TrayControl::hideWindowRequested);
  // Without a tray, the menu and its connections still exist but icon_ stays null, so ShowIcon and
  // SetToolTip do nothing.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  icon_ = new QSystemTrayIcon(AppIcon(), this);
  minimiseToTray_ = true;
  icon_->setContextMenu(&menu_);
  connect(icon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) { OnCallback(kIconId, reason); });
}

void TrayControl::ShowIcon() {
  if (icon_ != nullptr && !icon_->isVisible()) icon_->show();
}

void TrayControl::SetToolTip(const QString& text) {
  if (icon_ != nullptr) icon_->setToolTip(text);
}

void TrayControl::SetTexts(const QString& settings, const QString& quit) {
  settings_->setText(settings);
  quit_->setText(quit);
}

bool TrayControl::OnCallback(int identifier, QSystemTrayIcon::ActivationReason reason) {
  if (identifier != kIconId) return false;
  switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
      emit showWindowRequested();
      return true;
    case QSystemTrayIcon::Context:
      // The icon shows its own menu where the desktop supports it; elsewhere it pops up here.
      if (icon_ == nullptr || icon_->contextMenu() == nullptr) menu_.popup(QCursor::pos());
      return true;
    default:
      // Other activations, such as a middle click, are still counted as handled.
      return true;
  }
}

}  // namespace inkbridge
