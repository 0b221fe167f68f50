// A bridge killed at any moment of a transfer leaves nothing half-written for the suite to read,
// and the job it was given is either still waiting or answered.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BridgeProcess.h"
#include "TempFolder.h"
#include "bridge/DemoFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::SourceFile;

// A file written whole: its text ends with the closing tag of its first element.
bool WholeXml(const std::string& text) {
  std::size_t open = text.find('<');
  while (open != std::string::npos && open + 1 < text.size() &&
         (text[open + 1] == '?' || text[open + 1] == '!')) {
    open = text.find('<', open + 1);
  }
  if (open == std::string::npos) return false;
  const std::size_t nameEnd = text.find_first_of(" \t\r\n/>", open + 1);
  const std::string closing = "</" + text.substr(open + 1, nameEnd - open - 1) + ">";
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return last != std::string::npos && last + 1 >= closing.size() &&
         text.compare(last + 1 - closing.size(), closing.size(), closing) == 0;
}

// One life of a bridge: started, handed a preset and a read-back request, killed after delayMs.
// Returns what went wrong, empty when nothing did.
std::string KilledDuringATransfer(int delayMs) {
  test::TempFolder dir;
  DemoFolder demo(dir / "press", DemoPress::kDemoMode);
  const std::string preset = SourceFile("demo/preset.xml");
  std::string reason;
  if (!demo.Create(
          {SourceFile("Templates/CVL_template.XML"), SourceFile("demo/inkkeys.xml"), preset},
          reason)) {
    return "demo folder: " + reason;
  }
  const std::string history = demo.Path("Templates/CVL_PresetHistory.xml");
  const std::string historyBefore = FileSystem::Current().ReadBytes(history).value_or("");
  const std::string ini = FileSystem::Current().ReadBytes(demo.Path("CVLoopMAN.ini")).value_or("");

  test::BridgeProcess bridge;
  const std::string errors = dir / "stderr.txt";
  if (!bridge.Start(demo.folder(), {"run"}, test::SuiteEnvironment(demo), errors)) {
    return "no start";
  }
  if (!test::LogHasWithin(demo.Path("Logs"), "Start LOOP application:", 20)) {
    std::string logs;
    for (const std::string& text : test::LogTexts(demo.Path("Logs"))) logs += text + "\n";
    return "the loop did not start (" + std::string(bridge.Running() ? "running" : "ended") +
           "); stderr: " + FileSystem::Current().ReadBytes(errors).value_or("") + "; log:\n" +
           logs;
  }
  const std::string job = demo.PresetFolder() + "/job.xml";
  test::Drop(job, preset);
  test::Drop(demo.ScanRequestFolder() + "/Scan.xml", "<Scan/>");
  std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  bridge.Kill();

  std::string faults;
  const std::string status = demo.CommandsFolder() + "/statusCVLoopMAN.xml";
  const auto statusText = FileSystem::Current().ReadBytes(status);
  if (statusText && !WholeXml(*statusText)) faults += " status file half-written;";
  if (!statusText && !FileSystem::Current().Exists(job)) faults += " job gone unanswered;";
  const std::string historyNow = FileSystem::Current().ReadBytes(history).value_or("");
  if (historyNow != historyBefore && historyNow != preset) faults += " preset history cut;";
  for (const std::string& keys :
       {demo.KeysOutFolder() + "/InkKeys.xml", demo.Path("exchange/currentjob/currentkeys.xml")}) {
    const auto text = FileSystem::Current().ReadBytes(keys);
    if (text && !WholeXml(*text)) faults += " " + FileSystem::FileName(keys) + " half-written;";
  }
  if (FileSystem::Current().ReadBytes(demo.Path("CVLoopMAN.ini")).value_or("") != ini) {
    faults += " INI changed;";
  }
  return faults.empty() ? faults : "killed after " + std::to_string(delayMs) + " ms:" + faults;
}

TEST(CrashSafetyTest, AKillAtAnyMomentLeavesNoHalfWrittenFileAndNoLostJob) {
  // Four bridges at a time, each killed at a random moment of its transfer (which takes a few
  // hundred milliseconds in DemoMode), two hundred kills in all.
  constexpr int kWorkers = 4;
  constexpr int kKillsEach = 50;
  std::vector<std::vector<std::string>> faults(kWorkers);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([w, &faults] {
      std::mt19937 random(std::random_device{}());
      std::uniform_int_distribution<int> delay(0, 900);
      for (int kill = 0; kill < kKillsEach; ++kill) {
        std::string fault = KilledDuringATransfer(delay(random));
        if (!fault.empty()) faults[static_cast<std::size_t>(w)].push_back(fault);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (const auto& found : faults) {
    for (const std::string& fault : found) ADD_FAILURE() << fault;
  }
}

}  // namespace
}  // namespace inkbridge
