/*
 * Implements the netmap verb. It prepares the application for the chosen family, reads its
 * configuration without saving anything, opens an ARCNET link on the configured or given device
 * and node, and prints the nodes that link reports. The exit code is 2 when preparation fails, 1
 * when the link cannot be opened or NetMap fails, and 0 otherwise.
 */
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/LoopApp.h"
#include "main/Verbs.h"
#include "network/ArcnetLink.h"

namespace inkbridge {

namespace {

struct NetmapOptions {
  std::string family;
  std::string device;
  int node = 0;
};

int RunNetmap(const NetmapOptions& options) {
  LoopAppOptions appOptions;
  appOptions.family = options.family;
  LoopApp app(appOptions);
  std::string reason;
  if (!app.Prepare(reason)) {
    std::cerr << "inkbridge netmap: " << reason << "\n";
    return 2;
  }
  LoopConfig& config = app.config();
  // Read-only: nothing is saved.
  config.Load(app.iniPath(), app.Locations(true));
  // An empty --device falls back to the INI's driver name.
  const std::string device = options.device.empty() ? config.GetKBADriverName() : options.device;
  // A node of 0, the default that the 1 to 255 check never lets through from the command line,
  // means the INI's node id is used.
  const int node = options.node > 0 ? options.node : config.GetKBANodeID();

  // The link logs nothing of its own for this variant; the lines go to the terminal.
  ActivityLog quiet;
  ArcnetLink link(kKbaArcnet, quiet);
  std::string status;
  if (link.Open(device, node, status) != 1) {
    std::cerr << "inkbridge netmap: " << device << " as node " << node << ": " << status << "\n";
    return 1;
  }
  std::vector<std::string> lines;
  const bool ok = link.NetMap(lines);
  // The lines go to stdout on success and to stderr on failure, so a failed map still shows
  // whatever lines it gathered.
  for (const std::string& line : lines) (ok ? std::cout : std::cerr) << line << "\n";
  return ok ? 0 : 1;
}

}  // namespace

void AddNetmapVerb(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<NetmapOptions>();
  CLI::App* verb = app.add_subcommand(
      "netmap", "The nodes on the ARCNET, as the adapter of KBA_DriverName sees them");
  AddFamilyOption(*verb, options->family);
  verb->add_option("--device", options->device, "ARCNET device (default: KBA_DriverName)");
  verb->add_option("--node", options->node,
                   "Own node id to join as (default: KBA_NodeID; another while the bridge runs)")
      ->check(CLI::Range(1, 255));
  verb->callback([options, &exitCode] { exitCode = RunNetmap(*options); });
}

}  // namespace inkbridge
