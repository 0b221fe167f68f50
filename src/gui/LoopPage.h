#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <vector>

#include "gui/BridgeState.h"
#include "i18n/LanguageTable.h"

namespace inkbridge {

// The page the operator works with: Start, Stop and Hide, whether the loop runs, the console's
// diagnostic commands and the messages the bridge showed.
class LoopPage : public QWidget {
  Q_OBJECT

 public:
  explicit LoopPage(QWidget* parent = nullptr);

  void ApplyTexts(const LanguageTable& languages);
  // connected: a bridge runs at all (before it does, and after it ended, nothing can be started).
  void SetLoopState(bool connected, bool running);
  void SetDiagnostics(const std::vector<DiagnosticCommand>& commands);
  // Shows "Save File" only where the system has the command.
  void SetSaveFileOffered(bool offered);
  void SetDiagnosticRunning(const QString& name, bool running);
  void AddMessage(const QString& caption, const QString& text);

  QPushButton* startButton() const { return start_; }
  QPushButton* stopButton() const { return stop_; }
  QPushButton* hideButton() const { return hide_; }
  QPushButton* saveFileButton() const { return saveFile_; }
  QListWidget* messages() const { return messages_; }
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
  QListWidget* messages_;
};

}  // namespace inkbridge
