// The bridge as a program: the demo from start to end, and `inkbridge run` stopped by SIGTERM.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BridgeProcess.h"
#include "TempFolder.h"
#include "documents/XmlNode.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"

namespace inkbridge {
namespace {

using test::AnyPartialFile;
using test::kProgram;
using test::LogTexts;
using test::Output;
using test::TempFolder;
using test::TransferResult;
using test::WaitSeconds;

// The demo makes the folder itself, answers one scan and writes one preset. stderr is discarded,
// so out holds stdout only.
TEST(DemoAndRunTest, DemoAnswersAScanAndWritesAPreset) {
  TempFolder dir;
  const std::string folder = dir / "demo";
  int exitCode = -1;
  std::string out = Output(kProgram + " demo --once --folder " + folder + " 2>/dev/null", exitCode);
  ASSERT_EQ(exitCode, 0) << out;
  EXPECT_NE(out.find("says \"OK\""), std::string::npos) << out;

  EXPECT_EQ(TransferResult(folder + "/exchange/commands/statusCVLoopMAN.xml"), "OK");
  // The scan reaches the density folder, and no copy is left in its tmp folder.
  EXPECT_TRUE(FileSystem::Current().Exists(folder + "/exchange/density/Scan.xml"));
  EXPECT_FALSE(FileSystem::Current().Exists(folder + "/exchange/density/tmp/Scan.xml"));
  // The preset request folder is emptied once the preset is taken.
  EXPECT_TRUE(FileSystem::Current().List(folder + "/exchange/preset", "*").empty());
  EXPECT_EQ(FileSystem::Current().List(folder + "/Logs", "*_DemoPreset.xml").size(), 1u);
  // The history file and the logged DemoPreset copy must hold the same bytes. The defaults "a" and
  // "b" differ, so two unreadable files never compare equal.
  EXPECT_EQ(
      FileSystem::Current().ReadBytes(folder + "/Templates/CVL_PresetHistory.xml").value_or("a"),
      FileSystem::Current()
          .ReadBytes(FileSystem::Join(
              folder,
              "Logs/" +
                  FileSystem::Current().List(folder + "/Logs", "*_DemoPreset.xml").front().name))
          .value_or("b"));

  // The keys read from the simulated press (its first keys are 40 and 47 of 250) reach the suite
  // in the ink-key layout.
  XmlNode keys;
  ASSERT_TRUE(keys.Load(
      FileSystem::Current().ReadBytes(folder + "/exchange/keyin/InkKeys.xml").value_or("")));
  XmlNode* front = keys.FindDescendantWithAttribute("InkZoneProfile", "Side", "Front", 0);
  ASSERT_NE(front, nullptr);
  XmlNode* black = front->FindDescendantWithAttribute("InkZoneProfile", "Separation", "Black", 0);
  ASSERT_NE(black, nullptr);
  // 40 of 250 is 0.160 and 47 of 250 is 0.188, written with three decimals. The rfind from 0
  // checks that ZoneSettingsX starts with them.
  EXPECT_EQ(black->GetAttributeValue("ZoneSettingsX").rfind("0.160 0.188 ", 0), 0u)
      << black->GetAttributeValue("ZoneSettingsX");

  const std::vector<std::string> expected = {
      "Start LOOP application:",
      "Start LOOP Getting data from the console",
      "Stop LOOP Getting data from the console",
      "Start LOOP Writing preset file data to the console",
      "Stop LOOP Writing preset file data to the console",
      "Stop LOOP application:",
  };
  auto texts = LogTexts(folder + "/Logs");
  std::size_t at = 0;
  // at advances only when the next expected text starts a log line. Other lines may come between,
  // but a missing or reordered expected line leaves at short of the list's size.
  for (const auto& text : texts) {
    if (at < expected.size() && text.rfind(expected[at], 0) == 0) ++at;
  }
  EXPECT_EQ(at, expected.size()) << "log texts out of order or missing; got " << texts.size();
  EXPECT_FALSE(AnyPartialFile(folder));
}

// A first demo run builds the folder. Its status file is then deleted, so a status file seen later
// was written by the bridge under test.
TEST(DemoAndRunTest, RunStopsCleanlyOnSigterm) {
  TempFolder dir;
  const std::string folder = dir / "press";
  int exitCode = -1;
  Output(kProgram + " demo --once --demo-mode --folder " + folder + " >/dev/null 2>&1", exitCode);
  ASSERT_EQ(exitCode, 0);
  FileSystem::Current().DeleteFile(folder + "/exchange/commands/statusCVLoopMAN.xml");
  // Counts lines exactly equal to the text. The demo already logged one start, so the run's own
  // start shows only as a count above startsBefore.
  auto starts = [&] {
    auto texts = LogTexts(folder + "/Logs");
    return std::count(texts.begin(), texts.end(), std::string("Start LOOP application:"));
  };
  const auto startsBefore = starts();

  // `inkbridge run` in the application folder, with the suite's folders of the demo.
  test::BridgeProcess bridge;
  ASSERT_TRUE(bridge.Start(folder, {"run"},
                           {"INKBRIDGE_DOCUMENTS=" + folder + "/suite/documents",
                            "INKBRIDGE_APPDATA=" + folder + "/suite/appdata"}));

  // A preset arrives while it runs.
  const std::string status = folder + "/exchange/commands/statusCVLoopMAN.xml";
  // Requests from before the start are discarded at the start: wait for it.
  ASSERT_TRUE(WaitSeconds([&] { return starts() > startsBefore; }, 20));
  auto preset = FileSystem::Current().ReadBytes(folder + "/Templates/CVL_PresetHistory.xml");
  ASSERT_TRUE(preset.has_value());
  // The preset is written as .part and then renamed, so only the complete file ever carries the
  // .xml name.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(folder + "/exchange/preset/next.part", *preset));
  ASSERT_TRUE(FileSystem::Current().ReplaceFile(folder + "/exchange/preset/next.part",
                                                folder + "/exchange/preset/next.xml"));
  EXPECT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(status); }, 20));
  EXPECT_EQ(TransferResult(status), "OK");

  // A synchronise request is answered (from the keys just sent, so soon after) and deleted.
  const std::string synchronize = folder + "/exchange/commands/Synchronize.xml";
  // The same write-then-rename as for the preset. The request's deletion is the sign it was
  // answered.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(synchronize + ".part", "my"));
  ASSERT_TRUE(FileSystem::Current().ReplaceFile(synchronize + ".part", synchronize));
  EXPECT_TRUE(WaitSeconds([&] { return !FileSystem::Current().Exists(synchronize); }, 20));

  // Stop's result is the bridge's exit code; 0 is the clean end after SIGTERM.
  EXPECT_EQ(bridge.Stop(), 0) << "inkbridge run did not end cleanly on SIGTERM";
  auto texts = LogTexts(folder + "/Logs");
  ASSERT_FALSE(texts.empty());
  // The stop must be the last log line, so nothing is logged after shutdown.
  EXPECT_EQ(texts.back().rfind("Stop LOOP application:", 0), 0u) << texts.back();
  // The synchronise request must have been answered by the fast path.
  EXPECT_NE(
      std::find_if(texts.begin(), texts.end(),
                   [](const std::string& t) { return t.find("Fast Sync!") != std::string::npos; }),
      texts.end());
  EXPECT_FALSE(AnyPartialFile(folder));
}

// An INI file, or any other file, makes the folder look taken: the demo must exit 2, print nothing
// on stdout and leave the one file as it was.
TEST(DemoAndRunTest, TheDemoTakesOnlyANewAnEmptyOrAnEarlierDemosFolder) {
  TempFolder dir;
  // What may be a real installation is left as it is.
  for (const char* file : {"CVLoopMAN.ini", "notes.txt"}) {
    SCOPED_TRACE(file);
    const std::string folder = dir / (std::string("taken-") + file);
    ASSERT_TRUE(FileSystem::Current().CreateFolders(folder));
    ASSERT_TRUE(FileSystem::Current().WriteBytes(folder + "/" + file, "keep"));
    const test::CommandResult result =
        test::RunInkbridge(dir.path(), "demo --once --demo-mode --folder '" + folder + "'");
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find(folder + " holds files and no earlier demo"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
    ASSERT_EQ(FileSystem::Current().List(folder).size(), 1u);
    EXPECT_EQ(FileSystem::Current().ReadBytes(folder + "/" + file).value_or(""), "keep");
  }
  // An empty folder is taken, and a demo may run again where one ran before.
  const std::string empty = dir / "empty";
  ASSERT_TRUE(FileSystem::Current().CreateFolders(empty));
  // On the second run the folder holds the first demo's files, which must count as an earlier demo
  // and be accepted.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const test::CommandResult result =
        test::RunInkbridge(dir.path(), "demo --once --demo-mode --folder '" + empty + "'");
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find("says \"OK\""), std::string::npos) << result.out;
  }
}

// A demo press in DemoMode, made by the demo, whose INI file the test may change.
std::string DemoModeFolder(const TempFolder& dir) {
  const std::string folder = dir / "press";
  int exitCode = -1;
  Output(kProgram + " demo --once --demo-mode --folder " + folder + " >/dev/null 2>&1", exitCode);
  // EXPECT, not ASSERT, because a gtest ASSERT can only be used in a function returning void.
  EXPECT_EQ(exitCode, 0);
  return folder;
}

std::vector<std::string> DemoEnvironment(const std::string& folder) {
  return {"INKBRIDGE_DOCUMENTS=" + folder + "/suite/documents",
          "INKBRIDGE_APPDATA=" + folder + "/suite/appdata"};
}

// Tests compare this count to one taken before a bridge starts, since the demo that made the
// folder logged its own start.
long LoopStarts(const std::string& folder) {
  auto texts = LogTexts(folder + "/Logs");
  return std::count(texts.begin(), texts.end(), std::string("Start LOOP application:"));
}

// The INI names a preset folder that is absent. The bridge must log the refusal and print it on
// stderr, never create the folder, stay running and try again, and start the loop once the folder
// exists.
TEST(DemoAndRunTest, AFolderTheIniNamesThatDoesNotExistIsRefusedNotMade) {
  TempFolder dir;
  const std::string folder = DemoModeFolder(dir);
  ASSERT_TRUE(IniFile(folder + "/CVLoopMAN.ini")
                  .WriteString("GENERAL", "PathPresetRCV", "exchange/nowhere"));
  const long startsBefore = LoopStarts(folder);
  const std::string errors = dir / "stderr.txt";
  test::BridgeProcess bridge;
  ASSERT_TRUE(bridge.Start(folder, {"run"}, DemoEnvironment(folder), errors));

  const std::string refusal =
      "Start refused: The folder for PathPresetRCV does not exist: " + folder + "/exchange/nowhere";
  ASSERT_TRUE(WaitSeconds(
      [&] {
        return FileSystem::Current().ReadBytes(errors).value_or("").find(refusal) !=
               std::string::npos;
      },
      20))
      << FileSystem::Current().ReadBytes(errors).value_or("");
  EXPECT_TRUE(test::LogHas(folder + "/Logs", refusal));
  EXPECT_FALSE(FileSystem::Current().Exists(folder + "/exchange/nowhere"));
  // A refused start logs no loop start.
  EXPECT_EQ(LoopStarts(folder), startsBefore);
  ASSERT_TRUE(bridge.Running()) << "a refused start is tried again, as for a closed port";

  // Once the folder is there, the next try starts the loop.
  ASSERT_TRUE(FileSystem::Current().CreateFolders(folder + "/exchange/nowhere"));
  EXPECT_TRUE(WaitSeconds([&] { return LoopStarts(folder) > startsBefore; }, 20));
  EXPECT_EQ(bridge.Stop(), 0);
}

// The first bridge's loop must run before the second is started. The first must then end with code
// 3 and say why, on stderr and in the log.
TEST(DemoAndRunTest, ASecondBridgeInTheFolderEndsTheFirstWhichSaysWhyAndExitsThree) {
  TempFolder dir;
  const std::string folder = DemoModeFolder(dir);
  const long startsBefore = LoopStarts(folder);
  const std::string errors = dir / "first.txt";
  test::BridgeProcess first;
  ASSERT_TRUE(first.Start(folder, {"run"}, DemoEnvironment(folder), errors));
  ASSERT_TRUE(WaitSeconds([&] { return LoopStarts(folder) > startsBefore; }, 20));

  test::BridgeProcess second;
  ASSERT_TRUE(second.Start(folder, {"run"}, DemoEnvironment(folder)));
  ASSERT_TRUE(WaitSeconds([&] { return !first.Running(); }, 20));
  EXPECT_EQ(first.Stop(), 3);
  const std::string why = "Ended by a newer bridge started in this folder, process ";
  EXPECT_NE(FileSystem::Current().ReadBytes(errors).value_or("").find(why), std::string::npos)
      << FileSystem::Current().ReadBytes(errors).value_or("");
  EXPECT_TRUE(test::LogHas(folder + "/Logs", why));

  // One more than startsBefore + 1, because the first bridge's start is already counted.
  EXPECT_TRUE(WaitSeconds([&] { return LoopStarts(folder) > startsBefore + 1; }, 20));
  EXPECT_EQ(second.Stop(), 0) << "a bridge ended by a signal of its own exits 0";
}

TEST(DemoAndRunTest, TheDemoInTheWindowWritesThePresetAndEndsWithASignal) {
  // The window program sits next to inkbridge in the build folder; without it the test is skipped.
  const std::string gui = std::string(INKBRIDGE_BIN_DIR) + "/inkbridge-gui";
  if (!FileSystem::Current().Exists(gui)) GTEST_SKIP() << "built without the window";
  TempFolder dir;
  const std::string folder = dir / "press";
  test::BridgeProcess demo;
  // The offscreen Qt platform lets the window run with no display.
  ASSERT_TRUE(demo.Start(dir.path(), {"demo", "--window", "--folder", folder},
                         {"QT_QPA_PLATFORM=offscreen"}));
  const std::string status = folder + "/exchange/commands/statusCVLoopMAN.xml";
  // The window path gets 60 seconds, not the 20 given elsewhere.
  ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(status); }, 60));
  EXPECT_EQ(TransferResult(status), "OK");
  // The signal reaches the window through the demo; both end, the window as "Stop" ends it.
  EXPECT_EQ(demo.Stop(), 0);
  auto texts = LogTexts(folder + "/Logs");
  ASSERT_FALSE(texts.empty());
  // Whichever process stops, the last log line must still be the application's stop.
  EXPECT_EQ(texts.back().rfind("Stop LOOP application:", 0), 0u) << texts.back();
}

}  // namespace
}  // namespace inkbridge
