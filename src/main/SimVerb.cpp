/*
 * Builds the sim verb and its man-rci sub-command, and holds the serving code the sim sub-commands
 * share: the line options, the state-file writer and ServeSimulatedConsole. Serving picks a
 * pseudo-terminal or a loopback TCP port, hands the line and the console core to a SimulatorHost
 * and runs it until a termination signal stops the host. Meanwhile a LineReturner thread may bring
 * a dropped line back. The man-rci callback builds a MAN RCI console core with its faults and
 * sends it through that same path.
 */
#include <atomic>
#include <iostream>
#include <memory>
#include <thread>

#include "main/SimServe.h"
#include "main/Verbs.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/PseudoTerminalHost.h"
#include "platform/TcpLineHost.h"
#include "platform/TerminationSignals.h"
#include "sim/ManRciConsole.h"
#include "sim/SimulatorHost.h"

namespace inkbridge {

namespace {

struct ManRciOptions {
  SimLineOptions line;
  int keys = 32;
  ManRciFaults faults;
};

// Brings a dropped line back after a pause, as an adapter plugged in again would be; ends with
// the simulator.
class LineReturner {
 public:
  // A negative pause starts no thread, so with the default of -1 a dropped line stays down. The
  // thread starts in the constructor body, after every member has been set up.
  LineReturner(SimulatorHost& host, int pauseMs) : host_(host), pauseMs_(pauseMs) {
    if (pauseMs_ >= 0) thread_ = std::thread([this] { Run(); });
  }
  // Every wait in Run checks stop_ between 20 ms sleeps, so the join returns soon after host.Run
  // has ended.
  ~LineReturner() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    Clock& clock = Clock::System();
    while (!stop_) {
      clock.SleepMs(20);
      // A drop is pending while the host has dropped more lines than it has restored.
      if (host_.LinesDropped() <= host_.LinesRestored()) continue;
      const std::int64_t due = clock.SteadyMs() + pauseMs_;
      while (!stop_ && clock.SteadyMs() < due) clock.SleepMs(20);
      if (!stop_) host_.RestoreLine();
      // Give the host time to take the request; a line that did not come back is tried again.
      const std::int64_t taken = clock.SteadyMs() + 1000;
      // If the counters still differ after this second, the outer loop sees the drop as pending
      // again and waits another full pause before it restores again.
      while (!stop_ && host_.LinesDropped() > host_.LinesRestored() && clock.SteadyMs() < taken) {
        clock.SleepMs(20);
      }
    }
  }

  SimulatorHost& host_;
  int pauseMs_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

void AddSimLineOptions(CLI::App& command, SimLineOptions& options) {
  CLI::Option* link = command.add_option(
      "--link", options.link, "Also reach the pseudo-terminal through a link here (e.g. dev/COM1)");
  CLI::Option* tcp = command
                         .add_option("--tcp", options.tcpPort,
                                     "Serve on 127.0.0.1:PORT instead (0: any free port)")
                         ->check(CLI::Range(0, 65535));
  // With this, --link and --tcp cannot be given together.
  link->excludes(tcp);
  command
      .add_option("--line-back-after", options.lineBackMs,
                  "After a hang-up, bring the line back this many ms later")
      ->check(CLI::NonNegativeNumber);
}

void WriteSimulatorState(const std::string& path, const std::string& state) {
  if (path.empty()) return;
  // The temporary is the path with ".part" appended, for example state.txt.part for state.txt. A
  // failure of either the write or the rename gives the same message.
  const std::string partial = path + ".part";
  if (!FileSystem::Current().WriteBytes(partial, state) ||
      !FileSystem::Current().ReplaceFile(partial, path)) {
    std::cerr << "inkbridge sim: could not write " << path << "\n";
  }
}

int ServeSimulatedConsole(SimulatedConsole& console, const SimLineOptions& options,
                          const std::function<std::string()>& summary) {
  PseudoTerminalHost terminal;
  TcpLineHost socket;
  // Both hosts are built, but only the chosen one is opened below.
  SimulatorLine& line = options.tcpPort >= 0 ? static_cast<SimulatorLine&>(socket) : terminal;
  SimulatorHost host(console, line, Clock::System());

  TerminationSignals signals;
  // Signals are taken before the line opens, and the handler does nothing but ask the host to
  // stop.
  if (!signals.Start([&host](int) { host.Stop(); })) {
    std::cerr << "inkbridge sim: the termination signals could not be taken\n";
    return 1;
  }
  std::string reason;
  const bool open = options.tcpPort >= 0 ? socket.Listen(options.tcpPort, reason)
                                         : terminal.Open(options.link, reason);
  if (!open) {
    std::cerr << "inkbridge sim: " << reason << "\n";
    return 1;
  }
  // Scripts and tests wait for this line instead of sleeping.
  std::cout << "ready " << line.Address() << std::endl;
  {
    // The inner scope destroys the returner, which joins its thread, before the summary reads the
    // console's counters.
    LineReturner returner(host, options.lineBackMs);
    host.Run();
  }
  std::cerr << "inkbridge sim: " << summary() << "\n";
  return 0;
}

namespace {

int RunManRciSimulator(const ManRciOptions& options) {
  ManRciConsole console(options.keys, Clock::System());
  console.SetFaults(options.faults);
  return ServeSimulatedConsole(console, options.line, [&console] {
    return std::to_string(console.FramesTaken()) + " frames taken, " +
           std::to_string(console.UnitsWritten()) + " units written, " +
           std::to_string(console.ChecksumErrors()) + " checksum errors, " +
           std::to_string(console.ProtocolErrors()) + " out of sequence";
  });
}

}  // namespace

void AddSimVerb(CLI::App& app, int& exitCode) {
  CLI::App* verb =
      app.add_subcommand("sim", "Play a press console on a pseudo-terminal or a loopback port");
  // Exactly one sub-command of sim must be given.
  verb->require_subcommand(1);
  // The man-rci options live in a shared pointer that the callback keeps, so they outlive this
  // function.
  auto options = std::make_shared<ManRciOptions>();
  CLI::App* manRci = verb->add_subcommand("man-rci", "The MAN RCI console");
  AddSimLineOptions(*manRci, options->line);
  manRci->add_option("--keys", options->keys, "Keys per unit")
      ->capture_default_str()
      ->check(CLI::Range(1, 255));
  manRci->add_flag("--silent", options->faults.silent, "Hear nothing, answer nothing");
  manRci->add_option("--late", options->faults.answerDelayMs, "Answer this many ms late")
      ->check(CLI::NonNegativeNumber);
  manRci
      ->add_option("--drop-announces", options->faults.dropAnnounces, "Lose the first N announces")
      ->check(CLI::NonNegativeNumber);
  manRci->add_flag("--corrupt-checksum", options->faults.corruptKeyChecksum,
                   "Key answers carry a wrong checksum");
  manRci
      ->add_option("--hang-up-after", options->faults.hangUpAfterFrames,
                   "Drop the line after N frames")
      ->check(CLI::NonNegativeNumber);
  manRci->callback([options, &exitCode] { exitCode = RunManRciSimulator(*options); });
  AddSimKomoriVerb(*verb, exitCode);
  AddShinoharaSim(*verb, exitCode);
  AddSimKbaVerb(*verb, exitCode);
  AddSimTouchscreenVerb(*verb, exitCode);
  AddSimWeb95Verb(*verb, exitCode);
  AddSimWeb90Verb(*verb, exitCode);
}

}  // namespace inkbridge
