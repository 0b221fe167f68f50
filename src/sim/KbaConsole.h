#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace inkbridge {

// How a simulated KBA console misbehaves on request.
struct KbaFaults {
  bool silent = false;             // hears nothing, answers nothing: a press switched off
  int silentAfterMessages = -1;    // goes silent once it has taken this many messages
  std::int64_t answerDelayMs = 0;  // every answer leaves this long after its message arrived
  int wrongUnitAnswers = 0;        // the next n read requests are answered for the next unit
  bool ignoreKeyData = false;      // key data is taken (and acknowledged) but changes nothing
};

// A KBA console, Densitronic or Colortronic, as a state machine over whole messages (an ARCNET
// packet's payload, or one TCP message without its 11-byte header). It keeps twelve units of
// keys, applies the key differences it is sent (Densitronic at once, Colortronic when the unit is
// set after the end of the write), and answers read requests with its keys. It reads the messages
// with its own code, so a test of the bridge against it checks the bridge's bytes independently.
class KbaConsole {
 public:
  static constexpr int kUnitCount = 12;
  static constexpr std::uint32_t kRegistrationType = 1;
  static constexpr std::uint32_t kMessageType = 2;

  struct Answer {
    std::int64_t dueMs = 0;
    std::uint32_t type = kMessageType;
    std::vector<std::uint8_t> payload;
  };

  // tcp: the console answers in the record layout of the TCP link (keys from byte 11, and
  // answers to the connect messages and key data) instead of the ARCNET one (keys from byte 7).
  // keys: the keys per unit it has; its answers carry 40 (Colortronic) or 70 (Densitronic)
  // pairs, the keys it lacks as FF FF.
  KbaConsole(bool colortronic, bool tcp, int keys, Clock& clock);

  void SetFaults(const KbaFaults& faults) { faults_ = faults; }
  void Receive(std::uint32_t type, std::span<const std::uint8_t> payload);
  // The answers due by now, in order.
  std::vector<Answer> TakeAnswers();
  std::optional<std::int64_t> NextAnswerMs() const;

  const std::vector<int>& Keys(int unit) const { return keys_[static_cast<std::size_t>(unit)]; }
  void SetKeys(int unit, std::vector<int> keys);
  // One line per unit: "unit N: k1 k2 ...".
  std::string State() const;
  // True once after the keys changed.
  bool TakeChanged();

  int MessagesTaken() const { return messages_; }
  int UnitsWritten() const { return unitsWritten_; }
  int ReadsAnswered() const { return readsAnswered_; }
  int ProtocolErrors() const { return protocolErrors_; }
  int PollsTaken() const { return polls_; }

 private:
  int PairsPerAnswer() const { return colortronic_ ? 40 : 70; }
  void Queue(std::uint32_t type, std::vector<std::uint8_t> payload);
  void AnswerRead(int unit);
  void TakeKeyData(std::span<const std::uint8_t> payload);
  void Apply(int unit, const std::vector<int>& differences);

  bool colortronic_;
  bool tcp_;
  int keyCount_;
  Clock& clock_;
  KbaFaults faults_;
  std::array<std::vector<int>, kUnitCount> keys_;
  // Colortronic: the differences taken for a unit until it is set.
  std::array<std::vector<int>, kUnitCount> pending_;
  int selected_ = -1;
  bool writing_ = false;
  bool changed_ = false;
  std::deque<Answer> answers_;
  int messages_ = 0;
  int unitsWritten_ = 0;
  int readsAnswered_ = 0;
  int protocolErrors_ = 0;
  int polls_ = 0;
};

}  // namespace inkbridge
