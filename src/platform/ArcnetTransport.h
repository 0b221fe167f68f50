#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace inkbridge {

// Status codes of the ARCNET adapter, kept as the adapter driver gives them so the log reads the
// same whatever carries the packets. 0 is success.
namespace arcnet_status {
inline constexpr std::uint32_t kOk = 0;
inline constexpr std::uint32_t kPending = 997;
inline constexpr std::uint32_t kNotValidSignal = 0xE00503B0;
inline constexpr std::uint32_t kNotInitialised = 0xE00503BA;
inline constexpr std::uint32_t kNoOtherNodes = 0xE00503BD;
inline constexpr std::uint32_t kBufferTooSmall = 0xE00503BE;
inline constexpr std::uint32_t kNoActivity = 0xE00503C5;
inline constexpr std::uint32_t kIllegalCheckInNode = 0xE00503D5;
inline constexpr std::uint32_t kNetMapPending = 0xE00503D6;
inline constexpr std::uint32_t kNoNetMapChange = 0xE00503D7;
inline constexpr std::uint32_t kDuplicatedNode = 0xE00503DC;
inline constexpr std::uint32_t kInitForced = 0xE00503E2;
}  // namespace arcnet_status

// How one packet write or read ended.
enum class ArcnetIo {
  kDone,
  kTimedOut,    // nothing went out or came in within the time-out
  kWaitFailed,  // the wait itself broke down
  kFailed,      // the adapter refused; the code says why
};

// One bit per node: node n is bit n % 8 of byte n / 8.
using ArcnetNetMap = std::array<std::uint8_t, 32>;

// An ARCNET adapter as the links see it: initialised with the own node id, packets written and
// read whole with their 6-byte header (source, destination, four zero bytes, then the payload),
// the network map, and stop. Which hardware or stand-in carries the packets is not the links'
// business: they get a transport from Open and never ask what it is.
class ArcnetTransport {
 public:
  static constexpr std::size_t kHeaderSize = 6;
  static constexpr std::size_t kMaxPacket = 514;

  virtual ~ArcnetTransport() = default;

  // Takes part in the net as ownNode (1..255); a status code of arcnet_status.
  virtual std::uint32_t Init(int ownNode) = 0;
  // Leaves the net; the transport may be initialised again.
  virtual void Stop() = 0;
  // Which nodes to watch for the net map (32 bytes of node bits, then two bytes).
  virtual std::uint32_t SetNetMapCheckIn(std::span<const std::uint8_t> settings) = 0;
  virtual std::uint32_t GetNetMap(ArcnetNetMap& map) = 0;
  // Sends one packet to the node in its byte 1; code receives the adapter's status on kFailed.
  virtual ArcnetIo Write(std::span<const std::uint8_t> packet, std::int64_t timeoutMs,
                         std::uint32_t& code) = 0;
  // Takes the next packet, header included, waiting at most timeoutMs (0: only what is waiting).
  virtual ArcnetIo Read(std::vector<std::uint8_t>& packet, std::int64_t timeoutMs,
                        std::uint32_t& code) = 0;

  // The transport a device name stands for: "udp:HOST:BASEPORT" carries the packets as UDP
  // datagrams (node n listens on BASEPORT + n at HOST). Null when the name names no device this
  // machine has; systemError then tells why, as an errno value.
  static std::unique_ptr<ArcnetTransport> Open(const std::string& deviceName, int& systemError);
};

}  // namespace inkbridge
