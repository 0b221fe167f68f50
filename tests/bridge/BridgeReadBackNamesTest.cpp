// A whole bridge against a simulated MAN RCI console, its loop stepped by hand: the ticks and the
// watcher's "current job changed" message run in the order that used to put the names of the
// previous job into the read-back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ScopedEnvironment.h"
#include "StartedBridge.h"
#include "TempFolder.h"
#include "app/LoopMessages.h"
#include "bridge/DemoFolder.h"
#include "e2e/InkKeyZones.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/RuntimeFolder.h"
#include "sim/BackgroundSimulator.h"
#include "sim/ManRciConsole.h"

namespace inkbridge {
namespace {

std::string Source(const std::string& name) {
  return FileSystem::Current()
      .ReadBytes(std::string(INKBRIDGE_SOURCE_DIR) + "/" + name)
      .value_or("");
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class BridgeReadBackNamesTest : public ::testing::Test {
 protected:
  BridgeReadBackNamesTest() : demo(dir / "press") {}

  void SetUp() override {
    std::string reason;
    ASSERT_TRUE(demo.Create({Source("Templates/CVL_template.XML"), Source("demo/inkkeys.xml"),
                             Source("demo/preset.xml")},
                            reason))
        << reason;
    // Every synchronisation reads the console, however soon after a transfer.
    ASSERT_TRUE(IniFile(demo.Path("CVLoopMAN.ini")).WriteString("GENERAL", "SyncDelay", "0"));
    env.Set("INKBRIDGE_DOCUMENTS", demo.Documents());
    env.Set("INKBRIDGE_APPDATA", demo.ApplicationData());
    env.Set("INKBRIDGE_PROGRAMFILES", demo.Path("suite/programs"));
    env.Set("INKBRIDGE_COMMONAPPDATA", demo.Path("suite/common"));
    ASSERT_TRUE(RuntimeFolder::MakePrivate(dir / "run", reason)) << reason;
    env.Set("XDG_RUNTIME_DIR", dir / "run");
    ASSERT_TRUE(simulator.StartOnTerminal(demo.ConsolePortLink(), reason)) << reason;
  }

  // Runs ticks until the file is taken, for ten seconds at the most: a job may have to be seen
  // unchanged twice before a tick takes it.
  static bool TickUntilTaken(Bridge& bridge, MessageLoop& loop, const std::string& file) {
    const std::int64_t end = Clock::System().SteadyMs() + 10000;
    while (FileSystem::Current().Exists(file) && Clock::System().SteadyMs() < end) {
      bridge.dialog().Tick();
      if (FileSystem::Current().Exists(file)) loop.RunFor(50);
    }
    return !FileSystem::Current().Exists(file);
  }

  // The suite asks for a synchronisation and a tick answers it.
  void Synchronise(Bridge& bridge, MessageLoop& loop) {
    const std::string request = FileSystem::Join(demo.CommandsFolder(), "Synchronize.xml");
    ASSERT_TRUE(FileSystem::Current().WriteBytes(request, "<Synchronize/>"));
    ASSERT_TRUE(TickUntilTaken(bridge, loop, request));
  }

  test::TempFolder dir;
  test::ScopedEnvironment env;
  DemoFolder demo;
  ManRciConsole console{34, Clock::System()};
  BackgroundSimulator simulator{console};
};

TEST_F(BridgeReadBackNamesTest, SynchronisePresetSynchroniseGivesTheNewJobsNames) {
  LoopAppOptions options;
  options.applicationFolder = demo.folder();
  options.endOlderCopy = false;
  test::StartedBridge started(options);
  std::string reason;
  ASSERT_TRUE(started.Start(reason)) << reason;
  Bridge& bridge = *started.bridge;
  MessageLoop& loop = started.loop;

  const std::string inkKeys = FileSystem::Join(demo.KeysOutFolder(), "InkKeys.xml");
  Synchronise(bridge, loop);
  ASSERT_EQ(
      test::InkKeyNames(inkKeys),
      (std::vector<std::string>{"Black", "Cyan", "Magenta", "Yellow", "Black", "PANTONE 286 C"}));

  // The next job names its colours differently; it is written at once.
  std::string next = Replaced(Source("demo/preset.xml"), "\"Cyan\"", "\"Orange\"");
  next = Replaced(next, "\"PANTONE 286 C\"", "\"Green\"");
  const std::string preset = FileSystem::Join(demo.PresetFolder(), "next.xml");
  ASSERT_TRUE(FileSystem::Current().WriteBytes(preset, next));
  ASSERT_TRUE(TickUntilTaken(bridge, loop, preset));

  // Only now does the watcher's word that the bridge rewrote the current job arrive.
  loop.Send(kMsgCurrentJobChanged);

  Synchronise(bridge, loop);
  EXPECT_EQ(test::InkKeyNames(inkKeys),
            (std::vector<std::string>{"Black", "Orange", "Magenta", "Yellow", "Black", "Green"}));
  bridge.Close();
}

}  // namespace
}  // namespace inkbridge
