/*
 * Tests DemoConsoleDriver, which reads its keys from a demo file instead of a console. For several
 * job variants, ReadJob must fill a job with the same units and keys that InkKeyJob::LoadJob reads
 * from that file. The file must survive a Komori press with more units than it holds. Open and
 * IsOpen stay true even after Close, and WriteJob returns 0. A missing file makes ReadJob fail
 * with the file's path in the error.
 */
#include "app/DemoConsoleDriver.h"

#include <gtest/gtest.h>

#include <string>

#include "DriverSetup.h"
#include "documents/InkKeyJob.h"
#include "documents/JobFiles.h"
#include "komori/KomoriProtocol.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::DriverSetup;

TEST(DemoConsoleDriverTest, ReadsTheShippedDemoKeysAsThisConsolesKeys) {
  DriverSetup setup;
  const std::string demoFile = setup.folders.DemoKeysFile();
  for (const JobVariant& variant :
       {JobVariant::ManLoopLink(), JobVariant::Shinohara(), JobVariant::ManLoopWebArcnet(),
        KomoriProtocol::JobVariantFor(1)}) {
    InkKeyJob job(variant, test::Settings(6, 34), setup.clock);
    DemoConsoleDriver link(demoFile);
    // error starts non-empty so the test can see that a successful ReadJob clears it.
    std::string error = "left over";
    ASSERT_TRUE(link.ReadJob(job, error)) << variant.name << ": " << error;
    EXPECT_EQ(error, "") << variant.name;

    InkKeyJob expected(variant, test::Settings(6, 34), setup.clock);
    // LoadJob on the same file is the reference, and 1 is its expected result.
    ASSERT_EQ(expected.LoadJob(demoFile, error), 1) << variant.name;
    EXPECT_EQ(job.frontUnitCount, 4) << variant.name;
    EXPECT_EQ(job.frontPreviewUrl, "demo_front.png") << variant.name;
    for (int unit = 0; unit < 6; ++unit) {
      EXPECT_EQ(job.units[unit].used, 1) << variant.name << " unit " << unit;
      EXPECT_EQ(job.units[unit].separationName, expected.units[unit].separationName);
      EXPECT_EQ(test::Keys(job.units[unit]), test::Keys(expected.units[unit]))
          << variant.name << " unit " << unit;
    }
  }
}

TEST(DemoConsoleDriverTest, TheDemoFileServesEveryPress) {
  DriverSetup setup;
  // Komori checks that a job fits the press and deletes one that does not; the demo keys are no
  // job, and must survive a press of eight units.
  InkKeyJob job(KomoriProtocol::JobVariantFor(4), test::Settings(8, 40), setup.clock);
  DemoConsoleDriver link(setup.folders.DemoKeysFile());
  std::string error;
  ASSERT_TRUE(link.ReadJob(job, error)) << error;
  EXPECT_TRUE(FileSystem::Current().IsFile(setup.folders.DemoKeysFile()));
  EXPECT_EQ(job.units[5].separationName, "PANTONE 286 C");
  EXPECT_EQ(job.units[6].used, 0);
}

TEST(DemoConsoleDriverTest, NeverTouchesAConsole) {
  DriverSetup setup;
  DemoConsoleDriver link(setup.root / "nowhere/inkkeys.xml");
  std::string error;
  // The driver reports itself open before Open and still open after Close.
  EXPECT_TRUE(link.IsOpen());
  EXPECT_TRUE(link.Open(error));
  link.Close();
  EXPECT_TRUE(link.IsOpen());
  InkKeyJob job(JobVariant::Kba(), test::Settings(6, 34), setup.clock);
  EXPECT_EQ(link.WriteJob(job, JobKind::kPreset, error), 0);
  // Without its file the demo has no keys to give, and says so.
  EXPECT_FALSE(link.ReadJob(job, error));
  EXPECT_NE(error.find("nowhere/inkkeys.xml"), std::string::npos) << error;
}

}  // namespace
}  // namespace inkbridge
