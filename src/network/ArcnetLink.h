#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ArcnetTransport.h"
#include "platform/Clock.h"

namespace inkbridge {

// The waits of the ARCNET link; tests shorten them.
struct ArcnetTimings {
  std::int64_t writeTimeoutMs = 3000;  // one write attempt
  std::int64_t readTimeoutMs = 5000;   // one packet
  std::int64_t retryPauseMs = 100;     // after a refused write
};

// The KBA console's link through the ARCNET adapter: packets to the press node with the 6-byte
// header, three write attempts, one read with a time-out. Results are 1 or 0 (a byte count for
// reads) and every failure leaves its text.
class ArcnetLink {
 public:
  static constexpr int kWriteAttempts = 3;
  static constexpr std::size_t kMaxPayload = 506;
  static constexpr const char* kReadTimeout = "Read timeout.";

  explicit ArcnetLink(Clock& clock = Clock::System(), ArcnetTimings timings = {});
  ~ArcnetLink();
  ArcnetLink(const ArcnetLink&) = delete;
  ArcnetLink& operator=(const ArcnetLink&) = delete;

  // Opens the adapter by its device name and joins the net as ownNode. status collects the
  // steps ("create file#", "IOControl#", "Init succeed#") or the reason of the failure.
  int Open(const std::string& deviceName, int ownNode, std::string& status);
  // The same with a transport already at hand (a test's, or one chosen elsewhere).
  int Open(std::unique_ptr<ArcnetTransport> transport, int ownNode, std::string& status);
  // Stops the adapter and lets it go; nothing happens when it is not open.
  void Close();
  bool IsOpen() const { return transport_ != nullptr; }

  // Where Send goes: the press node (negative values count as 0).
  void SetDestination(int node) { destination_ = node < 0 ? 0 : node; }
  int Send(std::span<const std::uint8_t> payload, std::string& error);
  // The payload of the next packet (length - 6); a packet of 6 bytes or fewer is handed over
  // whole with its length. 0 on failure. timeoutMs < 0 waits as long as the timings say, 0 takes
  // only a packet already waiting.
  int Receive(std::vector<std::uint8_t>& buffer, std::string& error, std::int64_t timeoutMs = -1);
  // The source node of the last packet received.
  int lastSource() const { return lastSource_; }

  // The net map of the adapter, its lines for the operator.
  bool NetMap(std::vector<std::string>& lines);

  // The packet as the adapter takes it.
  static std::vector<std::uint8_t> Packet(int source, int destination,
                                          std::span<const std::uint8_t> payload);

 private:
  Clock& clock_;
  ArcnetTimings timings_;
  std::unique_ptr<ArcnetTransport> transport_;
  int ownNode_ = 0;
  int destination_ = 0;
  int lastSource_ = 0;
};

}  // namespace inkbridge
