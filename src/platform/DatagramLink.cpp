/*
 * Wraps a datagram InetSocket in the 1-or-0 results and failure texts that its callers expect.
 */
#include "platform/DatagramLink.h"

#include <cstdint>
#include <span>

namespace inkbridge {

DatagramLink::DatagramLink(Clock& clock) : socket_(InetSocket::Kind::kDatagram, clock) {}

int DatagramLink::Connect(const std::string& address, int port, std::string& error) {
  int code = 0;
  switch (socket_.Connect(address, port, 0, code)) {
    case SocketConnect::kConnected:
      return 1;
    case SocketConnect::kSocketFailed:
      // This case puts its text in front of whatever error already holds instead of replacing it.
      error.insert(0, "Failed init Soket");
      return 0;
    case SocketConnect::kConnectFailed:
      error = "Failed connect Soket " + std::to_string(code);
      return 0;
  }
  // Reached only when Connect returns a value outside the three handled cases.
  return 0;
}

void DatagramLink::Close() {
  socket_.Close();
}

int DatagramLink::Send(const std::string& text, std::string& error) {
  if (!socket_.IsOpen()) {
    error = "Failed write. Invalid socket.";
    return 0;
  }
  int code = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // Only a negative result from Send counts as a failure, and the error code it fills in is not
  // reported.
  if (socket_.Send(std::span(bytes, text.size()), code) < 0) {
    error = "Failed write. Send function.";
    return 0;
  }
  return 1;
}

}  // namespace inkbridge
