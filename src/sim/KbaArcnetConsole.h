#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/ArcnetConsole.h"
#include "sim/KbaConsole.h"

namespace inkbridge {

// A KBA console as one node of an ARCNET: every packet's payload is a message for the console,
// and its answers go back to the node that sent last.
class KbaArcnetConsole final : public ArcnetConsole {
 public:
  KbaArcnetConsole(KbaConsole& console, int ownNode) : console_(console), ownNode_(ownNode) {}

  void Receive(int node, int source, std::span<const std::uint8_t> payload) override;
  std::vector<Packet> TakeAnswers() override;
  std::optional<std::int64_t> NextAnswerMs() const override { return console_.NextAnswerMs(); }
  bool TakeChanged() override { return console_.TakeChanged(); }

 private:
  KbaConsole& console_;
  int ownNode_;
  int peer_ = 0;
};

}  // namespace inkbridge
