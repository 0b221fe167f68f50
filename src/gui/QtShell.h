#pragma once

#include <QObject>
#include <QString>

#include "app/Shell.h"

namespace inkbridge {

// The window's Shell. The loop thread calls it; each call becomes a signal, and Qt hands a signal
// to a receiver of another thread through that thread's event queue, so the window is only ever
// touched on its own thread and the loop never waits for it.
class QtShell final : public QObject, public Shell {
  Q_OBJECT

 public:
  explicit QtShell(QObject* parent = nullptr) : QObject(parent) {}

  void SetTitle(const std::string& title) override {
    emit titleChanged(QString::fromStdString(title));
  }
  void ShowMessage(const std::string& caption, const std::string& text) override {
    emit messageShown(QString::fromStdString(caption), QString::fromStdString(text));
  }
  void ShowNotification(const std::string& text) override {
    emit notificationShown(QString::fromStdString(text));
  }
  void CloseNotification() override { emit notificationClosed(); }
  void SetLoopRunning(bool running) override { emit loopRunningChanged(running); }

 signals:
  void titleChanged(const QString& title);
  void messageShown(const QString& caption, const QString& text);
  void notificationShown(const QString& text);
  void notificationClosed();
  void loopRunningChanged(bool running);
};

}  // namespace inkbridge
