/*
 * A test double for ArcnetTransport. Init returns a settable status, Write records every packet,
 * and Read hands out queued packets in order. Queued results let a test force the outcome of each
 * write or read call. Taking a queued result sets the error code to 31. With the queues empty,
 * every write succeeds and every read delivers the next packet, or times out once none is left.
 */
#pragma once

#include <deque>
#include <span>
#include <vector>

#include "platform/ArcnetTransport.h"

namespace inkbridge::test {

// A transport that answers from scripts and keeps what was written.
class ScriptedTransport final : public ArcnetTransport {
 public:
  std::uint32_t initStatus = arcnet_status::kOk;
  std::deque<ArcnetIo> writeResults;              // kDone once empty
  std::deque<ArcnetIo> readResults;               // kDone (the next packet) once empty
  std::deque<std::vector<std::uint8_t>> packets;  // read in order; a time-out once empty
  std::vector<std::vector<std::uint8_t>> written;
  // The test owns this counter; when it is set, each Stop call adds one.
  int* stops = nullptr;

  std::uint32_t Init(int) override { return initStatus; }
  void Stop() override {
    if (stops != nullptr) ++*stops;
  }
  std::uint32_t SetNetMapCheckIn(std::span<const std::uint8_t>) override { return 0; }
  std::uint32_t GetNetMap(ArcnetNetMap& map) override {
    map = {};
    map[12] = 0x24;  // nodes 98 and 101
    return 0;
  }
  ArcnetIo Write(std::span<const std::uint8_t> packet, std::int64_t, std::uint32_t& code) override {
    // The packet is recorded even when the scripted result is a failure.
    written.emplace_back(packet.begin(), packet.end());
    return Scripted(writeResults, code);
  }
  ArcnetIo Read(std::vector<std::uint8_t>& packet, std::int64_t, std::uint32_t& code) override {
    // A scripted kDone is consumed and still goes on to deliver a packet. Any other scripted
    // result is returned with the packet queue untouched.
    if (const ArcnetIo result = Scripted(readResults, code); result != ArcnetIo::kDone) {
      return result;
    }
    if (packets.empty()) return ArcnetIo::kTimedOut;
    packet = packets.front();
    packets.pop_front();
    return ArcnetIo::kDone;
  }

 private:
  static ArcnetIo Scripted(std::deque<ArcnetIo>& results, std::uint32_t& code) {
    if (results.empty()) return ArcnetIo::kDone;
    const ArcnetIo result = results.front();
    results.pop_front();
    // Code 31 is set only when a queued result is taken, whatever that result is.
    code = 31;
    return result;
  }
};

}  // namespace inkbridge::test
