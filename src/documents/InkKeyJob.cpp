/*
 * Holds twelve InkUnit records and hands itself to JobReader, KeyStatusReader and InkKeyWriter for
 * reading and writing; the three job loaders differ only in their options and JobReadScope.
 * Settings are stored bounded, both at construction and in SetSettings, while frontUnitCount is
 * set from them only in the constructor. GetUnitKeys and SetUnitKeys move keys between the units
 * and the console, GetUnitKeys reversing whole keys when both the variant and the side's setting
 * ask for it.
 */
#include "documents/InkKeyJob.h"

#include <algorithm>
#include <string>
#include <utility>

#include "documents/InkKeyWriter.h"
#include "documents/JobReader.h"
#include "documents/KeyStatusReader.h"

namespace inkbridge {

namespace {

// Line("from file : ", 3, 24, 1, 0) gives "from file : unit 3, size 24, used 1, transfer, 0".
std::string Line(const char* source, int unitNumber, int size, int used, int transfer) {
  return std::string(source) + "unit " + std::to_string(unitNumber) + ", size " +
         std::to_string(size) + ", used " + std::to_string(used) + ", transfer, " +
         std::to_string(transfer);
}

std::string Values(const std::array<std::int32_t, InkUnit::kMaxKeyEntries>& values, int count) {
  std::string out;
  // Every value is followed by a space, the last one included.
  for (int j = 0; j < count; ++j) out += std::to_string(values[j]) + " ";
  return out;
}

}  // namespace

InkKeyJob::InkKeyJob(JobVariant variant, JobSettings settings, Clock& clock)
    : variant_(std::move(variant)), settings_(settings.Bounded()), clock_(&clock) {
  frontUnitCount = settings_.units;
}

void InkKeyJob::SetSettings(const JobSettings& settings) {
  settings_ = settings.Bounded();
}

int InkKeyJob::LoadJob(std::string_view path, std::string& error, const JobLoadOptions& options,
                       UnitMismatch* mismatch) {
  return JobReader::Load(*this, path, error, options, JobReadScope{}, mismatch);
}

int InkKeyJob::LoadJobValues(std::string_view path, std::string& error) {
  return JobReader::Load(*this, path, error, JobLoadOptions{}, JobReadScope::JobValues(), nullptr);
}

int InkKeyJob::LoadColourSequence(std::string_view path, std::string& error, bool withValues) {
  return JobReader::Load(*this, path, error, JobLoadOptions{},
                         JobReadScope::ColourSequence(withValues), nullptr);
}

void InkKeyJob::LoadSeparationNames(std::string_view path) {
  JobReader::LoadSeparationNames(*this, path);
}

int InkKeyJob::LoadKeyStatus(std::string_view text, std::string& error) {
  return KeyStatusReader::Load(*this, text, error);
}

int InkKeyJob::GetUnitKeys(int unit, std::span<std::int32_t> destination) const {
  if (unit < 0 || unit >= kUnitCount) return 0;
  const InkUnit& source = units[unit];
  const int width = variant_.KeyWidth();
  // A negative keyCount counts as 0, and the copy never exceeds the stored entries or the
  // destination.
  const int count = std::min({std::max(source.keyCount, 0), InkUnit::kMaxKeyEntries,
                              static_cast<int>(destination.size())});
  // The side is chosen by IsFrontUnit, so it follows frontUnitCount.
  const bool reverse = variant_.reverseOnGet &&
                       (IsFrontUnit(unit) ? settings_.reverseFrontSend : settings_.reverseBackSend);
  // Reversal moves whole keys: a two-byte key keeps its own byte order.
  const int keys = count / width;
  for (int k = 0; k < keys; ++k) {
    const int from = reverse ? keys - 1 - k : k;
    for (int w = 0; w < width; ++w) destination[k * width + w] = source.keyValues[from * width + w];
  }
  for (int e = keys * width; e < count; ++e) destination[e] = source.keyValues[e];
  return count;
}

void InkKeyJob::SetUnitKeys(int unit, std::span<const std::int32_t> values, int used) {
  if (unit < 0 || unit >= kUnitCount) return;
  InkUnit& target = units[unit];
  // Zeroing first leaves no keys from an earlier store behind the new ones.
  target.keyValues.fill(0);
  target.used = used;
  // With used 0 the values are discarded and the unit keeps only zeros.
  if (used == 0) {
    target.keyCount = 0;
    return;
  }
  // Values beyond kMaxKeyEntries are dropped; used is stored as given.
  const int count = std::min(static_cast<int>(values.size()), InkUnit::kMaxKeyEntries);
  std::copy_n(values.begin(), count, target.keyValues.begin());
  target.keyCount = count;
}

int InkKeyJob::WriteKeys(std::string_view outputPath, std::string_view templatePath,
                         std::string_view archiveFolder) const {
  return InkKeyWriter::Write(*this, outputPath, templatePath, archiveFolder);
}

std::string InkKeyJob::DumpJobComparison() const {
  std::string out;
  // Units are numbered from 1 in the text.
  for (int u = 1; u <= kUnitCount; ++u) {
    const InkUnit& unit = units[u - 1];
    // Both lists are as long as the file's: that is what the press was asked for.
    const int count = std::clamp(unit.savedKeyCount, 0, InkUnit::kMaxKeyEntries);
    out += "</BR>";
    out += Line("from file : ", u, unit.savedKeyCount, unit.used, unit.transfer);
    out += "</BR>";
    out += Values(unit.savedKeyValues, count);
    out += "</BR>";
    out += Line("from system: ", u, unit.keyCount, unit.used, unit.transfer);
    out += "</BR>";
    out += Values(unit.keyValues, count);
    out += "</BR>";
  }
  return out;
}

}  // namespace inkbridge
