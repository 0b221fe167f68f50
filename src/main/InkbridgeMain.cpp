/*
 * Builds the inkbridge command line: one CLI::App with a version flag that accepts at most one
 * verb, and every verb registers itself to write its result into the shared exitCode. When
 * ParseCommandLine returns a value, that value ends the program; otherwise main returns the verb's
 * exitCode.
 */
#include <CLI/CLI.hpp>

#include "app/Version.h"
#include "main/CommandLine.h"
#include "main/Verbs.h"

int main(int argc, char** argv) {
  CLI::App app{
      "inkbridge connects a colour-measurement suite's exchange folders to a press console."};
  app.set_version_flag("--version", std::string("inkbridge ") + inkbridge::kVersionText,
                       "Print the version and exit");
  app.require_subcommand(0, 1);
  int exitCode = 0;
  inkbridge::AddConfigVerb(app, exitCode);
  inkbridge::AddLogVerb(app, exitCode);
  inkbridge::AddInspectVerb(app, exitCode);
  inkbridge::AddRunVerb(app, exitCode);
  inkbridge::AddDemoVerb(app, exitCode);
  inkbridge::AddCheckPortVerb(app, exitCode);
  inkbridge::AddSimVerb(app, exitCode);
  inkbridge::AddDetectVerb(app, exitCode);
  inkbridge::AddNetmapVerb(app, exitCode);
  inkbridge::AddInitVerb(app, exitCode);

  if (auto ended = inkbridge::ParseCommandLine(app, argc, argv)) return *ended;
  return exitCode;
}
