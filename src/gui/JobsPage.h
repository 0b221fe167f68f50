#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <vector>

#include "app/JobHistory.h"

namespace inkbridge {

// The jobs of the last days, newest first, as the bridge kept them in Logs: when, which job,
// preset or update, what the suite was answered and how many units the console took. Selecting
// one shows its keys; its copy's folder opens in the desktop's file manager.
class JobsPage : public QWidget {
  Q_OBJECT

 public:
  explicit JobsPage(QWidget* parent = nullptr);

  // logKept: whether the activity log, where the history is read from, is written at all.
  void SetJobs(std::vector<JobHistoryEntry> jobs, bool logKept = true);
  const std::vector<JobHistoryEntry>& jobs() const { return jobs_; }
  // The folder that holds the selected job's copy; empty when no job with a copy is selected.
  QString SelectedFolder() const;

  QTableWidget* table() const { return table_; }
  QLabel* summary() const { return summary_; }
  QPushButton* openFolderButton() const { return openFolder_; }
  QPushButton* showKeysButton() const { return showKeys_; }

  enum Column { kTime, kJob, kKind, kResult, kUnits, kColumns };

 signals:
  // The page is shown: its list is to be read again.
  void refreshRequested();
  void jobSelected(const JobHistoryEntry& job);
  // "Show keys" or a double click: the key view is to come to the front.
  void showKeysRequested();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnSelection();

  QLabel* summary_;
  QTableWidget* table_;
  QPushButton* refresh_;
  QPushButton* openFolder_;
  QPushButton* showKeys_;
  std::vector<JobHistoryEntry> jobs_;
};

}  // namespace inkbridge
