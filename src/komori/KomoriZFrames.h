#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "komori/KomoriUnitRecord.h"

namespace inkbridge {

// The binary Z frames of protocol 0, as pure functions. 16-bit fields low byte first; bytes not
// named are 0:
//   [0] 'Z'  [1..2] frame length - 3  [3] 0xFF  [4] 'z' (0x7A)  [7] 0x11  [13] 1 in a preset
//   [16] 1  [17..18] data bytes + 6  [19] function  [20..21] start word  [23..24] word count
//   [25..] data  [last] check (KomoriChecks::ZCheck)
// Functions: read 0x22 (0x21 with Komori_B19_I), preset 0x24 (0x23 with Komori_B19_P).
// Preset block, 58 bytes per unit: [0..43] keys  [44] ink sweep x MaxRange / 100
//   [45] setting 1  [46] second value  [47] setting 2  [56] unit byte  [57] 1
// The saved tail of a unit holds its block bytes 44..57 as last read; settings, second value and
// unit byte go back as the console gave them.
// Acknowledgement (console -> bridge), 11 bytes: 'Z' 8 0 0xFF 'z' 0 0 0x11 function 0 check.
class KomoriZFrames {
 public:
  using Bytes = std::vector<std::uint8_t>;

  static constexpr std::uint8_t kZ = 0x5A;
  static constexpr std::size_t kHead = 25;
  static constexpr std::size_t kBlockBytes = 58;
  static constexpr std::size_t kTailFrom = 44;
  static constexpr std::size_t kAcknowledgementLength = 11;
  static constexpr int kFrontAddress = 0x001C;
  static constexpr int kBackAddress = 0x0104;
  static constexpr int kWordsPerUnit = 29;
  static constexpr int kHeaderWords = 28;

  // A 26-byte read of wordCount words from address.
  static Bytes ReadRequest(int address, int wordCount, bool b19i);
  static Bytes HeaderRead(bool b19i) { return ReadRequest(0x0000, kHeaderWords, b19i); }
  static Bytes PresetFrame(int address, std::span<const Bytes> blocks, bool b19p);
  static Bytes PresetBlock(const KomoriUnitRecord& unit, int keysPerUnit, int maxRange);
  // The 28-byte unit-set frame; activeUnits counts only with twoKeys.
  static Bytes UnitSetFrame(bool twoKeys, int activeUnits);
  // What the console answers a preset or unit-set frame with.
  static Bytes Acknowledgement(std::uint8_t function);
  static bool IsAcknowledgement(std::span<const std::uint8_t> answer);

  // Checks the answer to a unit read of wordCount words and takes units blocks into records
  // (keys, sweep as byte x 100 / MaxRange, tail), or only the tails with tailsOnly. With a
  // varnish unit, the 4 bytes at 44 of the block after the last unit go to varnish.
  static bool ParseUnitAnswer(std::span<const std::uint8_t> answer, int units, int wordCount,
                              int keysPerUnit, int maxRange, bool tailsOnly,
                              std::span<KomoriUnitRecord> records,
                              std::vector<std::uint8_t>* varnish);

 private:
  static Bytes Frame(std::uint8_t function, int address, int wordCount, bool preset,
                     std::span<const std::uint8_t> data);
};

}  // namespace inkbridge
