/*
 * Wraps a stream InetSocket, made with the clock and connect timeout given at construction, into a
 * link whose calls return 1 or 0 and give the reason as text. Send and Receive check that the
 * socket is open before they use it.
 */
#include "network/TcpLink.h"

namespace inkbridge {

namespace {

std::string Numbered(const char* text, int number) {
  // Appends the decimal number to the text, e.g. ("Failed connect Soket ", 111) gives "Failed
  // connect Soket 111".
  return text + std::to_string(number);
}

}  // namespace

TcpLink::TcpLink(Clock& clock, std::int64_t connectTimeoutMs)
    : socket_(InetSocket::Kind::kStream, clock), connectTimeoutMs_(connectTimeoutMs) {}

int TcpLink::Connect(const std::string& address, int port, std::string& error) {
  error.clear();
  int code = 0;
  switch (socket_.Connect(address, port, connectTimeoutMs_, code)) {
    case SocketConnect::kConnected:
      return 1;
    case SocketConnect::kSocketFailed:
      error = Numbered("Failed init Soket ", code);
      return 0;
    case SocketConnect::kConnectFailed:
      error = Numbered("Failed connect Soket ", code);
      return 0;
  }
  // Reached only when the socket reports none of the three listed outcomes: the result is 0 and
  // error stays empty.
  return 0;
}

void TcpLink::Close() {
  socket_.Close();
}

int TcpLink::Send(std::span<const std::uint8_t> bytes, std::string& error) {
  if (!socket_.IsOpen()) {
    error = "Failed write. Invalid socket.";
    return 0;
  }
  int code = 0;
  if (socket_.Send(bytes, code) < 0) {
    error = "Failed write. Send function.";
    return 0;
  }
  return 1;
}

int TcpLink::Receive(std::vector<std::uint8_t>& buffer, std::string& error) {
  if (!socket_.IsOpen()) {
    error = "Failed read. Invalid socket.";
    return 0;
  }
  int code = 0;
  const long got = socket_.ReceiveWaiting(buffer, code);
  if (got < 0) {
    error = Numbered("Failed read. Code error ", code);
    return 0;
  }
  // A count of 0 means nothing was waiting, and error stays as the caller left it.
  return static_cast<int>(got);
}

}  // namespace inkbridge
