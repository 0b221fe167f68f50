#pragma once

#include <string>
#include <vector>

#include "platform/DatagramListener.h"

namespace inkbridge::test {

// The program on the touch-screen computer: takes the datagrams on a free loopback port.
class DatagramReceiver {
 public:
  DatagramReceiver() {
    std::string reason;
    listener_.Bind(0, reason);
  }

  int port() const { return listener_.port(); }
  // Nobody listens on the port any more: the sender's datagrams are refused.
  void Close() { listener_.Close(); }

  // Every datagram that arrived, each taken within waitMs of the one before.
  std::vector<std::string> Take(int waitMs = 0) {
    std::vector<std::string> texts;
    while (auto text = listener_.Receive(waitMs)) texts.push_back(std::move(*text));
    return texts;
  }

 private:
  DatagramListener listener_;
};

}  // namespace inkbridge::test
