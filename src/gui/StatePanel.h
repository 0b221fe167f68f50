#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QWidget>

#include "app/TransferReport.h"
#include "gui/BridgeState.h"

namespace inkbridge {

// What an operator at the press asks, answered in a few lines: is the console connected, what
// was the last job and did it arrive, when were the keys last read back, what waits; below, the
// messages the bridge had for the operator, newest first.
class StatePanel : public QWidget {
  Q_OBJECT

 public:
  explicit StatePanel(QWidget* parent = nullptr);

  void SetConsole(const ConsoleState& console);
  // A write or a read-back began or ended.
  void ShowTransfer(const TransferReport& report);
  void SetWaiting(const QString& what);
  void AddMessage(const QString& caption, const QString& text);

  QLabel* consoleLine() const { return console_; }
  QLabel* transferLine() const { return transfer_; }
  QLabel* readBackLine() const { return readBack_; }
  QLabel* waitingLine() const { return waiting_; }
  QListWidget* messages() const { return messages_; }

  static constexpr int kMaxMessages = 200;

 private:
  QLabel* console_;
  QLabel* transfer_;
  QLabel* readBack_;
  QLabel* waiting_;
  QListWidget* messages_;
};

}  // namespace inkbridge
