/*
 * Runs a console core's SimulatorHost on a background thread, over either a pseudo-terminal or a
 * TCP listener. Start opens the chosen line, builds the host over it and starts the thread. Stop
 * asks the host to stop, joins the thread, then closes both lines.
 */
#include "sim/BackgroundSimulator.h"

#include "platform/TerminationSignals.h"

namespace inkbridge {

BackgroundSimulator::BackgroundSimulator(SimulatedConsole& console, Clock& clock)
    : console_(console), clock_(clock) {}

BackgroundSimulator::~BackgroundSimulator() {
  Stop();
}

bool BackgroundSimulator::StartOnTerminal(const std::string& linkPath, std::string& reason) {
  return Start(
      terminal_, [&] { return terminal_.Open(linkPath, reason); }, reason);
}

bool BackgroundSimulator::StartOnTcp(int port, std::string& reason) {
  return Start(
      socket_, [&] { return socket_.Listen(port, reason); }, reason);
}

bool BackgroundSimulator::Start(SimulatorLine& line, const std::function<bool()>& open,
                                std::string& reason) {
  // Only one start per simulator: a second call fails with the address already served, before
  // anything is opened.
  if (line_ != nullptr) {
    reason = "the simulator is already serving at " + Address();
    return false;
  }
  // When opening fails, line_ stays null, so a later start can still be tried.
  if (!open()) return false;
  line_ = &line;
  host_ = std::make_unique<SimulatorHost>(console_, *line_, clock_);
  // Signals meant for the bridge beside it must not end the process through this thread.
  thread_ = StartThreadWithoutTerminationSignals([this] { host_->Run(); });
  return true;
}

std::string BackgroundSimulator::Address() const {
  return line_ != nullptr ? line_->Address() : std::string();
}

void BackgroundSimulator::Stop() {
  if (host_ != nullptr) host_->Stop();
  // The thread is joined before the lines close, so the host no longer uses its line when it is
  // closed.
  if (thread_.joinable()) thread_.join();
  terminal_.Close();
  socket_.Close();
}

}  // namespace inkbridge
