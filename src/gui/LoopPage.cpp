/*
 * Builds the loop tab and keeps its controls in step with the bridge. SetLoopState enables Start,
 * Stop, Save File and the diagnostic buttons from the connected and running flags, and
 * SetDiagnostics replaces the diagnostic buttons with each new command list. The buttons only emit
 * signals; the window does the work and reports back through SetDiagnosticRunning.
 */
#include "gui/LoopPage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace inkbridge {

LoopPage::LoopPage(QWidget* parent)
    : QWidget(parent),
      state_(new QLabel(this)),
      start_(new QPushButton("Start", this)),
      stop_(new QPushButton("Stop", this)),
      hide_(new QPushButton(this)),
      saveFile_(new QPushButton("Save File", this)),
      diagnostics_(new QGroupBox("Console commands", this)),
      noDiagnostics_(new QLabel("This console offers no commands.", diagnostics_)),
      panel_(new StatePanel(this)) {
  QFont big = state_->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  state_->setFont(big);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(start_);
  buttons->addWidget(stop_);
  buttons->addWidget(saveFile_);
  buttons->addStretch(1);
  buttons->addWidget(hide_);

  auto* diagnosticsLayout = new QHBoxLayout(diagnostics_);
  diagnosticsLayout->addWidget(noDiagnostics_);
  diagnosticsLayout->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(state_);
  layout->addLayout(buttons);
  layout->addWidget(diagnostics_);
  layout->addWidget(panel_, 1);

  connect(start_, &QPushButton::clicked, this, &LoopPage::startRequested);
  connect(stop_, &QPushButton::clicked, this, &LoopPage::stopRequested);
  connect(hide_, &QPushButton::clicked, this, &LoopPage::hideRequested);
  connect(saveFile_, &QPushButton::clicked, this, &LoopPage::saveFileRequested);
  // Until the window says otherwise, Save File is hidden and the page shows no bridge.
  SetSaveFileOffered(false);
  SetLoopState(false, false);
}

void LoopPage::ApplyTexts(const LanguageTable& languages) {
  hide_->setText(QString::fromStdString(languages.ControlCaption("BT_HIDE")));
}

void LoopPage::SetLoopState(bool connected, bool running, const QString& why) {
  start_->setEnabled(connected && !running);
  stop_->setEnabled(connected && running);
  saveFile_->setEnabled(connected);
  for (QPushButton* button : diagnosticButtons_) button->setEnabled(connected);
  QString text;
  if (!connected) {
    text = "The bridge is not running";
  } else {
    text = running ? "Loop running" : "Loop stopped";
  }
  state_->setText(why.isEmpty() ? text : text + ": " + why);
  // Green only while the loop runs with no remark: connected, running and why "stopping after the
  // transfer in progress" reads "Loop running: stopping after the transfer in progress" in the
  // other colour.
  state_->setStyleSheet(running && why.isEmpty() ? "color: #1a7f37" : "color: #9a6700");
}

void LoopPage::SetSaveFileOffered(bool offered) {
  saveFile_->setVisible(offered);
}

void LoopPage::SetDiagnostics(const std::vector<DiagnosticCommand>& commands) {
  // Deleting a button also takes it out of the layout, so only the label and the stretch remain
  // before the new ones go in.
  for (QPushButton* button : diagnosticButtons_) delete button;
  diagnosticButtons_.clear();
  auto* layout = static_cast<QHBoxLayout*>(diagnostics_->layout());
  noDiagnostics_->setVisible(commands.empty());
  int at = 0;
  for (const DiagnosticCommand& command : commands) {
    auto* button = new QPushButton(QString::fromStdString(command.name), diagnostics_);
    connect(button, &QPushButton::clicked, this,
            [this, command] { emit diagnosticRequested(command); });
    // Inserting at 0, 1, 2 and so on keeps the commands' order and puts them ahead of the label
    // and the stretch.
    layout->insertWidget(at++, button);
    diagnosticButtons_.push_back(button);
  }
}

void LoopPage::SetDiagnosticRunning(const QString& name, bool running) {
  for (QPushButton* button : diagnosticButtons_) {
    // Matching both the plain caption and the one with trailing dots lets the same call mark and
    // unmark; every button is disabled while one command runs.
    if (button->text() == name || button->text() == name + "...") {
      button->setText(running ? name + "..." : name);
    }
    button->setEnabled(!running);
  }
}

}  // namespace inkbridge
