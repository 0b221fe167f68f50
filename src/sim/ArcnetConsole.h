#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace inkbridge {

// What the ARCNET host needs of a console core: the payloads that reach the console's nodes in,
// the packets it sends out when they are due. The core is a state machine; the host owns the
// nodes and the waits.
class ArcnetConsole {
 public:
  struct Packet {
    int from = 0;  // the console's node that sends it
    int to = 0;
    std::vector<std::uint8_t> payload;
  };

  virtual ~ArcnetConsole() = default;

  // The payload of a packet from source that reached node.
  virtual void Receive(int node, int source, std::span<const std::uint8_t> payload) = 0;
  // The packets due by now (Clock::SteadyMs), in order.
  virtual std::vector<Packet> TakeAnswers() = 0;
  // When the next queued packet is due; nullopt when none is queued.
  virtual std::optional<std::int64_t> NextAnswerMs() const = 0;
  // True once after a packet changed what the console holds.
  virtual bool TakeChanged() = 0;
};

}  // namespace inkbridge
