#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <vector>

#include "gui/BridgeState.h"
#include "i18n/LanguageTable.h"

namespace inkbridge {

// The settings page: the system, the language, the scan system, the two serial ports and the
// exchange folders, with the unit configuration shown beside them. "Accept" hands the values on;
// what the operator typed wrong is refused here, before anything is saved.
class SettingsPage : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsPage(QWidget* parent = nullptr);

  void Fill(const BridgeState& state);
  void ApplyTexts(const LanguageTable& languages);
  // why: shown above the fields while they are locked, so the operator knows what to do.
  void SetEditable(bool editable, const QString& why = QString());

  // The values on the page; false with the reason when one cannot be taken.
  bool Collect(SettingsValues& values, QString& problem) const;

  QComboBox* systemBox() const { return system_; }
  QComboBox* languageBox() const { return language_; }
  QComboBox* scanSystemBox() const { return scanSystem_; }
  QLineEdit* com1Edit() const { return com1_; }
  QLineEdit* com2Edit() const { return com2_; }
  QPushButton* acceptButton() const { return accept_; }
  QLabel* lockReason() const { return lockReason_; }
  // The folder fields in the order of SettingsPage::FolderKeys.
  QLineEdit* folderEdit(int index) const { return folders_[static_cast<std::size_t>(index)].edit; }
  QLabel* folderLabel(int index) const { return folders_[static_cast<std::size_t>(index)].label; }
  QPushButton* browseButton(int index) const {
    return folders_[static_cast<std::size_t>(index)].browse;
  }
  QLabel* unitsLabel() const { return units_; }
  QLabel* keysLabel() const { return keys_; }
  QLabel* perfectorLabel() const { return perfector_; }
  QString folderPickerTitle() const { return pickerTitle_; }

  static constexpr int kFolderCount = 8;
  static constexpr int kSynchronizeFolder = 7;

 signals:
  void acceptRequested(const SettingsValues& values);
  void problem(const QString& text);

 private:
  struct FolderRow {
    QLabel* label = nullptr;
    QLineEdit* edit = nullptr;
    QPushButton* browse = nullptr;
  };
  void Browse(int index);
  void ShowSynchronizeRow();

  QLabel* systemLabel_;
  QComboBox* system_;
  QLabel* languageLabel_;
  QComboBox* language_;
  QLabel* scanSystemLabel_;
  QComboBox* scanSystem_;
  QLabel* com1Label_;
  QLineEdit* com1_;
  QLabel* com2Label_;
  QLineEdit* com2_;
  std::vector<FolderRow> folders_;
  QLabel* units_;
  QLabel* keys_;
  QLabel* perfector_;
  QPushButton* accept_;
  QLabel* lockReason_;
  QString pickerTitle_;
  AppFolders appFolders_;
};

}  // namespace inkbridge
