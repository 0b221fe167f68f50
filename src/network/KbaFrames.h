#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace inkbridge {

// The two KBA console families ("KBA_ConsoleType").
enum class KbaFamily { kDensitronic = 0, kColortronic = 1 };

// One unit's keys as the console sent them.
struct KbaUnitKeys {
  int unit = -1;  // 0-based; the unit the answer names
  std::vector<std::uint8_t> keys;
};

// The messages of the KBA consoles, as pure functions over byte buffers. Every payload starts
// with 0x7F; the second byte names the message, with the unit index added for unit messages:
//
//   read unit u      7F 1F+u 00 01 05                         (ARCNET)
//   start of write   7F 15 00 00 00 01     end of write  7F 15 00 00 00 00
//   select unit u    7F 18 00 00 00 u+1    set unit u    7F 16 00 00 00 u+1
//   key data         7F 33+u 00 00 05 N 00, then N key differences of 2 bytes
//                    (Colortronic N = 40, 88 bytes with a closing 00; Densitronic N = 70, 147
//                    bytes)
//   read answer      7F 1F+u, keys from byte 7 (ARCNET) or 11 (TCP), 2 bytes a key, first byte
//                    the value, FF FF a missing key
//
// Over TCP each message is framed: [0..3] a big-endian value, [4..7] a big-endian type,
// [8..10] 00, then the payload, zero-filled to the message's length.
class KbaFrames {
 public:
  static constexpr std::uint8_t kStart = 0x7F;
  static constexpr std::uint8_t kReadBase = 0x1F;
  static constexpr std::uint8_t kKeyDataBase = 0x33;
  static constexpr int kUnits = 12;
  static constexpr std::size_t kTcpHeader = 11;
  static constexpr std::size_t kTcpShortMessage = 22;
  static constexpr std::size_t kArcnetKeysAt = 7;
  static constexpr std::size_t kTcpKeysAt = 11;  // from the 0x7F of the record

  // Key differences a key-data message carries.
  static int KeysPerMessage(KbaFamily family);

  static std::vector<std::uint8_t> ReadUnit(int unit);
  static std::vector<std::uint8_t> StartWrite();
  static std::vector<std::uint8_t> EndWrite();
  static std::vector<std::uint8_t> SelectUnit(int unit);
  static std::vector<std::uint8_t> SetUnit(int unit);
  // newValue - current as 16 bits, low byte first: 50 -> 45 is FB FF, 45 -> 50 is 05 00.
  static std::array<std::uint8_t, 2> KeyDifference(int newValue, int current);
  // The differences of the first keyCount keys (new values taken as 0..255); keys beyond
  // keyCount, or beyond either list, are sent as 0.
  static std::vector<std::uint8_t> KeyData(KbaFamily family, int unit,
                                           std::span<const std::int32_t> newKeys,
                                           std::span<const std::uint8_t> currentKeys, int keyCount);
  // The Colortronic keep-alive poll.
  static std::vector<std::uint8_t> Poll();

  // TCP framing.
  static std::vector<std::uint8_t> TcpMessage(std::uint32_t value, std::uint32_t type,
                                              std::span<const std::uint8_t> payload,
                                              std::size_t length);
  // A control or read message in its 22-byte frame (value 10, type 2).
  static std::vector<std::uint8_t> TcpShort(std::span<const std::uint8_t> payload);
  // Key data in its frame (value 150, type 2).
  static std::vector<std::uint8_t> TcpKeyData(std::span<const std::uint8_t> payload);
  static std::vector<std::uint8_t> TcpReadUnit(int unit);
  static std::vector<std::uint8_t> Registration();
  static std::vector<std::uint8_t> StatusRequestA();
  static std::vector<std::uint8_t> StatusRequestB();
  static std::vector<std::uint8_t> ModeCommand(bool dynamicKeys);

  // An ARCNET read answer: the unit it names (which may be outside 0..11 for a packet that is
  // some other message) and keyCount keys; unit -1 when the payload is no answer at all or too
  // short for the keys.
  static KbaUnitKeys ParseArcnetAnswer(std::span<const std::uint8_t> payload, int keyCount);
  // Every unit record in a TCP answer stream: 0x7F, 0x1F + u (u in 0..11), and keyCount keys
  // from 11 bytes on; the scan goes on behind each record.
  static std::vector<KbaUnitKeys> ParseTcpStream(std::span<const std::uint8_t> stream,
                                                 int keyCount);
};

}  // namespace inkbridge
