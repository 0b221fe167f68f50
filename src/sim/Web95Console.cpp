/*
 * Simulates the ink-control stations of a System 95 console on an ARCNET net. Receive checks each
 * incoming payload's fixed header bytes and sends it down one of four paths: keep-alive, read
 * request, ductor write or key write. Writes land in records_, keyed by node, unit id and side,
 * and set the changed flag. Reads queue an answer built from the matching record, and TakeAnswers
 * hands the whole queue over at once. Faults can silence the net, drop stations or put an extra
 * answer for the next unit id ahead of the real one.
 */
#include "sim/Web95Console.h"

#include <algorithm>

namespace inkbridge {

namespace {

// Where the console looks in a packet.
constexpr std::size_t kUnit = 1;
constexpr std::size_t kKind = 11;        // 0x95 asks, 0x96 sets
constexpr std::size_t kDuctorMark = 16;  // 0x28 in a ductor write
constexpr std::size_t kSide = 27;
constexpr std::size_t kKeyCount = 31;   // in a key write
constexpr std::size_t kAskedKeys = 39;  // in a read request
constexpr std::size_t kKeysFrom = 38;   // in a key write
constexpr std::size_t kRequestSize = 40;
constexpr std::size_t kDuctorSize = 147;

}  // namespace

// Sorts and deduplicates the stations so that Nodes lists each station once, in ascending order;
// for example {5, 4, 5} becomes {4, 5}.
Web95Console::Web95Console(std::vector<int> stationNodes) : stations_(std::move(stationNodes)) {
  std::sort(stations_.begin(), stations_.end());
  stations_.erase(std::unique(stations_.begin(), stations_.end()), stations_.end());
}

std::vector<int> Web95Console::Nodes() const {
  std::vector<int> nodes;
  for (int node : stations_) {
    if (!faults_.missingNodes.contains(node)) nodes.push_back(node);
  }
  // The keep-alive node is appended after the sorted stations even when no station uses it, and it
  // is not added a second time when a station already is node 3.
  if (!std::count(nodes.begin(), nodes.end(), kKeepAliveNode)) nodes.push_back(kKeepAliveNode);
  return nodes;
}

void Web95Console::Receive(int node, int source, std::span<const std::uint8_t> p) {
  // A silenced net or a missing station drops the packet without counting a protocol error.
  if (faults_.silent || faults_.missingNodes.contains(node)) return;
  // Anything shorter than a read request fails here, so every fixed index read later, all below
  // 40, is in range.
  if (p.size() < kRequestSize || p[5] != 0x99 || p[10] != 0x2A) {
    ++protocolErrors_;
    return;
  }
  // A keep-alive is a read for unit 3 with 0x11 in the asked-keys byte, arriving at node 3. It is
  // counted but never answered.
  if (p[kKind] == 0x95 && p[kUnit] == kKeepAliveNode && p[kAskedKeys] == 0x11 &&
      node == kKeepAliveNode) {
    ++keepAlives_;
    return;
  }
  // Only an exact 40-byte 0x95 packet is a read request; a longer one falls through to the
  // protocol error at the end.
  if (p[kKind] == 0x95 && p.size() == kRequestSize) {
    ++readsAnswered_;
    // While foreignAnswers is above zero, each read first gets an answer for unit id plus one,
    // queued ahead of the true answer, and both go back to the asking source.
    if (faults_.foreignAnswers > 0) {
      --faults_.foreignAnswers;
      answers_.push_back({node, source, ReadAnswer(node, p[kUnit] + 1, p[kSide], p[kAskedKeys])});
    }
    answers_.push_back({node, source, ReadAnswer(node, p[kUnit], p[kSide], p[kAskedKeys])});
    return;
  }
  if (p[kKind] == 0x96 && p[kDuctorMark] == 0x28) {
    TakeDuctor(node, p);
    return;
  }
  if (p[kKind] == 0x96) {
    TakeKeys(node, p);
    return;
  }
  ++protocolErrors_;
}

void Web95Console::TakeKeys(int node, std::span<const std::uint8_t> p) {
  const int keys = p[kKeyCount];
  // A key write must be exactly 38 + 2 * count bytes long, and byte 9 must be 2 * count + 28
  // modulo 256. For 6 keys that means 50 bytes with 40 in byte 9.
  if (p.size() != kKeysFrom + 2 * static_cast<std::size_t>(keys) ||
      p[9] != ((2 * keys + 28) & 0xFF) || p[21] != 0x32 || p[35] != 0xCA) {
    ++protocolErrors_;
    return;
  }
  // operator[] creates the record on its first write, so a new unit's ductorTenths starts at 0.
  Record& record = records_[{node, p[kUnit], p[kSide]}];
  // The stored keys are replaced, not appended to, by count big-endian 16-bit values read from
  // byte 38 on.
  record.keys.clear();
  for (int k = 0; k < keys; ++k) {
    const std::size_t at = kKeysFrom + 2 * static_cast<std::size_t>(k);
    record.keys.push_back(p[at] << 8 | p[at + 1]);
  }
  ++keyWrites_;
  changed_ = true;
}

void Web95Console::TakeDuctor(int node, std::span<const std::uint8_t> p) {
  if (p.size() != kDuctorSize || p[17] != 0xA3 || p[33] != 0xCA) {
    ++protocolErrors_;
    return;
  }
  // Only ductorTenths changes here; the record's keys are left as they were.
  records_[{node, p[kUnit], p[kSide]}].ductorTenths = p[30] << 8 | p[31];
  ++ductorWrites_;
  changed_ = true;
}

// The reply is 36 zero bytes plus four per asked key, with unit id at byte 3, side at byte 27 and
// key k at 36 + 4k and 37 + 4k. For example, 2 keys give a 44-byte reply with key 1 at bytes 40
// and 41.
std::vector<std::uint8_t> Web95Console::ReadAnswer(int node, int unitId, int side, int keys) const {
  std::vector<std::uint8_t> out(36 + 4 * static_cast<std::size_t>(keys), 0);
  out[3] = static_cast<std::uint8_t>(unitId);
  out[27] = static_cast<std::uint8_t>(side);
  const auto found = records_.find({node, unitId, side});
  for (int k = 0; k < keys; ++k) {
    int value = 0;
    // Keys beyond those stored, and all keys when no record exists, are answered as 0.
    if (found != records_.end() && k < static_cast<int>(found->second.keys.size())) {
      value = found->second.keys[static_cast<std::size_t>(k)];
    }
    out[36 + 4 * static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> 8);
    out[37 + 4 * static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value);
  }
  return out;
}

void Web95Console::Announce(int node, int unitId, int side, int keys, int peer) {
  answers_.push_back({node, peer, ReadAnswer(node, unitId, side, keys)});
}

std::optional<std::int64_t> Web95Console::NextAnswerMs() const {
  if (answers_.empty()) return std::nullopt;
  return 0;
}

std::vector<Web95Console::Answer> Web95Console::TakeAnswers() {
  std::vector<Answer> out;
  // Swapping leaves answers_ empty, so each answer is handed out exactly once.
  out.swap(answers_);
  return out;
}

void Web95Console::SetKeys(int node, int unitId, int side, std::vector<int> keys) {
  // Unlike a packet's key write, this does not count in KeyWrites, but it still marks the console
  // changed.
  records_[{node, unitId, side}].keys = std::move(keys);
  changed_ = true;
}

std::string Web95Console::State() const {
  std::string text;
  // Lines come out in the map's order: node first, then unit id, then side, each ascending.
  for (const auto& [key, record] : records_) {
    const auto& [node, unit, side] = key;
    text += "node " + std::to_string(node) + " unit " + std::to_string(unit) + " side " +
            std::to_string(side) + " ductor " + std::to_string(record.ductorTenths) + ":";
    for (int value : record.keys) text += " " + std::to_string(value);
    text += "\n";
  }
  return text;
}

bool Web95Console::TakeChanged() {
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

}  // namespace inkbridge
