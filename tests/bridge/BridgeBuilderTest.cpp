/*
 * Tests that BridgeBuilder picks a console profile with its job and selection variants from the
 * system, press type, PQC_Type and Komori_Type. It also checks that the driver built is a
 * DocumentDriver carrying that profile and the family's own link outside demo mode. In demo mode
 * every system writes jobs and reads keys without a press. An unknown system gets no profile, and
 * its driver refuses to open.
 */
#include "bridge/BridgeBuilder.h"
#include "bridge/ConsoleFamilies.h"

#include <gtest/gtest.h>

#include <string>

#include "DriverSetup.h"
#include "app/DocumentDriver.h"
#include "app/PressSystem.h"
#include "documents/JobFiles.h"
#include "komori/KomoriDriver.h"
#include "komori/KomoriProtocol.h"
#include "network/KbaDriver.h"
#include "network/WebArcnetDriver.h"
#include "platform/FileSystem.h"
#include "serial/LoopLinkDriver.h"
#include "serial/Web90Driver.h"

namespace inkbridge {
namespace {

using test::DriverSetup;

// One row of the system table: the four settings to configure, and the console name, job variant
// and selection variant the profile must then carry.
struct SystemCase {
  const char* system;
  int pressType;
  int pqcType;
  int komoriType;
  const char* console;
  JobVariant job;
  SelectionVariant selection;
};

// Press type 1 turns MAN LoopLink into the MAN WIN console and MAN LoopWeb into System 95. For
// Komori, the PQC_Type and Komori_Type pair picks the protocol: 3,2 gives 10, 4,7 gives 7 and 2,7
// gives 0. "kba ethernet" is written in lower case on purpose.
std::vector<SystemCase> EverySystem() {
  return {
      {"MAN LoopLink", 0, 0, 0, "MAN LoopLink RCI console", JobVariant::ManLoopLink(),
       SelectionVariant::ManLoopLink()},
      {"MAN LoopLink", 1, 0, 0, "MAN LoopLink MAN WIN console", JobVariant::ManWin(),
       SelectionVariant::ManWin()},
      {"MAN LoopWeb", 0, 0, 0, "MAN LoopWeb System 90 console", JobVariant::ManLoopWebSerial(),
       SelectionVariant::ManLoopWebSerial()},
      {"MAN LoopWeb", 1, 0, 0, "MAN LoopWeb System 95 console", JobVariant::ManLoopWebArcnet(),
       SelectionVariant::ManLoopWebArcnet()},
      {"KBA Arcnet", 0, 0, 0, "KBA Arcnet", JobVariant::Kba(), SelectionVariant::Kba()},
      {"kba ethernet", 1, 0, 0, "KBA Ethernet", JobVariant::Kba(), SelectionVariant::Kba()},
      {"Komori", 0, 3, 2, "Komori console, protocol 10", KomoriProtocol::JobVariantFor(10),
       SelectionVariant::Komori()},
      {"Komori", 0, 4, 7, "Komori console, protocol 7", KomoriProtocol::JobVariantFor(7),
       SelectionVariant::Komori()},
      {"Komori", 0, 2, 7, "Komori console, protocol 0", KomoriProtocol::JobVariantFor(0),
       SelectionVariant::Komori()},
      {"Shinohara", 1, 0, 0, "Shinohara", JobVariant::Shinohara(), SelectionVariant::Shinohara()},
  };
}

// Each call makes a new BridgeBuilder from the setup's parts, so the setup must be configured
// before this is called.
std::unique_ptr<ConsoleDriver> Build(DriverSetup& setup) {
  return BridgeBuilder(setup.config, setup.folders, setup.shell, setup.log, setup.clock,
                       setup.languages)
      .Build();
}

// A job of three front and three back separations, which fits the six units of the setup.
std::string PutJob(DriverSetup& setup) {
  // Each side has three separations named from "Ink", each with the value "0.5".
  const test::JobSide side(test::Separations("Ink", 3, "0.5"));
  return setup.Put("x/preset/job.xml", test::JobXml(side, side));
}

// Only the four selecting settings and demo mode are set. The console and variant fields of the
// case are left for the checks.
void Configure(DriverSetup& setup, const SystemCase& c, bool demo) {
  setup.config.SetSystem(c.system);
  setup.config.SetPressType(c.pressType);
  setup.Set("PQC_Type", c.pqcType);
  setup.Set("Komori_Type", c.komoriType);
  setup.config.SetDemoMode(demo);
}

TEST(BridgeBuilderTest, EachSystemGetsItsConsolesVariants) {
  for (const SystemCase& c : EverySystem()) {
    const std::string label = std::string(c.system) + " " + std::to_string(c.pressType);
    DriverSetup setup;
    Configure(setup, c, false);
    // ProfileFor chooses from the configuration alone, without building a driver.
    const auto profile = BridgeBuilder::ProfileFor(setup.config);
    ASSERT_TRUE(profile) << label;
    EXPECT_EQ(profile->console, c.console) << label;
    EXPECT_EQ(profile->job.name, c.job.name) << label;
    EXPECT_EQ(profile->job.komoriProtocol, c.job.komoriProtocol) << label;
    EXPECT_EQ(profile->job.keyRule, c.job.keyRule) << label;
    EXPECT_TRUE(profile->selection == c.selection) << label;

    // The driver built carries that profile.
    const auto driver = Build(setup);
    // Every system in the table is expected to build a DocumentDriver. Its job and profile show
    // which variants it was given.
    const auto* document = dynamic_cast<const DocumentDriver*>(driver.get());
    ASSERT_NE(document, nullptr) << label;
    EXPECT_EQ(document->job().variant().name, c.job.name) << label;
    EXPECT_TRUE(document->profile().selection == c.selection) << label;
  }
  // The system is named without regard to case, the Komori console's as the others.
  EXPECT_EQ(ConsoleFamilies::Find("komori", 1)->Profile(3, 2).job.komoriProtocol, 10);
  // Find takes a system name and a press type, and Profile takes the PQC_Type and Komori_Type
  // pair.
  EXPECT_EQ(ConsoleFamilies::Find("shinohara", 0)->Profile(0, 0).job.name, "Shinohara");
}

TEST(BridgeBuilderTest, TheSystem95ConsoleGetsItsArcnetLinkOutsideDemoMode) {
  for (const bool demo : {false, true}) {
    DriverSetup setup;
    Configure(setup,
              {"MAN LoopWeb", 1, 0, 0, "", JobVariant::ManLoopWebArcnet(),
               SelectionVariant::ManLoopWebArcnet()},
              demo);
    // The System 95 link needs both lists; six ids each fit the six units of the setup.
    setup.config.AssignText("UnitIDs", "1,2,3,4,5,6", ConfigSource::Ini);
    setup.config.AssignText("UnitsNodeIDs", "1,2,3,4,5,6", ConfigSource::Ini);
    const auto driver = Build(setup);
    auto* document = dynamic_cast<DocumentDriver*>(driver.get());
    ASSERT_NE(document, nullptr);
    // The link is a WebArcnetDriver only outside demo mode.
    EXPECT_EQ(dynamic_cast<WebArcnetDriver*>(&document->link()) != nullptr, !demo);
    if (demo) continue;
    // No DriverName is configured: the link says so instead of pretending.
    EXPECT_FALSE(driver->OpenLink());
    // The message is searched for rather than compared whole, so text added around it does not
    // break the test.
    EXPECT_NE(driver->ErrorText().find("Incorrect drive name or node id"), std::string::npos)
        << driver->ErrorText();
  }
}

TEST(BridgeBuilderTest, KomoriGetsItsSerialLinkOutsideDemoMode) {
  for (const SystemCase& c : EverySystem()) {
    // Only the three Komori rows are tried, one for each protocol.
    if (std::string(c.system) != "Komori") continue;
    DriverSetup setup;
    Configure(setup, c, false);
    auto driver = Build(setup);
    auto* document = dynamic_cast<DocumentDriver*>(driver.get());
    ASSERT_NE(document, nullptr);
    EXPECT_NE(dynamic_cast<KomoriDriver*>(&document->link()), nullptr) << c.console;
    // No line is configured: the link says so instead of pretending.
    EXPECT_FALSE(driver->OpenLink()) << c.console;
    // With the link not open, WriteJob returns a nonzero result instead of reporting the job as
    // written.
    EXPECT_NE(driver->WriteJob(PutJob(setup), JobKind::kPreset), 0) << c.console;
  }
}

TEST(BridgeBuilderTest, EveryConsoleFamilyHasItsDriver) {
  // Every family listed in ConsoleFamilies::All must have a non-null link member.
  for (const ConsoleFamily& family : ConsoleFamilies::All()) {
    EXPECT_NE(family.link, nullptr) << family.console;
  }
}

TEST(BridgeBuilderTest, TheSystem90ConsoleGetsItsSerialLinesOutsideDemoMode) {
  for (const bool demo : {false, true}) {
    DriverSetup setup;
    Configure(setup,
              {"MAN LoopWeb", 0, 0, 0, "", JobVariant::ManLoopWebSerial(),
               SelectionVariant::ManLoopWebSerial()},
              demo);
    const auto driver = Build(setup);
    auto* document = dynamic_cast<DocumentDriver*>(driver.get());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(dynamic_cast<Web90Driver*>(&document->link()) != nullptr, !demo);
    if (demo) continue;
    // No unit ids and no lines are configured: the link says so instead of pretending.
    EXPECT_FALSE(driver->OpenLink());
    // With UnitIDs unset, the driver counts 0 ids and says so in the error text.
    EXPECT_NE(driver->ErrorText().find("UnitIDs names 0 unit ids"), std::string::npos)
        << driver->ErrorText();
    // A failed open leaves WriteJob returning nonzero here as well.
    EXPECT_NE(driver->WriteJob(PutJob(setup), JobKind::kPreset), 0);
  }
}

TEST(BridgeBuilderTest, TheKbaConsolesGetTheirLinkOutsideDemoMode) {
  for (const char* system : {"KBA Arcnet", "KBA Ethernet"}) {
    for (const bool demo : {false, true}) {
      DriverSetup setup;
      // The empty selection variant does not matter, since Configure reads only the system
      // settings and demo mode.
      Configure(setup, {system, 0, 0, 0, "", JobVariant::Kba(), {}}, demo);
      const auto driver = Build(setup);
      auto* document = dynamic_cast<DocumentDriver*>(driver.get());
      ASSERT_NE(document, nullptr);
      EXPECT_EQ(dynamic_cast<KbaDriver*>(&document->link()) != nullptr, !demo)
          << system << (demo ? " in DemoMode" : "");
    }
  }
}

TEST(BridgeBuilderTest, TheRciConsoleGetsItsSerialLinkOutsideDemoMode) {
  // Press types 0 and 2 of MAN LoopLink both get a LoopLinkDriver outside demo mode.
  for (const int pressType : {0, 2}) {
    for (const bool demo : {false, true}) {
      DriverSetup setup;
      Configure(setup, {"MAN LoopLink", pressType, 0, 0, "", JobVariant::ManLoopLink(), {}}, demo);
      const auto driver = Build(setup);
      auto* document = dynamic_cast<DocumentDriver*>(driver.get());
      ASSERT_NE(document, nullptr);
      EXPECT_EQ(dynamic_cast<LoopLinkDriver*>(&document->link()) != nullptr, !demo)
          << "PressType " << pressType << (demo ? " in DemoMode" : "");
    }
  }
}

TEST(BridgeBuilderTest, DemoModeRunsEverySystemWithoutAPress) {
  for (const SystemCase& c : EverySystem()) {
    DriverSetup setup;
    Configure(setup, c, true);
    const std::string job = PutJob(setup);
    const auto driver = Build(setup);
    // In demo mode the link already counts as open before OpenLink is called.
    EXPECT_TRUE(driver->LinkOpen()) << c.console;
    EXPECT_TRUE(driver->OpenLink()) << c.console;
    EXPECT_EQ(driver->WriteJob(job, JobKind::kPreset), 0) << c.console << driver->ErrorText();
    // ASSERT stops this test at the first system whose read fails, because the read-back file
    // checked below would then be stale.
    ASSERT_TRUE(driver->ReadKeys()) << c.console << ": " << driver->ErrorText();
    ASSERT_TRUE(driver->WriteReadBackFile()) << c.console << ": " << driver->ErrorText();
    // What the suite gets back are the demo keys, whatever job was written before.
    const std::string keys = FileSystem::Current().ReadBytes(setup.ReadBackFile()).value_or("");
    // The written job holds only "Ink" separations, so finding PANTONE 286 C shows the keys came
    // from the demo set and not from the job.
    EXPECT_NE(keys.find("Separation=\"PANTONE 286 C\""), std::string::npos) << c.console;
    // The current keys file is written alongside the read-back file.
    EXPECT_TRUE(FileSystem::Current().IsFile(setup.CurrentKeysFile())) << c.console;
  }
}

TEST(BridgeBuilderTest, AnUnknownSystemIsRefusedEvenInDemoMode) {
  for (bool demo : {false, true}) {
    DriverSetup setup;
    setup.config.SetSystem("Heidelberg");
    setup.config.SetDemoMode(demo);
    // An unknown system has no profile. Build still returns a driver, and that driver's OpenLink
    // fails with the system's name in the error text, in demo mode too.
    EXPECT_FALSE(BridgeBuilder::ProfileFor(setup.config));
    const auto driver = Build(setup);
    EXPECT_FALSE(driver->OpenLink());
    EXPECT_NE(driver->ErrorText().find("unknown press system \"Heidelberg\""), std::string::npos)
        << driver->ErrorText();
  }
}

}  // namespace
}  // namespace inkbridge
