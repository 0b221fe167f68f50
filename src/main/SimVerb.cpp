#include <iostream>
#include <memory>

#include "main/SimulatorRun.h"
#include "main/Verbs.h"
#include "platform/Clock.h"
#include "sim/ManRciConsole.h"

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
  const int exitCode = ServeSimulator(console, options.link, options.tcpPort);
  if (exitCode != 0) return exitCode;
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
  AddSimKomoriVerb(*verb, exitCode);
}

}  // namespace inkbridge
