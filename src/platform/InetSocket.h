#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/OsHandle.h"

namespace inkbridge {

// How a connect ended: the socket could not be made, or it could not reach the peer.
enum class SocketConnect { kConnected, kSocketFailed, kConnectFailed };

// An IPv4 socket to one peer, stream or datagram, on the system's sockets. Errors are errno values.
class InetSocket {
 public:
  enum class Kind { kStream, kDatagram };

  explicit InetSocket(Kind kind, Clock& clock = Clock::System());
  ~InetSocket();
  InetSocket(const InetSocket&) = delete;
  InetSocket& operator=(const InetSocket&) = delete;

  // Dotted IPv4 text and a port. A stream connect waits at most timeoutMs; text that is no
  // address fails the connect with EINVAL. Any earlier socket is closed first.
  SocketConnect Connect(const std::string& address, int port, std::int64_t timeoutMs, int& error);
  void Close();
  bool IsOpen() const { return socket_ != nullptr; }

  // One send call of the whole block without blocking; the count sent, or -1 with error.
  long Send(std::span<const std::uint8_t> bytes, int& error);
  // Appends what is waiting, never blocking: the count taken, 0 when nothing waits, -1 with error
  // (a stream whose peer has closed it fails with ECONNRESET).
  long ReceiveWaiting(std::vector<std::uint8_t>& into, int& error);

 private:
  Kind kind_;
  Clock& clock_;
  OwnedOsHandle socket_;
};

}  // namespace inkbridge
