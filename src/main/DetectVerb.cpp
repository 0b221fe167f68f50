/*
 * Implements the detect verb. It prepares a LoopApp, using the Komori family by default, loads its
 * configuration and refuses any system other than Komori. It then opens a KomoriDriver on the
 * configured console line, with an activity log set up from the configuration, runs its detection
 * and prints the result. The exit code is 2 for a setup or system problem, 1 when the line does
 * not open or nothing is found, and 0 otherwise.
 */
#include <iostream>
#include <memory>
#include <string>

#include "app/ConsoleShell.h"
#include "app/LoopApp.h"
#include "app/PressSystem.h"
#include "komori/KomoriDriver.h"
#include "log/ActivityLog.h"
#include "main/Verbs.h"

namespace inkbridge {

namespace {

struct DetectOptions {
  std::string family;
  // Stays -1 unless --poll-ms is given, and goes to KomoriTimings as it is.
  int pollMs = -1;
};

int RunDetect(const DetectOptions& options) {
  LoopAppOptions appOptions;
  appOptions.family = options.family.empty() ? "komori" : options.family;
  appOptions.endOlderCopy = false;
  LoopApp app(appOptions);
  std::string reason;
  if (!app.Prepare(reason)) {
    std::cerr << "inkbridge detect: " << reason << "\n";
    return 2;
  }
  LoopConfig& config = app.config();
  config.Load(app.iniPath(), app.Locations(true));
  // Checked before the driver is built, so the line is never opened for another system.
  if (!PressSystem::Is(config.GetSystem(), PressSystem::kKomori)) {
    std::cerr << "inkbridge detect: the detection is for Komori consoles; System is \""
              << config.GetSystem() << "\"\n";
    return 2;
  }
  ActivityLog log;
  ActivityLogSettings settings;
  settings.applicationFolder = app.applicationFolder();
  settings.enabled = config.GetAvailableLogs();
  log.Configure(settings);
  ConsoleShell shell;
  KomoriTimings timings;
  timings.pollMs = options.pollMs;
  KomoriDriver link({.config = config,
                     .shell = shell,
                     .log = log,
                     .clock = Clock::System(),
                     .languages = LanguageTable::Instance(),
                     .applicationFolder = app.applicationFolder()},
                    timings);
  std::string error;
  if (!link.Open(error)) {
    std::cerr << "inkbridge detect: " << error << "\n";
    return 1;
  }
  const auto found = link.Detect();
  // The line is closed before the text is printed, whatever was found.
  link.Close();
  std::cout << KomoriDriver::DetectionText(found) << "\n";
  // An empty second member of the result counts as nothing detected.
  return found.second.empty() ? 1 : 0;
}

}  // namespace

void AddDetectVerb(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<DetectOptions>();
  CLI::App* verb = app.add_subcommand(
      "detect", "Probe Komori protocols 0 to 9 on the configured console line (current folder)");
  AddFamilyOption(*verb, options->family);
  // A test aid: the console's own poll is 20 ms x WaitAnswerSync, so ten probes take seconds.
  verb->add_option("--poll-ms", options->pollMs,
                   "Test aid: look at the line every N ms instead of 20 ms x WaitAnswerSync")
      ->check(CLI::Range(0, 10000))
      ->group("");
  verb->callback([options, &exitCode] { exitCode = RunDetect(*options); });
}

}  // namespace inkbridge
