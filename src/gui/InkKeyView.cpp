#include "gui/InkKeyView.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cctype>

namespace inkbridge {

namespace {

constexpr int kHeader = 44;
constexpr int kRowHeight = 74;
constexpr int kNameWidth = 120;
constexpr int kMargin = 8;
const QColor kMismatch(220, 30, 30);

std::string Lower(const std::string& text) {
  std::string out = text;
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

const UnitKeys* UnitAt(const std::optional<KeysSnapshot>& keys, int unit) {
  if (!keys || unit >= static_cast<int>(keys->units.size())) return nullptr;
  return &keys->units[static_cast<std::size_t>(unit)];
}

float FractionAt(const UnitKeys* unit, int key) {
  if (unit == nullptr || key >= static_cast<int>(unit->fractions.size())) return 0.0f;
  return std::clamp(unit->fractions[static_cast<std::size_t>(key)], 0.0f, 1.0f);
}

bool Differs(const UnitKeys* written, const UnitKeys* read, int key) {
  if (written == nullptr || read == nullptr || !written->used) return false;
  const auto k = static_cast<std::size_t>(key);
  const bool inWritten = k < written->values.size();
  const bool inRead = k < read->values.size();
  if (inWritten != inRead) return true;
  return inWritten && written->values[k] != read->values[k];
}

}  // namespace

InkKeyView::InkKeyView(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
}

void InkKeyView::SetKeys(InkKeyMonitor::State state) {
  state_ = std::move(state);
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

int InkKeyView::UnitCount() const {
  std::size_t count = 0;
  if (state_.written) count = std::max(count, state_.written->units.size());
  if (state_.read) count = std::max(count, state_.read->units.size());
  return static_cast<int>(count);
}

int InkKeyView::MismatchCount() const {
  int count = 0;
  for (int u = 0; u < UnitCount(); ++u) {
    const UnitKeys* written = UnitAt(state_.written, u);
    const UnitKeys* read = UnitAt(state_.read, u);
    if (written == nullptr || read == nullptr) continue;
    const std::size_t keys = std::max(written->values.size(), read->values.size());
    for (std::size_t k = 0; k < keys; ++k) {
      if (Differs(written, read, static_cast<int>(k))) ++count;
    }
  }
  return count;
}

QSize InkKeyView::sizeHint() const {
  return QSize(760, kHeader + std::max(1, UnitCount()) * kRowHeight + kMargin);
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
  painter.drawText(QRect(kMargin, 4, width() - 2 * kMargin, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   Caption(state_.written, "Written") + "    " + Caption(state_.read, "Read back"));
  painter.drawText(QRect(kMargin, 22, width() - 2 * kMargin, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   "Left bar of each key: written; right bar, outlined: read back; a red mark: "
                   "the two differ");
  if (UnitCount() == 0) {
    painter.drawText(rect(), Qt::AlignCenter, "No keys were written or read yet");
    return;
  }

  for (int u = 0; u < UnitCount(); ++u) {
    const UnitKeys* written = UnitAt(state_.written, u);
    const UnitKeys* read = UnitAt(state_.read, u);
    const UnitKeys* named = written != nullptr && !written->separationName.empty() ? written : read;
    const std::string name = named != nullptr ? named->separationName : std::string();
    const QColor ink = InkColour(name);
    const int top = kHeader + u * kRowHeight;
    const QRect chart(kMargin + kNameWidth, top + 4, width() - 2 * kMargin - kNameWidth,
                      kRowHeight - 16);

    painter.setPen(text);
    const QString side = named != nullptr ? (named->front ? "front" : "back") : "";
    painter.drawText(QRect(kMargin, top, kNameWidth - 6, kRowHeight - 8),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QString("Unit %1\n%2\n%3")
                         .arg(u + 1)
                         .arg(name.empty() ? QString("(none)") : QString::fromStdString(name))
                         .arg(side));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(chart.adjusted(0, 0, -1, -1));

    const int keys = static_cast<int>(
        std::max(written ? written->fractions.size() : 0, read ? read->fractions.size() : 0));
    if (keys == 0) continue;
    const double slot = static_cast<double>(chart.width()) / keys;
    const int barWidth = std::max(1, static_cast<int>(slot / 2) - 1);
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
        painter.drawRect(x + 1 + barWidth, chart.bottom() - rh, barWidth - 1, rh);
        painter.setBrush(Qt::NoBrush);
      }
      if (Differs(written, read, k)) {
        painter.fillRect(x + 1, chart.bottom() + 2, 2 * barWidth, 4, kMismatch);
      }
    }
  }
}

}  // namespace inkbridge
