#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace inkbridge {

// The first byte of every 4-byte frame the bridge sends to the MAN RCI console.
enum class LoopLinkCommand : std::uint8_t {
  Announce = 0x01,    // a data block for the unit follows
  Request = 0x02,     // send me the unit's keys
  CloseBlock = 0x03,  // the data block just sent is complete
  EndUnit = 0x25,     // the unit's write is over
};

// What a buffer of received bytes holds so far.
enum class LoopLinkAnswer : std::uint8_t {
  Complete,     // the whole answer is there and checks out
  NeedMore,     // what came so far is too short to judge
  BadChecksum,  // long enough, but the key values do not match their checksum
  Unexpected,   // bytes the console does not send for this request
};

// Frames and answers of the MAN RCI console, as pure functions over byte buffers, so the exchange
// code on top of the port is a plain sequence of send, wait and parse.
//
// Frame (bridge -> console), 4 bytes:
//   [0] command  [1] unit number, 1-based  [2] key count K, low 8 bits  [3] Checksum([0..2])
// Data block (bridge -> console, after an acknowledged announce), K + 1 bytes:
//   [0..K-1] key values, one byte each  [K] Checksum([0..K-1])
// Key answer (console -> bridge, to a request), more than K bytes:
//   [any leading bytes]  [K key values]  [Checksum(key values)]
// Acknowledgements (console -> bridge): announce and close block 00 FF, end of unit 00 FF 00 FF.
class LoopLinkFrames {
 public:
  // The one's complement of the 8-bit sum of the bytes; 0 for no bytes at all, as the console
  // computes it.
  static std::uint8_t Checksum(std::span<const std::uint8_t> bytes);

  // The 4-byte frame of a command for the unit at unitIndex (0-based; sent as unitIndex + 1).
  static std::vector<std::uint8_t> Frame(LoopLinkCommand command, int unitIndex, int keyCount);
  static std::vector<std::uint8_t> Announce(int unitIndex, int keyCount);
  static std::vector<std::uint8_t> Request(int unitIndex, int keyCount);
  static std::vector<std::uint8_t> CloseBlock(int unitIndex, int keyCount);
  static std::vector<std::uint8_t> EndUnit(int unitIndex, int keyCount);
  // The connection test: a key request for unit 2.
  static std::vector<std::uint8_t> TestRequest(int keyCount);

  // The data block of one unit: exactly keyCount key bytes (values beyond keyCount are left
  // out, missing ones are sent as 0) and their checksum. The console takes one byte per key, so a
  // value outside 0..255 is sent as the nearest byte value rather than cut to its low bits.
  static std::vector<std::uint8_t> DataBlock(std::span<const std::int32_t> keys, int keyCount);

  // The acknowledgement the console gives to a command; empty for Request, which is answered
  // with keys.
  static std::span<const std::uint8_t> Acknowledgement(LoopLinkCommand command);

  // Judges the bytes received after a command that is answered with an acknowledgement: Complete
  // when they are exactly the acknowledgement, NeedMore while they are its beginning (or nothing),
  // Unexpected for anything else.
  static LoopLinkAnswer ParseAcknowledgement(std::span<const std::uint8_t> received,
                                             LoopLinkCommand command);

  // Judges the bytes received after a key request. The last keyCount + 1 bytes are the keys and
  // their checksum; bytes before them are not examined. On Complete, keys holds the keyCount
  // values; otherwise it is left empty. A negative keyCount is Unexpected.
  static LoopLinkAnswer ParseKeys(std::span<const std::uint8_t> received, int keyCount,
                                  std::vector<std::int32_t>& keys);
};

}  // namespace inkbridge
