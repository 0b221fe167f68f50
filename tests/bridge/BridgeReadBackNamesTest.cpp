// A whole bridge against a simulated MAN RCI console, its loop stepped by hand: the ticks and the
// watcher's "current job changed" message run in the order that used to put the names of the
// previous job into the read-back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimulatedRciBridge.h"
#include "app/LoopMessages.h"
#include "e2e/InkKeyZones.h"

namespace inkbridge {
namespace {

using test::Replaced;
using test::Source;

class BridgeReadBackNamesTest : public test::SimulatedRciBridge {};

TEST_F(BridgeReadBackNamesTest, SynchronisePresetSynchroniseGivesTheNewJobsNames) {
  ASSERT_TRUE(StartBridge());

  const std::string inkKeys = FileSystem::Join(demo.KeysOutFolder(), "InkKeys.xml");
  Synchronise();
  ASSERT_EQ(
      test::InkKeyNames(inkKeys),
      (std::vector<std::string>{"Black", "Cyan", "Magenta", "Yellow", "Black", "PANTONE 286 C"}));

  // The next job names its colours differently; it is written at once.
  std::string next = Replaced(Source("demo/preset.xml"), "\"Cyan\"", "\"Orange\"");
  next = Replaced(next, "\"PANTONE 286 C\"", "\"Green\"");
  const std::string preset = FileSystem::Join(demo.PresetFolder(), "next.xml");
  ASSERT_TRUE(FileSystem::Current().WriteBytes(preset, next));
  ASSERT_TRUE(TickUntilTaken(preset));

  // Only now does the watcher's word that the bridge rewrote the current job arrive.
  loop().Send(kMsgCurrentJobChanged);

  Synchronise();
  EXPECT_EQ(test::InkKeyNames(inkKeys),
            (std::vector<std::string>{"Black", "Orange", "Magenta", "Yellow", "Black", "Green"}));
  bridge().Close();
}

}  // namespace
}  // namespace inkbridge
