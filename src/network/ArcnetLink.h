#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "log/ActivityLog.h"
#include "network/ArcnetVariant.h"
#include "platform/ArcnetTransport.h"
#include "platform/Clock.h"

namespace inkbridge {

// The waits of the ARCNET link. The adapter would let a send or a receive wait for good; here
// each is bounded, so a console that went away cannot stop the loop. Tests shorten them.
struct ArcnetTimings {
  std::int64_t writeTimeoutMs = 3000;  // one write attempt
  std::int64_t readTimeoutMs = 5000;   // one packet
  std::int64_t retryPauseMs = 100;     // after a refused write
};

// Packets through the ARCNET adapter to the nodes of a console, with the 6-byte header. One
// algorithm for every console on the adapter; what a console sees differently (texts, attempts,
// what the open logs) is its ArcnetVariant. Results are 1 or 0 (a byte count for reads) and every
// failure leaves its text.
class ArcnetLink {
 public:
  static constexpr std::size_t kMaxPayload = 506;

  // log takes what the variant logs itself (the init and the net map at open).
  ArcnetLink(const ArcnetVariant& variant, ActivityLog& log, Clock& clock = Clock::System(),
             ArcnetTimings timings = {});
  ~ArcnetLink();
  ArcnetLink(const ArcnetLink&) = delete;
  ArcnetLink& operator=(const ArcnetLink&) = delete;

  // Opens the adapter by its device name and joins the net as ownNode; status gets the outcome.
  int Open(const std::string& deviceName, int ownNode, std::string& status);
  // The same with a transport already at hand (a test's, or one chosen elsewhere).
  int Open(std::unique_ptr<ArcnetTransport> transport, int ownNode, std::string& status);
  // Stops the adapter and lets it go; nothing happens when it is not open.
  void Close();
  bool IsOpen() const { return transport_ != nullptr; }

  // One packet to destination (negative values count as 0).
  int Send(int destination, std::span<const std::uint8_t> payload, std::string& error);
  // The payload of the next packet (length - 6); a packet of 6 bytes or fewer is handed over
  // whole with its length. 0 on failure. expectedNode only goes into the variant's text.
  int Receive(std::vector<std::uint8_t>& buffer, std::string& text, int expectedNode = 0);
  // As Receive, and 0 for a packet from node 0 or from a node above the variant's stations.
  int ReceiveChecked(std::vector<std::uint8_t>& buffer, std::string& text, int expectedNode);
  // The payload of a packet that is already waiting, without waiting for one; 0 when none is.
  // Nothing waiting is no fault: error is set only when the adapter failed.
  int TakeWaiting(std::vector<std::uint8_t>& buffer, std::string& error);
  // The source node of the last packet received.
  int lastSource() const { return lastSource_; }

  // The check-in settings and the net map, with their lines for the operator; the map is kept.
  bool NetMap(std::vector<std::string>& lines);
  // The get-net-map request alone: the adapter's status; the map is kept.
  std::uint32_t GetNetMap();
  const ArcnetNetMap& netMap() const { return netMap_; }

  // The packet as the adapter takes it.
  static std::vector<std::uint8_t> Packet(int source, int destination,
                                          std::span<const std::uint8_t> payload);

 private:
  // Logs the refusal of an init with its meaning, when the variant logs the init.
  void LogRefusedInit(std::uint32_t code);
  // The payload of a packet (a packet of 6 bytes or fewer whole), remembering its source.
  int Unwrap(const std::vector<std::uint8_t>& packet, std::vector<std::uint8_t>& buffer);

  ArcnetVariant variant_;
  ActivityLog& log_;
  Clock& clock_;
  ArcnetTimings timings_;
  std::unique_ptr<ArcnetTransport> transport_;
  int ownNode_ = 0;
  int lastSource_ = 0;
  ArcnetNetMap netMap_{};
};

}  // namespace inkbridge
