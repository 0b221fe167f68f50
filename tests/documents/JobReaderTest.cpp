/*
 * Tests how InkKeyJob loads job XML into its units for each console variant. Each test writes a
 * job file into a JobFolder with the JobXml helpers, loads it into a job built from a JobVariant
 * and JobSettings, and checks unit names, used and transfer flags, key values, saved copies, key
 * status and the error text. Some tests load through JobReader directly, from a file or from text
 * in memory, and compare the two results. A failing load must return 0 and leave the units as they
 * were. The last test checks which Komori protocol each PQC type and console type selects.
 */
#include "documents/JobReader.h"

#include <gtest/gtest.h>

#include "JobFiles.h"
#include "documents/InkKeyJob.h"
#include "documents/JobFileSelector.h"
#include "documents/JobFolderFiles.h"
#include "komori/KomoriProtocol.h"
#include "platform/FaultInjectingFileSystem.h"

namespace inkbridge {
namespace {

using test::JobFolder;
using test::JobXml;
using test::Keys;
using test::Separations;
using test::EveryVariant;
using test::Settings;
using test::JobSide;

// Fixture giving every test a temporary job folder with its own clock and an error string. Tests
// preset the error string to "stale" so they can see whether a load overwrote it.
class JobReaderTest : public ::testing::Test {
 protected:
  // Builds a job on the fixture's clock, so it shares time with the folder it reads from.
  InkKeyJob MakeJob(JobVariant variant, JobSettings settings) {
    return InkKeyJob(std::move(variant), settings, files_.clock());
  }
  JobFolder files_;
  std::string error_;
};

// Front separations fill the first units, back separations follow, and units beyond them stay
// unused. With the default range in Settings(10, 4), a fraction 0.1 becomes key 25, and missing
// keys read as 0: the back string "1 0.5" gives 250, 125, 0, 0.
TEST_F(JobReaderTest, FrontSeparationsComeFirstThenBackOnesThenEmptyUnits) {
  JobSide front{Separations("F", 4, "0.1 0.2 0.3 0.4"), {}, "front.png"};
  JobSide back{Separations("B", 4, "1 0.5"), {}, ""};
  const std::string path = files_.Write("job.xml", JobXml(front, back));

  InkKeyJob job = MakeJob(JobVariant::ManLoopLink(), Settings(10, 4));
  ASSERT_EQ(job.LoadJob(path, error_), 1);
  EXPECT_EQ(job.frontUnitCount, 4);
  EXPECT_EQ(job.frontPreviewUrl, "front.png");
  EXPECT_EQ(job.backPreviewUrl, "");
  const char* names[] = {"F1", "F2", "F3", "F4", "B1", "B2", "B3", "B4", "", ""};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(job.units[i].separationName, names[i]);
    // Units 0 to 7 hold the eight separations. Units 8 and 9 are configured but have no
    // separation, so they are unused and their ink sweep reads "0".
    EXPECT_EQ(job.units[i].used, i < 8 ? 1 : 0);
    EXPECT_EQ(job.units[i].inkSweep, i < 8 ? "10" : "0");
    EXPECT_EQ(job.units[i].keyCount, 4) << "configured keys, whatever the used flag";
  }
  EXPECT_EQ(Keys(job.units[0]), (std::vector<std::int32_t>{25, 50, 75, 100}));
  EXPECT_EQ(Keys(job.units[4]), (std::vector<std::int32_t>{250, 125, 0, 0}));
  EXPECT_EQ(Keys(job.units[9]), (std::vector<std::int32_t>{0, 0, 0, 0}));
  // Units past the ten configured ones get no keys and are not used.
  for (int i = 10; i < InkKeyJob::kUnitCount; ++i) {
    EXPECT_EQ(job.units[i].keyCount, 0) << i;
    EXPECT_EQ(job.units[i].used, 0) << i;
  }
}

// Splitting the key string on single spaces turns the double space into an empty piece, which
// reads as key 0. With range 100, "0.2  0.4 0.6" gives 20, 0, 40, 60 and not 20, 40, 60, 0.
TEST_F(JobReaderTest, AnEmptyPieceBetweenTwoSpacesIsAKeyOfItsOwn) {
  JobSide front{{{"Cyan", "0.2  0.4 0.6"}}};
  const std::string path = files_.Write("job.xml", JobXml(front, std::nullopt));
  InkKeyJob job = MakeJob(JobVariant::Kba(), Settings(1, 4, 100));
  ASSERT_EQ(job.LoadJob(path, error_), 1);
  EXPECT_EQ(Keys(job.units[0]), (std::vector<std::int32_t>{20, 0, 40, 60}));
}

// A dummy separation keeps its unit slot, so Black still lands in unit 2. Only the Komori variants
// mark the dummy unit as used, and its keys depend on the protocol: 0.5 gives 0 under protocol 0,
// 100 under protocol 1 and 232 under protocol 8.
TEST_F(JobReaderTest, DummyColorHoldsItsPlaceAndIsUsedOnlyByKomori) {
  JobSide front{{{"Cyan", "0.5 0.5"}, {"dummyColor", "0.5 0.5"}, {"Black", "0.5 0.5"}}};
  const std::string path = files_.Write("job.xml", JobXml(front, std::nullopt));
  struct Case {
    JobVariant variant;
    int used;
    std::vector<std::int32_t> keys;
  };
  const Case cases[] = {
      {JobVariant::ManLoopLink(), 0, {0, 0}},
      {JobVariant::Shinohara(), 0, {0, 0}},
      {KomoriProtocol::JobVariantFor(0), 1, {0, 0}},  // protocol 0 takes no values of a dummy
      {KomoriProtocol::JobVariantFor(1), 1, {100, 100}},
      {KomoriProtocol::JobVariantFor(8), 1, {232, 232}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant.name);
    InkKeyJob job = MakeJob(c.variant, Settings(3, 2, 100));
    ASSERT_EQ(job.LoadJob(path, error_), 1) << error_;
    EXPECT_EQ(job.units[1].separationName, "dummyColor");
    EXPECT_EQ(job.units[1].used, c.used);
    EXPECT_EQ(Keys(job.units[1]), c.keys);
    EXPECT_EQ(job.units[2].separationName, "Black");
    EXPECT_EQ(job.units[2].used, 1);
  }
}

// Every variant, for each unreadable input, returns 0 and keeps the preset name and key count of
// unit 0. Variants that report errors set the message for the case. The others overwrite the stale
// error with an empty string.
TEST_F(JobReaderTest, UnreadableFilesLeaveTheJobAloneAndAreReportedWhereTheConsoleReportsThem) {
  struct Case {
    const char* name;
    std::string path;
    const char* error;
  };
  const Case cases[] = {
      {"no path", "", "Load - path file missing!"},
      {"missing file", files_.path("missing.xml"), "Load - get string file empty!"},
      {"empty file", files_.Write("empty.xml", ""), "Load - get string file empty!"},
      {"no markup", files_.Write("text.xml", "just text"), "Load - incorrect xml structure!"},
      {"badly nested", files_.Write("bad.xml", "<JDF><a></b></JDF>"),
       "Load - incorrect xml structure!"},
  };
  // Presets unit 0 before each load so the test can prove that a failed load did not clear or
  // overwrite it.
  for (const JobVariant& variant : EveryVariant()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(variant.name + ": " + c.name);
      InkKeyJob job = MakeJob(variant, Settings(6, 4));
      job.units[0].separationName = "kept";
      job.units[0].keyCount = 3;
      error_ = "stale";
      EXPECT_EQ(job.LoadJob(c.path, error_), 0);
      EXPECT_EQ(error_, variant.reportsErrors ? c.error : "");
      EXPECT_EQ(job.units[0].separationName, "kept");
      EXPECT_EQ(job.units[0].keyCount, 3);
    }
  }
}

// A file that is no job by its size is refused with a reason on every console, before it holds
// the loop or its memory; a deep key-status file beside a good job only costs the key status.
TEST_F(JobReaderTest, OversizedFilesAreRefusedAsTooLarge) {
  // 100000 nested <a> elements go far past the nesting limit of 256 that the error names.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  // 300000 empty elements inside one JDF go past the 200000 limit that the error names.
  std::string wide = "<JDF>";
  for (int i = 0; i < 300000; ++i) wide += "<e/>";
  wide += "</JDF>";
  // A valid job padded with 17 MiB of spaces (17u << 20 = 17825792 bytes). Its error names the
  // file's full size.
  const std::string huge =
      JobXml(JobSide{{{"Cyan", "0.5"}}}, std::nullopt) + std::string(17u << 20, ' ');
  const std::pair<std::string, std::string> files[] = {
      {files_.Write("deep.xml", deep), "Load - file too large! <a> is nested more than 256"},
      {files_.Write("wide.xml", wide), "Load - file too large! The text holds more than 200000"},
      {files_.Write("huge.xml", huge), "Load - file too large! " + std::to_string(huge.size())},
  };
  for (const JobVariant& variant : EveryVariant()) {
    for (const auto& [path, error] : files) {
      SCOPED_TRACE(variant.name + ": " + path);
      InkKeyJob job = MakeJob(variant, Settings(6, 4));
      EXPECT_EQ(job.LoadJob(path, error_), 0);
      // rfind(error, 0) == 0 checks only that the message starts with the expected text, since the
      // messages may go on past it.
      EXPECT_EQ(error_.rfind(error, 0), 0u) << error_;
    }
  }

  // The deep file is then used as a key-status file beside a good job. The job still loads with
  // its usual keys, the same 125 and 995 as a load with no status file, and only the key-status
  // default message is reported.
  const std::string job =
      files_.Write("job.xml", JobXml(JobSide{{{"Cyan", "0.1234 0.99"}}}, std::nullopt));
  InkKeyJob shinohara = MakeJob(JobVariant::Shinohara(), Settings(1, 2));
  JobLoadOptions options;
  options.keyStatusPath = files_.path("deep.xml");
  ASSERT_EQ(shinohara.LoadJob(job, error_, options), 1);
  EXPECT_EQ(Keys(shinohara.units[0]), (std::vector<std::int32_t>{125, 995}));
  EXPECT_EQ(error_, "Load keys status failed ... Set default 1 for keys status!");
}

// A job file with neither side loads, leaving frontUnitCount at 0 and every unit unused.
TEST_F(JobReaderTest, AJobWithoutSidesLoadsWithNothingUsed) {
  const std::string path = files_.Write("job.xml", JobXml(std::nullopt, std::nullopt));
  for (const JobVariant& variant : EveryVariant()) {
    // Variants that check the unit count are skipped: zero units never match the configured press,
    // so they would refuse this file.
    if (variant.checksUnitCount) continue;  // zero units never match a press
    InkKeyJob job = MakeJob(variant, Settings(6, 4));
    ASSERT_EQ(job.LoadJob(path, error_), 1) << variant.name;
    EXPECT_EQ(job.frontUnitCount, 0);
    for (const InkUnit& unit : job.units) EXPECT_EQ(unit.used, 0) << variant.name;
  }
}

// On KBA a unit that already has a name keeps it, and later units take the file's names. Transfer
// follows each separation's UpdateUnit print condition, TRUE only. The used flag stays 1 whatever
// the condition says, except for the DUMMYCOLOR unit.
TEST_F(JobReaderTest, KbaKeepsNamesItHasAndTransfersWhatThePrintConditionsAllow) {
  JobSide front{{{"Cyan", "0.5", "1", "TRUE"},
                  {"Magenta", "0.5", "1", "FALSE"},
                  {"Yellow", "0.5", "1"},
                  {"DUMMYCOLOR", "0.5", "1", "TRUE"}}};
  front.printConditions = true;
  // The back side has no print conditions, so its Black unit (unit 4) is both used and
  // transferred.
  JobSide back{{{"Black", "0.25"}}};  // no print conditions for the back side
  const std::string path = files_.Write("job.xml", JobXml(front, back));

  InkKeyJob job = MakeJob(JobVariant::Kba(), Settings(5, 2, 100));
  job.units[0].separationName = "Named earlier";
  ASSERT_EQ(job.LoadJob(path, error_), 1);
  EXPECT_EQ(job.units[0].separationName, "Named earlier");
  EXPECT_EQ(job.units[1].separationName, "Magenta");
  const int used[] = {1, 1, 1, 0, 1};
  const int transfer[] = {1, 0, 0, 0, 1};  // Yellow's condition has no "UpdateUnit"
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(job.units[i].used, used[i]) << i;
    EXPECT_EQ(job.units[i].transfer, transfer[i]) << i;
    // After a KBA load the saved key count and values equal the live ones for each of the five
    // units.
    EXPECT_EQ(job.units[i].savedKeyCount, job.units[i].keyCount) << "second copy " << i;
    EXPECT_EQ(job.units[i].savedKeyValues, job.units[i].keyValues) << "second copy " << i;
  }
  // With range 100, "0.25" gives 25, and the second configured key, absent from the file, is 0.
  EXPECT_EQ(Keys(job.units[4]), (std::vector<std::int32_t>{25, 0}));
}

// On Loop Link the side partition's Transfer attribute sets the transfer flag of every unit on
// that side. A missing attribute counts as true, and "true"/"FALSE" are read regardless of case.
// The used flag comes from each separation's UpdateUnit condition instead.
TEST_F(JobReaderTest, LoopLinkTakesTransferFromItsSideAndUsedFromThePrintCondition) {
  struct Case {
    std::optional<std::string> frontTransfer;
    bool withBack;
    int frontUnitTransfer;
    int backUnitTransfer;
  };
  const Case cases[] = {
      {std::nullopt, true, 1, 1},
      {"true", true, 1, 1},
      {"FALSE", true, 0, 1},
      {"", false, 1, 0},  // a missing Back partition counts as "FALSE"
  };
  for (const auto& c : cases) {
    JobSide front{{{"Cyan", "0.5", "1", "TRUE"}, {"Magenta", "0.5", "1", "FALSE"}},
                   c.frontTransfer};
    front.printConditions = true;
    JobSide back{{{"Black", "0.5"}}};
    const std::string path = files_.Write(
        "job.xml", JobXml(front, c.withBack ? std::optional<JobSide>(back) : std::nullopt));
    InkKeyJob job = MakeJob(JobVariant::ManLoopLink(), Settings(3, 2));
    ASSERT_EQ(job.LoadJob(path, error_), 1);
    SCOPED_TRACE(c.frontTransfer.value_or("(none)"));
    EXPECT_EQ(job.units[0].transfer, c.frontUnitTransfer);
    EXPECT_EQ(job.units[2].transfer, c.backUnitTransfer);
    EXPECT_EQ(job.units[0].used, 1);
    EXPECT_EQ(job.units[1].used, 0) << "UpdateUnit FALSE";
    EXPECT_EQ(job.units[2].used, c.withBack ? 1 : 0);
  }
}

// On Komori protocol 0 the Transfer attributes of the two partitions give a mode: 0 for neither, 1
// for front only, 2 for back only, 3 for both. A missing attribute counts as true. Only the sides
// the mode allows are read; the units of other sides keep their old names and have transfer 0.
TEST_F(JobReaderTest, KomoriTransfersOnlyTheSidesItsPartitionsAllow) {
  struct Case {
    std::optional<std::string> front;  // "Transfer" of the Front partition; "-" for no partition
    std::optional<std::string> back;
    int mode;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 3}, {"TRUE", "-", 3},        {"-", "TRUE", 3},
      {"TRUE", "FALSE", 1},            {"FALSE", "true", 2},    {"FALSE", "-", 0},
      {"FALSE", "FALSE", 0},
  };
  for (const auto& c : cases) {
    // A nullopt Transfer still compares unequal to "-", so it means a partition with no Transfer
    // attribute, not a missing partition.
    const bool hasFront = c.front != "-";
    const bool hasBack = c.back != "-";
    JobSide front{{{"Cyan", "0.5"}, {"Magenta", "0.5"}}, c.front};
    JobSide back{{{"Black", "0.5"}, {"Yellow", "0.5"}}, c.back};
    const std::string path =
        files_.Write("job.xml", JobXml(hasFront ? std::optional(front) : std::nullopt,
                                       hasBack ? std::optional(back) : std::nullopt));
    // The configured unit count always equals the separations written, so Komori's unit-count
    // check never refuses these jobs.
    const int units = (hasFront ? 2 : 0) + (hasBack ? 2 : 0);
    InkKeyJob job = MakeJob(KomoriProtocol::JobVariantFor(0), Settings(units, 2, 100));
    for (InkUnit& unit : job.units) unit.separationName = "untouched";
    SCOPED_TRACE(c.front.value_or("(none)") + " / " + c.back.value_or("(none)"));
    ASSERT_EQ(job.LoadJob(path, error_), 1) << error_;
    EXPECT_EQ(job.transferMode, c.mode);
    const bool frontRead = c.mode == 1 || c.mode == 3;
    const bool backRead = c.mode == 2 || c.mode == 3;
    for (int i = 0; i < units; ++i) {
      const bool isFront = i < job.frontUnitCount;
      const bool read = isFront ? frontRead : backRead;
      EXPECT_EQ(job.units[i].separationName != "untouched", read) << i;
      EXPECT_EQ(job.units[i].transfer, read ? 1 : 0) << i;
    }
  }
}

// A Komori job whose separations (2 front + 1 back = 3) differ from the configured 4 units is
// refused. The error reads "F-2; B-1; U-4", the mismatch struct gets the same counts, the job file
// is deleted by default, and the job keeps its units.
TEST_F(JobReaderTest, KomoriRefusesAndDeletesAJobForAnotherNumberOfUnits) {
  JobSide front{Separations("F", 2, "0.5")};
  JobSide back{Separations("B", 1, "0.5")};
  const std::string text = JobXml(front, back);
  const std::string path = files_.Write("job.xml", text);
  InkKeyJob job = MakeJob(KomoriProtocol::JobVariantFor(4), Settings(4, 2, 100));
  job.units[0].separationName = "kept";

  UnitMismatch mismatch;
  error_ = "stale";
  // The empty braces pass default load options, which delete the file on a unit mismatch.
  EXPECT_EQ(job.LoadJob(path, error_, {}, &mismatch), 0);
  EXPECT_EQ(error_, "F-2; B-1; U-4");
  EXPECT_EQ(mismatch.front, 2);
  EXPECT_EQ(mismatch.back, 1);
  EXPECT_EQ(mismatch.units, 4);
  EXPECT_FALSE(FileSystem::Current().Exists(path));
  EXPECT_EQ(job.units[0].separationName, "kept");

  // A diagnostic load leaves the file where it is.
  files_.Write("job.xml", text);
  JobLoadOptions keep;
  keep.deleteOnUnitMismatch = false;
  EXPECT_EQ(job.LoadJob(path, error_, keep), 0);
  EXPECT_TRUE(FileSystem::Current().Exists(path));

  // The same file loads once the configured unit count matches its three separations.
  InkKeyJob three = MakeJob(KomoriProtocol::JobVariantFor(4), Settings(3, 2, 100));
  EXPECT_EQ(three.LoadJob(path, error_), 1) << error_;
}

// ManWin has three loaders that each replace only their own part of the job: a full load,
// LoadJobValues for keys and ink sweep, and LoadColourSequence for names and used flags, with keys
// optional.
TEST_F(JobReaderTest, ManWinReadersEachReplaceTheirOwnPart) {
  JobSide front{{{"Cyan", "0.123 0.5", "7"}, {"Magenta", "0.002 0.006", "8"}}, {}, "f.png"};
  const std::string path = files_.Write("job.xml", JobXml(front, std::nullopt));
  JobSide other{{{"Black", "0.2 0.2", "9"}, {"DUMMYCOLOR", "0.2 0.2", "9"}}};
  const std::string otherPath = files_.Write("other.xml", JobXml(other, std::nullopt));

  InkKeyJob job = MakeJob(JobVariant::ManWin(), Settings(2, 2));
  ASSERT_EQ(job.LoadJob(path, error_), 1);
  EXPECT_EQ(job.frontPreviewUrl, "f.png");
  // A side with no preview in the file gets "default.png".
  EXPECT_EQ(job.backPreviewUrl, "default.png");
  // The full load truncates: 0.123 × 250 = 30.75 becomes 30, and 0.5 becomes 125.
  EXPECT_EQ(Keys(job.units[0]), (std::vector<std::int32_t>{30, 125}));  // cut off
  EXPECT_EQ(job.units[0].savedKeyValues, job.units[0].keyValues);

  // Keys only: names and used flags stay those of the first job.
  ASSERT_EQ(job.LoadJobValues(otherPath, error_), 1);
  EXPECT_EQ(job.units[1].separationName, "Magenta");
  EXPECT_EQ(job.units[1].used, 1);
  EXPECT_EQ(job.units[0].inkSweep, "9");
  EXPECT_EQ(Keys(job.units[0]), (std::vector<std::int32_t>{50, 50}));
  EXPECT_EQ(job.units[0].savedKeyValues, job.units[0].keyValues);
  // LoadJobValues also resets the front preview to the default, since the other job names none.
  EXPECT_EQ(job.frontPreviewUrl, "default.png");

  // The colour sequence alone leaves the keys.
  ASSERT_EQ(job.LoadColourSequence(path, error_, false), 1);
  EXPECT_EQ(job.units[0].separationName, "Cyan");
  EXPECT_EQ(job.units[1].used, 1);
  EXPECT_EQ(Keys(job.units[0]), (std::vector<std::int32_t>{50, 50}));

  // With values it rounds to the nearest console value, a half to the even one.
  ASSERT_EQ(job.LoadColourSequence(path, error_, true), 1);
  EXPECT_EQ(Keys(job.units[0]), (std::vector<std::int32_t>{31, 125}));
  EXPECT_EQ(Keys(job.units[1]), (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(job.units[1].savedKeyValues, job.units[1].keyValues);
  EXPECT_EQ(job.units[1].inkSweep, "8");
}

// The web console over serial takes percent keys: 0.456 gives 45, 1.5 is capped at 100, and a
// missing third key is 0. The key status comes from the separation's own "1 0 1" attribute, so no
// status-file error is reported. resetDuctorTexts sets texts[2] to "0" on both configured units.
TEST_F(JobReaderTest, WebConsoleOverSerialReadsPercentAndItsOwnKeyStatus) {
  JobSide front{{{"Cyan", "0.456 1.5", "1", std::nullopt, "1 0 1"}}};
  front.printConditions = true;
  const std::string path = files_.Write("job.xml", JobXml(front, std::nullopt));
  InkKeyJob job = MakeJob(JobVariant::ManLoopWebSerial(), Settings(2, 3));
  // Unit 5 lies outside the two configured units. Its key count of 7 must not reach its saved copy
  // after the load.
  job.units[5].keyCount = 7;

  JobLoadOptions options;
  options.resetDuctorTexts = true;
  ASSERT_EQ(job.LoadJob(path, error_, options), 1);
  EXPECT_EQ(error_, "");
  EXPECT_EQ(Keys(job.units[0]), (std::vector<std::int32_t>{45, 100, 0}));
  EXPECT_EQ(job.units[0].keyStatus[0], 1);
  EXPECT_EQ(job.units[0].keyStatus[1], 0);
  EXPECT_EQ(job.units[0].keyStatus[2], 1);
  EXPECT_EQ(job.units[0].texts[2], "0");
  EXPECT_EQ(job.units[1].texts[2], "0");
  EXPECT_EQ(job.units[5].savedKeyCount, 0) << "all twelve units are copied";
  EXPECT_EQ(job.frontPreviewUrl, "default.png");
}

// Over Arcnet each key is stored as two bytes, high byte first, at range 1000. 0.5 gives 500 =
// 1·256 + 244, 1 gives 1000 = 3·256 + 232, and the missing third key is stored as 0xFF 0xFF. The
// saved count of 6 counts bytes, not keys.
TEST_F(JobReaderTest, WebConsoleOverArcnetStoresTwoBytesPerKey) {
  JobSide front{{{"Cyan", "0.5 1"}}};
  const std::string path = files_.Write("job.xml", JobXml(front, std::nullopt));
  InkKeyJob job = MakeJob(JobVariant::ManLoopWebArcnet(), Settings(1, 3, 1000));
  ASSERT_EQ(job.LoadJob(path, error_), 1);
  EXPECT_EQ(Keys(job.units[0]), (std::vector<std::int32_t>{1, 244, 3, 232, 0xFF, 0xFF}));
  EXPECT_EQ(job.units[0].savedKeyCount, 6);
}

// Shinohara and Loop Link read key status from the nested PrintCondition of the Front side in the
// status file, here "0 1", and report no error.
TEST_F(JobReaderTest, ShinoharaAndLoopLinkReadTheKeyStatusFile) {
  JobSide front{{{"Cyan", "0.1234 0.99"}}};
  const std::string path = files_.Write("job.xml", JobXml(front, std::nullopt));
  const std::string status = files_.Write(
      "currentkeys.xml",
      "<K><PrintCondition Side=\"Front\"><PrintCondition KeyStatus=\"0 1\"/></PrintCondition></K>");
  for (const JobVariant& variant : {JobVariant::Shinohara(), JobVariant::ManLoopLink()}) {
    InkKeyJob job = MakeJob(variant, Settings(1, 2));
    JobLoadOptions options;
    options.keyStatusPath = status;
    ASSERT_EQ(job.LoadJob(path, error_, options), 1);
    EXPECT_EQ(error_, "") << variant.name;
    EXPECT_EQ(job.units[0].keyStatus[0], 0) << variant.name;
    EXPECT_EQ(job.units[0].keyStatus[1], 1) << variant.name;
  }
  // With no status file, Shinohara reports the default message and sets the status to 1.
  InkKeyJob job = MakeJob(JobVariant::Shinohara(), Settings(1, 2));
  ASSERT_EQ(job.LoadJob(path, error_), 1);
  EXPECT_EQ(Keys(job.units[0]), (std::vector<std::int32_t>{125, 995}));
  EXPECT_EQ(error_, "Load keys status failed ... Set default 1 for keys status!");
  EXPECT_EQ(job.units[0].keyStatus[1], 1);
}

// GetUnitKeys gives the console a unit's keys, reversed on a side whose reverse-send flag is set.
// Loop Link and Komori obey the flags. Arcnet reverses whole keys and keeps each two-byte pair in
// order. KBA, ManWin and Shinohara ignore the flags. Komori protocol 1 scales 0.1 to 20 where
// protocol 0 scales it to 10.
TEST_F(JobReaderTest, KeysGoToTheConsoleReversedWhereTheConsoleWantsIt) {
  JobSide front{{{"Cyan", "0.1 0.2 0.3"}}};
  JobSide back{{{"Black", "0.1 0.2 0.3"}}};
  const std::string path = files_.Write("job.xml", JobXml(front, back));
  struct Case {
    JobVariant variant;
    bool reverseFront;
    bool reverseBack;
    std::vector<std::int32_t> front;
    std::vector<std::int32_t> back;
  };
  const Case cases[] = {
      {JobVariant::ManLoopLink(), false, true, {10, 20, 30}, {30, 20, 10}},
      {JobVariant::ManLoopLink(), true, false, {30, 20, 10}, {10, 20, 30}},
      {KomoriProtocol::JobVariantFor(0), false, true, {10, 20, 30}, {30, 20, 10}},
      {KomoriProtocol::JobVariantFor(1), true, false, {60, 40, 20}, {20, 40, 60}},
      {JobVariant::ManLoopWebArcnet(), true, true, {0, 30, 0, 20, 0, 10}, {0, 30, 0, 20, 0, 10}},
      {JobVariant::Kba(), true, true, {10, 20, 30}, {10, 20, 30}},
      {JobVariant::ManWin(), true, true, {10, 20, 30}, {10, 20, 30}},
      {JobVariant::Shinohara(), true, true, {100, 200, 300}, {100, 200, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant.name);
    JobSettings settings = Settings(2, 3, 100);
    settings.reverseFrontSend = c.reverseFront;
    settings.reverseBackSend = c.reverseBack;
    InkKeyJob job = MakeJob(c.variant, settings);
    ASSERT_EQ(job.LoadJob(path, error_), 1) << error_;
    // The buffer starts at the largest key count and is shrunk to the count GetUnitKeys returns,
    // then grown back before the next call.
    std::vector<std::int32_t> keys(InkUnit::kMaxKeyEntries);
    keys.resize(static_cast<std::size_t>(job.GetUnitKeys(0, keys)));
    EXPECT_EQ(keys, c.front);
    keys.resize(InkUnit::kMaxKeyEntries);
    keys.resize(static_cast<std::size_t>(job.GetUnitKeys(1, keys)));
    EXPECT_EQ(keys, c.back);
    // An index outside 0 to 11 gives no keys.
    EXPECT_EQ(job.GetUnitKeys(12, keys), 0);
    EXPECT_EQ(job.GetUnitKeys(-1, keys), 0);
  }
}

// SetUnitKeys stores keys read back from the press together with a used flag. A used flag of 0
// clears the unit's key count and first value. Indexes 12 and -1 are ignored, and more than
// kMaxKeyEntries values are cut to that many.
TEST_F(JobReaderTest, KeysReadFromThePressReplaceAUnitsKeys) {
  InkKeyJob job = MakeJob(JobVariant::Kba(), Settings(2, 3, 100));
  const std::int32_t read[] = {5, 6, 7};
  job.SetUnitKeys(1, read, 1);
  EXPECT_EQ(Keys(job.units[1]), (std::vector<std::int32_t>{5, 6, 7}));
  EXPECT_EQ(job.units[1].used, 1);
  job.SetUnitKeys(1, read, 0);
  EXPECT_EQ(job.units[1].keyCount, 0);
  EXPECT_EQ(job.units[1].keyValues[0], 0);
  job.SetUnitKeys(12, read, 1);
  job.SetUnitKeys(-1, read, 1);
  std::vector<std::int32_t> tooMany(500, 9);
  job.SetUnitKeys(0, tooMany, 1);
  EXPECT_EQ(job.units[0].keyCount, InkUnit::kMaxKeyEntries);
}

// LoadSeparationNames changes only names, used flags and the front unit count. An empty path or
// malformed XML changes nothing. A good file marks all three units as used, the dummy and the
// unnamed third included, and keeps unit 0's preset key and ink sweep.
TEST_F(JobReaderTest, SeparationNamesAloneChangeOnlyNamesAndUsedFlags) {
  JobSide front{{{"Cyan", "0.5"}, {"DUMMYCOLOR", "0.5"}}};
  const std::string path = files_.Write("job.xml", JobXml(front, std::nullopt));
  InkKeyJob job = MakeJob(JobVariant::ManLoopLink(), Settings(3, 1));
  job.units[0].keyCount = 1;
  job.units[0].keyValues[0] = 77;
  job.units[0].inkSweep = "3";

  job.LoadSeparationNames("");
  job.LoadSeparationNames(files_.Write("bad.xml", "<a></b>"));
  EXPECT_EQ(job.units[0].separationName, "");
  EXPECT_EQ(job.frontUnitCount, 3) << "a fresh job has every unit on the front side";

  job.LoadSeparationNames(path);
  EXPECT_EQ(job.frontUnitCount, 2);
  const char* names[] = {"Cyan", "DUMMYCOLOR", ""};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(job.units[i].separationName, names[i]);
    EXPECT_EQ(job.units[i].used, 1) << i;
  }
  EXPECT_EQ(job.units[0].keyValues[0], 77);
  EXPECT_EQ(job.units[0].inkSweep, "3");
}

// What a load leaves in a job, for comparing two loads.
std::string Describe(const InkKeyJob& job) {
  std::string out = job.frontPreviewUrl + "|" + job.backPreviewUrl + "|" +
                    std::to_string(job.frontUnitCount) + "|" + std::to_string(job.transferMode);
  for (const InkUnit& unit : job.units) {
    out += "\n" + unit.separationName + "," + unit.inkSweep + "," + std::to_string(unit.used) +
           "," + std::to_string(unit.transfer) + "," + unit.texts[2] + ":";
    for (int k = 0; k < unit.keyCount; ++k) out += " " + std::to_string(unit.keyValues[k]);
    out += " /";
    for (int k = 0; k < unit.savedKeyCount; ++k)
      out += " " + std::to_string(unit.savedKeyValues[k]);
    out += " /";
    for (std::int32_t status : unit.keyStatus) out += status != 0 ? "1" : "0";
  }
  return out;
}

// Loading from text must give the same error and the same Describe output as loading the same text
// from its file, for every variant and each of three read scopes. Names are set only by scopes
// with namesAndFlags.
TEST_F(JobReaderTest, AJobsTextInMemoryReadsAsItsFileDoes) {
  JobSide front{Separations("F", 3, "0.1 0.25 0.5 0.99"), "True", "front.png"};
  JobSide back{Separations("B", 2, "1 0.5"), "False", ""};
  front.printConditions = back.printConditions = true;
  const std::string text = JobXml(front, back);
  const std::string path = files_.Write("job.xml", text);
  struct Scope {
    const char* name;
    JobReadScope scope;
  };
  const Scope scopes[] = {{"everything", JobReadScope{}},
                          {"job values", JobReadScope::JobValues()},
                          {"colour sequence", JobReadScope::ColourSequence(true)}};
  JobLoadOptions options;
  options.resetDuctorTexts = true;
  for (const JobVariant& variant : EveryVariant()) {
    for (const Scope& s : scopes) {
      SCOPED_TRACE(variant.name + ": " + s.name);
      InkKeyJob fromFile = MakeJob(variant, Settings(5, 4, 100));
      InkKeyJob fromText = MakeJob(variant, Settings(5, 4, 100));
      std::string fileError, textError;
      ASSERT_EQ(JobReader::Load(fromFile, path, fileError, options, s.scope, nullptr), 1);
      ASSERT_EQ(JobReader::LoadFromText(fromText, text, textError, options, s.scope, nullptr), 1);
      EXPECT_EQ(textError, fileError);
      EXPECT_EQ(Describe(fromText), Describe(fromFile));
      EXPECT_EQ(fromText.units[0].separationName, s.scope.namesAndFlags ? "F1" : "");
    }
    InkKeyJob fromFile = MakeJob(variant, Settings(5, 4, 100));
    InkKeyJob fromText = MakeJob(variant, Settings(5, 4, 100));
    JobReader::LoadSeparationNames(fromFile, path);
    JobReader::LoadSeparationNamesFromText(fromText, text);
    EXPECT_EQ(Describe(fromText), Describe(fromFile));
    // The front has three separations, so the first back one lands in unit 3.
    EXPECT_EQ(fromText.units[3].separationName, "B1");
  }
}

// LoadFromText refuses bad content with the same messages as a file load. On a Komori unit
// mismatch it reports "F-2; B-0; U-4" but leaves the job file of the same text in place. With no
// back side the back count is 0.
TEST_F(JobReaderTest, TextInMemoryIsRefusedForWhatItHoldsAndNeverDeletesAFile) {
  // A Komori job for another number of units: the file beside it, of the same text, stays.
  const std::string text = JobXml(JobSide{Separations("F", 2, "0.5")}, std::nullopt);
  const std::string path = files_.Write("job.xml", text);
  InkKeyJob komori = MakeJob(KomoriProtocol::JobVariantFor(4), Settings(4, 2, 100));
  UnitMismatch mismatch;
  EXPECT_EQ(JobReader::LoadFromText(komori, text, error_, {}, {}, &mismatch), 0);
  EXPECT_EQ(error_, "F-2; B-0; U-4");
  EXPECT_EQ(mismatch.front, 2);
  EXPECT_TRUE(FileSystem::Current().Exists(path));

  struct Case {
    const char* name;
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"no text", "", "Load - get string file empty!"},
      {"no markup", "just text", "Load - incorrect xml structure!"},
  };
  for (const JobVariant& variant : {JobVariant::ManLoopLink(), JobVariant::Shinohara()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(variant.name + ": " + c.name);
      InkKeyJob job = MakeJob(variant, Settings(4, 2));
      job.units[0].separationName = "kept";
      error_ = "stale";
      EXPECT_EQ(JobReader::LoadFromText(job, c.text, error_, {}, {}, nullptr), 0);
      EXPECT_EQ(error_, variant.reportsErrors ? c.error : "");
      // Loading names from bad text also leaves unit 0 alone.
      JobReader::LoadSeparationNamesFromText(job, c.text);
      EXPECT_EQ(job.units[0].separationName, "kept");
    }
  }
}

// The job file is chosen by the selector and then made to vanish before the load. The load fails
// as for a missing file, and the job keeps its preset unit.
TEST_F(JobReaderTest, AJobFileThatVanishesAfterItWasChosenLeavesTheJobAlone) {
  test::FaultInjectingFileSystem files;
  // The fault-injecting file system serves as FileSystem::Current until the end of this test, so
  // the folder creation, writes, selection, load and Exists checks all go through it.
  FileSystem::ScopedUse use(files);
  ASSERT_TRUE(FileSystem::Current().CreateFolder(files_.path("presets")));
  const JobFolders folders{files_.path("presets"), files_.path("keys"), "", {}};
  for (const JobVariant& variant : {JobVariant::ManLoopLink(), JobVariant::ManWin()}) {
    SCOPED_TRACE(variant.name);
    // Heal undoes the previous variant's Vanish, so the file can be written and found again.
    files.Heal();
    files_.Write("presets/job.xml", JobXml(JobSide{Separations("F", 2, "0.5")}, std::nullopt));
    JobFileSelector selector(files_.clock());
    // LookUntilSettled keeps asking the selector, on the shared clock, until its choice settles.
    const JobFileChoice choice = test::LookUntilSettled(
        files_.clock(), [&] { return selector.Select(SelectionVariant::Kba(), folders, true); });
    ASSERT_EQ(choice.name, "job.xml");
    files.Vanish("*/presets/job.xml");

    InkKeyJob job = MakeJob(variant, Settings(2, 2));
    job.units[0].separationName = "kept";
    job.units[0].keyCount = 3;
    EXPECT_EQ(job.LoadJob(choice.path, error_), 0);
    EXPECT_EQ(error_, variant.reportsErrors ? "Load - get string file empty!" : "");
    EXPECT_EQ(job.units[0].separationName, "kept");
    EXPECT_EQ(job.units[0].keyCount, 3);
    EXPECT_FALSE(FileSystem::Current().Exists(choice.path));
  }
}

// In these cases PQC type 4 passes the console type through as the protocol. PQC type 3 maps type
// 1 to 6, type 2 to 10, and types 0 and 9 to 4. PQC types 2 and 0 give protocol 0.
TEST(KomoriProtocolVariantTest, FollowsThePqcTypeAndConsoleType) {
  struct Case {
    int pqc;
    int type;
    int protocol;
  };
  const Case cases[] = {{4, 0, 0}, {4, 7, 7}, {4, 10, 10}, {3, 1, 6}, {3, 2, 10},
                        {3, 0, 4}, {3, 9, 4}, {2, 5, 0},   {0, 1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(KomoriProtocolVariant(c.pqc, c.type), c.protocol) << c.pqc << "/" << c.type;
  }
}

}  // namespace
}  // namespace inkbridge
