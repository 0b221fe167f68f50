/*
 * Adds the komori sub-command below sim. Its options fill one shared option set, and its callback
 * builds a Komori console core from them, arms the chosen faults and serves the core on a line
 * until a termination signal, storing the exit code. The summary printed at the end counts frames
 * taken, units written, check errors and bytes heard at other line settings.
 */
#include <memory>

#include "main/SimServe.h"
#include "main/Verbs.h"
#include "platform/Clock.h"
#include "sim/KomoriConsole.h"

namespace inkbridge {

namespace {

// Without options these defaults stand: protocol 1, four units, front 0, 32 keys per unit and the
// fault defaults of KomoriFaults. The protocol default is never used, since --protocol is
// required.
struct KomoriSimOptions {
  SimLineOptions line;
  int protocol = 1;
  int units = 4;
  int front = 0;
  int keys = 32;
  KomoriFaults faults;
};

int RunKomoriSimulator(const KomoriSimOptions& options) {
  KomoriConsole console(options.protocol, options.units, options.front, options.keys,
                        Clock::System());
  console.SetFaults(options.faults);
  // The summary lambda holds the console by reference. ServeSimulatedConsole calls it before
  // returning, while the console still exists.
  return ServeSimulatedConsole(console, options.line, [&console] {
    return std::to_string(console.FramesTaken()) + " frames taken, " +
           std::to_string(console.UnitsWritten()) + " units written, " +
           std::to_string(console.CheckErrors()) + " check errors, " +
           std::to_string(console.BytesUnheard()) + " bytes at other line settings";
  });
}

}  // namespace

void AddSimKomoriVerb(CLI::App& sim, int& exitCode) {
  // The options sit in a shared pointer so they outlive this function: the parse writes into them,
  // and the callback keeps its own copy of the pointer and reads them later.
  auto options = std::make_shared<KomoriSimOptions>();
  CLI::App* komori = sim.add_subcommand("komori", "A Komori console of protocol 0 to 10");
  AddSimLineOptions(*komori, options->line);
  komori->add_option("--protocol", options->protocol, "Protocol number (8 never answers usefully)")
      ->required()
      ->check(CLI::Range(0, 10));
  komori->add_option("--units", options->units, "Units of the press")
      ->capture_default_str()
      ->check(CLI::Range(1, 12));
  // This range is checked alone, not against --units, so a front larger than the units given still
  // passes.
  komori->add_option("--front", options->front, "Units before the perfecting device (0: all)")
      ->capture_default_str()
      ->check(CLI::Range(0, 12));
  komori->add_option("--keys", options->keys, "Keys per unit")
      ->capture_default_str()
      ->check(CLI::Range(1, 44));
  komori->add_flag("--silent", options->faults.silent, "Hear nothing, answer nothing");
  komori
      ->add_option("--wrong-header", options->faults.wrongHeaderAnswers,
                   "Refuse the job header (or preset, or unit data) N times (-1: always)")
      ->check(CLI::Range(-1, 1000));
  komori
      ->add_option("--stale-back", options->faults.staleBackAnswers,
                   "Answer N back-side reads with the answer before (-1: always)")
      ->check(CLI::Range(-1, 1000));
  komori->add_flag("--noise", options->faults.noiseBeforeStx, "Put line noise before every answer");
  komori->add_flag("--truncate", options->faults.truncated, "Send only half of every read answer");
  komori->callback([options, &exitCode] { exitCode = RunKomoriSimulator(*options); });
}

}  // namespace inkbridge
