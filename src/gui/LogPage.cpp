/*
 * Lays out the log tab: a row with the frame switch and the find field above the LogView, which
 * takes the remaining height. The switch drives LogView::SetShowFrames directly; the field
 * searches from the top on each edit and onward from the current place on Enter.
 */
#include "gui/LogPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace inkbridge {

LogPage::LogPage(QWidget* parent)
    : QWidget(parent),
      frames_(new QCheckBox("Frame records", this)),
      find_(new QLineEdit(this)),
      view_(new LogView(this)) {
  frames_->setChecked(view_->showFrames());
  frames_->setToolTip("The bytes exchanged with the console");
  find_->setPlaceholderText("Find");
  find_->setClearButtonEnabled(true);

  auto* bar = new QHBoxLayout;
  bar->addWidget(frames_);
  bar->addStretch(1);
  bar->addWidget(new QLabel("Find:", this));
  bar->addWidget(find_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(bar);
  layout->addWidget(view_, 1);

  connect(frames_, &QCheckBox::toggled, view_, &LogView::SetShowFrames);
  connect(find_, &QLineEdit::textEdited, this, [this] { Search(true); });
  connect(find_, &QLineEdit::returnPressed, this, [this] { Search(false); });
}

void LogPage::Search(bool fromTop) {
  const bool found = view_->Find(find_->text(), fromTop);
  // An empty style sheet restores the normal look; a miss tints the field.
  find_->setStyleSheet(found ? "" : "background: #ffebe9");
}

}  // namespace inkbridge
