/*
 * Implements sim kba, a simulated KBA console that is reachable either as an ARCNET node over UDP
 * or as a line server on a TCP port. AddSimKbaVerb collects the options and faults into a shared
 * KbaOptions. The callback insists on one transport, and RunKbaSimulator builds one KbaConsole,
 * applies the faults, and hands it to RunOverTcp when a port was given, otherwise to
 * RunOverArcnet. Both runners install termination signals that stop their host, write the state
 * file once before printing a ready line, serve until stopped, and then report the console's
 * counters.
 */
#include <atomic>
#include <iostream>
#include <memory>
#include <thread>

#include "main/SimServe.h"
#include "main/Verbs.h"
#include "platform/Clock.h"
#include "platform/TcpLineHost.h"
#include "platform/TerminationSignals.h"
#include "platform/UdpArcnetTransport.h"
#include "sim/ArcnetHost.h"
#include "sim/KbaArcnetConsole.h"
#include "sim/KbaConsole.h"
#include "sim/KbaTcpConsole.h"
#include "sim/SimulatorHost.h"

namespace inkbridge {

namespace {

struct KbaOptions {
  std::string arcnet;  // udp:HOST:BASEPORT
  int node = 130;
  // -1 means no TCP; 0 is a valid value meaning any free port, which is why the tests use >= 0.
  int tcpPort = -1;
  bool colortronic = false;
  int keys = 34;
  std::string stateFile;
  KbaFaults faults;
};

void Report(const KbaConsole& console) {
  std::cerr << "inkbridge sim: " << console.MessagesTaken() << " messages taken, "
            << console.UnitsWritten() << " units written, " << console.ReadsAnswered()
            << " reads answered, " << console.PollsTaken() << " polls, " << console.ProtocolErrors()
            << " out of sequence\n";
}

int RunOverArcnet(const KbaOptions& options, KbaConsole& console) {
  std::string hostName;
  int basePort = 0;
  // ParseName splits the --arcnet value into host and base port; a malformed value ends with exit
  // 1 before any socket is touched.
  if (!UdpArcnetTransport::ParseName(options.arcnet, hostName, basePort)) {
    std::cerr << "inkbridge sim: --arcnet wants udp:HOST:BASEPORT, not " << options.arcnet << "\n";
    return 1;
  }
  UdpArcnetTransport transport(hostName, basePort);
  // Any nonzero status from Init means the node could not join; it is printed as a signed 32-bit
  // number.
  const std::uint32_t status = transport.Init(options.node);
  if (status != 0) {
    std::cerr << "inkbridge sim: node " << options.node << " cannot join " << options.arcnet
              << " (status " << static_cast<std::int32_t>(status) << ")\n";
    return 1;
  }
  KbaArcnetConsole node(console, options.node);
  // The host serves this single node through the one transport, timed by the system clock.
  ArcnetHost host(node, {{options.node, &transport}}, Clock::System());
  TerminationSignals signals;
  // The signals are taken before serving starts, and their handler only stops the host, so Run
  // returns and the counters are still reported.
  if (!signals.Start([&host](int) { host.Stop(); })) {
    std::cerr << "inkbridge sim: the termination signals could not be taken\n";
    return 1;
  }
  WriteSimulatorState(options.stateFile, console.State());
  // std::endl flushes, so a process that reads stdout sees the ready line at once.
  std::cout << "ready " << options.arcnet << " node " << options.node << std::endl;
  host.Run([&] { WriteSimulatorState(options.stateFile, console.State()); });
  Report(console);
  return 0;
}

int RunOverTcp(const KbaOptions& options, KbaConsole& console) {
  KbaTcpConsole stream(console);
  TcpLineHost socket;
  SimulatorHost host(stream, socket, Clock::System());
  TerminationSignals signals;
  if (!signals.Start([&host](int) { host.Stop(); })) {
    std::cerr << "inkbridge sim: the termination signals could not be taken\n";
    return 1;
  }
  std::string reason;
  // Listening begins after the signals are in place; with port 0, Address reports the port that
  // was actually bound.
  if (!socket.Listen(options.tcpPort, reason)) {
    std::cerr << "inkbridge sim: " << reason << "\n";
    return 1;
  }
  WriteSimulatorState(options.stateFile, console.State());
  std::cout << "ready " << socket.Address() << std::endl;
  // The host serves on its own; the state is written as the keys change.
  std::atomic<bool> done{false};
  // Every 20 ms the watcher takes the change flag and reads the state inside host.WithConsole,
  // then writes the file outside it; an empty string means nothing changed.
  std::thread watcher([&] {
    while (!done) {
      const std::string state = host.WithConsole(
          [&](SimulatedConsole&) { return console.TakeChanged() ? console.State() : ""; });
      if (!state.empty()) WriteSimulatorState(options.stateFile, state);
      Clock::System().SleepMs(20);
    }
  });
  host.Run();
  // done is set only after Run returns, and the join waits for the watcher's last round before the
  // counters are reported.
  done = true;
  watcher.join();
  Report(console);
  return 0;
}

int RunKbaSimulator(const KbaOptions& options) {
  // The second argument is true exactly when TCP was chosen.
  KbaConsole console(options.colortronic, options.tcpPort >= 0, options.keys, Clock::System());
  console.SetFaults(options.faults);
  if (options.tcpPort >= 0) return RunOverTcp(options, console);
  return RunOverArcnet(options, console);
}

}  // namespace

void AddSimKbaVerb(CLI::App& sim, int& exitCode) {
  auto options = std::make_shared<KbaOptions>();
  CLI::App* kba = sim.add_subcommand("kba", "A KBA console (Densitronic or Colortronic)");
  CLI::Option* arcnet = kba->add_option(
      "--arcnet", options->arcnet, "Be an ARCNET node on udp:HOST:BASEPORT (node n on BASEPORT+n)");
  kba->add_option("--node", options->node, "The press's node id")
      ->capture_default_str()
      ->check(CLI::Range(1, 255));
  CLI::Option* tcp = kba->add_option("--tcp", options->tcpPort,
                                     "Serve on 127.0.0.1:PORT instead (0: any free port)")
                         ->check(CLI::Range(0, 65535));
  // The parser rejects giving both transports; giving neither is caught in the callback below.
  arcnet->excludes(tcp);
  kba->add_flag("--colortronic", options->colortronic, "A Colortronic console (else Densitronic)");
  kba->add_option("--keys", options->keys, "Keys per unit")
      ->capture_default_str()
      ->check(CLI::Range(1, 70));
  kba->add_option("--state", options->stateFile, "Write the units' keys here after every change");
  kba->add_flag("--silent", options->faults.silent, "Hear nothing, answer nothing");
  kba->add_option("--silent-after", options->faults.silentAfterMessages,
                  "Go silent after taking N messages")
      ->check(CLI::NonNegativeNumber);
  kba->add_option("--late", options->faults.answerDelayMs, "Answer this many ms late")
      ->check(CLI::NonNegativeNumber);
  kba->add_option("--wrong-unit", options->faults.wrongUnitAnswers,
                  "Answer the next N reads for the next unit")
      ->check(CLI::NonNegativeNumber);
  kba->add_flag("--ignore-keys", options->faults.ignoreKeyData,
                "Take key data without changing the keys");
  kba->callback([options, &exitCode] {
    // Neither --arcnet nor --tcp was given, so the verb ends with 1 without building a console.
    if (options->arcnet.empty() && options->tcpPort < 0) {
      std::cerr << "inkbridge sim kba: give --arcnet udp:HOST:BASEPORT or --tcp PORT\n";
      exitCode = 1;
      return;
    }
    exitCode = RunKbaSimulator(*options);
  });
}

}  // namespace inkbridge
