/*
 * Tests InkKeyJob::WriteKeys, which loads an XML template and finds the InkZoneProfile of sheet
 * "S1". It adds a "Front" partition and, when units remain after frontUnitCount, a "Back" one,
 * each holding one InkZoneProfile per unit with Separation, ZoneSettingsX and mr:InkSweep. It then
 * adds the preview URLs under the sheet's Preview and writes the tree with CRLF line ends and tab
 * indents. It returns 1 on success and 0 on failure, and some console variants also archive a copy
 * into Logs.
 */
#include "documents/InkKeyWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JobFiles.h"
#include "documents/InkKeyJob.h"
#include "documents/XmlNode.h"
#include "komori/KomoriProtocol.h"

namespace inkbridge {
namespace {

using test::JobFolder;
using test::Settings;

// The comment before the root lets a test show that it is dropped. Sheet "S1" appears under both
// InkZoneProfile and Preview, so keys and preview URLs each have a place.
constexpr const char* kTemplate =
    "<?xml version=\"1.0\"?>\r\n<!-- ours -->\r\n<JDF><ResourcePool>\r\n"
    "<InkZoneProfile Class=\"Parameter\"><InkZoneProfile SheetName=\"S1\"/></InkZoneProfile>"
    "<Preview><Preview SheetName=\"S1\"/></Preview></ResourcePool></JDF>";

// Each unit's sweep is "s" plus its index, so the expected triples show which unit landed where;
// keyCount follows the length of the list.
void SetUnit(InkKeyJob& job, int index, const std::string& name, std::vector<std::int32_t> keys,
             int used = 1) {
  InkUnit& unit = job.units[index];
  unit.separationName = name;
  unit.inkSweep = "s" + std::to_string(index);
  unit.used = used;
  unit.keyCount = static_cast<int>(keys.size());
  std::copy(keys.begin(), keys.end(), unit.keyValues.begin());
}

// The unit elements of one side of a written file: Separation, ZoneSettingsX, mr:InkSweep.
std::vector<std::vector<std::string>> Side(const std::string& text, const char* side) {
  XmlNode root;
  EXPECT_TRUE(root.Load(text));
  std::vector<std::vector<std::string>> units;
  // Only the first partition with the given Side is read, and when there is none the side comes
  // back empty.
  const XmlNode* partition = root.FindDescendantWithAttribute("InkZoneProfile", "Side", side, 0);
  if (partition == nullptr) return units;
  for (const auto& child : partition->children()) {
    units.push_back({child->GetAttributeValue("Separation"), child->GetAttributeValue("ZoneSettingsX"),
                     child->GetAttributeValue("mr:InkSweep")});
  }
  return units;
}

class InkKeyWriterTest : public ::testing::Test {
 protected:
  InkKeyJob MakeJob(JobVariant variant, JobSettings settings) {
    return InkKeyJob(std::move(variant), settings, files_.clock());
  }
  std::string Written(const InkKeyJob& job) {
    // WriteKeys must report success (1), and a missing output then reads as "".
    EXPECT_EQ(job.WriteKeys(files_.path("InkKeys.xml"), templatePath_, files_.path("Logs")), 1);
    return FileSystem::Current().ReadBytes(files_.path("InkKeys.xml")).value_or("");
  }

  JobFolder files_;
  // templatePath_ is declared after files_, so files_ already exists when the template is written
  // during construction.
  std::string templatePath_ = files_.Write("CVL_template.XML", kTemplate);
};

TEST_F(InkKeyWriterTest, PrintsTheTemplateWithOnePartitionPerSide) {
  InkKeyJob job = MakeJob(JobVariant::ManLoopLink(), Settings(4, 3));
  // Units 0 and 1 go to the front partition and units 2 and 3 to the back.
  job.frontUnitCount = 2;
  SetUnit(job, 0, "Cyan", {250, 125, 0});
  SetUnit(job, 1, "Magenta", {1, 2, 3});
  SetUnit(job, 2, "Black", {50});
  SetUnit(job, 3, "Yellow", {}, 1);
  job.frontPreviewUrl = "f.png";
  const std::string text = Written(job);

  // Here each key is divided by 250 and printed with three decimals: 250 gives 1.000, 125 gives
  // 0.500, 1 gives 0.004, and 50 on the back gives 0.200.
  EXPECT_EQ(Side(text, "Front"),
            (std::vector<std::vector<std::string>>{{"Cyan", "1.000 0.500 0.000", "s0"},
                                                   {"Magenta", "0.004 0.008 0.012", "s1"}}));
  // Yellow has no keys, so its ZoneSettingsX is empty.
  EXPECT_EQ(Side(text, "Back"), (std::vector<std::vector<std::string>>{{"Black", "0.200", "s2"},
                                                                        {"Yellow", "", "s3"}}));
  // In this layout the file opens with a line break before the root, each level adds one tab, and
  // a space comes before every ">" and "/>".
  const std::string expectedStart =
      "\r\n<JDF>\r\n\t<ResourcePool>\r\n\t\t<InkZoneProfile Class=\"Parameter\" >\r\n"
      "\t\t\t<InkZoneProfile SheetName=\"S1\" >\r\n"
      "\t\t\t\t<InkZoneProfile Side=\"Front\" >\r\n"
      "\t\t\t\t\t<InkZoneProfile Separation=\"Cyan\" ZoneSettingsX=\"1.000 0.500 0.000\" "
      "mr:InkSweep=\"s0\" />\r\n";
  EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart) << text;
  EXPECT_NE(text.find("<Preview SheetName=\"S1\" >\r\n\t\t\t\t<Preview Side=\"Front\" URL=\"f.png\" />"),
            std::string::npos)
      << text;
  // An empty back preview URL adds no back entry.
  EXPECT_EQ(text.find("Side=\"Back\" URL"), std::string::npos) << "no back preview URL";
  EXPECT_EQ(text.find("ours"), std::string::npos) << "what comes before the root is left out";

  // With every unit on the front there is no Back partition at all.
  job.frontUnitCount = 4;
  const std::string allFront = Written(job);
  EXPECT_EQ(Side(allFront, "Front").size(), 4u);
  EXPECT_EQ(allFront.find("Side=\"Back\""), std::string::npos);
}

// For this variant keys are divided by 1000, so 5 gives 0.005 and 995 gives 0.995. An unused unit
// becomes "DummyColor" with no keys or sweep, whatever its name. Unnamed used units are numbered
// SPOT1, SPOT2 in the order they come. A unit already named "dummycolor" keeps its name and sweep
// but loses its keys.
TEST_F(InkKeyWriterTest, UnusedUnitsAreDummiesAndUnnamedOnesSpots) {
  InkKeyJob job = MakeJob(JobVariant::Shinohara(), Settings(4, 3));
  job.frontUnitCount = 4;
  SetUnit(job, 0, "", {0, 5, 995});
  SetUnit(job, 1, "Cyan", {1, 2, 3}, 0);
  SetUnit(job, 2, "", {10});
  SetUnit(job, 3, "dummycolor", {10});
  EXPECT_EQ(Side(Written(job), "Front"),
            (std::vector<std::vector<std::string>>{{"SPOT1", "0.000 0.005 0.995", "s0"},
                                                   {"DummyColor", "", ""},
                                                   {"SPOT2", "0.010", "s2"},
                                                   {"dummycolor", "", "s3"}}));
}

// Quotes, ampersands and angle brackets are written as entities, and reading the file back
// restores the original name.
TEST_F(InkKeyWriterTest, NamesAreEscaped) {
  InkKeyJob job = MakeJob(JobVariant::Kba(), Settings(1, 3, 100));
  SetUnit(job, 0, "Pantone \"Red\" & <Co>", {50});
  const std::string text = Written(job);
  EXPECT_NE(text.find("Separation=\"Pantone &quot;Red&quot; &amp; &lt;Co&gt;\""), std::string::npos)
      << text;
  EXPECT_EQ(Side(text, "Front")[0][0], "Pantone \"Red\" & <Co>");
}

// With reverseFrontReceive, ManLoopLink reverses the front keys but not the back, and Kba reverses
// neither. For the two-byte variant, keys are read as pairs with the high byte first, so the
// front's 0,5 / 0xFF,0xFF / 0,1 in order prints "0.020 0.000 0.004". Reversed, that equals the
// back's unreversed "0.004 0.000 0.020", so one expected string shows the front reversed and the
// back not.
TEST_F(InkKeyWriterTest, ReceiveReversalFollowsEachSideExceptForKba) {
  struct Case {
    JobVariant variant;
    std::string front;
    std::string back;
  };
  const Case cases[] = {
      {JobVariant::ManLoopLink(), "0.012 0.008 0.004", "0.004 0.008 0.012"},
      {JobVariant::Kba(), "0.004 0.008 0.012", "0.004 0.008 0.012"},
      {JobVariant::ManLoopWebArcnet(), "0.004 0.000 0.020", "0.004 0.000 0.020"},
  };
  for (const auto& c : cases) {
    JobSettings settings = Settings(2, 3);
    settings.reverseFrontReceive = true;
    InkKeyJob job = MakeJob(c.variant, settings);
    job.frontUnitCount = 1;
    // KeyWidth() of 2 means each key takes two entries, so six entries make three keys.
    if (c.variant.KeyWidth() == 2) {
      SetUnit(job, 0, "Cyan", {0, 5, 0xFF, 0xFF, 0, 1});
      SetUnit(job, 1, "Black", {0, 1, 0xFF, 0xFF, 0, 5});
    } else {
      SetUnit(job, 0, "Cyan", {1, 2, 3});
      SetUnit(job, 1, "Black", {1, 2, 3});
    }
    const std::string text = Written(job);
    EXPECT_EQ(Side(text, "Front")[0][1], c.front) << c.variant.name;
    EXPECT_EQ(Side(text, "Back")[0][1], c.back) << c.variant.name;
  }
}

// A missing, empty or malformed template gives 0 and no output file. So does a template without an
// "S1" sheet, or one whose root is itself the sheet, which shows the sheet must sit below the
// root.
TEST_F(InkKeyWriterTest, UnusableTemplatesWriteNothing) {
  InkKeyJob job = MakeJob(JobVariant::ManLoopLink(), Settings(1, 3));
  SetUnit(job, 0, "Cyan", {1});
  const std::string output = files_.path("InkKeys.xml");
  const std::string templates[] = {
      files_.path("missing.XML"),
      files_.Write("empty.XML", ""),
      files_.Write("broken.XML", "<JDF><a></b></JDF>"),
      files_.Write("nosheet.XML", "<JDF><InkZoneProfile SheetName=\"S2\"/></JDF>"),
      files_.Write("rootsheet.XML", "<InkZoneProfile SheetName=\"S1\"></InkZoneProfile>"),
  };
  for (const auto& path : templates) {
    EXPECT_EQ(job.WriteKeys(output, path, files_.path("Logs")), 0) << path;
    EXPECT_FALSE(FileSystem::Current().Exists(output)) << path;
  }
}

// Without a Preview element the URL is dropped, but the keys are still written.
TEST_F(InkKeyWriterTest, WithoutASheetPreviewTheKeysAreStillWritten) {
  templatePath_ = files_.Write("plain.XML", "<JDF><P><InkZoneProfile SheetName=\"S1\">"
                                            "<InkZoneProfile Side=\"Front\" Note=\"kept\"/>"
                                            "</InkZoneProfile></P></JDF>");
  InkKeyJob job = MakeJob(JobVariant::ManLoopLink(), Settings(1, 3));
  SetUnit(job, 0, "Cyan", {250});
  job.frontPreviewUrl = "f.png";
  const std::string text = Written(job);
  EXPECT_EQ(text.find("f.png"), std::string::npos);
  // The template's own partition stays first; the new one follows it.
  XmlNode root;
  ASSERT_TRUE(root.Load(text));
  const XmlNode* sheet = root.FindDescendantWithAttribute("InkZoneProfile", "SheetName", "S1", 0);
  ASSERT_NE(sheet, nullptr);
  // The template's own "Front" partition stays as the first child; the new partition is added as a
  // second one rather than merged into it.
  ASSERT_EQ(sheet->GetChildCount(), 2u);
  EXPECT_EQ(sheet->GetChildAt(0)->GetAttributeValue("Note"), "kept");
  EXPECT_EQ(sheet->GetChildAt(1)->GetChildAt(0)->GetAttributeValue("ZoneSettingsX"), "1.000");
}

// The folder named InkKeys.sil takes the temporary's place, so WriteKeys returns 0, the old
// content stays, and nothing is archived.
TEST_F(InkKeyWriterTest, AFileThatCannotBeWrittenIsAFailureAndTheOldOneStays) {
  const std::string output = files_.Write("InkKeys.xml", "previous keys");
  ASSERT_TRUE(FileSystem::Current().CreateFolder(
      files_.path("InkKeys.sil")));  // the temporary cannot be made
  ASSERT_TRUE(FileSystem::Current().CreateFolder(files_.path("Logs")));
  InkKeyJob job = MakeJob(JobVariant::ManLoopLink(), Settings(1, 3));
  SetUnit(job, 0, "Cyan", {1});
  EXPECT_EQ(job.WriteKeys(output, templatePath_, files_.path("Logs")), 0);
  EXPECT_EQ(FileSystem::Current().ReadBytes(output).value_or(""), "previous keys");
  EXPECT_TRUE(FileSystem::Current().List(files_.path("Logs")).empty())
      << "the old file is not this one";
}

// Variants differ in whether a copy lands in Logs and in their total pause. Each spends 50 ms
// reading the template. ManLoopLink then adds 100 ms plus the archive copy's own 50 ms, and the
// Komori variant archives with 150 ms in all. ManWin and ManLoopWebSerial do not archive.
TEST_F(InkKeyWriterTest, EachConsoleArchivesInItsOwnWay) {
  struct Case {
    JobVariant variant;
    bool archived;
    std::int64_t sleptMs;  // the template read, then the pause before archiving
  };
  const Case cases[] = {
      {JobVariant::ManLoopLink(), true, 50 + 100 + 50},
      {KomoriProtocol::JobVariantFor(3), true, 50 + 100},
      {JobVariant::ManWin(), false, 50},
      {JobVariant::ManLoopWebSerial(), false, 50},
  };
  for (const auto& c : cases) {
    JobFolder folder;
    ASSERT_TRUE(FileSystem::Current().CreateFolder(folder.path("Logs")));
    const std::string templatePath = folder.Write("CVL_template.XML", kTemplate);
    InkKeyJob job(c.variant, Settings(1, 3), folder.clock());
    SetUnit(job, 0, "Cyan", {1});
    // The trailing slash on the Logs folder still puts the copy directly inside it.
    ASSERT_EQ(job.WriteKeys(folder.path("InkKeys.xml"), templatePath, folder.path("Logs/")), 1);
    const auto archive =
        FileSystem::Current().ReadBytes(folder.path("Logs/20260315_140509_InkKey.xml"));
    EXPECT_EQ(archive.has_value(), c.archived) << c.variant.name;
    if (archive) {
      // The archived copy holds exactly the bytes of the written file.
      EXPECT_EQ(*archive, FileSystem::Current().ReadBytes(folder.path("InkKeys.xml")).value_or(""));
    }
    EXPECT_EQ(FileSystem::Current().List(folder.path("Logs")).size(), c.archived ? 1u : 0u)
        << c.variant.name;
    EXPECT_EQ(folder.clock().SleptMs(), c.sleptMs) << c.variant.name;
  }
}

TEST_F(InkKeyWriterTest, TheShippedTemplateServes) {
  templatePath_ = std::string(INKBRIDGE_SOURCE_DIR) + "/Templates/CVL_template.XML";
  InkKeyJob job = MakeJob(JobVariant::ManLoopLink(), Settings(2, 3));
  job.frontUnitCount = 1;
  SetUnit(job, 0, "Cyan", {250, 0, 125});
  SetUnit(job, 1, "Black", {25});
  job.frontPreviewUrl = "front.png";
  job.backPreviewUrl = "back.png";
  const std::string text = Written(job);
  EXPECT_EQ(Side(text, "Front")[0][1], "1.000 0.000 0.500");
  EXPECT_EQ(Side(text, "Back")[0][1], "0.100");
  XmlNode root;
  ASSERT_TRUE(root.Load(text));
  const XmlNode* preview = root.FindDescendantWithAttribute("Preview", "SheetName", "S1", 0);
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(preview->GetChildCount(), 2u);
  EXPECT_EQ(preview->GetChildAt(1)->GetAttributeValue("URL"), "back.png");
  // No text between the tags finds its way into the file.
  EXPECT_EQ(text.find("  "), std::string::npos) << text;
}

}  // namespace
}  // namespace inkbridge
