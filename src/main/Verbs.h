#pragma once

#include <CLI/CLI.hpp>

namespace inkbridge {

// Each verb of the inkbridge command adds its sub-command to the application here. The callback of
// the chosen verb stores the process exit code in exitCode.
// (One declaration per verb; the definitions live in <Name>Verb.cpp beside this file.)

// inkbridge log [FILE] [--html] [--follow]: the scrambled activity log as plain text or HTML.
void AddLogVerb(CLI::App& app, int& exitCode);

// inkbridge inspect JOBFILE: what a console would receive from a job file.
void AddInspectVerb(CLI::App& app, int& exitCode);

}  // namespace inkbridge
