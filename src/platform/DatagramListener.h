#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/OsHandle.h"

namespace inkbridge {

// Receives text datagrams on a UDP port of this machine, as the program on the touch-screen
// computer does: for the touch-screen simulator and its tests.
class DatagramListener {
 public:
  DatagramListener() = default;
  ~DatagramListener();
  DatagramListener(const DatagramListener&) = delete;
  DatagramListener& operator=(const DatagramListener&) = delete;

  // Binds port (0: any free one) on address (dotted IPv4; "127.0.0.1" by default); false with
  // the reason when it cannot.
  bool Bind(int port, std::string& reason, const std::string& address = "127.0.0.1");
  void Close();
  bool IsOpen() const { return socket_ != nullptr; }
  // The port bound, 0 before.
  int port() const { return port_; }
  // The next datagram, waiting at most timeoutMs (0: only what is there); nullopt when none came.
  std::optional<std::string> Receive(std::int64_t timeoutMs);

 private:
  OwnedOsHandle socket_;
  int port_ = 0;
};

}  // namespace inkbridge
