#include <iostream>
#include <memory>

#include "main/Verbs.h"
#include "platform/Clock.h"
#include "platform/PseudoTerminalHost.h"
#include "platform/TcpLineHost.h"
#include "platform/TerminationSignals.h"
#include "sim/ManRciConsole.h"
#include "sim/SimulatorHost.h"

namespace inkbridge {

namespace {

struct ManRciOptions {
  std::string link;
  int tcpPort = -1;
  int keys = 32;
  ManRciFaults faults;
};

int RunManRciSimulator(const ManRciOptions& options) {
  ManRciConsole console(options.keys, Clock::System());
  console.SetFaults(options.faults);
  PseudoTerminalHost terminal;
  TcpLineHost socket;
  SimulatorLine& line = options.tcpPort >= 0 ? static_cast<SimulatorLine&>(socket) : terminal;
  SimulatorHost host(console, line, Clock::System());

  TerminationSignals signals;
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
  host.Run();
  std::cerr << "inkbridge sim: " << console.FramesTaken() << " frames taken, "
            << console.UnitsWritten() << " units written, " << console.ChecksumErrors()
            << " checksum errors, " << console.ProtocolErrors() << " out of sequence\n";
  return 0;
}

}  // namespace

void AddSimVerb(CLI::App& app, int& exitCode) {
  CLI::App* verb =
      app.add_subcommand("sim", "Play a press console on a pseudo-terminal or a loopback port");
  verb->require_subcommand(1);
  auto options = std::make_shared<ManRciOptions>();
  CLI::App* manRci = verb->add_subcommand("man-rci", "The MAN RCI console");
  CLI::Option* link =
      manRci->add_option("--link", options->link,
                         "Also reach the pseudo-terminal through a link here (e.g. dev/COM1)");
  CLI::Option* tcp = manRci
                         ->add_option("--tcp", options->tcpPort,
                                      "Serve on 127.0.0.1:PORT instead (0: any free port)")
                         ->check(CLI::Range(0, 65535));
  link->excludes(tcp);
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
  AddSimKbaVerb(*verb, exitCode);
}

}  // namespace inkbridge
