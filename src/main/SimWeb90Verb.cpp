/*
 * Adds the web90 sub-command, which runs two simulators at once: a System 90 console core and its
 * press core, each served by a BackgroundSimulator on its own pseudo-terminal. Both cores only
 * signal that something changed. The main thread wakes on that signal, builds a text from the
 * press state and the console's poll counts, and rewrites the state file when the text differs. A
 * termination signal sets the stop flag and wakes the same wait, so the loop ends and the last
 * state goes to stderr.
 */
#include <atomic>
#include <iostream>
#include <memory>
#include <string>

#include "main/SimServe.h"
#include "main/Verbs.h"
#include "platform/Clock.h"
#include "platform/TerminationSignals.h"
#include "platform/WakeSignal.h"
#include "sim/BackgroundSimulator.h"
#include "sim/Web90Console.h"
#include "sim/Web90Press.h"

namespace inkbridge {

namespace {

struct Web90Options {
  std::string consoleLink;
  std::string pressLink;
  std::string stateFile;
  int keys = 32;
  int machine = 7;
  int pollMs = 200;
  bool silent = false;
  int badSums = 0;
  bool noise = false;
  bool doorRequests = false;
  int doorRequestMs = 1500;
};

int RunWeb90Simulator(const Web90Options& options) {
  Clock& clock = Clock::System();
  Web90Press press(options.keys, options.machine, clock);
  Web90PressFaults faults;
  faults.silent = options.silent;
  faults.badSums = options.badSums;
  faults.noise = options.noise;
  // Without --door-requests the interval passed is 0, whatever --door-every says.
  faults.doorRequestMs = options.doorRequests ? options.doorRequestMs : 0;
  press.SetFaults(faults);
  Web90Console console(options.machine, options.pollMs, clock);

  // The cores only signal a change; this thread writes the state, looking at each core while its
  // host leaves it alone.
  WakeSignal changed;
  std::atomic<bool> stop{false};
  press.SetChanged([&changed] { changed.Signal(); });
  console.SetChanged([&changed] { changed.Signal(); });

  TerminationSignals signals;
  // The handler also signals changed, because the main loop may be blocked in Wait(-1) with no
  // change coming.
  if (!signals.Start([&](int) {
        stop = true;
        changed.Signal();
      })) {
    std::cerr << "inkbridge sim: the termination signals could not be taken\n";
    return 1;
  }
  BackgroundSimulator consoleSim(console, clock);
  BackgroundSimulator pressSim(press, clock);
  std::string reason;
  // The || stops early: when the console's line fails, the press is not started, and reason holds
  // the failure of whichever start failed.
  if (!consoleSim.StartOnTerminal(options.consoleLink, reason) ||
      !pressSim.StartOnTerminal(options.pressLink, reason)) {
    std::cerr << "inkbridge sim: " << reason << "\n";
    return 1;
  }
  // The press state comes first, then one line of console counters, for example "console polls
  // sent 12 answered 11 other 0".
  const auto state = [&] {
    std::string text =
        pressSim.host().WithConsole([&](SimulatedConsole&) { return press.State(); });
    text += consoleSim.host().WithConsole([&](SimulatedConsole&) {
      return "console polls sent " + std::to_string(console.PollsSent()) + " answered " +
             std::to_string(console.PollsAnswered()) + " other " +
             std::to_string(console.OtherMessages()) + "\n";
    });
    return text;
  };
  // The first state is written before the ready line, so a watcher finds the file as soon as it
  // reads "ready".
  WriteSimulatorState(options.stateFile, state());
  std::cout << "ready console " << consoleSim.Address() << " press " << pressSim.Address()
            << std::endl;
  std::string last;
  while (!stop) {
    changed.Wait(-1);
    const std::string now = state();
    // A wake that brings no visible difference, such as the one from the termination signal,
    // leaves the file as it is.
    if (now != last) WriteSimulatorState(options.stateFile, now);
    last = now;
  }
  std::cerr << "inkbridge sim: " << last;
  return 0;
}

}  // namespace

void AddSimWeb90Verb(CLI::App& sim, int& exitCode) {
  auto options = std::make_shared<Web90Options>();
  CLI::App* web = sim.add_subcommand(
      "web90", "A System 90 web-press console and its press, each on a pseudo-terminal");
  web->add_option("--console", options->consoleLink,
                  "Reach the console's pseudo-terminal through a link here (e.g. dev/COM1)")
      ->required();
  web->add_option("--press", options->pressLink,
                  "Reach the press's pseudo-terminal through a link here (e.g. dev/COM2)")
      ->required();
  web->add_option("--state", options->stateFile,
                  "Write what the press holds and what the console heard here after every change");
  web->add_option("--keys", options->keys, "Keys per unit")
      ->capture_default_str()
      ->check(CLI::Range(1, 48));
  web->add_option("--machine", options->machine, "The machine id (MachineID)")
      ->capture_default_str()
      ->check(CLI::Range(0, 255));
  web->add_option("--poll", options->pollMs, "The console polls the press every this many ms")
      ->capture_default_str()
      ->check(CLI::Range(10, 60000));
  web->add_flag("--silent", options->silent, "The press hears nothing, answers nothing");
  web->add_option("--bad-sum", options->badSums, "The press's next N answers carry a wrong sum")
      ->check(CLI::NonNegativeNumber);
  web->add_flag("--noise", options->noise, "A garbled message goes before every answer");
  web->add_flag("--door-requests", options->doorRequests,
                "The press asks for the oven door to close, then to open, and so on");
  web->add_option("--door-every", options->doorRequestMs, "ms between two oven-door requests")
      ->capture_default_str()
      ->check(CLI::Range(50, 600000));
  web->callback([options, &exitCode] { exitCode = RunWeb90Simulator(*options); });
}

}  // namespace inkbridge
