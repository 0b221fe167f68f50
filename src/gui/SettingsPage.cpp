/*
 * Builds the settings form and moves values between it and SettingsValues. Fill loads a
 * BridgeState into the widgets and keeps its AppFolders. ApplyTexts sets the captions and tooltips
 * from a LanguageTable. Collect reads the widgets back and validates them. The Accept button runs
 * Collect and then emits either problem or acceptRequested. kFolderFields ties each folder row, by
 * index, to its caption key, its help key and the SettingsValues member it edits. The same index
 * is used in Fill, ApplyTexts and Collect.
 */
#include "gui/SettingsPage.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/PressSystem.h"

namespace inkbridge {

namespace {

// value is a pointer to member, so one loop can read or write every folder field of any
// SettingsValues.
struct FolderField {
  const char* labelKey;
  const char* helpKey;
  std::string SettingsValues::*value;
};

// The folders in the order the page shows them.
const FolderField kFolderFields[SettingsPage::kFolderCount] = {
    {"ST_PRESET_LOOP", "INI_DIR_PRESET", &SettingsValues::pathPresetRcv},
    {"ST_SEND_LOOP", "INI_DIR_SP", &SettingsValues::pathLoopKeysSnd},
    {"ST_RECEIVE_LOOP", "INI_DIR_RP", &SettingsValues::pathLoopKeysRcv},
    {"ST_SENDSCAN_LOOP", "INI_DIR_SS", &SettingsValues::pathScanSnd},
    {"ST_RECEIVESCAN_LOOP", "INI_DIR_RS", &SettingsValues::pathScanRcv},
    {"ST_COMMAND_LOOP", "INI_DIR_COMMAND", &SettingsValues::pathCommands},
    {"ST_KEYS_LOOP", "INI_DIR_KEYS", &SettingsValues::pathCurrentJob},
    {"ST_SYNCHRONIZE", "INI_DIR_SYNCHRONIZE", &SettingsValues::pathSynchronize},
};

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// Help texts begin with a line break to sit under their key in the INI file.
QString Help(const LanguageTable& languages, const char* key) {
  return Text(languages.Lookup(key)).trimmed();
}

// MatchFixedString compares without case. A non-empty value that is not in the list is added and
// selected, so a saved value survives Fill. An empty value selects nothing (index -1).
void SelectText(QComboBox* box, const QString& text) {
  int index = box->findText(text, Qt::MatchFixedString);
  if (index < 0 && !text.isEmpty()) {
    box->addItem(text);
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
}

}  // namespace

SettingsPage::SettingsPage(QWidget* parent)
    : QWidget(parent),
      systemLabel_(new QLabel(this)),
      system_(new QComboBox(this)),
      languageLabel_(new QLabel(this)),
      language_(new QComboBox(this)),
      scanSystemLabel_(new QLabel("Scan System", this)),
      scanSystem_(new QComboBox(this)),
      com1Label_(new QLabel(this)),
      com1_(new QLineEdit(this)),
      com2Label_(new QLabel(this)),
      com2_(new QLineEdit(this)),
      units_(new QLabel(this)),
      keys_(new QLabel(this)),
      perfector_(new QLabel(this)),
      accept_(new QPushButton(this)),
      lockReason_(new QLabel(this)) {
  // Scan systems are added in the order of ScanSystemNames, because the stored value is the index
  // into this list.
  for (const std::string& name : SettingsValues::ScanSystemNames())
    scanSystem_->addItem(Text(name));

  auto* grid = new QGridLayout;
  int row = 0;
  grid->addWidget(systemLabel_, row, 0);
  // row++ is a post-increment, so the label and its field share a row before the next row begins.
  grid->addWidget(system_, row++, 1, 1, 2);
  grid->addWidget(languageLabel_, row, 0);
  grid->addWidget(language_, row++, 1, 1, 2);
  grid->addWidget(scanSystemLabel_, row, 0);
  grid->addWidget(scanSystem_, row++, 1, 1, 2);
  grid->addWidget(com1Label_, row, 0);
  grid->addWidget(com1_, row++, 1);
  grid->addWidget(com2Label_, row, 0);
  grid->addWidget(com2_, row++, 1);
  for (int i = 0; i < kFolderCount; ++i) {
    FolderRow folder{new QLabel(this), new QLineEdit(this), new QPushButton(this)};
    grid->addWidget(folder.label, row, 0);
    grid->addWidget(folder.edit, row, 1);
    grid->addWidget(folder.browse, row++, 2);
    // i is captured by value, so each Browse button opens the picker for its own row.
    connect(folder.browse, &QPushButton::clicked, this, [this, i] { Browse(i); });
    folders_.push_back(folder);
  }
  grid->setColumnStretch(1, 1);

  auto* press = new QHBoxLayout;
  press->addWidget(units_);
  press->addSpacing(24);
  press->addWidget(keys_);
  press->addSpacing(24);
  press->addWidget(perfector_);
  press->addStretch(1);
  press->addWidget(accept_);

  lockReason_->setStyleSheet("color: #9a6700; font-weight: bold");
  // The label stays hidden until SetEditable locks the page with a reason.
  lockReason_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lockReason_);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(press);

  connect(system_, &QComboBox::currentTextChanged, this, [this] { ShowSynchronizeRow(); });
  // Collect refuses bad input here. In that case only problem is emitted and acceptRequested is
  // not.
  connect(accept_, &QPushButton::clicked, this, [this] {
    SettingsValues values;
    QString reason;
    if (!Collect(values, reason)) {
      emit problem(reason);
      return;
    }
    emit acceptRequested(values);
  });
}

void SettingsPage::Fill(const BridgeState& state) {
  // The folders are kept for Collect's check and for Browse's start folder.
  appFolders_ = state.folders;
  const SettingsValues& v = state.settings;
  // Clearing and refilling the system box fires currentTextChanged. The call at the end still sets
  // the synchronize row for the final selection.
  system_->clear();
  for (const std::string& s : state.systems) system_->addItem(Text(s));
  SelectText(system_, Text(v.system));
  language_->clear();
  for (const std::string& name : state.languages) language_->addItem(Text(name));
  SelectText(language_, Text(v.lang));
  scanSystem_->setCurrentIndex(v.scanSystem);
  com1_->setText(QString::number(v.com1));
  com2_->setText(QString::number(v.com2));
  for (int i = 0; i < kFolderCount; ++i) {
    folders_[static_cast<std::size_t>(i)].edit->setText(Text(v.*kFolderFields[i].value));
  }
  units_->setText(QString("Units: %1").arg(state.units));
  keys_->setText(QString("Keys: %1").arg(state.inkKeys));
  perfector_->setText(
      QString("Perfector: %1").arg(state.perfector == 0 ? state.units : state.perfector));
  ShowSynchronizeRow();
}

void SettingsPage::ApplyTexts(const LanguageTable& languages) {
  systemLabel_->setText(Text(languages.ControlCaption("ST_SYSTEM")));
  systemLabel_->setToolTip(Help(languages, "INI_SYSTEM"));
  languageLabel_->setText(Text(languages.ControlCaption("ST_LANGUAGE")));
  languageLabel_->setToolTip(Help(languages, "INI_LANG"));
  com1Label_->setText(Text(languages.ControlCaption("ST_COM_LOOP")));
  com1Label_->setToolTip(Help(languages, "INI_COM"));
  com2Label_->setText(Text(languages.ControlCaption("ST_COM_LOOP2")));
  com2Label_->setToolTip(Help(languages, "INI_COM2"));
  units_->setToolTip(Help(languages, "INI_UNITS"));
  perfector_->setToolTip(Help(languages, "INI_PERFECTOR"));
  const QString browse = Text(languages.Lookup("BT_BROWSE"));
  for (int i = 0; i < kFolderCount; ++i) {
    FolderRow& row = folders_[static_cast<std::size_t>(i)];
    row.label->setText(Text(languages.ControlCaption(kFolderFields[i].labelKey)));
    row.label->setToolTip(Help(languages, kFolderFields[i].helpKey));
    // The field shares the label's help text, so hovering over either shows it.
    row.edit->setToolTip(row.label->toolTip());
    row.browse->setText(browse);
  }
  accept_->setText(Text(languages.ControlCaption("BT_ACCEPT")));
  pickerTitle_ = Text(languages.Lookup("MSG_2"));
}

void SettingsPage::SetEditable(bool editable, const QString& why) {
  lockReason_->setText(why);
  // The reason appears only while the page is locked and the reason is not empty.
  lockReason_->setVisible(!editable && !why.isEmpty());
  for (QWidget* w :
       std::initializer_list<QWidget*>{system_, language_, scanSystem_, com1_, com2_, accept_}) {
    w->setEnabled(editable);
  }
  for (FolderRow& row : folders_) {
    row.edit->setEnabled(editable);
    row.browse->setEnabled(editable);
  }
}

// The steps run in order: system, language, scan system, ports, folders, then the cross-check. A
// bad port returns at once, leaving the later members of values unset.
bool SettingsPage::Collect(SettingsValues& values, QString& problem) const {
  values.system = system_->currentText().toStdString();
  values.lang = language_->currentText().toStdString();
  values.scanSystem = scanSystem_->currentIndex();
  const std::pair<QLineEdit*, int SettingsValues::*> ports[] = {{com1_, &SettingsValues::com1},
                                                                {com2_, &SettingsValues::com2}};
  const QLabel* portLabels[] = {com1Label_, com2Label_};
  for (std::size_t i = 0; i < 2; ++i) {
    const QString text = ports[i].first->text();
    if (!SettingsValues::ParsePort(text.toStdString(), values.*ports[i].second)) {
      // For example, COM Port set to "x" gives "COM Port: "x" is not a serial port number (0 to "
      // followed by kHighestPort and ")".
      problem = QString("%1: \"%2\" is not a serial port number (0 to %3)")
                    .arg(portLabels[i]->text(), text)
                    .arg(SettingsValues::kHighestPort);
      return false;
    }
  }
  for (int i = 0; i < kFolderCount; ++i) {
    values.*kFolderFields[i].value =
        folders_[static_cast<std::size_t>(i)].edit->text().trimmed().toStdString();
  }
  // Problem is given the application folders and every system listed in the box. A non-empty
  // answer refuses the values.
  const std::string reason = values.Problem(appFolders_, [this] {
    std::vector<std::string> systems;
    for (int i = 0; i < system_->count(); ++i)
      systems.push_back(system_->itemText(i).toStdString());
    return systems;
  }());
  if (!reason.empty()) {
    problem = Text(reason);
    return false;
  }
  return true;
}

void SettingsPage::Browse(int index) {
  QLineEdit* edit = folders_[static_cast<std::size_t>(index)].edit;
  // The picker starts at the folder that AppFolders::Configured derives from the field's current
  // text.
  const QString start = Text(appFolders_.Configured(edit->text().toStdString()));
  const QString chosen = QFileDialog::getExistingDirectory(this, pickerTitle_, start);
  // Cancelling the dialog returns an empty string and leaves the field as it was.
  if (!chosen.isEmpty()) edit->setText(chosen);
}

void SettingsPage::ShowSynchronizeRow() {
  const bool manLoopLink =
      PressSystem::Is(system_->currentText().toStdString(), PressSystem::kManLoopLink);
  // kSynchronizeFolder is index 7, the ST_SYNCHRONIZE entry of kFolderFields. Its row is shown
  // only while the MAN LoopLink system is selected.
  FolderRow& row = folders_[kSynchronizeFolder];
  row.label->setVisible(manLoopLink);
  row.edit->setVisible(manLoopLink);
  row.browse->setVisible(manLoopLink);
}

}  // namespace inkbridge
