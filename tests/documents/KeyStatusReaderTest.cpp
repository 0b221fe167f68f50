/*
 * Checks how InkKeyJob::LoadKeyStatus spreads a document's PrintCondition elements over the job's
 * units: key status for the front and back sides, each value parsed per key, and density bytes for
 * KBA consoles. As the checks show, Settings(units, keys) and Settings(units, keys, MaxRange) size
 * the job, and unusable text falls back to every configured key enabled. A last test checks the
 * listing that DumpJobComparison writes.
 */
#include "documents/KeyStatusReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JobFiles.h"
#include "documents/InkKeyJob.h"

namespace inkbridge {
namespace {

using test::Settings;

constexpr const char* kDefaultMessage = "Load keys status failed ... Set default 1 for keys status!";

// Copies the first keys entries so that a whole row compares in one EXPECT.
std::vector<int> Status(const InkUnit& unit, int keys) {
  return std::vector<int>(unit.keyStatus.begin(), unit.keyStatus.begin() + keys);
}

// Puts the given attributes into one PrintCondition element with a fixed Separation.
std::string Condition(const char* attributes) {
  return std::string("<PrintCondition Separation=\"x\" ") + attributes + "/>";
}

TEST(KeyStatusReaderTest, BackUnitsAreCountedFromTheFilesOwnFrontSide) {
  // Three front elements, while the job has four front units.
  std::string text = "<K><PrintCondition Side=\"Front\">" + Condition("KeyStatus=\"1 1\"") +
                     Condition("KeyStatus=\"1 0\"") + Condition("KeyStatus=\"0 1\"") +
                     "</PrintCondition><PrintCondition Side=\"Back\">" +
                     Condition("KeyStatus=\"0 0\"") + Condition("KeyStatus=\"1 2\"") +
                     "</PrintCondition></K>";
  InkKeyJob job(JobVariant::ManLoopLink(), Settings(5, 2));
  // Units follow the file's elements in one running count: the three front elements take units 0
  // to 2, and unit 3 has none, so it stays 0 0. Unit 4 takes the back element numbered 4 - 3,
  // whose "1 2" reads as 1 1.
  job.frontUnitCount = 4;
  std::string error;
  EXPECT_EQ(job.LoadKeyStatus(text, error), 1);
  EXPECT_EQ(error, "");
  EXPECT_EQ(Status(job.units[0], 2), (std::vector<int>{1, 1}));
  EXPECT_EQ(Status(job.units[2], 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(Status(job.units[3], 2), (std::vector<int>{0, 0})) << "front element 3 is absent";
  EXPECT_EQ(Status(job.units[4], 2), (std::vector<int>{1, 1})) << "back element 4 - 3 = 1";
}

TEST(KeyStatusReaderTest, OnlyWholeNumbersAboveZeroEnableAKey) {
  // 1, 2, +3 and 7 enable a key; 0, -1, x and 0.5 do not. The double space before 7 counts as an
  // empty entry, which puts 7 at key 8 and leaves key 9 without a value.
  std::string text = "<K><PrintCondition Side=\"Front\">" +
                     Condition("KeyStatus=\"1 0 2 -1 x +3 0.5  7\"") + "</PrintCondition></K>";
  InkKeyJob job(JobVariant::Shinohara(), Settings(1, 10));
  std::string error;
  job.LoadKeyStatus(text, error);
  EXPECT_EQ(Status(job.units[0], 10), (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 0, 1, 0}));
}

TEST(KeyStatusReaderTest, ValuesBeyondTheConfiguredKeysAreIgnored) {
  std::string all;
  for (int j = 0; j < 48; ++j) all += j == 0 ? "1" : " 1";
  std::string text = "<K><PrintCondition Side=\"Front\">" + Condition(("KeyStatus=\"" + all + "\"").c_str()) +
                     "</PrintCondition></K>";
  // 48 values against 36 configured keys: the status array holds at least 48 entries, and those
  // past the configured count stay 0.
  InkKeyJob job(JobVariant::ManWin(), Settings(1, 36));
  std::string error;
  job.LoadKeyStatus(text, error);
  EXPECT_EQ(job.units[0].keyStatus[35], 1);
  EXPECT_EQ(job.units[0].keyStatus[36], 0);
  EXPECT_EQ(job.units[0].keyStatus[47], 0);
}

TEST(KeyStatusReaderTest, WithoutUsableStatusEveryKeyOfEveryUnitIsEnabled) {
  const char* texts[] = {"", "not xml", "<K><a></b></K>", "<K><PrintCondition Side=\"Top\"/></K>"};
  for (const char* text : texts) {
    InkKeyJob job(JobVariant::ManLoopLink(), Settings(3, 4));
    std::string error = "earlier";
    // The fallback still counts as loaded, and the default message is put before any error text
    // already present rather than in its place.
    EXPECT_EQ(job.LoadKeyStatus(text, error), 1);
    EXPECT_EQ(error, std::string(kDefaultMessage) + "earlier") << text;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Status(job.units[i], 5), (std::vector<int>{1, 1, 1, 1, 0}));
    EXPECT_EQ(job.units[3].keyStatus[0], 0) << "only the configured units";
  }
}

TEST(KeyStatusReaderTest, KbaTakesStatusAndDensitiesOnlyForUnitsItSets) {
  std::string text = "<K><PrintCondition Side=\"Front\">" +
                     Condition("KeyStatus=\"1 1 1\" Density=\"1.45 0.5\" MeasuredDensity=\"1.2 3 -1\"") +
                     Condition("KeyStatus=\"1 1 1\" Density=\"1 1 1\" MeasuredDensity=\"1 1 1\"") +
                     Condition("KeyStatus=\"1 0 1\"") + "</PrintCondition></K>";
  // At MaxRange 100, 1.45 becomes 145 and 1.2 becomes 120, while -1 stops at 0. Unit 1 is not
  // marked for transfer, so nothing of the second element reaches it.
  InkKeyJob job(JobVariant::Kba(), Settings(3, 3, 100));
  for (InkUnit& unit : job.units) {
    unit.used = 1;
    unit.transfer = 1;
  }
  job.units[1].transfer = 0;
  std::string error;
  job.LoadKeyStatus(text, error);

  auto bytes = [](const std::array<std::uint8_t, InkUnit::kMaxKeys>& values) {
    return std::vector<int>(values.begin(), values.begin() + 3);
  };
  EXPECT_EQ(Status(job.units[0], 3), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(bytes(job.units[0].density), (std::vector<int>{145, 50, 0}));
  // A density of 3 is 300 at MaxRange 100: kept at the top of its byte, not wrapped to 44.
  EXPECT_EQ(bytes(job.units[0].measuredDensity), (std::vector<int>{120, 255, 0}));
  EXPECT_EQ(Status(job.units[1], 3), (std::vector<int>{0, 0, 0})) << "not transferred";
  EXPECT_EQ(bytes(job.units[1].density), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Status(job.units[2], 3), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(bytes(job.units[2].density), (std::vector<int>{0, 0, 0})) << "no Density attribute";
}

TEST(DumpJobComparisonTest, ListsTheFileKeysBesideThePressKeys) {
  // The job has two keys per unit: the system line reports size 3 from SetUnitKeys but lists only
  // two values. The listing runs to unit 12 whatever number of units is configured.
  InkKeyJob job(JobVariant::Kba(), Settings(2, 2));
  job.units[0].used = 1;
  job.units[0].transfer = 1;
  job.units[0].savedKeyCount = 2;
  job.units[0].savedKeyValues[0] = 10;
  job.units[0].savedKeyValues[1] = 20;
  const std::int32_t press[] = {11, 21, 31};
  job.SetUnitKeys(0, press, 1);

  const std::string dump = job.DumpJobComparison();
  EXPECT_TRUE(dump.starts_with(
      "</BR>from file : unit 1, size 2, used 1, transfer, 1</BR>10 20 </BR>"
      "from system: unit 1, size 3, used 1, transfer, 1</BR>11 21 </BR>"
      "</BR>from file : unit 2, size 0, used 0, transfer, 0</BR></BR>"
      "from system: unit 2, size 0, used 0, transfer, 0</BR></BR>"))
      << dump;
  EXPECT_TRUE(dump.ends_with("</BR>from system: unit 12, size 0, used 0, transfer, 0</BR></BR>"));
}

}  // namespace
}  // namespace inkbridge
