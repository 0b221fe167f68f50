/*
 * Draws, for each unit, the ink keys last written to the console beside the keys read back after
 * that write, and answers hover queries about them. Every count, position and mark comes from
 * state_ through ReadAfterWrite. A read-back whose order is not above the write's therefore adds
 * no units, keys, bars or mismatch marks. Geometry is recomputed from the current width on each
 * call, and ChartRect, KeyCentre and ToolTipAt share one slot width: the chart width divided by
 * the key count.
 */
#include "gui/InkKeyView.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cctype>

namespace inkbridge {

namespace {

constexpr int kHeader = 44;
constexpr int kRowHeight = 88;
constexpr int kNameWidth = 120;
constexpr int kMargin = 8;
// A row is 88 high: 4 above the chart, a chart of 88 - 8 - 20 = 60, then this band for the marks
// and numbers.
constexpr int kAxisHeight = 20;  // the mismatch mark and the key numbers under a chart
constexpr int kLabelWidth = 22;  // room a key number needs
const QColor kMismatch(220, 30, 30);

std::string Lower(const std::string& text) {
  std::string out = text;
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

const UnitKeys* UnitAt(const KeysSnapshot* keys, int unit) {
  // No snapshot, or a unit past its end, gives null, which the callers draw as no bars.
  if (keys == nullptr || unit >= static_cast<int>(keys->units.size())) return nullptr;
  return &keys->units[static_cast<std::size_t>(unit)];
}

const UnitKeys* UnitAt(const std::optional<KeysSnapshot>& keys, int unit) {
  return UnitAt(keys ? &*keys : nullptr, unit);
}

float FractionAt(const UnitKeys* unit, int key) {
  // Fractions are clamped to 0..1 so a bar never leaves its chart; a key the unit lacks draws at
  // height 0.
  if (unit == nullptr || key >= static_cast<int>(unit->fractions.size())) return 0.0f;
  return std::clamp(unit->fractions[static_cast<std::size_t>(key)], 0.0f, 1.0f);
}

QString ValueAt(const UnitKeys* unit, int key) {
  if (unit == nullptr || key >= static_cast<int>(unit->values.size())) return "none";
  return QString::number(unit->values[static_cast<std::size_t>(key)]);
}

bool Differs(const UnitKeys* written, const UnitKeys* read, int key) {
  // Only a used written unit that has a read unit is compared. A key present on one side only
  // differs: 32 written values against 30 read ones marks keys 30 and 31 (counting from 0).
  if (written == nullptr || read == nullptr || !written->used) return false;
  const auto k = static_cast<std::size_t>(key);
  const bool inWritten = k < written->values.size();
  const bool inRead = k < read->values.size();
  if (inWritten != inRead) return true;
  return inWritten && written->values[k] != read->values[k];
}

// Every how many keys a number fits under the axis: 1, 2, 5, 10, 20, ...
int LabelStep(double slot) {
  // Takes the smallest step whose span of slots reaches kLabelWidth. A slot of 10.4 pixels spans
  // 10.4 for step 1, 20.8 for step 2 and 52 for step 5, so the step is 5.
  for (int step : {1, 2, 5, 10, 20, 50}) {
    if (slot * step >= kLabelWidth) return step;
  }
  return 100;
}

}  // namespace

InkKeyView::InkKeyView(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  setMouseTracking(true);
}

void InkKeyView::SetKeys(InkKeyMonitor::State state) {
  state_ = std::move(state);
  jobTitle_.clear();
  // sizeHint depends on the unit count, so the layout is told before the repaint.
  updateGeometry();
  update();
}

void InkKeyView::ShowJob(KeysSnapshot keys, const QString& title) {
  state_.written = std::move(keys);
  // A job from Logs has no read-back, so any earlier one is dropped rather than compared with it.
  state_.read.reset();
  jobTitle_ = title;
  updateGeometry();
  update();
}

QColor InkKeyView::InkColour(const std::string& separationName) {
  const std::string name = Lower(separationName);
  if (name == "cyan" || name == "c") return QColor(0, 160, 227);
  if (name == "magenta" || name == "m") return QColor(228, 0, 124);
  if (name == "yellow" || name == "y") return QColor(240, 200, 0);
  if (name == "black" || name == "k") return QColor(35, 35, 35);
  return QColor(150, 150, 150);
}

const KeysSnapshot* InkKeyView::ReadAfterWrite() const {
  if (!state_.read) return nullptr;
  // Keys read with nothing written yet are shown as they are; after a write only a later read
  // tells whether the console holds what it was sent.
  if (state_.written && state_.read->order <= state_.written->order) return nullptr;
  return &*state_.read;
}

int InkKeyView::UnitCount() const {
  std::size_t count = 0;
  if (state_.written) count = std::max(count, state_.written->units.size());
  if (const KeysSnapshot* read = ReadAfterWrite()) count = std::max(count, read->units.size());
  return static_cast<int>(count);
}

int InkKeyView::KeyCount(int unit) const {
  const UnitKeys* written = UnitAt(state_.written, unit);
  const UnitKeys* read = UnitAt(ReadAfterWrite(), unit);
  // Key counts come from the fractions, while Mismatches walks the values.
  return static_cast<int>(
      std::max(written ? written->fractions.size() : 0, read ? read->fractions.size() : 0));
}

std::vector<std::pair<int, int>> InkKeyView::Mismatches() const {
  std::vector<std::pair<int, int>> keys;
  for (int u = 0; u < UnitCount(); ++u) {
    const UnitKeys* written = UnitAt(state_.written, u);
    const UnitKeys* read = UnitAt(ReadAfterWrite(), u);
    if (written == nullptr || read == nullptr) continue;
    const std::size_t count = std::max(written->values.size(), read->values.size());
    for (std::size_t k = 0; k < count; ++k) {
      if (Differs(written, read, static_cast<int>(k))) keys.emplace_back(u, static_cast<int>(k));
    }
  }
  return keys;
}

QSize InkKeyView::sizeHint() const {
  // Leaves room for at least one row so the empty message fits; four units give 44 + 4 * 88 + 8 =
  // 404.
  return QSize(760, kHeader + std::max(1, UnitCount()) * kRowHeight + kMargin);
}

QRect InkKeyView::ChartRect(int unit) const {
  const int top = kHeader + unit * kRowHeight;
  return QRect(kMargin + kNameWidth, top + 4, width() - 2 * kMargin - kNameWidth,
               kRowHeight - 8 - kAxisHeight);
}

QPoint InkKeyView::KeyCentre(int unit, int key) const {
  const QRect chart = ChartRect(unit);
  // Takes at least one key so the slot division never divides by zero.
  const int keys = std::max(1, KeyCount(unit));
  const double slot = static_cast<double>(chart.width()) / keys;
  return QPoint(chart.left() + static_cast<int>((key + 0.5) * slot), chart.center().y());
}

QString InkKeyView::ToolTipAt(const QPoint& point) const {
  for (int u = 0; u < UnitCount(); ++u) {
    const QRect chart = ChartRect(u);
    const int keys = KeyCount(u);
    if (keys == 0 || point.x() < chart.left() || point.x() > chart.right() ||
        point.y() < chart.top() || point.y() > chart.bottom() + kAxisHeight) {
      continue;
    }
    const double slot = static_cast<double>(chart.width()) / keys;
    // Clamped so a point on the chart's right edge still maps to the last key.
    const int key = std::min(keys - 1, static_cast<int>((point.x() - chart.left()) / slot));
    const UnitKeys* written = UnitAt(state_.written, u);
    const UnitKeys* read = UnitAt(ReadAfterWrite(), u);
    // The name comes from the written unit whenever it exists, even if that name is empty;
    // paintEvent falls back to the read unit in that case.
    const UnitKeys* named = written != nullptr ? written : read;
    QString text = QString("Unit %1").arg(u + 1);
    if (named != nullptr && !named->separationName.empty()) {
      text += " (" + QString::fromStdString(named->separationName) + ")";
    }
    text +=
        QString(", key %1: written %2, read %3")
            .arg(key + 1)
            .arg(state_.written ? ValueAt(written, key) : QString("nothing yet"))
            .arg(ReadAfterWrite() != nullptr ? ValueAt(read, key) : QString("not read back yet"));
    return text;
  }
  return QString();
}

bool InkKeyView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = ToolTipAt(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
      // Returning true here keeps QWidget::event from handling the tooltip.
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
  }
  return QWidget::event(event);
}

QString InkKeyView::Caption(const std::optional<KeysSnapshot>& keys, const QString& what) const {
  if (!keys) return what + ": none yet";
  QString text =
      what + " " + QDateTime::fromSecsSinceEpoch(keys->time).toString("yyyy-MM-dd hh:mm:ss");
  if (!keys->source.empty()) {
    text += " (" + QFileInfo(QString::fromStdString(keys->source)).fileName() + ")";
  }
  if (!keys->succeeded) text += " FAILED";
  return text;
}

void InkKeyView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QColor text = palette().color(QPalette::Text);
  painter.setPen(text);
  QString caption;
  if (!jobTitle_.isEmpty()) {
    caption = "Job from Logs: " + jobTitle_ + " (as it was sent; nothing read back is shown)";
  } else {
    caption = Caption(state_.written, "Written") + "    ";
    // Once something was written, an older read is not captioned; only a read made after the write
    // is.
    caption += state_.written && ReadAfterWrite() == nullptr
                   ? QString("Read back: not read back yet")
                   : Caption(state_.read, "Read back");
  }
  painter.drawText(QRect(kMargin, 4, width() - 2 * kMargin, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   caption);
  painter.drawText(QRect(kMargin, 22, width() - 2 * kMargin, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   "Left bar of each key: written; right bar, outlined: read back after it; a red "
                   "mark: the two differ. Hover over a key for its values.");
  if (UnitCount() == 0) {
    painter.drawText(rect(), Qt::AlignCenter, "No keys were written or read yet");
    return;
  }

  const KeysSnapshot* readBack = ReadAfterWrite();
  QFont small = font();
  small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
  for (int u = 0; u < UnitCount(); ++u) {
    const UnitKeys* written = UnitAt(state_.written, u);
    const UnitKeys* read = UnitAt(readBack, u);
    // The name and side come from the written unit if it names its ink, otherwise from the read
    // one.
    const UnitKeys* named = written != nullptr && !written->separationName.empty() ? written : read;
    const std::string name = named != nullptr ? named->separationName : std::string();
    const QColor ink = InkColour(name);
    const QRect chart = ChartRect(u);

    painter.setPen(text);
    const QString side = named != nullptr ? (named->front ? "front" : "back") : "";
    painter.drawText(QRect(kMargin, chart.top() - 4, kNameWidth - 6, kRowHeight - 8),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QString("Unit %1\n%2\n%3")
                         .arg(u + 1)
                         .arg(name.empty() ? QString("(none)") : QString::fromStdString(name))
                         .arg(side));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(chart.adjusted(0, 0, -1, -1));

    const int keys = KeyCount(u);
    if (keys == 0) continue;
    const double slot = static_cast<double>(chart.width()) / keys;
    // Each slot holds two bars side by side: a slot of 19.5 gives 19.5 / 2 = 9, minus 1, so bars 8
    // wide, and never less than 1.
    const int barWidth = std::max(1, static_cast<int>(slot / 2) - 1);
    const int step = LabelStep(slot);
    QColor readFill = ink;
    readFill.setAlpha(110);
    for (int k = 0; k < keys; ++k) {
      const int x = chart.left() + static_cast<int>(k * slot);
      const int wh =
          static_cast<int>(FractionAt(written, k) * static_cast<float>(chart.height() - 2));
      const int rh = static_cast<int>(FractionAt(read, k) * static_cast<float>(chart.height() - 2));
      if (written != nullptr) {
        painter.fillRect(x + 1, chart.bottom() - wh, barWidth, wh, ink);
      }
      if (read != nullptr) {
        painter.setPen(ink.darker(150));
        painter.setBrush(readFill);
        // The read bar starts where the written one ends and is one pixel narrower, so its outline
        // stays inside the slot.
        painter.drawRect(x + 1 + barWidth, chart.bottom() - rh, barWidth - 1, rh);
        painter.setBrush(Qt::NoBrush);
      }
      if (Differs(written, read, k)) {
        painter.fillRect(x + 1, chart.bottom() + 2, 2 * barWidth, 4, kMismatch);
      }
      // Numbers every step-th key, counting from 1; with steps above 2, key 1 is numbered too, so
      // a step of 5 gives 1, 5, 10, and so on.
      if ((k + 1) % step == 0 || (step > 2 && k == 0)) {
        painter.setPen(text);
        painter.setFont(small);
        const int centre = chart.left() + static_cast<int>((k + 0.5) * slot);
        painter.drawText(QRect(centre - kLabelWidth, chart.bottom() + 6, 2 * kLabelWidth, 13),
                         Qt::AlignHCenter | Qt::AlignTop, QString::number(k + 1));
        painter.setFont(font());
      }
    }
  }
}

}  // namespace inkbridge
