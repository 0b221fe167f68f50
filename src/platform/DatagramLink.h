#pragma once

#include <string>

#include "platform/Clock.h"
#include "platform/InetSocket.h"

namespace inkbridge {

// Text messages to a device on the network, one datagram each: the touch-screen receiver and the
// like. It knows no console; every failure is a 0 result with its text.
class DatagramLink {
 public:
  explicit DatagramLink(Clock& clock = Clock::System());

  // Dotted IPv4 text and a port; 1 when the socket is ready, else 0 with the reason.
  int Connect(const std::string& address, int port, std::string& error);
  void Close();
  // The whole text as one datagram; 1 when sent.
  int Send(const std::string& text, std::string& error);

 private:
  InetSocket socket_;
};

}  // namespace inkbridge
