/*
 * Adds the touchscreen sub-command below sim. It listens for UDP datagrams on the given IPv4
 * address and port and prints each text received on standard output until SIGINT or SIGTERM, then
 * the number received on stderr.
 */
#include <atomic>
#include <cstdio>
#include <iostream>
#include <memory>

#include "main/Verbs.h"
#include "platform/Clock.h"
#include "platform/DatagramListener.h"
#include "platform/TerminationSignals.h"

namespace inkbridge {

namespace {

struct TouchscreenOptions {
  int udpPort = 0;
  std::string address = "127.0.0.1";
};

// Plays the receiver on the touch-screen computer: every command on a line of its own, with the
// milliseconds since the one before, so an action file can be tried without the console.
int RunTouchscreenReceiver(const TouchscreenOptions& options) {
  DatagramListener listener;
  std::string reason;
  // With port 0 the system picks the port, and listener.port() on the ready line reports the one
  // actually bound.
  if (!listener.Bind(options.udpPort, reason, options.address)) {
    std::cerr << "inkbridge sim: " << reason << "\n";
    return 1;
  }
  std::atomic<bool> stop{false};
  TerminationSignals signals;
  if (!signals.Start([&stop](int) { stop = true; })) {
    std::cerr << "inkbridge sim: the termination signals could not be taken\n";
    return 1;
  }
  std::cout << "ready udp:" << options.address << ":" << listener.port() << std::endl;
  Clock& clock = Clock::System();
  std::int64_t last = -1;
  long received = 0;
  while (!stop) {
    // The wait lasts at most 100 ms, so the stop flag set by the signal handler is seen within
    // about that long even when nothing arrives.
    const auto text = listener.Receive(100);
    if (!text) continue;
    const std::int64_t now = clock.SteadyMs();
    // The first command shows +0 and each later one shows the gap since the one before. For
    // example, commands at steady times 1000 and 1250 ms print "+0 ms" and then "+250 ms".
    std::cout << "+" << (last < 0 ? 0 : now - last) << " ms " << *text << std::endl;
    last = now;
    ++received;
  }
  std::cerr << "inkbridge sim: " << received << " commands received\n";
  return 0;
}

}  // namespace

void AddSimTouchscreenVerb(CLI::App& sim, int& exitCode) {
  auto options = std::make_shared<TouchscreenOptions>();
  CLI::App* touchscreen =
      sim.add_subcommand("touchscreen", "The receiver on the touch-screen computer (MAN WIN)");
  touchscreen->add_option("--udp", options->udpPort, "Listen on this UDP port (0: any free one)")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  touchscreen->add_option("--address", options->address, "Listen on this IPv4 address")
      ->capture_default_str();
  touchscreen->callback([options, &exitCode] { exitCode = RunTouchscreenReceiver(*options); });
}

}  // namespace inkbridge
