// Public JDF files from other writers than the suite: every console's reader takes them without
// failing, and nothing it takes from them leaves the console's range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JobFiles.h"
#include "SamplesFolder.h"
#include "documents/InkKeyJob.h"
#include "documents/TextFile.h"

namespace inkbridge {
namespace {

using test::JobFolder;
using test::EveryVariant;
using test::Keys;

const std::string kSamples = test::SamplesFolder();

std::vector<std::string> SampleFiles() {
  std::vector<std::string> names;
  for (const auto& entry : FileSystem::Current().List(kSamples, "*.j?f"))
    names.push_back(entry.name);
  return names;
}

TEST(JobSamplesTest, EverySampleLoadsForEveryConsole) {
  const std::vector<std::string> samples = SampleFiles();
  if (samples.empty()) GTEST_SKIP() << "no sample files in " << kSamples;
  for (const std::string& name : samples) {
    const auto bytes = FileSystem::Current().ReadBytes(kSamples + "/" + name);
    ASSERT_TRUE(bytes.has_value()) << name;
    for (const JobVariant& variant : EveryVariant()) {
      SCOPED_TRACE(name + " as " + variant.name);
      // A copy: the shared files are read-only, and a Komori reader deletes a mismatching job.
      JobFolder files;
      const std::string path = files.Write(name, *bytes);
      JobSettings settings;
      settings.units = 12;
      settings.keysPerUnit = 32;
      settings.maxRange = 100;
      InkKeyJob job(variant, settings, files.clock());
      std::string error;
      UnitMismatch mismatch;
      const int loaded = job.LoadJob(path, error, {}, &mismatch);
      if (loaded == 0) {
        // The only refusal a well-formed file may get: a Komori press with other units.
        ASSERT_TRUE(variant.checksUnitCount) << error;
        EXPECT_NE(mismatch.front + mismatch.back, 12);
        continue;
      }
      EXPECT_TRUE(error.empty() || error == "Load keys status failed ... Set default 1 for keys status!")
          << error;
      const KeyRange range = KeyConversion::Range(variant.keyRule, settings.maxRange);
      for (const InkUnit& unit : job.units) {
        for (int k = 0; k + variant.KeyWidth() <= unit.keyCount; k += variant.KeyWidth()) {
          const int number = KeyConversion::KeyNumber(variant.keyRule, &unit.keyValues[k]);
          if (number == KeyConversion::kNoTwoByteValue) continue;
          ASSERT_GE(number, range.lowest);
          ASSERT_LE(number, range.highest);
        }
      }
    }
  }
}

TEST(JobSamplesTest, ZoneValuesOfAPrinectJobReachTheConsole) {
  const std::string sample = kSamples + "/ResourceCommandTest.jdf";
  if (!FileSystem::Current().Exists(sample)) GTEST_SKIP() << "no sample " << sample;
  JobFolder files;
  const std::string path =
      files.Write("job.jdf", FileSystem::Current().ReadBytes(sample).value_or(""));
  JobSettings settings;
  settings.units = 12;
  settings.keysPerUnit = 32;
  settings.maxRange = 250;
  InkKeyJob job(JobVariant::ManLoopLink(), settings, files.clock());
  std::string error;
  ASSERT_EQ(job.LoadJob(path, error), 1);
  EXPECT_EQ(job.frontUnitCount, 12);
  EXPECT_EQ(job.units[0].separationName, "Black");
  EXPECT_EQ(job.units[0].used, 1);
  // 9.0e-5 and 3.1e-15 are closed keys; 0.0054 x 250 = 1.36; 0.0336 x 250 = 8.4.
  const std::vector<std::int32_t> keys = Keys(job.units[0]);
  ASSERT_EQ(keys.size(), 32u);
  EXPECT_EQ(std::vector<std::int32_t>(keys.begin(), keys.begin() + 4),
            (std::vector<std::int32_t>{0, 0, 1, 8}));
}

}  // namespace
}  // namespace inkbridge
