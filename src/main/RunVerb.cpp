#include "bridge/RunBridge.h"
#include "main/Verbs.h"

namespace inkbridge {

void AddRunVerb(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<LoopAppOptions>();
  CLI::App* verb = app.add_subcommand(
      "run", "Run the bridge in the current folder (the default when no verb is given)");
  AddFamilyOption(*verb, options->family);
  verb->callback([options, &exitCode] { exitCode = RunBridge(*options); });
  // No verb at all runs the bridge too, as the program always did.
  app.callback([&app, options, &exitCode] {
    if (app.get_subcommands().empty()) exitCode = RunBridge(*options);
  });
}

}  // namespace inkbridge
