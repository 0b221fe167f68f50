// The bridge as a program: the demo from start to end, and `inkbridge run` stopped by SIGTERM.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BridgeProcess.h"
#include "TempFolder.h"
#include "documents/XmlNode.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::AnyPartialFile;
using test::kProgram;
using test::LogTexts;
using test::Output;
using test::TempFolder;
using test::TransferResult;
using test::WaitSeconds;

TEST(DemoAndRunTest, DemoAnswersAScanAndWritesAPreset) {
  TempFolder dir;
  const std::string folder = dir / "demo";
  int exitCode = -1;
  std::string out = Output(kProgram + " demo --once --folder " + folder + " 2>/dev/null", exitCode);
  ASSERT_EQ(exitCode, 0) << out;
  EXPECT_NE(out.find("says \"OK\""), std::string::npos) << out;

  EXPECT_EQ(TransferResult(folder + "/exchange/commands/statusCVLoopMAN.xml"), "OK");
  EXPECT_TRUE(FileSystem::Current().Exists(folder + "/exchange/density/Scan.xml"));
  EXPECT_FALSE(FileSystem::Current().Exists(folder + "/exchange/density/tmp/Scan.xml"));
  EXPECT_TRUE(FileSystem::Current().List(folder + "/exchange/preset", "*").empty());
  EXPECT_EQ(FileSystem::Current().List(folder + "/Logs", "*_DemoPreset.xml").size(), 1u);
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
  for (const auto& text : texts) {
    if (at < expected.size() && text.rfind(expected[at], 0) == 0) ++at;
  }
  EXPECT_EQ(at, expected.size()) << "log texts out of order or missing; got " << texts.size();
  EXPECT_FALSE(AnyPartialFile(folder));
}

TEST(DemoAndRunTest, RunStopsCleanlyOnSigterm) {
  TempFolder dir;
  const std::string folder = dir / "press";
  int exitCode = -1;
  Output(kProgram + " demo --once --demo-mode --folder " + folder + " >/dev/null 2>&1", exitCode);
  ASSERT_EQ(exitCode, 0);
  FileSystem::Current().DeleteFile(folder + "/exchange/commands/statusCVLoopMAN.xml");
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
  ASSERT_TRUE(FileSystem::Current().WriteBytes(folder + "/exchange/preset/next.part", *preset));
  ASSERT_TRUE(FileSystem::Current().ReplaceFile(folder + "/exchange/preset/next.part",
                                                folder + "/exchange/preset/next.xml"));
  EXPECT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(status); }, 20));
  EXPECT_EQ(TransferResult(status), "OK");

  // A synchronise request is answered (from the keys just sent, so soon after) and deleted.
  const std::string synchronize = folder + "/exchange/commands/Synchronize.xml";
  ASSERT_TRUE(FileSystem::Current().WriteBytes(synchronize + ".part", "my"));
  ASSERT_TRUE(FileSystem::Current().ReplaceFile(synchronize + ".part", synchronize));
  EXPECT_TRUE(WaitSeconds([&] { return !FileSystem::Current().Exists(synchronize); }, 20));

  EXPECT_EQ(bridge.Stop(), 0) << "inkbridge run did not end cleanly on SIGTERM";
  auto texts = LogTexts(folder + "/Logs");
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().rfind("Stop LOOP application:", 0), 0u) << texts.back();
  EXPECT_NE(
      std::find_if(texts.begin(), texts.end(),
                   [](const std::string& t) { return t.find("Fast Sync!") != std::string::npos; }),
      texts.end());
  EXPECT_FALSE(AnyPartialFile(folder));
}

TEST(DemoAndRunTest, TheDemoInTheWindowWritesThePresetAndEndsWithASignal) {
  const std::string gui = std::string(INKBRIDGE_BIN_DIR) + "/inkbridge-gui";
  if (!FileSystem::Current().Exists(gui)) GTEST_SKIP() << "built without the window";
  TempFolder dir;
  const std::string folder = dir / "press";
  test::BridgeProcess demo;
  ASSERT_TRUE(demo.Start(dir.path(), {"demo", "--window", "--folder", folder},
                         {"QT_QPA_PLATFORM=offscreen"}));
  const std::string status = folder + "/exchange/commands/statusCVLoopMAN.xml";
  ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(status); }, 60));
  EXPECT_EQ(TransferResult(status), "OK");
  // The signal reaches the window through the demo; both end, the window as "Stop" ends it.
  EXPECT_EQ(demo.Stop(), 0);
  auto texts = LogTexts(folder + "/Logs");
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().rfind("Stop LOOP application:", 0), 0u) << texts.back();
}

}  // namespace
}  // namespace inkbridge
