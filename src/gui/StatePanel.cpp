/*
 * Fills the operator's status panel. Four selectable, word-wrapped lines show the console, the
 * last transfer, the last read-back and what is awaited. Below them is a list of messages capped
 * at kMaxMessages. Lines that report a failure are coloured red.
 */
#include "gui/StatePanel.h"

#include <QDateTime>
#include <QFormLayout>
#include <QVBoxLayout>

namespace inkbridge {

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

QString TimeOf(std::int64_t seconds) {
  // Converts Unix seconds to local time, for example "2024-01-31 14:05:09".
  return QDateTime::fromSecsSinceEpoch(seconds).toString("yyyy-MM-dd hh:mm:ss");
}

QLabel* Line(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  return label;
}

}  // namespace

StatePanel::StatePanel(QWidget* parent)
    : QWidget(parent),
      console_(Line(this)),
      transfer_(Line(this)),
      readBack_(Line(this)),
      waiting_(Line(this)),
      messages_(new QListWidget(this)) {
  auto* form = new QFormLayout;
  form->addRow("Console:", console_);
  form->addRow("Last transfer:", transfer_);
  form->addRow("Last read-back:", readBack_);
  form->addRow("Waiting:", waiting_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(form);
  layout->addWidget(new QLabel("Messages, newest first", this));
  layout->addWidget(messages_, 1);

  console_->setText("not known yet");
  transfer_->setText("none since the bridge started");
  readBack_->setText("none since the bridge started");
  SetWaiting(QString());
}

void StatePanel::SetConsole(const ConsoleState& console) {
  console_->setText(Text(console.system) + ", " + Text(console.device) + ": " +
                    (console.linkOpen ? "link open" : "link not open"));
  // An empty style sheet restores the default colour once the link is open again.
  console_->setStyleSheet(console.linkOpen ? "" : "color: #cf222e");
}

void StatePanel::ShowTransfer(const TransferReport& report) {
  const bool readBack = report.kind == TransferReport::Kind::kReadBack;
  // A read-back fills its own line and leaves out the job and kind, so the two kinds never
  // overwrite each other.
  QLabel* line = readBack ? readBack_ : transfer_;
  QString text = TimeOf(report.time) + "  ";
  if (!readBack) text += Text(report.job) + " (" + TransferReport::KindName(report.kind) + ")  ";
  text += report.inProgress ? QString("in progress") : Text(report.result);
  line->setText(text);
  // Only a finished transfer that failed turns red. One still in progress never does.
  line->setStyleSheet(report.inProgress || report.succeeded ? "" : "color: #cf222e");
}

void StatePanel::SetWaiting(const QString& what) {
  waiting_->setText(what.isEmpty() ? QString("nothing") : what);
}

void StatePanel::AddMessage(const QString& caption, const QString& text) {
  const QString when = QDateTime::currentDateTime().toString("hh:mm:ss");
  QString line = when + "  " + (caption.isEmpty() ? QString() : caption + ": ") + text;
  // Line breaks are flattened so each message takes one row of the list.
  line.replace('\n', ' ');
  messages_->insertItem(0, line);
  while (messages_->count() > kMaxMessages) delete messages_->takeItem(messages_->count() - 1);
}

}  // namespace inkbridge
