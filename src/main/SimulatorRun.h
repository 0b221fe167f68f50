#pragma once

#include <string>

#include "sim/SimulatedConsole.h"

namespace inkbridge {

// Serves a console core on a pseudo-terminal (reachable through link when it is not empty) or on
// 127.0.0.1:tcpPort (tcpPort >= 0) until SIGINT or SIGTERM. Prints "ready ADDRESS" once the
// bridge can reach it. Returns the process exit code.
int ServeSimulator(SimulatedConsole& console, const std::string& link, int tcpPort);

}  // namespace inkbridge
