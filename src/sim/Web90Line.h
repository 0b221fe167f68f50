#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace inkbridge {

// The System 90 line as the simulated console and press read it: messages 01 .. sum(2) 0D, with
// 01, 0D, 10, 11 and 13 sent as 10 followed by the byte doubled. Written from the line's
// description, apart from the bridge's own frames, so a test of the bridge against the
// simulators checks the wire twice.
class Web90Line {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // The line message for body b0..bn-1 (b0 is replaced by the start byte).
  static Bytes Message(const Bytes& body);
  // The body of a received message (b0 given as 0) when its sum is right; empty otherwise.
  static Bytes Body(std::span<const std::uint8_t> message);

  // Collects bytes up to a carriage return; the complete messages, each with its 0D.
  std::vector<Bytes> Take(std::span<const std::uint8_t> bytes);

 private:
  Bytes partial_;
};

}  // namespace inkbridge
