#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

#include "sim/SimulatedConsole.h"

namespace inkbridge {

// Where and how a simulated console is served, as the sim sub-commands take it.
struct SimLineOptions {
  std::string link;     // the pseudo-terminal is also reached through a link here
  int tcpPort = -1;     // serve on 127.0.0.1:PORT instead (0: any free port)
  int lineBackMs = -1;  // after a hang-up, the line comes back this much later; -1: never
};

// --link, --tcp and --line-back-after on a sim sub-command.
void AddSimLineOptions(CLI::App& command, SimLineOptions& options);

// Serves the console until SIGINT or SIGTERM: prints "ready ADDRESS" once the bridge can reach it,
// and the summary on stderr at the end. The exit code: 0, or 1 when the line did not open.
int ServeSimulatedConsole(SimulatedConsole& console, const SimLineOptions& options,
                          const std::function<std::string()>& summary);

// Writes a simulator's state (the keys it holds) for whoever watches the press from outside: to a
// temporary beside path, then renamed over it, so a reader never sees half a state. Nothing when
// path is empty; a failure is said on stderr.
void WriteSimulatorState(const std::string& path, const std::string& state);

// The sub-commands of "inkbridge sim" for each console, beside the MAN RCI one.
void AddShinoharaSim(CLI::App& sim, int& exitCode);

}  // namespace inkbridge
