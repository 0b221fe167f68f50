// libFuzzer target: arbitrary bytes as a job's text for every console's reader, as key-status
// text and as an ink-key template. Nothing may crash or hang, and no key a reader stores may lie
// outside its console's range. The bytes are read from memory, so no file is written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "documents/InkKeyJob.h"
#include "documents/InkKeyWriter.h"
#include "documents/JobReader.h"
#include "komori/KomoriProtocol.h"

namespace {

using namespace inkbridge;

std::vector<JobVariant> Variants() {
  std::vector<JobVariant> variants = {JobVariant::ManLoopLink(),      JobVariant::ManWin(),
                                      JobVariant::ManLoopWebSerial(), JobVariant::ManLoopWebArcnet(),
                                      JobVariant::Kba(),              JobVariant::Shinohara()};
  for (int protocol = 0; protocol <= 10; ++protocol)
    variants.push_back(KomoriProtocol::JobVariantFor(protocol));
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

  FakeClock clock;
  // The first byte picks the configuration, so that small and odd ones are tried too.
  JobSettings settings;
  const unsigned pick = size > 0 ? data[0] : 0;
  settings.units = static_cast<int>(pick % 13);
  settings.keysPerUnit = pick & 0x80 ? 100 : 36;
  settings.maxRange = pick & 0x40 ? 255 : 100;
  settings.reverseFrontReceive = settings.reverseBackSend = (pick & 0x20) != 0;

  // Without a key-status file the readers that fall back on the job's own key status take it
  // from the bytes; the others are given the bytes as key status after the job.
  JobLoadOptions options;
  options.resetDuctorTexts = true;
  for (const JobVariant& variant : variants) {
    InkKeyJob job(variant, settings, clock);
    std::string error;
    UnitMismatch mismatch;
    JobReader::LoadFromText(job, bytes, error, options, JobReadScope{}, &mismatch);
    job.LoadKeyStatus(bytes, error);
    CheckRange(job);
    std::vector<std::int32_t> keys(InkUnit::kMaxKeyEntries);
    for (int unit = 0; unit < InkKeyJob::kUnitCount; ++unit) job.GetUnitKeys(unit, keys);
  }

  // The readers and writers that do not depend on the console, once each.
  std::string error;
  InkKeyJob manWin(JobVariant::ManWin(), settings, clock);
  JobReader::LoadFromText(manWin, bytes, error, {}, JobReadScope::JobValues(), nullptr);
  JobReader::LoadFromText(manWin, bytes, error, {}, JobReadScope::ColourSequence(true), nullptr);
  CheckRange(manWin);
  JobReader::LoadSeparationNamesFromText(manWin, bytes);
  InkKeyJob kba(JobVariant::Kba(), settings, clock);
  JobReader::LoadFromText(kba, bytes, error, options, JobReadScope{}, nullptr);
  kba.LoadKeyStatus(bytes, error);
  (void)kba.DumpJobComparison();
  (void)InkKeyWriter::Build(kba, std::string(bytes));
  return 0;
}
