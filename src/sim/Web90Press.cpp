/*
 * Simulates the press end of the line. Receive splits incoming bytes into messages, and Take sorts
 * them: oven door frames are only counted, and messages for this machine go to Answer. Answer
 * updates the unit held for the message's id and queues one framed reply per message, with any
 * faults applied. TakeOutput hands over that queue together with any door request that has come
 * due.
 */
#include "sim/Web90Press.h"

#include <sstream>

namespace inkbridge {

namespace {

constexpr int kPollId = 147;
constexpr int kDoorId = 0xC0;
constexpr int kDoorMachine = 0x48;

std::uint8_t Byte(int value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

Web90Press::Web90Press(int keys, int machineId, Clock& clock)
    : keys_(keys), machine_(machineId), clock_(clock) {}

void Web90Press::SetFaults(const Web90PressFaults& faults) {
  faults_ = faults;
  // Setting faults restarts the door timer from now.
  if (faults_.doorRequestMs > 0) nextDoorMs_ = clock_.SteadyMs() + faults_.doorRequestMs;
}

void Web90Press::Receive(std::span<const std::uint8_t> bytes) {
  if (faults_.silent) return;
  for (const Web90Line::Bytes& message : line_.Take(bytes)) Take(message);
  if (changed_) changed_();
}

void Web90Press::Take(const Web90Line::Bytes& message) {
  const Web90Line::Bytes body = Web90Line::Body(message);
  // Body comes back empty when the framing or the sum is wrong, so those messages are counted as
  // bad here.
  if (body.size() < 3) {
    ++badMessages_;
    return;
  }
  if (body[1] == kDoorId && body[2] == kDoorMachine) {
    Door(body);
    return;
  }
  if (body[2] != Byte(machine_)) {
    ++badMessages_;
    return;
  }
  Answer(body);
}

void Web90Press::Door(const Web90Line::Bytes& body) {
  // 0 C0 48 02 04 10 01 00 01: close; ... 00 10: open; 0 C0 48 03 00: the confirmation.
  if (body.size() == 9 && body[3] == 2 && body[8] == 0x01) ++doorCloses_;
  if (body.size() == 9 && body[3] == 2 && body[8] == 0x10) ++doorOpens_;
  if (body.size() == 5 && body[3] == 3) ++doorConfirms_;
}

void Web90Press::Answer(const Web90Line::Bytes& body) {
  const int id = body[1];
  // The default reply echoes the machine and id with zeros. Every message not handled below still
  // gets it as an acknowledgement.
  Web90Line::Bytes reply = {0, Byte(machine_), Byte(id), 0, 0};
  // units_[id] makes an entry for any id heard, polls included.
  Unit& unit = units_[id];
  const std::size_t n = body.size();
  if (id == kPollId) {
    const int seq = n > 4 ? body[4] : 0;
    ++pollsHeard_;
    // lastPoll_ starts at -1, so the first poll is never out of order. After 255 the next expected
    // number is 0.
    if (lastPoll_ >= 0 && seq != ((lastPoll_ + 1) & 0xFF)) ++pollsOutOfOrder_;
    lastPoll_ = seq;
    reply[4] = Byte(seq);
  } else if (n == 8 && body[3] == 2 && body[4] == 3 && body[5] == 200) {
    readAsked_[id] = true;
  } else if (n >= 10 && body[3] == 2 && body[4] == Byte(2 * keys_ + 7) && body[8] == 1 &&
             n == static_cast<std::size_t>(12 + 2 * keys_)) {
    unit.upperKeys.assign(body.begin() + 10, body.begin() + 10 + keys_);
    unit.lowerKeys.assign(body.begin() + 12 + keys_, body.begin() + 12 + 2 * keys_);
  } else if (n == 14 && body[3] == 2 && body[4] == 9 && (body[8] == 2 || body[8] == 3)) {
    // body[8] of 2 writes side slot 0 and 3 writes slot 1, upper from body[10] and lower from
    // body[13].
    const std::size_t which = body[8] == 2 ? 0 : 1;
    unit.upperSide[which] = body[10];
    unit.lowerSide[which] = body[13];
  } else if (n == 5 && body[3] == 3 && readAsked_[id]) {
    readAsked_[id] = false;
    reply = {0, Byte(machine_), Byte(id), 0, Byte(4 * keys_ + 12), 1, 1};
    const auto keysOf = [&](const std::vector<int>& keys) {
      for (int k = 0; k < keys_; ++k) {
        reply.push_back(0);
        // Each key goes out as a 0 followed by its low byte. Keys beyond those the unit holds are
        // sent as 0.
        reply.push_back(k < static_cast<int>(keys.size()) ? Byte(keys[static_cast<std::size_t>(k)])
                                                          : 0);
      }
    };
    keysOf(unit.upperKeys);
    reply.insert(reply.end(), {2, 1, Byte(unit.upperSide[0]), 3, 1, Byte(unit.upperSide[1]), 1, 2});
    keysOf(unit.lowerKeys);
    reply.insert(reply.end(), {2, 2, Byte(unit.lowerSide[0]), 3, 2, Byte(unit.lowerSide[1])});
  }
  if (faults_.noise) {
    const Web90Line::Bytes garbled = {0x01, Byte(machine_), 0x55, 0x0D};
    output_.insert(output_.end(), garbled.begin(), garbled.end());
  }
  Web90Line::Bytes out = Web90Line::Message(reply);
  if (faults_.badSums > 0) {
    --faults_.badSums;
    // This flips a bit in the byte just before the closing 0D, which is the low sum byte or the
    // second byte of its escape.
    out[out.size() - 2] ^= 0x40;
  }
  output_.insert(output_.end(), out.begin(), out.end());
}

std::vector<std::uint8_t> Web90Press::TakeOutput() {
  if (faults_.doorRequestMs > 0 && clock_.SteadyMs() >= nextDoorMs_) {
    // Door requests are plain ASCII, not framed messages, and they alternate between close and
    // open.
    const std::string request = nextDoorCloses_ ? "OD1\r" : "OD3\r";
    output_.insert(output_.end(), request.begin(), request.end());
    nextDoorCloses_ = !nextDoorCloses_;
    nextDoorMs_ = clock_.SteadyMs() + faults_.doorRequestMs;
  }
  std::vector<std::uint8_t> out(output_.begin(), output_.end());
  output_.clear();
  return out;
}

std::optional<std::int64_t> Web90Press::NextOutputMs() const {
  // Pending output makes the next send due now, so the host does not wait.
  if (!output_.empty()) return clock_.SteadyMs();
  if (faults_.doorRequestMs > 0 && !faults_.silent) return nextDoorMs_;
  return std::nullopt;
}

std::string Web90Press::State() const {
  std::ostringstream out;
  const auto list = [&out](const std::vector<int>& values) {
    for (int v : values) out << " " << v;
  };
  for (const auto& [id, unit] : units_) {
    // The poll id's entry holds no keys, so it is left out of the list.
    if (id == kPollId) continue;
    out << "unit " << id << " upper";
    list(unit.upperKeys);
    out << " | lower";
    list(unit.lowerKeys);
    out << " | side " << unit.upperSide[0] << " " << unit.upperSide[1] << " " << unit.lowerSide[0]
        << " " << unit.lowerSide[1] << "\n";
  }
  out << "polls heard " << pollsHeard_ << " out of order " << pollsOutOfOrder_ << "\n";
  out << "door closes " << doorCloses_ << " opens " << doorOpens_ << " confirmations "
      << doorConfirms_ << "\n";
  out << "bad messages " << badMessages_ << "\n";
  return out.str();
}

}  // namespace inkbridge
