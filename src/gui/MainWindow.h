#pragma once

#include <QString>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include "app/JobHistory.h"
#include "app/TransferReport.h"
#include "gui/BridgeState.h"
#include "gui/InkKeyView.h"
#include "gui/JobsPage.h"
#include "gui/LogPage.h"
#include "gui/LoopHandle.h"
#include "gui/LoopPage.h"
#include "gui/NotificationWindow.h"
#include "gui/QtShell.h"
#include "gui/SettingsPage.h"
#include "gui/TrayControl.h"
#include "i18n/LanguageTable.h"

namespace inkbridge {

// The bridge's window: the loop page with the state of the press, the settings page, the activity
// log, the jobs of the last days and the ink keys, the tray icon and the busy notification. It
// never does job work itself: every command goes to the loop thread through the handle, and what
// the loop reports comes back through the shell.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  MainWindow(QtShell& shell, LoopHandle& handle,
             LanguageTable& languages = LanguageTable::Instance(), QWidget* parent = nullptr);
  ~MainWindow() override;

  // The loop thread attached a bridge (queued to this thread): fill the pages from it.
  void Attached();
  // The bridge has ended; nothing can be started any more.
  void Ended();
  // Fetches the state of the bridge again; done is called on this thread once it is shown.
  void Refresh(std::function<void()> done = {});
  // Sets every text from the language tables.
  void ApplyTexts();

  // Commands, as the buttons and menus give them.
  void StartLoop();
  void StopLoop();
  void HideWindow();
  void ShowWindow();
  void Accept(const SettingsValues& values);
  void RunDiagnostic(const DiagnosticCommand& command);
  void SaveFile();
  // The loop ends once the transfer in progress is through: the one place the loop page is told.
  void ShowStopping();
  // Reads the jobs of the last days again (on the loop thread) and lists them.
  void RefreshJobs();
  // Shows the keys of a job kept in Logs in the key view.
  void ShowJobKeys(const JobHistoryEntry& job);

  QTabWidget* tabs() const { return tabs_; }
  LoopPage* loopPage() const { return loopPage_; }
  SettingsPage* settingsPage() const { return settingsPage_; }
  LogView* logView() const { return logPage_->view(); }
  LogPage* logPage() const { return logPage_; }
  JobsPage* jobsPage() const { return jobsPage_; }
  InkKeyView* keysView() const { return keysView_; }
  NotificationWindow* notification() const { return notification_; }
  TrayControl* tray() const { return tray_; }
  const BridgeState& state() const { return state_; }
  bool running() const { return running_; }
  bool connected() const { return connected_; }
  // How often the bridge's state has been shown (each Refresh and Accept adds one).
  int statesShown() const { return statesShown_; }
  // The last message shown to the operator, with its caption.
  const QString& lastMessage() const { return lastMessage_; }
  // Message boxes on (the program) or off (tests read lastMessage instead).
  void SetMessageBoxes(bool on) { messageBoxes_ = on; }

  static constexpr int kKeysPollMs = 300;

 signals:
  void stateShown();
  void acceptDone(bool accepted);
  void diagnosticDone(const QString& name, bool ok);
  void saveFileDone(bool ok);
  void jobsShown();
  void jobKeysShown(bool loaded);

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ShowState(const BridgeState& state);
  void SetRunning(bool running);
  void ShowLoopLine();
  void OnTransfer(const TransferReport& report);
  void RefreshConsole();
  void ShowMessage(const QString& caption, const QString& text);
  void PollKeys();

  QtShell& shell_;
  LoopHandle& handle_;
  LanguageTable& languages_;
  QTabWidget* tabs_;
  LoopPage* loopPage_;
  SettingsPage* settingsPage_;
  LogPage* logPage_;
  JobsPage* jobsPage_;
  InkKeyView* keysView_;
  NotificationWindow* notification_;
  TrayControl* tray_;
  QTimer keysTimer_;
  BridgeState state_;
  bool connected_ = false;
  bool running_ = false;
  // What the loop line says besides running or stopped: why the loop stands, or that it stops
  // after the transfer in progress.
  QString stopReason_;
  bool stopping_ = false;
  bool messageBoxes_ = true;
  int statesShown_ = 0;
  QString lastMessage_;
  std::uint64_t keysGeneration_ = 0;
};

}  // namespace inkbridge
