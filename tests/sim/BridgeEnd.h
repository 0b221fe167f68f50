#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace inkbridge::test {

using Bytes = std::vector<std::uint8_t>;

// A MAN RCI key request written out by hand: command 02, unit number 1..12, the low byte of
// the key count, and the complement of the sum of those three.
inline Bytes KeyRequest(int unitNumber, int keyCount) {
  Bytes frame = {0x02, static_cast<std::uint8_t>(unitNumber), static_cast<std::uint8_t>(keyCount)};
  frame.push_back(static_cast<std::uint8_t>(~(frame[0] + frame[1] + frame[2])));
  return frame;
}

// The answer to it: the keys, then the complement of their sum.
inline Bytes KeyAnswer(const Bytes& keys) {
  std::uint8_t sum = 0;
  for (std::uint8_t key : keys) sum = static_cast<std::uint8_t>(sum + key);
  Bytes answer = keys;
  answer.push_back(static_cast<std::uint8_t>(~sum));
  return answer;
}

// The bridge's end of a simulated line: an opened slave of a pseudo-terminal or a connected
// socket, with bounded reads.
class BridgeEnd {
 public:
  static BridgeEnd OpenPath(const std::string& path) {
    return BridgeEnd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  }
  static BridgeEnd Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return BridgeEnd(-1);
    }
    return BridgeEnd(fd);
  }

  BridgeEnd(BridgeEnd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  BridgeEnd& operator=(BridgeEnd&&) = delete;
  ~BridgeEnd() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool ok() const { return fd_ >= 0; }
  bool Send(const Bytes& bytes) const {
    return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // Reads until count bytes came, the line ended, or timeoutMs passed.
  Bytes Receive(std::size_t count, int timeoutMs = 3000) {
    Bytes got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      std::uint8_t buffer[256];
      const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - got.size()));
      if (n <= 0) {
        ended_ = true;
        break;
      }
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }
  // Whether a read saw the far end go away.
  bool ended() const { return ended_; }

 private:
  explicit BridgeEnd(int fd) : fd_(fd) {}
  int fd_ = -1;
  bool ended_ = false;
};

}  // namespace inkbridge::test
