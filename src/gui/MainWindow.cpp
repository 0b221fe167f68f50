/*
 * Ties the tabs, tray icon and notification window to a bridge that runs on another thread.
 * Commands from the pages go through LoopHandle::Post as tasks that run against the BridgeSession
 * on the loop thread; each task takes what it needs there (BridgeState, ConsoleState, job history,
 * keys) and hands it back with a queued invokeMethod, so widgets are touched only on the window's
 * thread. QtShell signals carry the bridge's own news in. connected_, running_, stopping_ and
 * stopReason_ together decide the loop line and whether the settings can be edited; Attached and
 * Ended switch connected_ and the keys timer.
 */
#include "gui/MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/AppIcon.h"

namespace inkbridge {

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

MainWindow::MainWindow(QtShell& shell, LoopHandle& handle, LanguageTable& languages,
                       QWidget* parent)
    : QWidget(parent),
      shell_(shell),
      handle_(handle),
      languages_(languages),
      tabs_(new QTabWidget(this)),
      loopPage_(new LoopPage(this)),
      settingsPage_(new SettingsPage(this)),
      logPage_(new LogPage(this)),
      jobsPage_(new JobsPage(this)),
      keysView_(new InkKeyView(this)),
      notification_(new NotificationWindow(nullptr)),
      tray_(new TrayControl(this)) {
  setWindowIcon(AppIcon());
  setWindowTitle("inkbridge");
  auto* keysArea = new QScrollArea(this);
  keysArea->setWidget(keysView_);
  keysArea->setWidgetResizable(true);
  // The order of these tabs fixes the indexes 0 to 4 that ApplyTexts names.
  tabs_->addTab(loopPage_, QString());
  tabs_->addTab(settingsPage_, QString());
  tabs_->addTab(logPage_, QString());
  tabs_->addTab(jobsPage_, QString());
  tabs_->addTab(keysArea, QString());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  resize(860, 640);

  connect(&shell_, &QtShell::titleChanged, this, [this](const QString& title) {
    setWindowTitle(title);
    tray_->SetToolTip(title);
  });
  connect(&shell_, &QtShell::messageShown, this, &MainWindow::ShowMessage);
  connect(&shell_, &QtShell::notificationShown, this,
          [this](const QString& text) { notification_->ShowText(text); });
  connect(&shell_, &QtShell::notificationClosed, notification_, &QWidget::hide);
  connect(&shell_, &QtShell::loopRunningChanged, this, [this](bool running) {
    SetRunning(running);
    // The link opens with the loop and closes with it.
    RefreshConsole();
  });
  connect(&shell_, &QtShell::loopStopping, this, &MainWindow::ShowStopping);
  connect(&shell_, &QtShell::transferReported, this, &MainWindow::OnTransfer);
  connect(&shell_, &QtShell::startRefused, this, [this](const QString& reason) {
    // Shown only while the loop stands: SetRunning(true) clears it again.
    stopReason_ = reason;
    ShowLoopLine();
  });
  connect(&shell_, &QtShell::waitingChanged, loopPage_->panel(), &StatePanel::SetWaiting);

  connect(loopPage_, &LoopPage::startRequested, this, &MainWindow::StartLoop);
  connect(loopPage_, &LoopPage::stopRequested, this, &MainWindow::StopLoop);
  connect(loopPage_, &LoopPage::hideRequested, this, &MainWindow::HideWindow);
  connect(loopPage_, &LoopPage::diagnosticRequested, this, &MainWindow::RunDiagnostic);
  connect(loopPage_, &LoopPage::saveFileRequested, this, &MainWindow::SaveFile);
  connect(settingsPage_, &SettingsPage::acceptRequested, this, &MainWindow::Accept);
  connect(jobsPage_, &JobsPage::refreshRequested, this, &MainWindow::RefreshJobs);
  connect(jobsPage_, &JobsPage::jobSelected, this, &MainWindow::ShowJobKeys);
  connect(jobsPage_, &JobsPage::showKeysRequested, this,
          [this, keysArea] { tabs_->setCurrentWidget(keysArea); });
  connect(settingsPage_, &SettingsPage::problem, this,
          [this](const QString& text) { ShowMessage("Settings", text); });

  connect(tray_, &TrayControl::showWindowRequested, this, &MainWindow::ShowWindow);
  connect(tray_, &TrayControl::hideWindowRequested, this, &MainWindow::HideWindow);
  connect(tray_->settingsAction(), &QAction::triggered, this,
          [this] { tabs_->setCurrentWidget(settingsPage_); });
  tray_->ShowIcon();

  connect(&keysTimer_, &QTimer::timeout, this, &MainWindow::PollKeys);
  ApplyTexts();
  SetRunning(false);
}

MainWindow::~MainWindow() {
  // A window of its own (topmost over every other), so not a child of this one.
  delete notification_;
}

void MainWindow::ApplyTexts() {
  tabs_->setTabText(0, Text(languages_.ControlCaption("ST_TITLE_LOOP")));
  tabs_->setTabText(1, Text(languages_.ControlCaption("ST_SETTINGS")));
  tabs_->setTabText(2, "Activity log");
  tabs_->setTabText(3, "Jobs");
  tabs_->setTabText(4, "Ink keys");
  loopPage_->ApplyTexts(languages_);
  settingsPage_->ApplyTexts(languages_);
  tray_->SetTexts(Text(languages_.ControlCaption("BT_SETTINGS")),
                  Text(languages_.ControlCaption("BT_QUIT")));
}

// Marks the bridge as reachable: running SetRunning again with connected_ set unlocks the settings
// if the loop stands, Refresh fetches the full state, and the keys timer starts.
void MainWindow::Attached() {
  connected_ = true;
  SetRunning(running_);
  Refresh();
  keysTimer_.start(kKeysPollMs);
}

void MainWindow::Ended() {
  connected_ = false;
  // After this no key poll runs, and SetRunning(false) locks the settings with the not-running
  // reason.
  keysTimer_.stop();
  SetRunning(false);
}

void MainWindow::Refresh(std::function<void()> done) {
  // Runs on the loop thread; when nothing is attached, Post drops the task and done is never
  // called.
  handle_.Post([this, done = std::move(done)](BridgeSession& session) {
    BridgeState state = BridgeState::Take(session);
    // The state is moved into the queued call so the widgets are updated on the window's thread.
    QMetaObject::invokeMethod(
        this,
        [this, state = std::move(state), done] {
          ShowState(state);
          if (done) done();
        },
        Qt::QueuedConnection);
  });
}

void MainWindow::ShowState(const BridgeState& state) {
  state_ = state;
  // The language may have changed with the state (start-up, Accept).
  ApplyTexts();
  settingsPage_->Fill(state);
  loopPage_->panel()->SetConsole(state.console);
  loopPage_->SetDiagnostics(state.diagnostics);
  loopPage_->SetSaveFileOffered(state.saveFile);
  logPage_->view()->Follow(state.logPath);
  SetRunning(state.running);
  // statesShown_ counts the states that have reached the widgets.
  ++statesShown_;
  emit stateShown();
}

void MainWindow::SetRunning(bool running) {
  // stopping_ holds only until the running state actually changes; a new run also drops the last
  // stop reason.
  if (running != running_) stopping_ = false;
  if (running) stopReason_.clear();
  running_ = running;
  ShowLoopLine();
  // The settings are changed while the loop stands still; Accept starts it again.
  QString why;
  if (!connected_) why = "The bridge is not running: the settings cannot be changed";
  if (connected_ && running) why = "Stop the loop to change settings";
  settingsPage_->SetEditable(connected_ && !running, why);
}

void MainWindow::ShowLoopLine() {
  QString why;
  // While running and stopping, the remark is the stop notice; while stopped, it is stopReason_,
  // such as "by the operator" or why a start was refused; without a bridge there is none.
  if (connected_ && running_ && stopping_) {
    why = "stopping after the transfer in progress";
  } else if (connected_ && !running_) {
    why = stopReason_;
  }
  loopPage_->SetLoopState(connected_, running_, why);
}

void MainWindow::ShowStopping() {
  stopping_ = true;
  ShowLoopLine();
}

void MainWindow::OnTransfer(const TransferReport& report) {
  loopPage_->panel()->ShowTransfer(report);
  if (report.inProgress) return;
  // A finished transfer may have changed the console and the job history, so both are read again;
  // the jobs only when their tab is in view and the transfer was not a read-back.
  RefreshConsole();
  if (report.kind != TransferReport::Kind::kReadBack && tabs_->currentWidget() == jobsPage_) {
    RefreshJobs();
  }
}

void MainWindow::RefreshConsole() {
  handle_.Post([this](BridgeSession& session) {
    ConsoleState console = ConsoleState::Take(session);
    QMetaObject::invokeMethod(
        this, [this, console = std::move(console)] { loopPage_->panel()->SetConsole(console); },
        Qt::QueuedConnection);
  });
}

void MainWindow::RefreshJobs() {
  handle_.Post([this](BridgeSession& session) {
    // The history is read from the log file on the loop thread, JobHistory::kDays days back from
    // now.
    std::vector<JobHistoryEntry> jobs =
        JobHistory::Read(session.app().log().LogPath(), JobHistory::kDays, Clock::System());
    const bool logKept = session.app().config().GetAvailableLogs();
    QMetaObject::invokeMethod(
        this,
        [this, jobs = std::move(jobs), logKept]() mutable {
          jobsPage_->SetJobs(std::move(jobs), logKept);
          emit jobsShown();
        },
        Qt::QueuedConnection);
  });
}

void MainWindow::ShowJobKeys(const JobHistoryEntry& job) {
  // A job without a copy has no keys to load, and no jobKeysShown is emitted.
  if (job.copyPath.empty()) return;
  const QString title = QString::fromStdString(job.job + ", " + job.time);
  handle_.Post([this, path = job.copyPath, title](BridgeSession& session) {
    KeysSnapshot keys;
    const bool loaded = session.bridge().driver().LoadKeys(path, keys);
    // The job stays in view until the bridge writes or reads keys after this moment.
    const std::uint64_t generation = session.keys().generation();
    QMetaObject::invokeMethod(
        this,
        [this, loaded, keys = std::move(keys), title, generation]() mutable {
          if (loaded) {
            keysView_->ShowJob(std::move(keys), title);
            // Raising keysGeneration_ to the generation at load time makes PollKeys skip the live
            // keys until the bridge writes or reads new ones; max keeps it from going back.
            keysGeneration_ = std::max(keysGeneration_, generation);
          }
          emit jobKeysShown(loaded);
        },
        Qt::QueuedConnection);
  });
}

void MainWindow::StartLoop() {
  handle_.Post([](BridgeSession& session) { session.dialog().Start(); });
}

void MainWindow::StopLoop() {
  // Set first, so the loop line shows it once the loop reports that it has stopped.
  stopReason_ = "by the operator";
  // The loop thread may be in a transfer, which it finishes before it takes the Stop: the bridge
  // says so at once (activity log and loopStopping), from this thread.
  handle_.AnnounceStop();
  handle_.Post([](BridgeSession& session) { session.dialog().Stop(); });
  // The page shows the settings in force now: the suite may have changed them meanwhile.
  Refresh();
}

void MainWindow::HideWindow() {
  if (tray_->minimiseToTray()) {
    hide();
  } else {
    showMinimized();
  }
}

void MainWindow::ShowWindow() {
  showNormal();
  raise();
  activateWindow();
}

void MainWindow::Accept(const SettingsValues& values) {
  // Locked at once so the values cannot change while the loop thread takes them over; ShowState or
  // the failure path below unlocks them again.
  settingsPage_->SetEditable(false, "Taking the settings over");
  const bool posted = handle_.Post([this, values](BridgeSession& session) {
    std::string reason;
    const bool accepted = session.Accept(values, reason);
    // The state is taken after Accept whether it succeeded or not, so the page shows the settings
    // in force.
    BridgeState state = BridgeState::Take(session);
    QMetaObject::invokeMethod(
        this,
        [this, accepted, reason, state = std::move(state)] {
          if (!accepted) ShowMessage("Settings", Text(reason));
          ShowState(state);
          emit acceptDone(accepted);
        },
        Qt::QueuedConnection);
  });
  if (!posted) {
    ShowMessage("Settings", "The bridge is not running: the settings cannot be taken over");
    // Restores the editable state that SetRunning derives from the flags.
    SetRunning(running_);
  }
}

void MainWindow::RunDiagnostic(const DiagnosticCommand& command) {
  const QString name = Text(command.name);
  // The question is asked only when message boxes are on; without them the command runs without
  // asking.
  if (!command.question.empty() && messageBoxes_ &&
      QMessageBox::question(this, name, Text(command.question)) != QMessageBox::Yes) {
    return;
  }
  loopPage_->SetDiagnosticRunning(name, true);
  // The command talks to the console: it runs on the loop thread between two ticks, and its
  // result comes back as a message.
  const bool posted = handle_.Post([this, name](BridgeSession& session) {
    const bool ok = session.dialog().RunDiagnostic(name.toStdString());
    QMetaObject::invokeMethod(
        this,
        [this, name, ok] {
          loopPage_->SetDiagnosticRunning(name, false);
          emit diagnosticDone(name, ok);
        },
        Qt::QueuedConnection);
  });
  // Nothing attached: the task was dropped, so the button is given back at once.
  if (!posted) loopPage_->SetDiagnosticRunning(name, false);
}

void MainWindow::SaveFile() {
  // The file is written on the loop thread, between two ticks; its outcome goes to the log and,
  // when the template is the trouble, to the title.
  handle_.Post([this](BridgeSession& session) {
    const bool ok = session.dialog().SaveFile();
    QMetaObject::invokeMethod(
        this, [this, ok] { emit saveFileDone(ok); }, Qt::QueuedConnection);
  });
}

void MainWindow::ShowMessage(const QString& caption, const QString& text) {
  // lastMessage_ keeps the latest text as "caption: text", or the text alone when there is no
  // caption.
  lastMessage_ = caption.isEmpty() ? text : caption + ": " + text;
  loopPage_->AddMessage(caption, text);
  if (!messageBoxes_) return;
  // Never modal: the operator reads it while the bridge goes on.
  auto* box = new QMessageBox(QMessageBox::Information, caption.isEmpty() ? windowTitle() : caption,
                              text, QMessageBox::Ok, this);
  // Deleted when closed rather than piling up under the window until it goes.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

void MainWindow::PollKeys() {
  InkKeyMonitor::State state;
  // No bridge, or nothing new since keysGeneration_: the view keeps what it shows, a loaded job
  // included.
  if (!handle_.ReadKeys(state, keysGeneration_)) return;
  keysGeneration_ = state.generation;
  keysView_->SetKeys(std::move(state));
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_->minimiseToTray()) {
    // Into the notification area instead of the task bar; the icon brings it back.
    QTimer::singleShot(0, this, [this] {
      tray_->ShowIcon();
      hide();
    });
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Each time the window comes up, it asks for the current state if a bridge is attached.
  if (connected_) Refresh();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing the window ends the program: the loop stops, the links close and the switch box's
  // companion program ends with the bridge.
  notification_->hide();
  event->accept();
  QCoreApplication::quit();
}

}  // namespace inkbridge
