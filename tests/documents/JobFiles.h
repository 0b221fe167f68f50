#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "documents/InkKeyJob.h"
#include "komori/KomoriProtocol.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace inkbridge::test {

// One separation of a job file side.
struct JobSeparation {
  JobSeparation(std::string name_, std::string zones_, std::string sweep_ = "10",
                 std::optional<std::string> updateUnit_ = {},
                 std::optional<std::string> keyStatus_ = {})
      : name(std::move(name_)),
        zones(std::move(zones_)),
        sweep(std::move(sweep_)),
        updateUnit(std::move(updateUnit_)),
        keyStatus(std::move(keyStatus_)) {}

  std::string name;
  std::string zones;
  std::string sweep = "10";
  // The "UpdateUnit" and "KeyStatus" of its print condition; nullopt: no such attribute.
  std::optional<std::string> updateUnit;
  std::optional<std::string> keyStatus;
};

// One side of a job file: its partition, preview and print conditions.
struct JobSide {
  JobSide(std::vector<JobSeparation> separations_, std::optional<std::string> transfer_ = {},
           std::string previewUrl_ = {})
      : separations(std::move(separations_)),
        transfer(std::move(transfer_)),
        previewUrl(std::move(previewUrl_)) {}

  std::vector<JobSeparation> separations;
  std::optional<std::string> transfer;  // the partition's "Transfer"
  std::string previewUrl;               // empty: no preview element for the side
  bool printConditions = false;         // a "PrintCondition" side element with one per separation
};

// A job file in the suite's layout: the side partitions below the sheet partition, previews below
// the sheet's preview, print conditions beside them. nullopt leaves a side out.
inline std::string JobXml(const std::optional<JobSide>& front, const std::optional<JobSide>& back) {
  auto partition = [](const char* side, const JobSide& content) {
    std::string xml = std::string("<InkZoneProfile Side=\"") + side + "\"";
    if (content.transfer) xml += " Transfer=\"" + *content.transfer + "\"";
    xml += ">";
    for (const auto& s : content.separations) {
      xml += "<InkZoneProfile Separation=\"" + s.name + "\" ZoneSettingsX=\"" + s.zones +
             "\" mr:InkSweep=\"" + s.sweep + "\"/>";
    }
    return xml + "</InkZoneProfile>";
  };
  auto preview = [](const char* side, const JobSide& content) {
    if (content.previewUrl.empty()) return std::string();
    return std::string("<Preview Side=\"") + side + "\" URL=\"" + content.previewUrl + "\"/>";
  };
  auto conditions = [](const char* side, const JobSide& content) {
    if (!content.printConditions) return std::string();
    std::string xml = std::string("<PrintCondition Side=\"") + side + "\">";
    for (const auto& s : content.separations) {
      xml += "<PrintCondition Separation=\"" + s.name + "\"";
      if (s.updateUnit) xml += " UpdateUnit=\"" + *s.updateUnit + "\"";
      if (s.keyStatus) xml += " KeyStatus=\"" + *s.keyStatus + "\"";
      xml += "/>";
    }
    return xml + "</PrintCondition>";
  };
  std::string xml = "<?xml version=\"1.0\"?>\r\n<JDF Type=\"ConventionalPrinting\"><ResourcePool>";
  xml += "<InkZoneProfile Class=\"Parameter\"><InkZoneProfile SheetName=\"S1\">";
  if (front) xml += partition("Front", *front);
  if (back) xml += partition("Back", *back);
  xml += "</InkZoneProfile></InkZoneProfile><Preview><Preview SheetName=\"S1\">";
  if (front) xml += preview("Front", *front);
  if (back) xml += preview("Back", *back);
  xml += "</Preview></Preview>";
  if (front) xml += conditions("Front", *front);
  if (back) xml += conditions("Back", *back);
  return xml + "</ResourcePool></JDF>";
}

// n separations named name1..nameN with the given zones each.
inline std::vector<JobSeparation> Separations(const std::string& name, int n,
                                               const std::string& zones) {
  std::vector<JobSeparation> out;
  for (int i = 1; i <= n; ++i) out.push_back({name + std::to_string(i), zones});
  return out;
}

// A temporary folder and a clock that does not wait, for reading and writing job files.
class JobFolder {
 public:
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder_ / name;
    FileSystem::Current().WriteBytes(path, text);
    return path;
  }
  std::string path(const std::string& name) const { return folder_ / name; }
  const std::string& root() const { return folder_.path(); }
  FakeClock& clock() { return clock_; }

 private:
  TempFolder folder_;
  FakeClock clock_{1773583509000};  // 2026-03-15 14:05:09 UTC
};

// Job settings for a test: units, keys per unit and MaxRange, nothing reversed.
inline JobSettings Settings(int units, int keys, int maxRange = 250) {
  JobSettings settings;
  settings.units = units;
  settings.keysPerUnit = keys;
  settings.maxRange = maxRange;
  return settings;
}

// One variant of every console family, with every Komori protocol.
inline std::vector<JobVariant> EveryVariant() {
  std::vector<JobVariant> variants = {JobVariant::ManLoopLink(),      JobVariant::ManWin(),
                                      JobVariant::ManLoopWebSerial(), JobVariant::ManLoopWebArcnet(),
                                      JobVariant::Kba(),              JobVariant::Shinohara()};
  for (int protocol = 0; protocol <= 10; ++protocol)
    variants.push_back(KomoriProtocol::JobVariantFor(protocol));
  return variants;
}

// The unit's keys as stored, first keyCount entries.
inline std::vector<std::int32_t> Keys(const InkUnit& unit) {
  return std::vector<std::int32_t>(unit.keyValues.begin(), unit.keyValues.begin() + unit.keyCount);
}

}  // namespace inkbridge::test
