#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "documents/InkUnit.h"
#include "documents/JobLoadOptions.h"
#include "documents/JobSettings.h"
#include "documents/JobVariant.h"
#include "documents/UnitMismatch.h"
#include "platform/Clock.h"

namespace inkbridge {

// The ink-key job of one console driver: twelve units in print order (the front side's
// separations first), their keys in the console's units, and what the suite's job file says
// beside them. The variant record says how this console reads and writes the files.
class InkKeyJob {
 public:
  static constexpr int kUnitCount = 12;

  InkKeyJob(JobVariant variant, JobSettings settings, Clock& clock = Clock::System());

  std::array<InkUnit, kUnitCount> units;
  // Units with an index below this belong to the front side, the rest to the back side.
  int frontUnitCount = 0;
  std::string frontPreviewUrl;
  std::string backPreviewUrl;
  // Komori: 0 nothing, 1 front side only, 2 back side only, 3 both sides.
  int transferMode = 0;

  const JobVariant& variant() const { return variant_; }
  const JobSettings& settings() const { return settings_; }
  // Takes a changed configuration; the loaded units stay as they are.
  void SetSettings(const JobSettings& settings);

  // Reads a job file into the units (see the reader for the rules). Returns 1 when the job was
  // read, 0 otherwise; error is cleared first and receives the reasons. A Komori job whose
  // partitions do not add up to the configured units is reported through mismatch as well.
  int LoadJob(std::string_view path, std::string& error, const JobLoadOptions& options = {},
              UnitMismatch* mismatch = nullptr);
  // The MAN WIN job loop's reader of a job's keys: previews, sweeps and keys (both copies), names
  // and flags left alone, no key status.
  int LoadJobValues(std::string_view path, std::string& error);
  // The MAN WIN job loop's reader of a colour sequence: names and used flags, and with withValues
  // the sweeps and keys too (rounded to the nearest console value, both copies).
  int LoadColourSequence(std::string_view path, std::string& error, bool withValues);
  // Only the colour sequence: names, and every configured unit marked used. A file that cannot be
  // read changes nothing.
  void LoadSeparationNames(std::string_view path);
  // Reads key status (and KBA densities) from the text of a key-status file or job file. Always
  // returns 1: when the text has none, every key is enabled and error says so.
  int LoadKeyStatus(std::string_view text, std::string& error);

  // Copies the unit's stored keys to destination, in the order the console receives them, and
  // returns the count (entries, as keyCount); 0 for an index outside 0..11.
  int GetUnitKeys(int unit, std::span<std::int32_t> destination) const;
  // Stores keys read back from the console; with used 0 the unit holds no keys. Indexes outside
  // 0..11 are ignored.
  void SetUnitKeys(int unit, std::span<const std::int32_t> values, int used);

  // Writes the units into the ink-key file for the suite, built on the template. Returns 1 when
  // the file was written; 0 when the template is missing, empty, broken or has no sheet partition,
  // or the file could not be written (then the previous file stays).
  int WriteKeys(std::string_view outputPath, std::string_view templatePath,
                std::string_view archiveFolder) const;

  // For the activity log: per unit, the keys as loaded from the file beside the keys as held
  // from the press.
  std::string DumpJobComparison() const;

  bool IsFrontUnit(int unit) const { return unit < frontUnitCount; }
  Clock& clock() const { return *clock_; }

 private:
  JobVariant variant_;
  JobSettings settings_;
  Clock* clock_;
};

}  // namespace inkbridge
