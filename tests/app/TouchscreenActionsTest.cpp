/*
 * Tests TouchscreenActions. Load reads the synchronize and DUCTORPRESET sections with their Start,
 * unit and End entries, and Save writes them back for a given count of units. SavedFor decides
 * from the loop configuration whether the file is saved at all.
 */
#include "app/TouchscreenActions.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "app/LoopConfig.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

TEST(TouchscreenActionsTest, LoadsBothSectionsAndSavesTheConfiguredUnits) {
  TempFolder dir;
  // Section and key names are read without regard to case, as in "[synchronize]" and "u2". Unit
  // keys count from 1 while units[] counts from 0, so U16 lands in units[15].
  ASSERT_TRUE(FileSystem::Current().WriteBytes(
      dir / "CVTouchscreen_Sync2.ini",
      "[synchronize]\r\nStart=0;1;10;20\r\nU1=0;1;30;40\r\nU16=x\r\n"
      "End=0;2;RETURN\r\n[DUCTORPRESET]\r\nu2=0;1;5;5;100\r\n"));
  TouchscreenActions actions;
  actions.Load(dir / "CVTouchscreen_Sync2.ini");
  EXPECT_EQ(actions.synchronize().start, "0;1;10;20");
  EXPECT_EQ(actions.synchronize().units[0], "0;1;30;40");
  EXPECT_EQ(actions.synchronize().units[15], "x");
  EXPECT_EQ(actions.synchronize().end, "0;2;RETURN");
  EXPECT_EQ(actions.ductorPreset().units[1], "0;1;5;5;100");
  EXPECT_EQ(actions.ductorPreset().start, "") << "no defaults";

  // With 2 units, each section gets Start, U1, U2 and End in upper-case names, and entries never
  // loaded are written empty. U16 is not written.
  ASSERT_TRUE(actions.Save(dir / "CVTouchscreen_Sync2.ini", 2));
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "CVTouchscreen_Sync2.ini").value_or(""),
            "[SYNCHRONIZE]\r\nStart=0;1;10;20\r\nU1=0;1;30;40\r\nU2=\r\nEnd=0;2;RETURN\r\n"
            "[DUCTORPRESET]\r\nStart=\r\nU1=\r\nU2=0;1;5;5;100\r\nEnd=\r\n");
}

TEST(TouchscreenActionsTest, SavedOnlyForLoopLinkInFullMode) {
  TempFolder dir;
  struct Case {
    const char* lines;
    bool saved;
  };
  // Only MAN LoopLink, in any case, with CVTouchscreen_Control 2 gets the file saved. Mode 1 or
  // another system does not.
  const Case cases[] = {
      {"System=MAN LoopLink\r\nCVTouchscreen_Control=2\r\n", true},
      {"System=man looplink\r\nCVTouchscreen_Control=2\r\n", true},
      {"System=MAN LoopLink\r\nCVTouchscreen_Control=1\r\n", false},
      {"System=MAN LoopWeb\r\nCVTouchscreen_Control=2\r\n", false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "CVLoopMAN.ini",
                                                 std::string("[GENERAL]\r\n") + c.lines));
    LoopConfig config;
    config.LoadIni(dir / "CVLoopMAN.ini");
    EXPECT_EQ(TouchscreenActions::SavedFor(config), c.saved) << c.lines;
  }
}

}  // namespace
}  // namespace inkbridge
