#pragma once

#include <random>
#include <string>

namespace inkbridge::test {

// An ARCNET-over-UDP net of a test's own: a loopback address of 127.0.0.0/8 that nothing else on
// the machine binds, and a base port below the kernel's ephemeral ports (32768 and up). No other
// socket's port can then look like a station of the net, and two tests running at the same time
// meet only if they draw the same address, one chance in sixteen million.
struct PrivateUdpNet {
  std::string host;
  int base = 0;

  static PrivateUdpNet Draw() {
    std::random_device random;
    auto pick = [&random](int low, int high) {
      return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
    };
    PrivateUdpNet net;
    net.host = "127." + std::to_string(pick(1, 254)) + "." + std::to_string(pick(0, 255)) + "." +
               std::to_string(pick(1, 254));
    net.base = pick(10000, 32000);
    return net;
  }

  // The device name the bridge and the simulators take: "udp:HOST:BASE".
  std::string Name() const { return "udp:" + host + ":" + std::to_string(base); }
};

}  // namespace inkbridge::test
