// The bridge as a program against a simulated MAN RCI console on a pseudo-terminal: the real
// binary reads and writes through dev/COM1 while the console, in this process, checks every
// frame and keeps the units' keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BridgeProcess.h"
#include "TempFolder.h"
#include "bridge/DemoFolder.h"
#include "documents/XmlNode.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "sim/BackgroundSimulator.h"
#include "sim/ManRciConsole.h"

namespace inkbridge {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::LogHas;
using test::SourceFile;
using test::TransferResult;
using test::WaitSeconds;
using test::ZoneValues;

constexpr int kKeys = 34;
constexpr int kMaxRange = 250;
constexpr int kDemoUnits = 6;  // the units of the demo press

// A zone value of a job file in console units: the integer part of value x MaxRange, worked out
// on the decimal digits ("0.341" -> 85), as the press must receive it.
int ConsoleValue(const std::string& piece) {
  const auto dot = piece.find('.');
  const std::string whole = piece.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : piece.substr(dot + 1);
  fraction.resize(3, '0');
  const int thousandths = std::stoi(whole.empty() ? "0" : whole) * 1000 + std::stoi(fraction);
  return thousandths * kMaxRange / 1000;
}

class ManRciEndToEndTest : public ::testing::Test {
 protected:
  ManRciEndToEndTest() : demo(dir / "press") {}

  void SetUp() override {
    preset = SourceFile("demo/preset.xml");
    ASSERT_FALSE(preset.empty());
    const std::string templateXml = SourceFile("Templates/CVL_template.XML");
    const std::string demoKeys = SourceFile("demo/inkkeys.xml");
    std::string reason;
    ASSERT_TRUE(demo.Create({templateXml, demoKeys, preset}, reason)) << reason;
    for (int unit = 0; unit < ManRciConsole::kUnitCount; ++unit) {
      Bytes keys(kKeys);
      for (int k = 0; k < kKeys; ++k)
        keys[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(10 + unit * 20 + k);
      console.SetUnitKeys(unit, keys);
    }
    ASSERT_TRUE(simulator.StartOnTerminal(demo.ConsolePortLink(), reason)) << reason;
  }

  void SetIni(const char* key, const std::string& value) {
    IniFile ini(demo.Path("CVLoopMAN.ini"));
    ASSERT_TRUE(ini.WriteString("GENERAL", key, value));
  }

  void StartBridge() {
    ASSERT_TRUE(bridge.Start(
        demo.folder(), {"run"},
        {"INKBRIDGE_DOCUMENTS=" + demo.Documents(), "INKBRIDGE_APPDATA=" + demo.ApplicationData(),
         "INKBRIDGE_PROGRAMFILES=" + demo.Path("suite/programs"),
         "INKBRIDGE_COMMONAPPDATA=" + demo.Path("suite/common")},
        Errors()));
    ASSERT_TRUE(WaitSeconds([&] { return LogHas(Logs(), "Start LOOP application:"); }, 20))
        << "the loop did not start";
  }

  std::string Logs() const { return demo.Path("Logs"); }
  // What the program printed on stderr.
  std::string Errors() const { return dir / "stderr.txt"; }
  std::string Status() const { return demo.Path("exchange/commands/statusCVLoopMAN.xml"); }

  // Drops a preset and waits for its status file; returns the result it gives.
  std::string SendPreset(const std::string& name, int seconds = 30) {
    FileSystem::Current().DeleteFile(Status());
    test::Drop(FileSystem::Join(demo.PresetFolder(), name), preset);
    if (!WaitSeconds([&] { return FileSystem::Current().Exists(Status()); }, seconds))
      return "<no status>";
    return TransferResult(Status());
  }

  Bytes ConsoleUnit(int unit) {
    return simulator.host().WithConsole([unit](SimulatedConsole& c) {
      auto keys = static_cast<ManRciConsole&>(c).UnitKeys(unit);
      return Bytes(keys.begin(), keys.end());
    });
  }

  test::TempFolder dir;
  DemoFolder demo;
  std::string preset;
  ManRciConsole console{kKeys, Clock::System()};
  BackgroundSimulator simulator{console};
  test::BridgeProcess bridge;
};

TEST_F(ManRciEndToEndTest, AScanReadsTheConsoleKeysAndAPresetLandsReversedInTheUnits) {
  SetIni("ReverseKeysFrontSend", "1");
  StartBridge();

  // The read-back: every unit of the last job, as the console holds it.
  test::Drop(FileSystem::Join(demo.ScanRequestFolder(), "Scan.xml"), "<Scan/>");
  const std::string inkKeys = FileSystem::Join(demo.KeysOutFolder(), "InkKeys.xml");
  ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(inkKeys); }, 30));
  const auto black =
      ZoneValues(FileSystem::Current().ReadBytes(inkKeys).value_or(""), "Front", "Black");
  ASSERT_EQ(black.size(), static_cast<std::size_t>(kKeys));
  for (int k = 0; k < kKeys; ++k) {
    // The read does not reverse the front keys here: key k is what the console holds at k.
    EXPECT_NEAR(std::stod(black[static_cast<std::size_t>(k)]) * kMaxRange, 10 + k, 0.5) << k;
  }

  // The preset: each front unit holds the job's values in reverse key order.
  EXPECT_EQ(SendPreset("next.xml"), "OK");
  const char* front[] = {"Black", "Cyan", "Magenta"};
  for (int unit = 0; unit < 3; ++unit) {
    const auto job = ZoneValues(preset, "Front", front[unit]);
    ASSERT_EQ(job.size(), static_cast<std::size_t>(kKeys)) << front[unit];
    Bytes expected;
    for (auto it = job.rbegin(); it != job.rend(); ++it)
      expected.push_back(static_cast<std::uint8_t>(ConsoleValue(*it)));
    EXPECT_EQ(ConsoleUnit(unit), expected) << front[unit];
  }
  EXPECT_EQ(console.ChecksumErrors(), 0);
  EXPECT_EQ(console.ProtocolErrors(), 0);
  EXPECT_EQ(bridge.Stop(), 0);
  EXPECT_FALSE(test::AnyPartialFile(demo.folder()));
}

TEST_F(ManRciEndToEndTest, RequestsSpelledInAnotherCaseAreAnswered) {
  StartBridge();
  const auto present = [](const std::string& folder, const char* name) {
    return !FileSystem::Current().List(folder, name).empty();
  };

  // A read-back request in capitals: answered, and no request of any spelling left behind.
  test::Drop(FileSystem::Join(demo.ScanRequestFolder(), "SCAN.XML"), "<Scan/>");
  const std::string inkKeys = FileSystem::Join(demo.KeysOutFolder(), "InkKeys.xml");
  ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(inkKeys); }, 30))
      << "SCAN.XML was not answered";
  EXPECT_EQ(
      ZoneValues(FileSystem::Current().ReadBytes(inkKeys).value_or(""), "Front", "Black").size(),
      static_cast<std::size_t>(kKeys));
  EXPECT_TRUE(WaitSeconds([&] { return !present(demo.ScanRequestFolder(), "scan.xml"); }, 10))
      << "the request is still waiting";

  // Corrected keys under the other spelling the suite uses: written to the console, then gone.
  FileSystem::Current().DeleteFile(Status());
  const std::string update = FileSystem::Join(demo.Path("exchange/keyout"), "NewInkKeys.xml");
  test::Drop(update, preset);
  ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(Status()); }, 30))
      << "NewInkKeys.xml was not taken";
  EXPECT_EQ(TransferResult(Status()), "OK");
  EXPECT_FALSE(FileSystem::Current().Exists(update));
  EXPECT_GT(console.UnitsWritten(), 0);
  EXPECT_EQ(console.ProtocolErrors(), 0);
  EXPECT_EQ(bridge.Stop(), 0);
}

TEST_F(ManRciEndToEndTest, ABadTemplateIsNamedAtStartAndAReadIsAnsweredSynchFailed) {
  const std::string templateFile = demo.Path("Templates/CVL_template.XML");
  ASSERT_TRUE(FileSystem::Current().WriteBytes(templateFile, "<JDF><Broken"));
  StartBridge();
  const std::string problem = "Template file problem! " + templateFile;
  EXPECT_TRUE(test::LogHasWithin(Logs(), problem, 10));
  const auto printed = [&] { return FileSystem::Current().ReadBytes(Errors()).value_or(""); };
  ASSERT_TRUE(
      WaitSeconds([&] { return printed().find("[message] " + problem) != std::string::npos; }, 10))
      << printed();
  EXPECT_NE(printed().find("[title] inkbridge - v"), std::string::npos);
  EXPECT_NE(printed().find("  Template file problem!\n"), std::string::npos) << printed();

  FileSystem::Current().DeleteFile(Status());
  test::Drop(FileSystem::Join(demo.ScanRequestFolder(), "Scan.xml"), "<Scan/>");
  ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(Status()); }, 30))
      << "the failed read was not answered";
  EXPECT_EQ(TransferResult(Status()), "Synch Failed");
  EXPECT_FALSE(FileSystem::Current().Exists(FileSystem::Join(demo.ScanAnswerFolder(), "Scan.xml")));
  EXPECT_EQ(FileSystem::Current().List(Logs(), "*_Scan.xml").size(), 1u) << "kept in Logs";
  EXPECT_EQ(bridge.Stop(), 0);
}

TEST_F(ManRciEndToEndTest, APresetWithNoSidePartitionIsNotTransfered) {
  StartBridge();
  // Whole files that are no job: no side partition, or none with a unit in it. (A file cut short
  // never becomes whole and is failed as unreadable after its grace.)
  std::string noSides = preset;
  for (std::size_t at = noSides.find("Side=\""); at != std::string::npos;
       at = noSides.find("Side=\"", at)) {
    noSides.replace(at, 5, "Page=");
  }
  for (const std::string& job : {noSides, std::string("<JDF/>")}) {
    SCOPED_TRACE(job.size());
    FileSystem::Current().DeleteFile(Status());
    test::Drop(FileSystem::Join(demo.PresetFolder(), "cut.xml"), job);
    ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(Status()); }, 30));
    EXPECT_EQ(TransferResult(Status()), "Not Transfered");
  }
  EXPECT_EQ(console.UnitsWritten(), 0);
  EXPECT_EQ(bridge.Stop(), 0);
}

// Writes text to path in place, in pieces with the given pauses between them, as a suite that
// writes a job slowly does: holding the file open throughout, or opening it anew for each piece.
void WriteInPieces(const std::string& path, const std::string& text,
                   const std::vector<int>& pausesMs, bool reopen) {
  const std::size_t size = text.size() / (pausesMs.size() + 1);
  std::ofstream held;
  if (!reopen) held.open(path, std::ios::binary | std::ios::trunc);
  for (std::size_t piece = 0; piece <= pausesMs.size(); ++piece) {
    const std::string part =
        text.substr(piece * size, piece == pausesMs.size() ? std::string::npos : size);
    if (reopen) {
      std::ofstream(path, std::ios::binary | std::ios::app) << part;
    } else {
      held << part << std::flush;
    }
    if (piece < pausesMs.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pausesMs[piece]));
    }
  }
}

TEST_F(ManRciEndToEndTest, APresetWrittenSlowlyInPlaceIsWrittenOnceWhenComplete) {
  StartBridge();
  int expectedUnits = 0;
  for (const bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "opened for each piece" : "held open");
    const std::string name = reopen ? "reopened.xml" : "held.xml";
    FileSystem::Current().DeleteFile(Status());
    WriteInPieces(FileSystem::Join(demo.PresetFolder(), name), preset, {300, 1000, 450, 700},
                  reopen);
    ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(Status()); }, 30));
    EXPECT_EQ(TransferResult(Status()), "OK");
    // Taken once: one archived copy, every unit sent once, no half a job read.
    EXPECT_EQ(FileSystem::Current().List(Logs(), "*_" + name).size(), 1u);
    expectedUnits += kDemoUnits;
    EXPECT_EQ(console.UnitsWritten(), expectedUnits);
    EXPECT_FALSE(LogHas(Logs(), "Load file failed!"));
    EXPECT_FALSE(FileSystem::Current().Exists(FileSystem::Join(demo.PresetFolder(), name)));
  }
  EXPECT_EQ(console.ProtocolErrors(), 0);
  EXPECT_EQ(bridge.Stop(), 0);
}

TEST_F(ManRciEndToEndTest, AFileThatNeverBecomesAJobIsFailedAfterItsGrace) {
  StartBridge();
  const std::string broken = FileSystem::Join(demo.PresetFolder(), "broken.xml");
  FileSystem::Current().DeleteFile(Status());
  const auto dropped = std::chrono::steady_clock::now();
  test::Drop(broken, preset.substr(0, preset.size() / 2));
  ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(Status()); }, 30));
  const auto waited = std::chrono::steady_clock::now() - dropped;
  // Not before it has held still and stayed unreadable for the whole grace.
  EXPECT_GE(waited, std::chrono::milliseconds(5300));
  EXPECT_EQ(TransferResult(Status()), "NOTOK");
  EXPECT_FALSE(FileSystem::Current().Exists(broken));
  EXPECT_EQ(FileSystem::Current().List(Logs(), "*_broken.xml").size(), 1u);
  EXPECT_TRUE(LogHas(Logs(), "Load file failed!"));
  EXPECT_EQ(console.UnitsWritten(), 0);
  EXPECT_EQ(bridge.Stop(), 0);
}

TEST_F(ManRciEndToEndTest, AStopDuringATransferIsAnnouncedAtOnceAndTakenAfterIt) {
  // A console that answers slowly keeps the transfer going for seconds.
  simulator.host().WithConsole([](SimulatedConsole& c) {
    static_cast<ManRciConsole&>(c).SetFaults({.answerDelayMs = 500});
  });
  StartBridge();
  test::Drop(FileSystem::Join(demo.PresetFolder(), "slow.xml"), preset);
  ASSERT_TRUE(WaitSeconds(
      [&] { return LogHas(Logs(), "Start LOOP Writing preset file data to the console"); }, 30));
  EXPECT_EQ(bridge.Stop(), 0);

  // Said before the transfer ended, and the stop taken only after it.
  const std::vector<std::string> order = {"Start LOOP Writing preset file data to the console",
                                          "stopping after the transfer in progress",
                                          "Stop LOOP Writing preset file data to the console",
                                          "Stop LOOP application:"};
  const auto texts = test::LogTexts(Logs());
  std::size_t at = 0;
  for (const auto& text : texts) {
    if (at < order.size() && text.find(order[at]) != std::string::npos) ++at;
  }
  EXPECT_EQ(at, order.size()) << "missing or out of order: "
                              << (at < order.size() ? order[at] : "");
  EXPECT_EQ(TransferResult(Status()), "OK");
  EXPECT_NE(FileSystem::Current().ReadBytes(Errors()).value_or("").find(
                "[loop] stopping after the transfer in progress"),
            std::string::npos);
}

TEST_F(ManRciEndToEndTest, ASilentConsoleGivesNotOkKeepsTheJobAndTheLoopGoesOn) {
  // A one-unit press: an unanswered announce is given up only after 15 s and tried twice, so
  // with more units the test would wait minutes for what one unit shows.
  SetIni("Units", "1");
  simulator.host().WithConsole(
      [](SimulatedConsole& c) { static_cast<ManRciConsole&>(c).SetFaults({.silent = true}); });
  StartBridge();
  EXPECT_EQ(SendPreset("silent.xml", 60), "NOTOK");
  EXPECT_FALSE(FileSystem::Current().Exists(FileSystem::Join(demo.PresetFolder(), "silent.xml")));
  EXPECT_EQ(FileSystem::Current().List(Logs(), "*_silent.xml").size(), 1u)
      << "the job was not archived";
  ASSERT_TRUE(bridge.Running());

  // The console is back: the next job goes through without a restart.
  simulator.host().WithConsole(
      [](SimulatedConsole& c) { static_cast<ManRciConsole&>(c).SetFaults({}); });
  EXPECT_EQ(SendPreset("after.xml"), "OK");
  EXPECT_EQ(console.UnitsWritten(), 1);
  EXPECT_EQ(bridge.Stop(), 0);
}

TEST_F(ManRciEndToEndTest, APulledLineFailsCleanlyAndIsOpenedAgainWhenTheDeviceIsBack) {
  StartBridge();
  simulator.host().DropLine();
  ASSERT_TRUE(WaitSeconds([&] { return simulator.host().LinesDropped() == 1; }, 5));
  EXPECT_EQ(SendPreset("pulled.xml"), "NOTOK");
  EXPECT_EQ(FileSystem::Current().List(Logs(), "*_pulled.xml").size(), 1u);
  ASSERT_TRUE(bridge.Running());

  simulator.host().RestoreLine();
  ASSERT_TRUE(WaitSeconds([&] { return simulator.host().LinesRestored() == 1; }, 5));
  EXPECT_EQ(SendPreset("back.xml"), "OK");
  EXPECT_TRUE(LogHas(Logs(), "opened again"));
  EXPECT_EQ(console.UnitsWritten(), 6);
  EXPECT_EQ(bridge.Stop(), 0);
}

}  // namespace
}  // namespace inkbridge
