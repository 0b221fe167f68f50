#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "sim/SimulatedConsole.h"

namespace inkbridge {

// Ways the simulated Komori console can be told to misbehave. Counts say how many times; -1 for
// ever.
struct KomoriFaults {
  bool silent = false;  // hears nothing, answers nothing
  int wrongHeaderAnswers =
      0;                     // refuses the job header (hex), the preset (Z), the unit data (PQC 3)
  int staleBackAnswers = 0;  // answers a back-side read with the answer it gave last
  bool noiseBeforeStx = false;  // puts line noise before every answer
  bool truncated = false;       // sends only the first half of every read answer
};

// A Komori ink-control console of any protocol 0..10 as a state machine. It reads the wire with
// its own code: the hex-frame CRC in the console's own form (register 0x6A7F, polynomial 0x8005,
// data bits least significant first, the register bit-reversed at the end), the Z frames by their
// byte sum, the PQC 3 frames by a bitwise CRC-16/KERMIT. Hex and Z consoles keep a word memory
// (job header from word 0, front units from 0x001C, back units from 0x0104, 58 bytes a unit:
// 44 key bytes, ink sweep, 13 more); a PQC 3 console keeps its units as it reports them. Frames
// that do not check out, and bytes heard at the wrong line settings, are dropped unanswered.
// Protocol 8 never answers usefully: every burst it hears gets one NAK byte.
class KomoriConsole final : public SimulatedConsole {
 public:
  static constexpr int kUnitBytes = 58;

  // units: every unit; frontUnits: units before the perfecting device (0: all); keys per unit.
  KomoriConsole(int protocol, int units, int frontUnits, int keys, Clock& clock);

  void SetFaults(const KomoriFaults& faults) { faults_ = faults; }
  void Receive(std::span<const std::uint8_t> bytes) override;
  std::vector<std::uint8_t> TakeOutput() override;
  std::optional<std::int64_t> NextOutputMs() const override;
  bool HungUp() const override { return false; }
  void LineBack() override {}
  void HearLine(int baudRate, int stopBits) override;

  int protocol() const { return protocol_; }
  // The key bytes of a unit (0-based, front units first), one per key: hex consoles decode the
  // digit pairs into bytes.
  std::vector<std::uint8_t> UnitKeys(int unit) const;
  void SetUnitKeys(int unit, std::span<const std::uint8_t> keys);
  // The ink-sweep byte and the bytes after it, as the console holds them.
  std::vector<std::uint8_t> UnitTail(int unit) const;

  int FramesTaken() const { return framesTaken_; }
  int CheckErrors() const { return checkErrors_; }
  int UnitsWritten() const { return unitsWritten_; }
  int BytesUnheard() const { return bytesUnheard_; }

 private:
  enum class Family { kZ, kHexA, kHexB, kHexC, kPqc3, kNone };

  void TakeHex();
  void TakeZ();
  void TakePqc3();
  void AnswerHex(const std::string& text);
  void AnswerZ(const std::vector<std::uint8_t>& frame);
  void AnswerPqc3(const std::string& text);
  std::vector<std::uint8_t> HexReadAnswer(int address, int countField) const;
  std::vector<std::uint8_t> Pqc3ReadAnswer() const;
  void Queue(std::vector<std::uint8_t> bytes, bool isReadAnswer);
  std::size_t UnitOffset(int unit) const;  // in the hex and Z memory, in bytes
  bool IsBackAddress(int address) const;

  int protocol_;
  Family family_;
  int units_;
  int frontUnits_;
  int keys_;
  Clock& clock_;
  KomoriFaults faults_;
  bool hearing_ = true;
  std::vector<std::uint8_t> memory_;                  // hex and Z consoles, by byte
  std::vector<std::vector<std::uint8_t>> pqc3Units_;  // PQC 3 consoles, keys + 17 bytes each
  std::vector<std::uint8_t> pending_;
  std::vector<std::uint8_t> lastReadAnswer_;
  std::deque<std::vector<std::uint8_t>> answers_;
  int framesTaken_ = 0;
  int checkErrors_ = 0;
  int unitsWritten_ = 0;
  int bytesUnheard_ = 0;
};

}  // namespace inkbridge
