#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "log/ActivityLog.h"
#include "platform/ArcnetTransport.h"
#include "platform/Clock.h"

namespace inkbridge {

// The waits of the web console's ARCNET link. The adapter would let a send or a receive wait for
// good; here each is bounded, so a console that went away cannot stop the loop.
struct ArcnetWebTimings {
  std::int64_t writeTimeoutMs = 3000;
  std::int64_t receiveTimeoutMs = 5000;
  int immediateErrorRetries = 3;  // reads that failed at once are tried again this often
};

// The ARCNET link of the System 95 web console: one per process, shared by the console's units
// (each an ARCNET node of its own), with the network map read at open. Open, init and net-map
// problems go to the activity log; send and receive report through their text.
class ArcnetWebLink {
 public:
  // The highest node a web-console station may have; packets from node 0 or above it are not
  // the console's.
  static constexpr int kHighestStation = 8;

  explicit ArcnetWebLink(ActivityLog& log, Clock& clock = Clock::System(),
                         ArcnetWebTimings timings = {});
  ~ArcnetWebLink();
  ArcnetWebLink(const ArcnetWebLink&) = delete;
  ArcnetWebLink& operator=(const ArcnetWebLink&) = delete;

  // The process's one link (on the system log and clock).
  static ArcnetWebLink& Instance();

  int Open(const std::string& deviceName, int ownNode, std::string& status);
  int Open(std::unique_ptr<ArcnetTransport> transport, int ownNode, std::string& status);
  void Close();
  bool IsOpen() const { return transport_ != nullptr; }

  int Send(int destination, std::span<const std::uint8_t> payload, std::string& error);
  // The payload of the next packet (a packet of 6 bytes or fewer whole); 0 on failure. text gets
  // "start PCK source destination __ expected" for a packet with a payload.
  int Receive(std::vector<std::uint8_t>& buffer, std::string& text, int expectedNode);
  // The payload of a packet that is already waiting, without waiting for one; 0 when none is.
  int TakeWaiting(std::vector<std::uint8_t>& buffer);
  // As Receive, and 0 for a packet from node 0 or a node above kHighestStation.
  int ReceiveChecked(std::vector<std::uint8_t>& buffer, std::string& text, int expectedNode);
  // The get-net-map request alone: the adapter's status.
  std::uint32_t GetNetMap();
  const ArcnetNetMap& netMap() const { return netMap_; }

 private:
  void Log(const std::string& text, int colour);
  // The payload of a packet (a packet of 6 bytes or fewer whole), remembering its source.
  int Unwrap(const std::vector<std::uint8_t>& packet, std::vector<std::uint8_t>& buffer);

  ActivityLog& log_;
  Clock& clock_;
  ArcnetWebTimings timings_;
  std::unique_ptr<ArcnetTransport> transport_;
  int ownNode_ = 0;
  int lastSource_ = 0;
  ArcnetNetMap netMap_{};
};

}  // namespace inkbridge
