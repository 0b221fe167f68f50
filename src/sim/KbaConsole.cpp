/*
 * Simulates a KBA console over whole messages. Receive checks the start byte, then picks a case by
 * payload byte 1: read codes queue a record of a unit's keys, key-data codes store or apply
 * differences, and frame codes control writing, selection, setting and polling. Every answer goes
 * through Queue with a due time of now plus the configured delay, and TakeAnswers releases them in
 * order once due. Counters and changed_ let tests see what happened.
 */
#include "sim/KbaConsole.h"

#include <algorithm>
#include <utility>

namespace inkbridge {

namespace {

constexpr std::uint8_t kStart = 0x7F;
constexpr int kReadFirst = 0x1F;
constexpr int kKeyDataFirst = 0x33;
constexpr std::uint8_t kWriteFrame = 0x15;
constexpr std::uint8_t kSetFrame = 0x16;
constexpr std::uint8_t kSelectFrame = 0x18;
constexpr std::uint8_t kPollFrame = 0x1A;

// Payload byte 1 minus first, when it names one of the twelve units; else -1.
int UnitOf(std::uint8_t code, int first) {
  const int unit = static_cast<int>(code) - first;
  return unit >= 0 && unit < KbaConsole::kUnitCount ? unit : -1;
}

}  // namespace

// keyCount_ stays within 1..70: keys of 0 become 1, keys of 100 become 70.
KbaConsole::KbaConsole(bool colortronic, bool tcp, int keys, Clock& clock)
    : colortronic_(colortronic), tcp_(tcp), keyCount_(std::clamp(keys, 1, 70)), clock_(clock) {
  // Every unit starts with keys of its own, so a read shows which unit answered.
  for (int u = 0; u < kUnitCount; ++u) {
    std::vector<int>& unit = keys_[static_cast<std::size_t>(u)];
    // Example: unit 2 starts 16, 17, 18, ...; values wrap at 90, so unit 0's key 80 is 0.
    for (int k = 0; k < keyCount_; ++k) unit.push_back((10 + 3 * u + k) % 90);
  }
}

void KbaConsole::SetKeys(int unit, std::vector<int> keys) {
  // Shorter lists are padded with zeros and longer ones cut, so the unit keeps keyCount_ keys.
  keys.resize(static_cast<std::size_t>(keyCount_), 0);
  keys_[static_cast<std::size_t>(unit)] = std::move(keys);
}

bool KbaConsole::TakeChanged() {
  return std::exchange(changed_, false);
}

std::string KbaConsole::State() const {
  std::string text;
  for (int u = 0; u < kUnitCount; ++u) {
    text += "unit " + std::to_string(u + 1) + ":";
    for (int key : keys_[static_cast<std::size_t>(u)]) text += " " + std::to_string(key);
    text += "\n";
  }
  return text;
}

void KbaConsole::Queue(std::uint32_t type, std::vector<std::uint8_t> payload) {
  answers_.push_back({clock_.SteadyMs() + faults_.answerDelayMs, type, std::move(payload)});
}

std::vector<KbaConsole::Answer> KbaConsole::TakeAnswers() {
  std::vector<Answer> due;
  const std::int64_t now = clock_.SteadyMs();
  // Only the front is checked, so an answer waits behind any earlier one that is not yet due, even
  // if its own time has come.
  while (!answers_.empty() && answers_.front().dueMs <= now) {
    due.push_back(std::move(answers_.front()));
    answers_.pop_front();
  }
  return due;
}

std::optional<std::int64_t> KbaConsole::NextAnswerMs() const {
  if (answers_.empty()) return std::nullopt;
  return answers_.front().dueMs;
}

void KbaConsole::AnswerRead(int unit) {
  int named = unit;
  // Example: a read for unit 11 is answered as unit 0, with unit 0's code and keys, while the
  // fault count lasts.
  if (faults_.wrongUnitAnswers > 0) {
    --faults_.wrongUnitAnswers;
    named = (unit + 1) % kUnitCount;
  }
  std::vector<std::uint8_t> record = {kStart, static_cast<std::uint8_t>(kReadFirst + named)};
  // ARCNET: five more bytes before the keys; TCP: nine.
  record.resize(tcp_ ? 11 : 7, 0);
  record[tcp_ ? 5 : 3] = 0x01;
  record[tcp_ ? 6 : 4] = 0x05;
  const std::vector<int>& keys = keys_[static_cast<std::size_t>(named)];
  // Each pair is a key and 00; pairs past the unit's keys are FF FF, and keys past the pair count
  // are left out. Example: 30 keys on an ARCNET Colortronic give 30 pairs, 10 FF FF pairs and a
  // 87-byte record.
  for (int k = 0; k < PairsPerAnswer(); ++k) {
    const bool has = k < static_cast<int>(keys.size());
    record.push_back(has ? static_cast<std::uint8_t>(keys[static_cast<std::size_t>(k)]) : 0xFF);
    record.push_back(has ? 0x00 : 0xFF);
  }
  ++readsAnswered_;
  Queue(kMessageType, std::move(record));
}

void KbaConsole::Apply(int unit, const std::vector<int>& differences) {
  // Returns before the count and changed_, yet TakeKeyData still acknowledges on TCP.
  if (faults_.ignoreKeyData) return;
  std::vector<int>& keys = keys_[static_cast<std::size_t>(unit)];
  for (std::size_t k = 0; k < keys.size() && k < differences.size(); ++k) {
    // Differences are signed; keys stay within 0..255: key 10 with difference -25 becomes 0.
    keys[k] = std::clamp(keys[k] + differences[k], 0, 255);
  }
  ++unitsWritten_;
  changed_ = true;
}

void KbaConsole::TakeKeyData(std::span<const std::uint8_t> payload) {
  const int unit = UnitOf(payload[1], kKeyDataFirst);
  const int count = payload.size() > 5 ? payload[5] : 0;
  const std::size_t expected = colortronic_ ? 88 : 147;
  if (unit < 0 || count != PairsPerAnswer() || payload.size() != expected ||
      (colortronic_ && unit != selected_)) {
    ++protocolErrors_;
    return;
  }
  std::vector<int> differences;
  for (int k = 0; k < count; ++k) {
    // Pairs start at byte 7, low byte first, read as signed 16 bits: FE FF gives -2.
    const auto at = static_cast<std::size_t>(7 + 2 * k);
    differences.push_back(static_cast<std::int16_t>(payload[at] | (payload[at + 1] << 8)));
  }
  if (colortronic_) {
    // Replaces any differences still pending for the unit; nothing changes until a set frame.
    pending_[static_cast<std::size_t>(unit)] = std::move(differences);
  } else {
    Apply(unit, differences);
  }
  if (tcp_) {
    // Only TCP acknowledges key data, echoing the unit's code.
    Queue(kMessageType, {kStart, payload[1], 0x00, 0x00, 0x00, 0x01, 0x00});
  }
}

void KbaConsole::Receive(std::uint32_t type, std::span<const std::uint8_t> payload) {
  if (faults_.silent) return;
  // Example: with silentAfterMessages 3 the first three messages are taken and every later one is
  // dropped before it is counted.
  if (faults_.silentAfterMessages >= 0 && messages_ >= faults_.silentAfterMessages) return;
  ++messages_;
  if (payload.size() < 2 || payload[0] != kStart) {
    ++protocolErrors_;
    return;
  }
  // A registration is answered whatever its payload holds beyond the start byte.
  if (type == kRegistrationType) {
    std::vector<std::uint8_t> answer(53, 0);
    answer[0] = kStart;
    answer[4] = 1;
    Queue(kRegistrationType, std::move(answer));
    return;
  }
  const std::uint8_t code = payload[1];
  const std::uint8_t last = payload.size() > 5 ? payload[5] : 0;
  if (const int unit = UnitOf(code, kReadFirst); unit >= 0) {
    AnswerRead(unit);
  } else if (UnitOf(code, kKeyDataFirst) >= 0) {
    TakeKeyData(payload);
  } else if (code == kWriteFrame) {
    // Writing is on only while the last write frame's byte 5 was 1; set frames are refused
    // meanwhile.
    writing_ = last == 1;
  } else if (code == kSelectFrame && last >= 1 && last <= kUnitCount) {
    // Byte 5 is the 1-based unit: 1 selects unit 0.
    selected_ = last - 1;
  } else if (code == kSetFrame && last >= 1 && last <= kUnitCount) {
    std::vector<int>& pending = pending_[static_cast<std::size_t>(last - 1)];
    // A set frame applies the unit's pending differences only once a write has ended; with none
    // pending it is a protocol error.
    if (pending.empty() || writing_) {
      ++protocolErrors_;
    } else {
      Apply(last - 1, pending);
      pending.clear();
    }
  } else if (code == kPollFrame) {
    ++polls_;
    Queue(kMessageType, {kStart, kPollFrame, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00});
  } else if (tcp_ && (code == 0x2C || code == 0xD4 || code == 0x00)) {
    // The status requests and the mode command: the console tells it is there.
    Queue(kMessageType, {kStart, code, 0x00, 0x00, 0x00, 0x01, 0x00});
  } else {
    ++protocolErrors_;
  }
}

}  // namespace inkbridge
