/*
 * Implements the demo verb. It fills a demo application folder from embedded templates and starts
 * a simulated MAN RCI console on a pseudo-terminal, falling back to DemoMode when that fails. It
 * then runs the bridge there while a script thread plays the suite: it drops a scan request and
 * then a preset, and watches for the answer files. With --window the bridge runs in inkbridge-gui
 * as a separate process instead, and the script first waits for the activity log to show the loop
 * started. A non-zero code from the bridge wins; with --once, a failed script turns an otherwise
 * clean run into 1.
 */
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "bridge/DemoFolder.h"
#include "bridge/RunBridge.h"
#include "documents/XmlNode.h"
#include "log/LogDecoder.h"
#include "main/Verbs.h"
#include "platform/FileSystem.h"
#include "platform/Processes.h"
#include "platform/SpecialFolders.h"
#include "platform/TemporaryFolder.h"
#include "platform/TerminationSignals.h"
#include "sim/BackgroundSimulator.h"
#include "sim/ManRciConsole.h"

namespace inkbridge {

namespace embedded {
extern const std::string_view kTemplateXml;
extern const std::string_view kDemoKeysXml;
extern const std::string_view kDemoPresetXml;
}  // namespace embedded

namespace {

// Each scripted step, and the wait for the window's loop to start, gives up after 30 seconds.
constexpr std::int64_t kStepTimeoutMs = 30000;

struct DemoOptions {
  std::string folder;
  bool once = false;
  bool demoMode = false;
  bool window = false;
};

// Keys per unit, used both for the simulated console and for the profile FillConsoleKeys gives it.
constexpr int kDemoKeys = 34;

// The simulated press starts with a key profile of its own, so the scan shows real values.
void FillConsoleKeys(ManRciConsole& console) {
  for (int unit = 0; unit < ManRciConsole::kUnitCount; ++unit) {
    std::vector<std::uint8_t> keys(kDemoKeys);
    for (int k = 0; k < kDemoKeys; ++k) {
      // Values stay within 40 to 159; unit 1, key 2 gives 40 + (13 + 14) % 120 = 67.
      keys[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(40 + (unit * 13 + k * 7) % 120);
    }
    console.SetUnitKeys(unit, keys);
  }
}

void Say(const std::string& text) {
  std::printf("demo: %s\n", text.c_str());
  // Flushed so each line shows at once, also when stdout is a pipe or a file.
  std::fflush(stdout);
}

bool WaitFor(const std::function<bool()>& done) {
  Clock& clock = Clock::System();
  const std::int64_t end = clock.SteadyMs() + kStepTimeoutMs;
  // done is checked before the clock, so a condition met right at the deadline still counts; the
  // polling step is 50 ms.
  while (!done()) {
    if (clock.SteadyMs() > end) return false;
    clock.SleepMs(50);
  }
  return true;
}

// Drops a file the way the suite should: written under another name, then renamed into place.
bool Drop(const std::string& path, std::string_view text) {
  const std::string partial = path + ".part";
  // The rename is tried only after the write succeeded; a failure of either makes the result
  // false.
  return FileSystem::Current().WriteBytes(partial, text) &&
         FileSystem::Current().ReplaceFile(partial, path);
}

std::string TransferResult(const std::string& statusFile) {
  std::string text = FileSystem::Current().ReadBytes(statusFile).value_or("");
  XmlNode root;
  // Empty when the text does not load as XML or holds no nr:command element.
  if (!root.Load(text)) return {};
  XmlNode* command = root.FindDescendant("nr:command");
  return command != nullptr ? command->GetAttributeValue("Transfer") : std::string();
}

int CountUnits(const std::string& inkKeysFile) {
  std::string text = FileSystem::Current().ReadBytes(inkKeysFile).value_or("");
  XmlNode root;
  if (!root.Load(text)) return 0;
  int units = 0;
  for (const char* side : {"Front", "Back"}) {
    XmlNode* partition = root.FindDescendantWithAttribute("InkZoneProfile", "Side", side, 0);
    if (partition == nullptr) continue;
    for (const auto& child : partition->children()) {
      // Each child of the Front or Back InkZoneProfile partition that carries ZoneSettingsX counts
      // as one unit; a missing side adds nothing.
      if (child->FindAttribute("ZoneSettingsX") != nullptr) ++units;
    }
  }
  return units;
}

// What the suite would do: ask for the keys, then send a job; each step is checked in the files
// the suite would read.
bool RunScript(const DemoFolder& demo) {
  // A failed scan still lets the preset step run; ok only records that something failed.
  bool ok = true;
  Say("asking for the press's keys (Scan.xml into " + demo.ScanRequestFolder() + ")");
  const std::string answer = FileSystem::Join(demo.ScanAnswerFolder(), "Scan.xml");
  const std::string inkKeys = FileSystem::Join(demo.KeysOutFolder(), "InkKeys.xml");
  Drop(FileSystem::Join(demo.ScanRequestFolder(), "Scan.xml"), "<Scan/>");
  // The scan counts as answered only once both the answer file and the InkKeys file exist.
  if (WaitFor([&] {
        return FileSystem::Current().Exists(answer) && FileSystem::Current().Exists(inkKeys);
      })) {
    Say("scan answered: " + inkKeys + " holds " + std::to_string(CountUnits(inkKeys)) +
        " units read from the demo press");
  } else {
    Say("the scan request was not answered in time");
    ok = false;
  }

  const std::string preset = FileSystem::Join(demo.PresetFolder(), "DemoPreset.xml");
  const std::string status = FileSystem::Join(demo.CommandsFolder(), "statusCVLoopMAN.xml");
  Say("sending a preset (" + preset + ")");
  Drop(preset, embedded::kDemoPresetXml);
  // The preset counts as taken once the dropped file is gone and the status file exists.
  if (WaitFor([&] {
        return !FileSystem::Current().Exists(preset) && FileSystem::Current().Exists(status);
      })) {
    const std::string result = TransferResult(status);
    Say("preset written to the console; " + status + " says \"" + result + "\"");
    // The run passes only when the status file's Transfer attribute reads exactly OK.
    ok = ok && result == "OK";
  } else {
    Say("the preset was not taken in time");
    ok = false;
  }
  Say("the activity log: inkbridge log " + demo.Path("Logs/logLOOP.html"));
  return ok;
}

std::string MakeFolder(const std::string& given, std::string& reason) {
  if (!given.empty()) {
    if (!DemoFolder::MayUse(given, reason)) return {};
    // A folder that cannot be created only sets reason; the caller checks reason, not the returned
    // path.
    if (!FileSystem::Current().CreateFolders(given)) reason = "cannot create " + given;
    return std::filesystem::absolute(given).string();
  }
  return TemporaryFolder::Make("inkbridge-demo-", reason);
}

// The suite's own folders are the demo's too: nothing outside it is read or written.
SpecialFolderPaths DemoSpecialFolders(const DemoFolder& demo) {
  // Documents and application data come from the demo folder, the other two from its suite
  // subfolders.
  return {demo.Documents(), demo.ApplicationData(), demo.Path("suite/programs"),
          demo.Path("suite/common")};
}

// Whether the activity log tells of a started loop yet.
bool LoopStarted(const DemoFolder& demo) {
  const std::string bytes =
      FileSystem::Current().ReadBytes(demo.Path("Logs/logLOOP.html")).value_or("");
  // The whole log is decoded again on each call, with atEnd set so that a record cut short is
  // skipped rather than awaited.
  for (const auto& record : LogDecoder::Decode(bytes, true).records) {
    if (LogDecoder::PlainText(record.html).find("Start LOOP application:") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The window on the demo press: inkbridge-gui, from beside this program, runs the bridge in the
// demo folder while the script plays the suite; the demo ends when the window is closed.
int RunWindow(const DemoFolder& demo) {
  const std::string gui =
      FileSystem::Join(FileSystem::Parent(Processes::OwnExecutable()), "inkbridge-gui");
  if (!FileSystem::Current().Exists(gui)) {
    std::fprintf(stderr, "inkbridge demo: %s is missing (it is built where Qt 6 is found)\n",
                 gui.c_str());
    return 2;
  }
  std::string reason;
  // The window is another process: it is told the demo's folders through the variables that
  // override them.
  const int pid =
      Processes::Launch(gui, {}, demo.folder(), reason, DemoSpecialFolders(demo).AsOverrides());
  // A negative pid means the launch failed, with reason saying why.
  if (pid < 0) {
    std::fprintf(stderr, "inkbridge demo: the window did not start: %s\n", reason.c_str());
    return 2;
  }
  // Ctrl-C or SIGTERM ends the window as closing it would; the demo ends with it.
  TerminationSignals signals;
  // The handler ends the window the same way the demo would; the wait loop below then sees it
  // exit.
  signals.Start([pid, gui](int) {
    std::string ignored;
    Processes::EndProcess(pid, gui, ignored, Processes::Started::ByCaller);
  });
  Say("the window runs the bridge; closing it ends the demo");
  // Requests dropped before the loop starts are discarded by the start.
  if (WaitFor([&] { return LoopStarted(demo); })) {
    RunScript(demo);
  } else {
    Say("the window's loop did not start; see the window");
  }
  int exitCode = 0;
  // Polls once a second until the window exits, and returns its exit code as the demo's.
  while (!Processes::WaitForExit(pid, 1000, &exitCode)) {
  }
  return exitCode;
}

int RunDemo(const DemoOptions& options) {
  std::string reason;
  const std::string folder = MakeFolder(options.folder, reason);
  // MakeFolder reports failure only through reason, so a non-empty reason ends the demo with 2.
  if (!reason.empty()) {
    std::fprintf(stderr, "inkbridge demo: %s\n", reason.c_str());
    return 2;
  }
  bool demoMode = options.demoMode;
  DemoFolder demo(folder, demoMode ? DemoPress::kDemoMode : DemoPress::kSimulatedConsole);
  if (!demo.Create({embedded::kTemplateXml, embedded::kDemoKeysXml, embedded::kDemoPresetXml},
                   reason)) {
    std::fprintf(stderr, "inkbridge demo: %s\n", reason.c_str());
    return 2;
  }
  ManRciConsole console(kDemoKeys, Clock::System());
  FillConsoleKeys(console);
  BackgroundSimulator simulator(console);
  // Only a simulated-console demo starts the terminal; in DemoMode the simulator is never started.
  if (!demoMode && !simulator.StartOnTerminal(demo.ConsolePortLink(), reason)) {
    // A machine without pseudo-terminals still gets its demo, without the line.
    Say("the simulated console did not start (" + reason + "): DemoMode instead");
    demoMode = true;
    // The folder is set up again as a DemoMode press, over the one just made.
    if (!DemoFolder(folder, DemoPress::kDemoMode)
             .Create({embedded::kTemplateXml, embedded::kDemoKeysXml, embedded::kDemoPresetXml},
                     reason)) {
      std::fprintf(stderr, "inkbridge demo: %s\n", reason.c_str());
      return 2;
    }
  }
  if (demoMode) {
    Say("application folder " + folder + " (a MAN RCI press in DemoMode: no device is opened)");
  } else {
    Say("application folder " + folder + " (a MAN RCI press, simulated on " + simulator.Address() +
        ", reached as serial port 1 through dev/COM1)");
  }

  if (options.window) {
    const int code = RunWindow(demo);
    // The simulator is stopped only after the window process has exited.
    simulator.Stop();
    return code;
  }

  LoopAppOptions app;
  app.applicationFolder = folder;
  app.family = "man";
  app.specialFolders = DemoSpecialFolders(demo);
  // Written by the script thread, and read only after the join below.
  bool scriptOk = false;
  std::thread script;
  FrontEnd frontEnd;
  // The demonstration brings its own console: a refused start is a fault, not a wait.
  frontEnd.startRefused = FrontEnd::StartRefused::kEnd;
  frontEnd.started = [&](BridgeSession& session, MessageLoop& loop) {
    // The script runs on its own thread, so the bridge's loop keeps serving the files it drops;
    // everything captured by reference stays alive until the join after RunBridge.
    script = std::thread([&, once = options.once] {
      scriptOk = RunScript(demo);
      if (once) {
        // Close and Quit are posted to the loop rather than called from the script thread.
        loop.PostTask([&session, &loop] {
          session.Close();
          loop.Quit();
        });
      } else {
        Say("the bridge keeps running: drop job files into " + demo.PresetFolder() +
            "; Ctrl-C ends it");
      }
    });
  };
  int code = RunBridge(app, frontEnd);
  // Joined before returning, so the thread never outlives the locals it refers to.
  if (script.joinable()) script.join();
  simulator.Stop();
  if (!demoMode) {
    Say("the simulated console took " + std::to_string(console.FramesTaken()) + " frames, " +
        std::to_string(console.UnitsWritten()) + " units written, " +
        std::to_string(console.ChecksumErrors()) + " checksum errors");
  }
  if (code != 0) return code;
  // A non-zero code from the bridge wins; without --once, the script's result does not affect the
  // exit code.
  return options.once && !scriptOk ? 1 : 0;
}

}  // namespace

void AddDemoVerb(CLI::App& app, int& exitCode) {
  // Held in a shared_ptr that the callback copies, so the parsed flags outlive this function.
  auto options = std::make_shared<DemoOptions>();
  CLI::App* verb = app.add_subcommand(
      "demo",
      "Set up a demo press in a fresh folder, run the bridge there and show a scan and a "
      "preset going through");
  verb->add_option("--folder", options->folder,
                   "The demo application folder (default: a new "
                   "folder under the temporary folder)");
  verb->add_flag("--once", options->once, "Exit after the scan and the preset went through");
  verb->add_flag("--window", options->window,
                 "Run the bridge in its window (inkbridge-gui) instead; closing it ends the demo");
  verb->add_flag("--demo-mode", options->demoMode,
                 "No simulated console: the bridge runs in DemoMode and opens no device");
  verb->callback([options, &exitCode] { exitCode = RunDemo(*options); });
}

}  // namespace inkbridge
