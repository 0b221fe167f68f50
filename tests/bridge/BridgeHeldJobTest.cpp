// A whole bridge against a simulated MAN RCI console whose preset folder it may not delete from: a
// preset that stays where it is must not stand in the way of the update the suite sends after it.
#include <gtest/gtest.h>

#include <string>

#include "SimulatedRciBridge.h"
#include "platform/FaultInjectingFileSystem.h"

namespace inkbridge {
namespace {

class BridgeHeldJobTest : public test::SimulatedRciBridge {};

TEST_F(BridgeHeldJobTest, APresetThatCannotBeRemovedDoesNotHoldUpTheUpdateBehindIt) {
  test::FaultInjectingFileSystem readOnly;
  FileSystem::ScopedUse use(readOnly);
  readOnly.Add({test::FileOperation::Delete, "*/exchange/preset/*"});
  test::StartedBridge started(Options());
  std::string reason;
  ASSERT_TRUE(started.Start(reason)) << reason;
  Bridge& bridge = *started.bridge;
  MessageLoop& loop = started.loop;

  const std::string preset = FileSystem::Join(demo.PresetFolder(), "job.xml");
  const std::string status = FileSystem::Join(demo.CommandsFolder(), "statusCVLoopMAN.xml");
  ASSERT_TRUE(FileSystem::Current().WriteBytes(preset, test::Source("demo/preset.xml")));
  ASSERT_TRUE(TickUntil(bridge, loop, [&] { return FileSystem::Current().Exists(status); }));
  ASSERT_TRUE(FileSystem::Current().DeleteFile(status));
  ASSERT_TRUE(FileSystem::Current().Exists(preset)) << "the folder is read-only";

  const std::string update = FileSystem::Join(demo.Path("exchange/keyout"), "newinkkeys.xml");
  ASSERT_TRUE(FileSystem::Current().WriteBytes(update, test::Source("demo/inkkeys.xml")));
  EXPECT_TRUE(TickUntilTaken(bridge, loop, update)) << "the update waits behind the preset";
  EXPECT_NE(FileSystem::Current().ReadBytes(status).value_or("").find("OK"), std::string::npos);
  bridge.Close();
  simulator.Stop();
  EXPECT_EQ(console.UnitsWritten(), 12) << "the preset once, then the update";
}

}  // namespace
}  // namespace inkbridge
