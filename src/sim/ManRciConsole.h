#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "sim/SimulatedConsole.h"

namespace inkbridge {

// Ways the simulated console can be told to misbehave.
struct ManRciFaults {
  bool silent = false;             // hears nothing, answers nothing: a console switched off
  std::int64_t answerDelayMs = 0;  // every answer leaves this long after its command arrived
  int dropAnnounces = 0;           // the next n announces are lost on the line: no answer, no write
  bool corruptKeyChecksum = false; // key answers carry a wrong checksum
  bool garbleAcknowledgements = false;  // acknowledgements come as FF 00 instead of 00 FF
  int hangUpAfterFrames = -1;      // the line drops when this many frames have been taken
};

// The MAN RCI console as a pure state machine: bytes in, bytes out, timed by a Clock. It keeps
// twelve units of keys, answers key requests with the keys and their checksum, and takes a unit's
// keys through announce (01), data block, close (03) and end of unit (25). It reads the wire with
// its own code, so a test of the bridge against it checks the bridge's frames independently.
//
// The transport that carries it (a pseudo-terminal, a test) feeds Receive with what the bridge
// wrote and sends what TakeOutput hands out; once HungUp() is true it drops the line.
class ManRciConsole final : public SimulatedConsole {
 public:
  static constexpr int kUnitCount = 12;

  // keyCount: the keys per unit this console is set up for; frames must carry its low 8 bits
  // and data blocks must carry that many keys.
  ManRciConsole(int keyCount, Clock& clock);

  void SetFaults(const ManRciFaults& faults) { faults_ = faults; }
  const ManRciFaults& faults() const { return faults_; }
  // Bytes the console puts before the keys of a key answer (the bridge does not look at them).
  void SetKeyAnswerLead(std::vector<std::uint8_t> lead) { keyAnswerLead_ = std::move(lead); }

  // Bytes from the bridge, arriving now. They may come in any pieces.
  void Receive(std::span<const std::uint8_t> bytes) override;
  // The answers due by now, in order; later ones stay queued.
  std::vector<std::uint8_t> TakeOutput() override;
  // When the next queued answer is due (Clock::SteadyMs); nullopt when none is queued.
  std::optional<std::int64_t> NextOutputMs() const override;

  void HangUp();
  bool HungUp() const override { return hungUp_; }
  // The line is back: the console listens again. Its drop was a one-off, so the hang-up fault
  // is spent; the other faults stay.
  void LineBack() override;

  int keyCount() const { return keyCount_; }
  // The keys of the unit at unitIndex (0..11); empty for any other index.
  std::span<const std::uint8_t> UnitKeys(int unitIndex) const;
  // Sets a unit's keys, as the press operator would; missing keys become 0.
  void SetUnitKeys(int unitIndex, std::span<const std::uint8_t> keys);

  // What the console saw, for tests and the simulator's log.
  int FramesTaken() const { return framesTaken_; }
  int UnitsWritten() const { return unitsWritten_; }
  int ChecksumErrors() const { return checksumErrors_; }   // frames and data blocks
  int ProtocolErrors() const { return protocolErrors_; }   // commands out of sequence
  int BytesSkipped() const { return bytesSkipped_; }       // bytes that started no frame

 private:
  // Where the console stands in a unit's write.
  enum class Phase { Idle, Data, BlockHeld, Closed };

  struct Answer {
    std::int64_t dueMs;
    std::vector<std::uint8_t> bytes;
  };

  static std::uint8_t SumComplement(std::span<const std::uint8_t> bytes);

  void TakeByte(std::uint8_t byte);
  void TryFrame();
  void HandleFrame(std::uint8_t command, int unitIndex);
  void TakeDataBlock();
  void Queue(std::vector<std::uint8_t> bytes);
  void AnswerAcknowledgement(std::size_t length);

  int keyCount_;
  Clock& clock_;
  ManRciFaults faults_;
  std::vector<std::uint8_t> keyAnswerLead_;
  std::array<std::vector<std::uint8_t>, kUnitCount> units_;

  Phase phase_ = Phase::Idle;
  int writeUnit_ = -1;
  std::vector<std::uint8_t> pending_;  // bytes of a frame or data block not yet complete
  std::vector<std::uint8_t> block_;    // the held keys of the unit being written
  std::deque<Answer> answers_;
  std::int64_t receivedAtMs_ = 0;
  bool hungUp_ = false;

  int framesTaken_ = 0;
  int unitsWritten_ = 0;
  int checksumErrors_ = 0;
  int protocolErrors_ = 0;
  int bytesSkipped_ = 0;
};

}  // namespace inkbridge
