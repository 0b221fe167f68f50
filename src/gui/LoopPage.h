#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <vector>

#include "gui/BridgeState.h"
#include "gui/StatePanel.h"
#include "i18n/LanguageTable.h"

namespace inkbridge {

// The page the operator works with: Start, Stop and Hide, whether the loop runs and why it stands,
// the console's diagnostic commands, and the state panel with the messages the bridge showed.
class LoopPage : public QWidget {
  Q_OBJECT

 public:
  explicit LoopPage(QWidget* parent = nullptr);

  void ApplyTexts(const LanguageTable& languages);
  // connected: a bridge runs at all (before it does, and after it ended, nothing can be started).
  // why: what stopped the loop, or that it stops once the transfer in progress is through; shown
  // after the state.
  void SetLoopState(bool connected, bool running, const QString& why = QString());
  void SetDiagnostics(const std::vector<DiagnosticCommand>& commands);
  // Shows "Save File" only where the system has the command.
  void SetSaveFileOffered(bool offered);
  void SetDiagnosticRunning(const QString& name, bool running);
  void AddMessage(const QString& caption, const QString& text) {
    panel_->AddMessage(caption, text);
  }

  QPushButton* startButton() const { return start_; }
  QPushButton* stopButton() const { return stop_; }
  QPushButton* hideButton() const { return hide_; }
  QPushButton* saveFileButton() const { return saveFile_; }
  QLabel* loopLine() const { return state_; }
  StatePanel* panel() const { return panel_; }
  QListWidget* messages() const { return panel_->messages(); }
  const std::vector<QPushButton*>& diagnosticButtons() const { return diagnosticButtons_; }

 signals:
  void startRequested();
  void stopRequested();
  void hideRequested();
  void saveFileRequested();
  void diagnosticRequested(const DiagnosticCommand& command);

 private:
  QLabel* state_;
  QPushButton* start_;
  QPushButton* stop_;
  QPushButton* hide_;
  QPushButton* saveFile_;
  QGroupBox* diagnostics_;
  QLabel* noDiagnostics_;
  std::vector<QPushButton*> diagnosticButtons_;
  StatePanel* panel_;
};

}  // namespace inkbridge
