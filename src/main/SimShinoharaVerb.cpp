/*
 * Adds the shinohara sub-command below sim. The line options and fault flags fill a shared option
 * set, and the callback serves a Shinohara console core with those faults until a termination
 * signal. At the end it prints frames taken, transfers started and check sum errors.
 */
#include <memory>
#include <string>

#include "main/SimServe.h"
#include "platform/Clock.h"
#include "sim/ShinoharaConsole.h"

namespace inkbridge {

namespace {

struct ShinoharaOptions {
  SimLineOptions line;
  ShinoharaFaults faults;
};

int RunShinoharaSimulator(const ShinoharaOptions& options) {
  ShinoharaConsole console(Clock::System());
  console.SetFaults(options.faults);
  return ServeSimulatedConsole(console, options.line, [&console] {
    return std::to_string(console.FramesTaken()) + " frames taken, " +
           std::to_string(console.TransfersStarted()) + " transfers started, " +
           std::to_string(console.FcsErrors()) + " check sum errors";
  });
}

}  // namespace

void AddShinoharaSim(CLI::App& sim, int& exitCode) {
  auto options = std::make_shared<ShinoharaOptions>();
  CLI::App* command = sim.add_subcommand("shinohara", "The Shinohara console");
  AddSimLineOptions(*command, options->line);
  command->add_flag("--silent", options->faults.silent, "Hear nothing, answer nothing");
  command->add_flag("--refuse", options->faults.refuseAll, "Refuse every write (end code 13)");
  command->add_flag("--refuse-start", options->faults.refuseStart,
                    "Refuse the start of the transfer");
  // Only non-negative numbers pass; left unset, the delay keeps the default that ShinoharaFaults
  // gives it.
  command->add_option("--late", options->faults.answerDelayMs, "Answer this many ms late")
      ->check(CLI::NonNegativeNumber);
  command->callback([options, &exitCode] { exitCode = RunShinoharaSimulator(*options); });
}

}  // namespace inkbridge
