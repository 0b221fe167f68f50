#include "documents/KeyStatusReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "documents/InkKeyJob.h"
#include "documents/KeyConversion.h"
#include "documents/TextFile.h"
#include "documents/XmlNode.h"

namespace inkbridge {

namespace {

constexpr std::string_view kDefaultApplied =
    "Load keys status failed ... Set default 1 for keys status!";

// A status piece counts when it is a whole number above 0 ("2" yes; "0", "-1", "x" no).
bool KeyEnabled(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  long long value = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (ec == std::errc::result_out_of_range) return !piece.starts_with('-');
  return ec == std::errc() && value > 0;
}

std::uint8_t DensityByte(std::string_view piece, int maxRange) {
  const double value = KeyConversion::ParseFraction(piece) * maxRange;
  // A density is no key opening: it may well exceed 1.0, but it must not wrap in its byte.
  if (!(value > 0)) return 0;
  return static_cast<std::uint8_t>(std::min(std::floor(value), 255.0));
}

std::vector<std::string> Pieces(const XmlNode* element, std::string_view attribute) {
  // A missing element reads as the default zeros; a missing attribute as one empty piece.
  if (element == nullptr) return {};
  return SplitText(element->GetAttributeValue(attribute), " ");
}

class StatusTree {
 public:
  explicit StatusTree(std::string_view text) {
    if (text.empty() || !root_.Load(text, XmlParseOptions::Default())) return;
    front_ = root_.FindDescendantWithAttribute("PrintCondition", "Side", "Front", 0);
    back_ = root_.FindDescendantWithAttribute("PrintCondition", "Side", "Back", 0);
    frontCount_ = front_ != nullptr ? static_cast<int>(front_->GetChildCount()) : 0;
  }

  bool usable() const { return front_ != nullptr || back_ != nullptr; }

  // The unit's element, counted among those carrying "KeyStatus": the job's front units decide
  // the side, the file's own front side the position of a back unit.
  const XmlNode* Element(int unit, int jobFrontUnits) const {
    const bool front = unit < jobFrontUnits;
    const XmlNode* side = front ? front_ : back_;
    const int index = front ? unit : unit - frontCount_;
    if (side == nullptr || index < 0) return nullptr;
    return side->FindDescendantWithAttribute("PrintCondition", "KeyStatus", std::nullopt, index);
  }

 private:
  XmlNode root_;
  const XmlNode* front_ = nullptr;
  const XmlNode* back_ = nullptr;
  int frontCount_ = 0;
};

}  // namespace

int KeyStatusReader::Load(InkKeyJob& job, std::string_view text, std::string& error) {
  const JobSettings& settings = job.settings();
  const StatusTree tree(text);
  if (!tree.usable()) {
    for (int i = 0; i < settings.units; ++i) {
      InkUnit& unit = job.units[i];
      unit.keyStatus.fill(0);
      std::fill_n(unit.keyStatus.begin(), settings.keysPerUnit, 1);
    }
    error.insert(0, kDefaultApplied);
    return 1;
  }

  const bool densities = job.variant().readsDensities;
  for (int i = 0; i < settings.units; ++i) {
    InkUnit& unit = job.units[i];
    // KBA takes the values only for the units it is going to set.
    const bool read = !densities || (unit.used == 1 && unit.transfer == 1);
    std::vector<std::string> status, density, measured;
    if (read) {
      // The densities come from the same element as the status.
      const XmlNode* element = tree.Element(i, job.frontUnitCount);
      status = Pieces(element, "KeyStatus");
      if (densities) {
        density = Pieces(element, "Density");
        measured = Pieces(element, "MeasuredDensity");
      }
    }
    unit.keyStatus.fill(0);
    unit.density.fill(0);
    unit.measuredDensity.fill(0);
    for (int j = 0; j < settings.keysPerUnit; ++j) {
      const auto at = static_cast<std::size_t>(j);
      if (at < status.size()) unit.keyStatus[at] = KeyEnabled(status[at]) ? 1 : 0;
      if (at < density.size()) unit.density[at] = DensityByte(density[at], settings.maxRange);
      if (at < measured.size()) {
        unit.measuredDensity[at] = DensityByte(measured[at], settings.maxRange);
      }
    }
  }
  return 1;
}

}  // namespace inkbridge
