// libFuzzer target: arbitrary bytes as a job file for every console's reader, as a key-status
// file and as an ink-key template. Nothing may crash or hang, and no key a reader stores may lie
// outside its console's range.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "documents/InkKeyJob.h"
#include "documents/InkKeyWriter.h"
#include "platform/FileSystem.h"

namespace {

using namespace inkbridge;

const std::string& JobPath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() /
       ("inkbridge-jobfuzz-" + std::to_string(::getpid()) + ".xml"))
          .string();
  return path;
}

std::vector<JobVariant> Variants() {
  std::vector<JobVariant> variants = {JobVariant::ManLoopLink(),      JobVariant::ManWin(),
                                      JobVariant::ManLoopWebSerial(), JobVariant::ManLoopWebArcnet(),
                                      JobVariant::Kba(),              JobVariant::Shinohara()};
  for (int protocol = 0; protocol <= 10; ++protocol) variants.push_back(JobVariant::Komori(protocol));
  return variants;
}

void CheckRange(const InkKeyJob& job) {
  const JobVariant& variant = job.variant();
  const KeyRange range = KeyConversion::Range(variant.keyRule, job.settings().maxRange);
  const int width = variant.KeyWidth();
  for (const InkUnit& unit : job.units) {
    if (unit.keyCount < 0 || unit.keyCount > InkUnit::kMaxKeyEntries) __builtin_trap();
    for (int k = 0; k + width <= unit.keyCount; k += width) {
      const int number = KeyConversion::KeyNumber(variant.keyRule, &unit.keyValues[k]);
      if (number == KeyConversion::kNoTwoByteValue && variant.keyRule == KeyRule::TwoByteFraction) {
        continue;
      }
      if (number < range.lowest || number > range.highest) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<JobVariant> variants = Variants();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!FileSystem::Current().WriteBytes(JobPath(), bytes)) return 0;

  FakeClock clock;
  // The first byte picks the configuration, so that small and odd ones are tried too.
  JobSettings settings;
  const unsigned pick = size > 0 ? data[0] : 0;
  settings.units = static_cast<int>(pick % 13);
  settings.keysPerUnit = pick & 0x80 ? 100 : 36;
  settings.maxRange = pick & 0x40 ? 255 : 100;
  settings.reverseFrontReceive = settings.reverseBackSend = (pick & 0x20) != 0;

  JobLoadOptions options;
  options.keyStatusPath = JobPath();
  options.resetDuctorTexts = true;
  options.deleteOnUnitMismatch = false;
  for (const JobVariant& variant : variants) {
    InkKeyJob job(variant, settings, clock);
    std::string error;
    UnitMismatch mismatch;
    job.LoadJob(JobPath(), error, options, &mismatch);
    CheckRange(job);
    std::vector<std::int32_t> keys(InkUnit::kMaxKeyEntries);
    for (int unit = 0; unit < InkKeyJob::kUnitCount; ++unit) job.GetUnitKeys(unit, keys);
  }

  // The readers and writers that do not depend on the console, once each.
  std::string error;
  InkKeyJob manWin(JobVariant::ManWin(), settings, clock);
  manWin.LoadJobValues(JobPath(), error);
  manWin.LoadColourSequence(JobPath(), error, true);
  CheckRange(manWin);
  manWin.LoadSeparationNames(JobPath());
  InkKeyJob kba(JobVariant::Kba(), settings, clock);
  kba.LoadJob(JobPath(), error, options);
  kba.LoadKeyStatus(bytes, error);
  (void)kba.DumpJobComparison();
  (void)InkKeyWriter::Build(kba, std::string(bytes));
  return 0;
}
