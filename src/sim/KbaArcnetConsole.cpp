/*
 * Adapts a KbaConsole to the ARCNET console interface: it remembers the last sender, and each
 * answer leaves from ownNode_ addressed to that sender.
 */
#include "sim/KbaArcnetConsole.h"

namespace inkbridge {

void KbaArcnetConsole::Receive(int /*node*/, int source, std::span<const std::uint8_t> payload) {
  peer_ = source;
  console_.Receive(KbaConsole::kMessageType, payload);
}

std::vector<ArcnetConsole::Packet> KbaArcnetConsole::TakeAnswers() {
  std::vector<Packet> out;
  for (KbaConsole::Answer& answer : console_.TakeAnswers()) {
    out.push_back({ownNode_, peer_, std::move(answer.payload)});
  }
  return out;
}

}  // namespace inkbridge
