/*
 * Simulates the MAN RCI console byte by byte. Receive stamps the arrival time and feeds each byte
 * to TakeByte, which gathers either a four-byte command frame or, during a write, a data block of
 * the configured key count plus its checksum. TryFrame checks a frame and passes it to
 * HandleFrame, which moves the phase from Idle through Data, BlockHeld and Closed to end of unit,
 * and only then replaces the unit's keys. Answers wait in a queue with a due time until TakeOutput
 * collects them; HangUp empties that queue and LineBack reopens the line.
 */
#include "sim/ManRciConsole.h"

#include <algorithm>
#include <cstddef>

namespace inkbridge {

namespace {

// Command bytes as the console knows them.
constexpr std::uint8_t kAnnounce = 0x01;
constexpr std::uint8_t kRequest = 0x02;
constexpr std::uint8_t kClose = 0x03;
constexpr std::uint8_t kEndUnit = 0x25;

// A frame is the command byte, the unit number (1-based), the low 8 bits of the key count, then
// the sum complement of those three.
constexpr std::size_t kFrameLength = 4;

bool IsCommand(std::uint8_t byte) {
  return byte == kAnnounce || byte == kRequest || byte == kClose || byte == kEndUnit;
}

}  // namespace

// A negative key count becomes 0; every unit starts with that many zero keys.
ManRciConsole::ManRciConsole(int keyCount, Clock& clock)
    : keyCount_(std::max(keyCount, 0)), clock_(clock) {
  for (auto& unit : units_) unit.assign(static_cast<std::size_t>(keyCount_), 0);
}

std::uint8_t ManRciConsole::SumComplement(std::span<const std::uint8_t> bytes) {
  // Empty input gives 0, not the 0xFF that complementing a zero sum would give, so with no keys a
  // data block's checksum byte must be 0.
  if (bytes.empty()) return 0;
  std::uint8_t sum = 0;
  for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
  // Example: 02 01 2C sums to 0x2F, whose complement is 0xD0.
  return static_cast<std::uint8_t>(~sum);
}

void ManRciConsole::Receive(std::span<const std::uint8_t> bytes) {
  if (hungUp_ || faults_.silent) return;
  // One time stamp per call: every answer queued while these bytes are taken falls due at this
  // moment plus the answer delay.
  receivedAtMs_ = clock_.SteadyMs();
  for (std::uint8_t byte : bytes) {
    // A hang-up partway through this piece drops the rest of its bytes.
    if (hungUp_) return;
    TakeByte(byte);
  }
}

void ManRciConsole::TakeByte(std::uint8_t byte) {
  pending_.push_back(byte);
  // While a write expects its data block, every byte counts as key data, even one equal to a
  // command byte.
  if (phase_ == Phase::Data) {
    if (pending_.size() == static_cast<std::size_t>(keyCount_) + 1) TakeDataBlock();
  } else if (pending_.size() == kFrameLength) {
    TryFrame();
  }
}

void ManRciConsole::TryFrame() {
  // Bytes that cannot start a frame are dropped one at a time, so the console finds the next
  // frame after line noise.
  if (!IsCommand(pending_[0])) {
    ++bytesSkipped_;
    pending_.erase(pending_.begin());
    return;
  }
  // A bad checksum also drops only the first byte, so a real frame starting one byte later can
  // still be found.
  if (SumComplement(std::span(pending_).first(3)) != pending_[3]) {
    ++checksumErrors_;
    ++bytesSkipped_;
    pending_.erase(pending_.begin());
    return;
  }
  const std::uint8_t command = pending_[0];
  const int unitNumber = pending_[1];
  const std::uint8_t keys = pending_[2];
  pending_.clear();
  // The key field is compared by its low 8 bits, so a console set up for 300 keys expects 0x2C.
  if (unitNumber < 1 || unitNumber > kUnitCount ||
      keys != static_cast<std::uint8_t>(keyCount_ & 0xFF)) {
    // A well-formed frame for a press this console is not: ignored, and any write abandoned.
    ++protocolErrors_;
    phase_ = Phase::Idle;
    return;
  }
  // The check comes before the count, so with hangUpAfterFrames 2 the third good frame drops the
  // line and is not handled itself; 0 drops it at the first frame.
  if (faults_.hangUpAfterFrames >= 0 && framesTaken_ >= faults_.hangUpAfterFrames) {
    HangUp();
    return;
  }
  ++framesTaken_;
  HandleFrame(command, unitNumber - 1);
}

void ManRciConsole::HandleFrame(std::uint8_t command, int unitIndex) {
  const bool midWrite = phase_ != Phase::Idle;
  switch (command) {
    case kRequest: {
      // A key request in the middle of a write counts as an error and abandons that write.
      if (midWrite) ++protocolErrors_;
      phase_ = Phase::Idle;
      const std::vector<std::uint8_t>& keys = units_[static_cast<std::size_t>(unitIndex)];
      std::vector<std::uint8_t> answer = keyAnswerLead_;
      answer.insert(answer.end(), keys.begin(), keys.end());
      std::uint8_t checksum = SumComplement(keys);
      if (faults_.corruptKeyChecksum) checksum = static_cast<std::uint8_t>(checksum ^ 0x5A);
      answer.push_back(checksum);
      Queue(std::move(answer));
      return;
    }
    case kAnnounce:
      // A lost announce spends one drop and leaves the phase, and any write in progress, as they
      // were.
      if (faults_.dropAnnounces > 0) {
        --faults_.dropAnnounces;
        return;
      }
      if (midWrite) ++protocolErrors_;
      writeUnit_ = unitIndex;
      block_.clear();
      phase_ = Phase::Data;
      // Announce and close are acknowledged with one 00 FF pair; end of unit gets two.
      AnswerAcknowledgement(2);
      return;
    case kClose:
      // Close is accepted only after a good data block for the same unit.
      if (phase_ == Phase::BlockHeld && unitIndex == writeUnit_) {
        phase_ = Phase::Closed;
        AnswerAcknowledgement(2);
      } else {
        ++protocolErrors_;
        phase_ = Phase::Idle;
      }
      return;
    case kEndUnit:
      // The keys change only here, so a write broken off earlier leaves the unit as it was.
      if (phase_ == Phase::Closed && unitIndex == writeUnit_) {
        units_[static_cast<std::size_t>(unitIndex)] = block_;
        ++unitsWritten_;
        AnswerAcknowledgement(4);
      } else {
        ++protocolErrors_;
      }
      phase_ = Phase::Idle;
      return;
    default:
      return;
  }
}

void ManRciConsole::TakeDataBlock() {
  const std::size_t count = static_cast<std::size_t>(keyCount_);
  const std::span<const std::uint8_t> keys = std::span(pending_).first(count);
  // Example with three keys 10 20 30: their sum 0x60 complements to 0x9F, which must be the fourth
  // byte.
  if (SumComplement(keys) == pending_[count]) {
    block_.assign(keys.begin(), keys.end());
    phase_ = Phase::BlockHeld;
  } else {
    // The close that follows goes unanswered.
    ++checksumErrors_;
    phase_ = Phase::Idle;
  }
  pending_.clear();
}

void ManRciConsole::AnswerAcknowledgement(std::size_t length) {
  std::vector<std::uint8_t> answer;
  // Length counts bytes, and each step adds one two-byte pair, so length 4 gives 00 FF 00 FF.
  for (std::size_t i = 0; i < length; i += 2) {
    if (faults_.garbleAcknowledgements) {
      answer.insert(answer.end(), {0xFF, 0x00});
    } else {
      answer.insert(answer.end(), {0x00, 0xFF});
    }
  }
  Queue(std::move(answer));
}

void ManRciConsole::Queue(std::vector<std::uint8_t> bytes) {
  answers_.push_back({receivedAtMs_ + faults_.answerDelayMs, std::move(bytes)});
}

std::vector<std::uint8_t> ManRciConsole::TakeOutput() {
  std::vector<std::uint8_t> out;
  if (hungUp_) return out;
  const std::int64_t now = clock_.SteadyMs();
  // Answers leave in queue order; the first one not yet due holds back everything behind it.
  while (!answers_.empty() && answers_.front().dueMs <= now) {
    out.insert(out.end(), answers_.front().bytes.begin(), answers_.front().bytes.end());
    answers_.pop_front();
  }
  return out;
}

std::optional<std::int64_t> ManRciConsole::NextOutputMs() const {
  if (hungUp_ || answers_.empty()) return std::nullopt;
  return answers_.front().dueMs;
}

void ManRciConsole::HangUp() {
  hungUp_ = true;
  // Queued answers and any half-taken frame or block are lost with the line.
  answers_.clear();
  pending_.clear();
  phase_ = Phase::Idle;
}

void ManRciConsole::LineBack() {
  hungUp_ = false;
  // Setting -1 turns the hang-up off, so the line does not drop again at the frame count, which
  // LineBack leaves as it was.
  faults_.hangUpAfterFrames = -1;
}

// The span views the console's own storage, so a later write or SetUnitKeys shows through it.
std::span<const std::uint8_t> ManRciConsole::UnitKeys(int unitIndex) const {
  if (unitIndex < 0 || unitIndex >= kUnitCount) return {};
  return units_[static_cast<std::size_t>(unitIndex)];
}

void ManRciConsole::SetUnitKeys(int unitIndex, std::span<const std::uint8_t> keys) {
  if (unitIndex < 0 || unitIndex >= kUnitCount) return;
  std::vector<std::uint8_t>& unit = units_[static_cast<std::size_t>(unitIndex)];
  // Keys beyond the console's key count are dropped; a short list leaves the remaining keys at 0.
  std::fill(unit.begin(), unit.end(), 0);
  std::copy_n(keys.begin(), std::min(keys.size(), unit.size()), unit.begin());
}

}  // namespace inkbridge
