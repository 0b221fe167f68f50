#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/KbaConsole.h"
#include "sim/SimulatedConsole.h"

namespace inkbridge {

// A KBA console on a TCP stream: cuts what arrives into messages by their 11-byte header and
// payload, hands them to the console, and frames its answers the same way.
//
//   type 1                       registration, 64 bytes
//   type 2, value 10             22 bytes (reads, status requests, write control)
//   type 2, value 150            key data: 11 + 88 (Colortronic) or 11 + 147 (Densitronic) bytes;
//                                the mode command (payload byte 1 = 00): 28 bytes
class KbaTcpConsole final : public SimulatedConsole {
 public:
  explicit KbaTcpConsole(KbaConsole& console) : console_(console) {}

  void Receive(std::span<const std::uint8_t> bytes) override;
  std::vector<std::uint8_t> TakeOutput() override;
  std::optional<std::int64_t> NextOutputMs() const override { return console_.NextAnswerMs(); }
  bool HungUp() const override { return false; }
  void LineBack() override { buffer_.clear(); }

  int FramingErrors() const { return framingErrors_; }

 private:
  // The length of the message at the front of the buffer; 0 when it cannot be told yet, -1 when
  // it is no message.
  long MessageLength() const;

  KbaConsole& console_;
  std::vector<std::uint8_t> buffer_;
  int framingErrors_ = 0;
};

}  // namespace inkbridge
