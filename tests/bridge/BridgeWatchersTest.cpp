// The watchers of a whole bridge: files the suite drops reach the job loop's handlers.
#include "bridge/Bridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "ScopedEnvironment.h"
#include "StartedBridge.h"
#include "TempFolder.h"
#include "documents/JobFiles.h"
#include "platform/FileSystem.h"
#include "platform/RuntimeFolder.h"

namespace inkbridge {
namespace {

using test::TempFolder;

// Builds a one-command JMF document whose single element carries one attribute, so
// Command("Transfer", "synch_ok") gives an nr:command element with Transfer="synch_ok". The value
// is pasted in as it stands, and every call here passes a plain word.
std::string Command(const std::string& attribute, const std::string& value) {
  return "<JMF xmlns:nr=\"http://example.com/nr\"><Command><nr:command " + attribute + "=\"" +
         value + "\"/></Command></JMF>";
}

class BridgeWatchersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every folder variable the bridge reads points inside the temporary folder, so the test
    // neither reads nor writes anything outside it.
    env.Set("INKBRIDGE_DOCUMENTS", dir / "documents");
    env.Set("INKBRIDGE_APPDATA", dir / "appdata");
    env.Set("INKBRIDGE_COMMONAPPDATA", dir / "common");
    env.Set("INKBRIDGE_PROGRAMFILES", dir / "programs");
    std::string reason;
    // The runtime folder is made private before XDG_RUNTIME_DIR names it, and a refusal stops the
    // test with its reason.
    ASSERT_TRUE(RuntimeFolder::MakePrivate(dir / "run", reason)) << reason;
    env.Set("XDG_RUNTIME_DIR", dir / "run");
    // Every folder the INI file names exists: the loop does not start without them.
    for (const char* f : {"app", "x/preset", "x/keyout/tmp", "x/keyin", "x/scan/tmp", "x/commands",
                          "x/current"}) {
      ASSERT_TRUE(FileSystem::Current().CreateFolders(dir / f));
    }
    const std::string x = dir / "x";
    // The INI file sends each path key into x. The key-out path is keyout, with the update dropped
    // in its tmp subfolder, and the scan receive path is scan/tmp, where the measurement is
    // dropped. Commands and synchronisation share one folder, and every line ends in CRLF.
    ASSERT_TRUE(FileSystem::Current().WriteBytes(
        dir / "app/CVLoopKomori.ini",
        "[GENERAL]\r\nDemoMode=1\r\nSystem=Komori\r\nUnits=4\r\nInkKeys=32\r\n"
        "PresetActive=1\r\nScanSystem=3\r\nSwitchbox_Control=0\r\nSyncDelay=0\r\n"
        "PathPresetRCV=" +
            x + "/preset\r\nPathLoopKeysRCV=" + x +
            "/keyout\r\n"
            "PathLoopKeysSND=" +
            x + "/keyin\r\nPathScanRCV=" + x +
            "/scan/tmp\r\n"
            "PathScanSND=" +
            x + "/scan\r\nPathCommands=" + x +
            "/commands\r\n"
            "PathSynchronize=" +
            x + "/commands\r\nPathCurrentJob=" + x + "/current\r\n"));
    // With endOlderCopy false, starting this bridge leaves any copy that is already running alone.
    options.applicationFolder = dir / "app";
    options.endOlderCopy = false;
  }

  // Runs the loop until done() holds, for ten seconds at the most.
  bool RunUntil(MessageLoop& loop, const std::function<bool()>& done) {
    // The steady clock keeps a wall-clock change from stretching or cutting the ten seconds. After
    // the loop done() is asked once more, so a condition met right at the deadline still counts.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) loop.RunFor(20);
    return done();
  }

  // dir is declared first, so it is destroyed last, after env has put the variables back.
  TempFolder dir;
  test::ScopedEnvironment env;
  LoopAppOptions options;
};

// Four watched inputs are checked in turn. Each one passes once its handler leaves its mark: a
// status file that appears, a dropped file that is taken away, or a preset path that the config
// reports.
TEST_F(BridgeWatchersTest, FilesTheSuiteDropsReachTheLoop) {
  test::StartedBridge started(options);
  std::string reason;
  ASSERT_TRUE(started.Start(reason)) << reason;
  LoopApp& app = started.app;
  Bridge& bridge = *started.bridge;
  MessageLoop& loop = started.loop;

  // A Komori transfer request for the pending update.
  const test::JobSide side({{"Black", "0.5"}, {"Cyan", "0.5"}});
  // The update waits in keyout/tmp before the transfer command asks for it. The status file that
  // then appears, and the command file that is gone, show the handler ran.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "x/keyout/tmp/newInkKeys.xml",
                                               test::JobXml(side, side)));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "x/commands/transfertoCVKomori.xml",
                                               Command("CVKomori", "transfer_upper")));
  EXPECT_TRUE(RunUntil(loop, [&] {
    return FileSystem::Current().Exists(dir / "x/commands/statusCVLoopKomori.xml");
  }));
  EXPECT_FALSE(FileSystem::Current().Exists(dir / "x/commands/transfertoCVKomori.xml"));

  // The suite's report on a synchronisation.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "x/commands/statusCVPToPressConnection.xml",
                                               Command("Transfer", "synch_ok")));
  EXPECT_TRUE(RunUntil(loop, [&] {
    return !FileSystem::Current().Exists(dir / "x/commands/statusCVPToPressConnection.xml");
  }));

  // A Tessera measurement in the scan folder.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "x/scan/tmp/sheet.tdf", "measured"));
  EXPECT_TRUE(
      RunUntil(loop, [&] { return !FileSystem::Current().Exists(dir / "x/scan/tmp/sheet.tdf"); }));

  // The suite's config.cfg names another preset folder; the loop reads it again.
  const std::string suite = dir / ("documents" + app.suiteDataFolder().folder());
  ASSERT_TRUE(FileSystem::Current().CreateFolders(suite));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(suite + "config.cfg",
                                               "CVL PRESET PATH=" + (dir / "x/preset2") + "$;"));
  // Passes only once the loop has read config.cfg again and GetPathPresetRCV returns the new path.
  EXPECT_TRUE(RunUntil(loop, [&] { return app.config().GetPathPresetRCV() == dir / "x/preset2"; }));

  // Close ends the bridge while its loop, app and temporary folder still exist.
  bridge.Close();
}

}  // namespace
}  // namespace inkbridge
