// A job read for a console, written back for the suite and read again gives the console the same
// values: the reader's and the writer's conversions are each other's inverse for every console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JobFiles.h"
#include "documents/InkKeyJob.h"
#include "komori/KomoriProtocol.h"

namespace inkbridge {
namespace {

using test::JobFolder;
using test::JobXml;
using test::Keys;
using test::Settings;
using test::JobSide;

// A console variant paired with the key range passed as the third Settings argument: 100 for KBA
// and Komori, 250 for the rest.
struct Family {
  JobVariant variant;
  int maxRange;
};

// Six named variants plus Komori protocols 0 to 10, seventeen families in all.
std::vector<Family> Families() {
  std::vector<Family> families = {
      {JobVariant::ManLoopLink(), 250},      {JobVariant::ManWin(), 250},
      {JobVariant::ManLoopWebSerial(), 250}, {JobVariant::ManLoopWebArcnet(), 250},
      {JobVariant::Kba(), 100},              {JobVariant::Shinohara(), 250}};
  for (int protocol = 0; protocol <= 10; ++protocol) {
    families.push_back({KomoriProtocol::JobVariantFor(protocol), 100});
  }
  return families;
}

std::string TemplatePath() {
  return std::string(INKBRIDGE_SOURCE_DIR) + "/Templates/CVL_template.XML";
}

// Eight keys per separation, including values above 1 and below 0, tiny fractions and exact
// halves, plus a dummy separation, so every conversion edge goes through both the reader and the
// writer.
std::string Job() {
  JobSide front{{{"Cyan", "0 0.1 0.25 0.456 0.5 0.777 1 1.05", "12"},
                  {"Magenta", "0.333 0.666 0.999 0.001 0.5005 0.9 0.05 -0.1", "7"},
                  {"DUMMYCOLOR", "0 0 0 0 0 0 0 0"}},
                 {},
                 "front.png"};
  JobSide back{{{"Black", "0.2 0.4 0.6 0.8 0.98 0.995 0.3 0.7", "5"},
                 {"Pantone 485 C", "0.01 0.02 0.03 0.04 0.05 0.06 0.07 0.08", "3"}},
                {},
                "back.png"};
  return JobXml(front, back);
}

// Names, ink sweep and keys are compared only for used units that are not the dummy. Used flags
// and key counts are compared for all units.
void ExpectSameJob(const InkKeyJob& again, const InkKeyJob& original) {
  EXPECT_EQ(again.frontUnitCount, original.frontUnitCount);
  EXPECT_EQ(again.frontPreviewUrl, original.frontPreviewUrl);
  EXPECT_EQ(again.backPreviewUrl, original.backPreviewUrl);
  for (int i = 0; i < InkKeyJob::kUnitCount; ++i) {
    SCOPED_TRACE(i);
    const InkUnit& a = again.units[i];
    const InkUnit& o = original.units[i];
    EXPECT_EQ(a.used, o.used);
    EXPECT_EQ(a.keyCount, o.keyCount);
    if (o.used == 1 && o.separationName != "DUMMYCOLOR") {
      EXPECT_EQ(a.separationName, o.separationName);
      EXPECT_EQ(a.inkSweep, o.inkSweep);
      EXPECT_EQ(Keys(a), Keys(o));
    }
  }
}

TEST(JobRoundTripTest, EveryConsoleGetsBackWhatItWasSent) {
  for (const Family& family : Families()) {
    SCOPED_TRACE(family.variant.name);
    JobFolder files;
    const std::string jobPath = files.Write("job.xml", Job());
    std::string error;
    InkKeyJob job(family.variant, Settings(5, 8, family.maxRange), files.clock());
    ASSERT_EQ(job.LoadJob(jobPath, error), 1) << error;
    ASSERT_EQ(job.WriteKeys(files.path("InkKeys.xml"), TemplatePath(), files.root()), 1);

    InkKeyJob again(family.variant, Settings(5, 8, family.maxRange), files.clock());
    ASSERT_EQ(again.LoadJob(files.path("InkKeys.xml"), error), 1) << error;
    ExpectSameJob(again, job);
    // Under the Komori byte rule the Cyan fractions give 0, 10, 25, 46, 50, 78, 99, 99. So 0.456
    // rounds to 46, 0.777 rounds to 78, and 1 and 1.05 are both capped at 99.
    if (family.variant.keyRule == KeyRule::KomoriByte) {
      EXPECT_EQ(Keys(job.units[0]), (std::vector<std::int32_t>{0, 10, 25, 46, 50, 78, 99, 99}));
    }
  }
}

// With both reversal flags set, the keys go to the console last key first, come back from it in
// that order and are written in file order again.
TEST(JobRoundTripTest, ReversedConsolesGetBackWhatTheyWereSent) {
  for (const Family& family : Families()) {
    // Only variants that reverse keys read back from the console take part.
    if (!family.variant.reverseOnGet) continue;
    SCOPED_TRACE(family.variant.name);
    JobFolder files;
    const std::string jobPath = files.Write("job.xml", Job());
    JobSettings settings = Settings(5, 8, family.maxRange);
    settings.reverseFrontSend = settings.reverseFrontReceive = true;
    settings.reverseBackSend = settings.reverseBackReceive = true;
    std::string error;
    InkKeyJob job(family.variant, settings, files.clock());
    ASSERT_EQ(job.LoadJob(jobPath, error), 1) << error;
    // A copy of the job as first loaded, to compare against after the trip through the console.
    const InkKeyJob original = job;

    // Each configured unit's keys go to the console with GetUnitKeys and come straight back with
    // SetUnitKeys under the unit's own used flag, reversed both ways.
    for (int i = 0; i < settings.units; ++i) {
      std::vector<std::int32_t> console(InkUnit::kMaxKeyEntries);
      console.resize(static_cast<std::size_t>(job.GetUnitKeys(i, console)));
      job.SetUnitKeys(i, console, job.units[i].used);
    }
    ASSERT_EQ(job.WriteKeys(files.path("InkKeys.xml"), TemplatePath(), files.root()), 1);
    InkKeyJob again(family.variant, settings, files.clock());
    ASSERT_EQ(again.LoadJob(files.path("InkKeys.xml"), error), 1) << error;
    ExpectSameJob(again, original);
  }
}

}  // namespace
}  // namespace inkbridge
