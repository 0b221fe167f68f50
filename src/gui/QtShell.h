#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include "app/Shell.h"
#include "app/TransferReport.h"

Q_DECLARE_METATYPE(inkbridge::TransferReport)

namespace inkbridge {

// The window's Shell. The loop thread calls it; each call becomes a signal, and Qt hands a signal
// to a receiver of another thread through that thread's event queue, so the window is only ever
// touched on its own thread and the loop never waits for it.
class QtShell final : public QObject, public Shell {
  Q_OBJECT

 public:
  explicit QtShell(QObject* parent = nullptr) : QObject(parent) {
    // The reports cross from the loop thread in the event queue, as a copy.
    qRegisterMetaType<TransferReport>();
  }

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
  void SetLoopStopping(const std::string& /*text*/) override { emit loopStopping(); }
  void ReportTransfer(const TransferReport& report) override { emit transferReported(report); }
  void ReportStartRefused(const std::string& reason) override {
    emit startRefused(QString::fromStdString(reason));
  }
  void ReportWaiting(const std::string& what) override {
    emit waitingChanged(QString::fromStdString(what));
  }

 signals:
  void titleChanged(const QString& title);
  void messageShown(const QString& caption, const QString& text);
  void notificationShown(const QString& text);
  void notificationClosed();
  void loopRunningChanged(bool running);
  void loopStopping();
  void transferReported(const TransferReport& report);
  void startRefused(const QString& reason);
  void waitingChanged(const QString& what);
};

}  // namespace inkbridge
