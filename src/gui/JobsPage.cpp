/*
 * Lists the jobs the caller hands to SetJobs in a read-only table and turns clicks into signals.
 * Refresh and each showing of the page emit refreshRequested, Show keys and a double-click emit
 * showKeysRequested, and a selected row emits jobSelected with its entry. Open folder is handled
 * here: it opens the parent folder of the job's copy in Logs. jobs_ and the table rows stay in the
 * same order, so a row index is also an index into jobs_.
 */
#include "gui/JobsPage.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // Selectable and enabled, but not editable.
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

}  // namespace

JobsPage::JobsPage(QWidget* parent)
    : QWidget(parent),
      summary_(new QLabel(this)),
      table_(new QTableWidget(0, kColumns, this)),
      refresh_(new QPushButton("Refresh", this)),
      openFolder_(new QPushButton("Open folder", this)),
      showKeys_(new QPushButton("Show keys", this)) {
  table_->setHorizontalHeaderLabels({"Time", "Job", "Kind", "Result", "Units"});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(kJob, QHeaderView::Stretch);
  table_->horizontalHeader()->setSectionResizeMode(kResult, QHeaderView::Stretch);
  openFolder_->setToolTip("The folder of the job's copy in Logs: the job as it was sent");

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(summary_, 1);
  buttons->addWidget(refresh_);
  buttons->addWidget(showKeys_);
  buttons->addWidget(openFolder_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(table_, 1);

  connect(refresh_, &QPushButton::clicked, this, &JobsPage::refreshRequested);
  connect(table_, &QTableWidget::itemSelectionChanged, this, &JobsPage::OnSelection);
  connect(showKeys_, &QPushButton::clicked, this, &JobsPage::showKeysRequested);
  connect(table_, &QTableWidget::cellDoubleClicked, this, &JobsPage::showKeysRequested);
  connect(openFolder_, &QPushButton::clicked, this, [this] {
    const QString folder = SelectedFolder();
    if (!folder.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  });
  // Starts with an empty list, which also sets the summary and disables both buttons.
  SetJobs({});
}

void JobsPage::SetJobs(std::vector<JobHistoryEntry> jobs, bool logKept) {
  jobs_ = std::move(jobs);
  // The selection is cleared before the rows change, and OnSelection at the end then disables the
  // buttons until a row is chosen.
  table_->clearSelection();
  table_->setRowCount(static_cast<int>(jobs_.size()));
  int row = 0;
  for (const JobHistoryEntry& job : jobs_) {
    table_->setItem(row, kTime, Cell(QString::fromStdString(job.time)));
    table_->setItem(row, kJob, Cell(QString::fromStdString(job.job)));
    table_->setItem(row, kKind, Cell(TransferReport::KindName(job.kind)));
    QTableWidgetItem* result = Cell(QString::fromStdString(job.result));
    // No unit taken is the one thing an operator must not miss.
    if (job.units == 0) result->setForeground(QColor(207, 34, 46));
    table_->setItem(row, kResult, result);
    table_->setItem(row, kUnits, Cell(QString::number(job.units)));
    ++row;
  }
  table_->resizeColumnToContents(kTime);
  // With the log off an empty list says nothing of the press: the operator is told why.
  if (!jobs_.empty()) {
    summary_->setText(
        QString("Jobs written in the last %1 days, newest first").arg(JobHistory::kDays));
  } else if (!logKept) {
    summary_->setText(
        "The activity log is off (AvailableLogs=0), and the jobs are read from it: no job is "
        "listed");
  } else {
    summary_->setText(QString("No job was written in the last %1 days").arg(JobHistory::kDays));
  }
  OnSelection();
}

QString JobsPage::SelectedFolder() const {
  const int row = table_->currentRow();
  // currentRow can stay set after the selection is cleared, so an empty selection is checked as
  // well.
  if (row < 0 || row >= static_cast<int>(jobs_.size()) || table_->selectedItems().isEmpty()) {
    return QString();
  }
  const std::string& copy = jobs_[static_cast<std::size_t>(row)].copyPath;
  // A job without a copy path has no folder, which disables both Open folder and Show keys.
  return copy.empty() ? QString() : QString::fromStdString(FileSystem::Parent(copy));
}

void JobsPage::OnSelection() {
  openFolder_->setEnabled(!SelectedFolder().isEmpty());
  // Show keys follows Open folder: both need the job's copy in Logs.
  showKeys_->setEnabled(openFolder_->isEnabled());
  const int row = table_->currentRow();
  if (row < 0 || row >= static_cast<int>(jobs_.size()) || table_->selectedItems().isEmpty()) {
    // Nothing is emitted when the selection becomes empty.
    return;
  }
  emit jobSelected(jobs_[static_cast<std::size_t>(row)]);
}

void JobsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The list is requested again each time the page is shown.
  emit refreshRequested();
}

}  // namespace inkbridge
