#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/PseudoTerminalHost.h"
#include "platform/TcpLineHost.h"
#include "sim/SimulatedConsole.h"
#include "sim/SimulatorHost.h"

namespace inkbridge {

// A console core served on its own thread, beside a bridge in the same process: the demo's press
// and the whole-program tests' console. The core must outlive the simulator.
class BackgroundSimulator {
 public:
  explicit BackgroundSimulator(SimulatedConsole& console, Clock& clock = Clock::System());
  ~BackgroundSimulator();
  BackgroundSimulator(const BackgroundSimulator&) = delete;
  BackgroundSimulator& operator=(const BackgroundSimulator&) = delete;

  // Serves on a fresh pseudo-terminal reached through linkPath (e.g. <folder>/dev/COM1).
  bool StartOnTerminal(const std::string& linkPath, std::string& reason);
  // Serves on 127.0.0.1:port (0: any free port); Address() tells which.
  bool StartOnTcp(int port, std::string& reason);
  // What the bridge opens: the slave path or "tcp:127.0.0.1:PORT".
  std::string Address() const;
  // Ends the serving thread; the line closes with the simulator.
  void Stop();

  // The host serving the core; only after a successful start.
  SimulatorHost& host() { return *host_; }

 private:
  bool Start(SimulatorLine& line, const std::function<bool()>& open, std::string& reason);

  SimulatedConsole& console_;
  Clock& clock_;
  PseudoTerminalHost terminal_;
  TcpLineHost socket_;
  SimulatorLine* line_ = nullptr;
  std::unique_ptr<SimulatorHost> host_;
  std::thread thread_;
};

}  // namespace inkbridge
