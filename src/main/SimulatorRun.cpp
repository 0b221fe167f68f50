/*
 * Serves one console core on a pseudo-terminal or a loopback TCP port until a termination signal
 * stops the host. It returns 0, or 1 when the signals cannot be taken or the line does not open.
 * Unlike ServeSimulatedConsole, it brings no dropped line back and prints no summary.
 */
#include "main/SimulatorRun.h"

#include <iostream>

#include "platform/Clock.h"
#include "platform/PseudoTerminalHost.h"
#include "platform/TcpLineHost.h"
#include "platform/TerminationSignals.h"
#include "sim/SimulatorHost.h"

namespace inkbridge {

int ServeSimulator(SimulatedConsole& console, const std::string& link, int tcpPort) {
  PseudoTerminalHost terminal;
  TcpLineHost socket;
  SimulatorLine& line = tcpPort >= 0 ? static_cast<SimulatorLine&>(socket) : terminal;
  SimulatorHost host(console, line, Clock::System());

  TerminationSignals signals;
  if (!signals.Start([&host](int) { host.Stop(); })) {
    std::cerr << "inkbridge sim: the termination signals could not be taken\n";
    return 1;
  }
  std::string reason;
  const bool open = tcpPort >= 0 ? socket.Listen(tcpPort, reason) : terminal.Open(link, reason);
  if (!open) {
    std::cerr << "inkbridge sim: " << reason << "\n";
    return 1;
  }
  // Scripts and tests wait for this line instead of sleeping.
  std::cout << "ready " << line.Address() << std::endl;
  host.Run();
  return 0;
}

}  // namespace inkbridge
