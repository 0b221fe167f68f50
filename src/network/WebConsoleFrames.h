#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace inkbridge {

// Side codes of the System 95 stations: the upper and the lower ink-control station of a unit.
inline constexpr int kWebSideUpper = 1;
inline constexpr int kWebSideLower = 2;

// The payloads the bridge exchanges with the System 95 web console, as pure functions. Byte
// positions count from 0; every byte not named is 0.
//
//                 read request   key write        ductor write   keep-alive
//   length        40             38 + 2 x keys    147            40
//   [1]           unit id        unit id          unit id        03
//   [3]           console id     console id       console id     console id
//   [5]           99             99               99             99
//   [9]           1E             2 x keys + 28    1A             1E
//   [10]          2A             2A               2A             2A
//   [11]          95             96               96             95
//   [13]          00             01               01             00
//   [15]          01             01               01             01
//   [16]          00             00               28             00
//   [17]          FB             FB               A3             FB
//   [19]          01             01               01             01
//   [21]          12             32               0E             12
//   [22]          02             02               02             02
//   [23]          59             59               5C             59
//   [25]          67             00               00             67
//   [27]          side code      side code        side code      01
//   [29]          01             01               01             01
//   [30..31]      00 00          00 keys          ductor x 10    00 00
//                                                 (high first)
//   [33]          00             01               CA             00
//   [35]          C9             CA               00             C9
//   [37]          01             00               00             01
//   [38..]        [39] = keys    keys, 2 bytes    00             [39] = 11
//                                each as stored
//
// A read answer names the unit in [3] and the side in [27] and carries key k in [36 + 4k] and
// [37 + 4k]; it is at least 34 + 4 x keys bytes long.
class WebConsoleFrames {
 public:
  static constexpr std::size_t kRequestLength = 40;
  static constexpr std::size_t kDuctorLength = 147;
  static constexpr std::size_t kKeyWriteHeader = 38;
  static constexpr std::size_t kAnswerHeader = 34;
  static constexpr std::size_t kAnswerUnitAt = 3;
  static constexpr std::size_t kAnswerSideAt = 27;
  static constexpr std::size_t kAnswerKeysAt = 36;
  static constexpr int kMaxKeys = 100;
  // The node every keep-alive goes to.
  static constexpr int kKeepAliveNode = 3;

  static std::vector<std::uint8_t> ReadRequest(int unitId, int consoleId, int side, int keys);
  // keyBytes: two bytes a key, as the job stores them (already in the order to send).
  static std::vector<std::uint8_t> KeyWrite(int unitId, int consoleId, int side,
                                            std::span<const std::uint8_t> keyBytes);
  // ductorTenths: the ductor value times 10, kept within 16 bits.
  static std::vector<std::uint8_t> DuctorWrite(int unitId, int consoleId, int side,
                                               int ductorTenths);
  static std::vector<std::uint8_t> KeepAlive(int consoleId);

  // Whether a payload is long enough to carry keys keys, and which unit and side it names.
  static bool CarriesKeys(std::span<const std::uint8_t> payload, int keys);
  static int AnswerUnit(std::span<const std::uint8_t> payload) {
    return payload.size() > kAnswerUnitAt ? payload[kAnswerUnitAt] : -1;
  }
  static int AnswerSide(std::span<const std::uint8_t> payload) {
    return payload.size() > kAnswerSideAt ? payload[kAnswerSideAt] : -1;
  }
  // The keys of an answer, two bytes each as received; nothing when it is too short.
  static std::optional<std::vector<std::uint8_t>> AnswerKeys(std::span<const std::uint8_t> payload,
                                                             int keys);
  // The answer to a read of unitId on side, or nothing when the payload is another packet.
  static std::optional<std::vector<std::uint8_t>> ParseReadAnswer(
      std::span<const std::uint8_t> payload, int unitId, int side, int keys);
};

}  // namespace inkbridge
