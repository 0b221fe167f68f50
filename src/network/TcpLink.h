#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/InetSocket.h"

namespace inkbridge {

// The stream link to a console over TCP: connect, send a block, take what is waiting without
// blocking. Every failure is a 0 result with its text.
class TcpLink {
 public:
  // A console that is switched off is given up after this long, so the loop never hangs.
  static constexpr std::int64_t kDefaultConnectTimeoutMs = 3000;

  explicit TcpLink(Clock& clock = Clock::System(),
                   std::int64_t connectTimeoutMs = kDefaultConnectTimeoutMs);

  // Dotted IPv4 text and a port; 1 when connected, else 0 with "Failed init Soket %d" or
  // "Failed connect Soket %d". A link already connected is closed first.
  int Connect(const std::string& address, int port, std::string& error);
  void Close();
  bool IsConnected() const { return socket_.IsOpen(); }
  // 1 when the block went out (a part of it counts), else 0.
  int Send(std::span<const std::uint8_t> bytes, std::string& error);
  // Appends what is waiting to buffer: the count taken, 0 when none waits or on failure (then
  // error says which).
  int Receive(std::vector<std::uint8_t>& buffer, std::string& error);

 private:
  InetSocket socket_;
  std::int64_t connectTimeoutMs_;
};

}  // namespace inkbridge
