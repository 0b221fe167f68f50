/*
 * Simulates a MAN station that answers enquiries and telegrams at once, with no clock delay.
 * TakeByte drives a small state machine: an ENQ gets EOT and opens a telegram whose first byte
 * gives its length. TakeTelegram checks the sum, records key telegrams per unit, and answers with
 * ACK, or with ACK ENQ for a selection, after which the station waits for EOT before sending its
 * own short telegram and then waits for ACK. Output collects in a buffer that TakeOutput empties.
 */
#include "sim/ManWinStation.h"

namespace inkbridge {

namespace {

constexpr std::uint8_t kEnq = 0x05;
constexpr std::uint8_t kEot = 0x04;
constexpr std::uint8_t kAck = 0x06;

// The station's own reading of a telegram's sum: every byte after the first, to 16 bits.
bool SumMatches(const std::vector<std::uint8_t>& t) {
  // Under 16 bytes fails here, so every telegram passed on holds the unit number bytes at 12 and
  // 13 as well as the two sum bytes.
  if (t.size() < 16) return false;
  unsigned sum = 0;
  // The last two bytes are the sum itself, low byte first; the length byte at 0 is not summed.
  for (std::size_t i = 1; i + 2 < t.size(); ++i) sum += t[i];
  return t[t.size() - 2] == (sum & 0xFF) && t[t.size() - 1] == ((sum >> 8) & 0xFF);
}

// What a station answers a selection with: a short telegram of its own, 12 bytes.
std::vector<std::uint8_t> SelectionAnswer() {
  std::vector<std::uint8_t> t = {11, 0x80, 1, 2, 0x19, 0, 0, 0, 0, 0, 0, 0};
  unsigned sum = 0;
  // Bytes 1 to 9 are summed into bytes 10 and 11, low byte first, the same form SumMatches checks.
  for (std::size_t i = 1; i < 10; ++i) sum += t[i];
  t[10] = static_cast<std::uint8_t>(sum & 0xFF);
  t[11] = static_cast<std::uint8_t>((sum >> 8) & 0xFF);
  return t;
}

}  // namespace

void ManWinStation::Say(std::span<const std::uint8_t> bytes) {
  output_.insert(output_.end(), bytes.begin(), bytes.end());
}

void ManWinStation::Queue(std::vector<std::uint8_t> bytes) {
  output_.insert(output_.end(), bytes.begin(), bytes.end());
}

void ManWinStation::Receive(std::span<const std::uint8_t> bytes) {
  if (silent_) return;
  for (std::uint8_t byte : bytes) TakeByte(byte);
}

void ManWinStation::TakeByte(std::uint8_t byte) {
  switch (state_) {
    case State::kIdle:
      if (byte == kEnq) {
        Queue({kEot});
        state_ = State::kTelegram;
        telegram_.clear();
      }
      return;
    case State::kTelegram:
      // An ENQ repeated before any telegram byte is answered again rather than taken as a length.
      if (telegram_.empty() && byte == kEnq) {
        Queue({kEot});  // asked again: still ready
        return;
      }
      telegram_.push_back(byte);
      // The length byte counts the bytes after it; a length of 0 makes a one-byte telegram that
      // fails the sum check.
      if (telegram_.size() == static_cast<std::size_t>(telegram_[0]) + 1) TakeTelegram();
      return;
    // Bytes other than EOT are ignored here.
    case State::kSelectedAwaitEot:
      if (byte == kEot) {
        Queue(SelectionAnswer());
        state_ = State::kAwaitAck;
      }
      return;
    case State::kAwaitAck:
      if (byte == kAck) state_ = State::kIdle;
      if (byte == kEnq) {
        Queue({kEot});
        state_ = State::kTelegram;
        telegram_.clear();
      }
      return;
  }
}

void ManWinStation::TakeTelegram() {
  const std::vector<std::uint8_t> t = telegram_;
  telegram_.clear();
  // Byte 1 must be 0x80; a failed telegram returns to idle with no answer.
  if (!SumMatches(t) || t[1] != 0x80) {
    ++sumErrors_;
    state_ = State::kIdle;
    return;
  }
  const std::uint8_t code = t[4];
  // Unit numbers are 1-based, low byte first: bytes 01 00 give unit index 0.
  const int unitIndex = t[12] + 256 * t[13] - 1;
  if (code == 0x18 || code == 0x17) {
    ++selections_;
    Queue({kAck, kEnq});
    state_ = State::kSelectedAwaitEot;
    return;
  }
  if (code == '+' || code == '*') {
    std::vector<int> keys;
    // Keys come from every second byte starting at 14, stopping before the two sum bytes; the
    // bytes between them are not kept, and a later telegram for the same unit replaces its keys.
    for (std::size_t at = 14; at + 2 < t.size(); at += 2) keys.push_back(t[at]);
    keys_[unitIndex] = keys;
    ++keyTelegrams_;
  }
  Queue({kAck});
  // Ready for the next telegram the same sender may announce.
  state_ = State::kAwaitAck;
}

std::vector<std::uint8_t> ManWinStation::TakeOutput() {
  std::vector<std::uint8_t> out(output_.begin(), output_.end());
  output_.clear();
  return out;
}

std::optional<std::int64_t> ManWinStation::NextOutputMs() const {
  if (output_.empty()) return std::nullopt;
  // Queued output is due at once, so the answer is simply the current time.
  return clock_.SteadyMs();
}

std::vector<int> ManWinStation::UnitKeys(int unitIndex) const {
  const auto it = keys_.find(unitIndex);
  return it == keys_.end() ? std::vector<int>{} : it->second;
}

}  // namespace inkbridge
