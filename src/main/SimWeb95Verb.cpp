/*
 * Adds the web95 sub-command. It parses the udp:HOST:BASEPORT name, builds a System 95 console
 * core for the given station nodes with its faults, and joins one UDP ARCNET transport per node.
 * An ArcnetHost then serves the console on those transports until a termination signal stops it,
 * rewriting the state file through its callback. At the end it prints the counts of key writes,
 * ductor writes, reads answered, keep-alives and packets not understood.
 */
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "main/SimServe.h"
#include "main/Verbs.h"
#include "platform/Clock.h"
#include "platform/TerminationSignals.h"
#include "platform/UdpArcnetTransport.h"
#include "sim/ArcnetHost.h"
#include "sim/Web95Console.h"

namespace inkbridge {

namespace {

struct Web95Options {
  std::string arcnet;  // udp:HOST:BASEPORT
  std::vector<int> nodes;
  std::string stateFile;
  bool silent = false;
  std::vector<int> missing;
  int foreignAnswers = 0;
};

int RunWeb95Simulator(const Web95Options& options) {
  std::string hostName;
  int basePort = 0;
  if (!UdpArcnetTransport::ParseName(options.arcnet, hostName, basePort)) {
    std::cerr << "inkbridge sim: --arcnet wants udp:HOST:BASEPORT, not " << options.arcnet << "\n";
    return 1;
  }
  Web95Console console(options.nodes);
  Web95Faults faults;
  faults.silent = options.silent;
  faults.foreignAnswers = options.foreignAnswers;
  // The missing nodes become a set, so a node given twice counts once.
  faults.missingNodes = std::set<int>(options.missing.begin(), options.missing.end());
  console.SetFaults(faults);

  // The vector owns the transports, and the map lends them to the host by raw pointer. The host is
  // declared later, so it is destroyed before the transports.
  std::vector<std::unique_ptr<UdpArcnetTransport>> transports;
  std::map<int, ArcnetTransport*> nodes;
  for (int node : console.Nodes()) {
    transports.push_back(std::make_unique<UdpArcnetTransport>(hostName, basePort));
    // Any non-zero status stops the whole simulator, and the status is printed as a signed number.
    const std::uint32_t status = transports.back()->Init(node);
    if (status != 0) {
      std::cerr << "inkbridge sim: node " << node << " cannot join " << options.arcnet
                << " (status " << static_cast<std::int32_t>(status) << ")\n";
      return 1;
    }
    nodes[node] = transports.back().get();
  }
  ArcnetHost host(console, nodes, Clock::System());
  TerminationSignals signals;
  if (!signals.Start([&host](int) { host.Stop(); })) {
    std::cerr << "inkbridge sim: the termination signals could not be taken\n";
    return 1;
  }
  WriteSimulatorState(options.stateFile, console.State());
  std::cout << "ready " << options.arcnet << " nodes";
  // The map is ordered, so the nodes the console reports are printed in ascending order.
  for (const auto& [node, transport] : nodes) std::cout << " " << node;
  std::cout << std::endl;
  // The callback reads the console state through host.WithConsole and rewrites the state file with
  // it.
  host.Run([&] {
    WriteSimulatorState(options.stateFile, host.WithConsole([&](ArcnetConsole&) { return console.State(); }));
  });
  std::cerr << "inkbridge sim: " << console.KeyWrites() << " key writes, " << console.DuctorWrites()
            << " ductor writes, " << console.ReadsAnswered() << " reads answered, "
            << console.KeepAlives() << " keep-alives, " << console.ProtocolErrors()
            << " packets not understood\n";
  return 0;
}

}  // namespace

void AddSimWeb95Verb(CLI::App& sim, int& exitCode) {
  auto options = std::make_shared<Web95Options>();
  CLI::App* web = sim.add_subcommand("web95", "A System 95 web-press console on ARCNET");
  web->add_option("--arcnet", options->arcnet,
                  "Be the stations on udp:HOST:BASEPORT (node n on BASEPORT+n)")
      ->required();
  web->add_option("--nodes", options->nodes, "The station nodes, as in UnitsNodeIDs")
      ->delimiter(',')
      ->required()
      ->check(CLI::Range(1, 255));
  web->add_option("--state", options->stateFile,
                  "Write what the stations hold here after every change");
  web->add_flag("--silent", options->silent, "Every station hears nothing, answers nothing");
  web->add_option("--foreign-answers", options->foreignAnswers,
                  "Answer the next N reads first for the next unit id")
      ->check(CLI::NonNegativeNumber);
  web->add_option("--missing-node", options->missing, "A station that is not on the net")
      ->delimiter(',')
      ->check(CLI::Range(1, 255));
  web->callback([options, &exitCode] { exitCode = RunWeb95Simulator(*options); });
}

}  // namespace inkbridge
