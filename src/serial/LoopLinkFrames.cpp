/*
 * Builds and checks the bytes of the console exchange as functions without state. Every outgoing
 * 4-byte frame goes through Frame, which writes the command, the 1-based unit number and the low
 * byte of the key count, then closes the frame with Checksum over those three bytes. DataBlock
 * closes the key values the same way. Received bytes are judged by ParseAcknowledgement, against
 * the fixed replies from Acknowledgement, and by ParseKeys, which looks only at the tail of the
 * buffer. A caller can therefore keep appending bytes and parse again while the answer is
 * NeedMore.
 */
#include "serial/LoopLinkFrames.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace inkbridge {

namespace {

constexpr std::array<std::uint8_t, 2> kShortAcknowledgement = {0x00, 0xFF};
constexpr std::array<std::uint8_t, 4> kEndUnitAcknowledgement = {0x00, 0xFF, 0x00, 0xFF};

std::uint8_t LowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

std::uint8_t LoopLinkFrames::Checksum(std::span<const std::uint8_t> bytes) {
  // An empty range gives 0, not 0xFF.
  if (bytes.empty()) return 0;
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  // Only the low 8 bits of the sum count: 01 02 05 sums to 8 and gives 0xFF - 8 = 0xF7, while a
  // sum of 0x1FE keeps 0xFE and gives 0x01.
  return static_cast<std::uint8_t>(0xFF - (sum & 0xFF));
}

std::vector<std::uint8_t> LoopLinkFrames::Frame(LoopLinkCommand command, int unitIndex,
                                                int keyCount) {
  std::vector<std::uint8_t> frame = {
      static_cast<std::uint8_t>(command),  // [0] command
      LowByte(unitIndex + 1),              // [1] unit number, 1-based
      LowByte(keyCount),                   // [2] key count, low 8 bits (300 goes out as 0x2C)
      0x00,                                // [3] checksum, below
  };
  // Worked example: Frame(Announce, 0, 300) is 01 01 2C, whose sum 0x2E gives the checksum 0xD1.
  frame[3] = Checksum(std::span(frame).first(3));
  return frame;
}

std::vector<std::uint8_t> LoopLinkFrames::Announce(int unitIndex, int keyCount) {
  return Frame(LoopLinkCommand::Announce, unitIndex, keyCount);
}

std::vector<std::uint8_t> LoopLinkFrames::Request(int unitIndex, int keyCount) {
  return Frame(LoopLinkCommand::Request, unitIndex, keyCount);
}

std::vector<std::uint8_t> LoopLinkFrames::CloseBlock(int unitIndex, int keyCount) {
  return Frame(LoopLinkCommand::CloseBlock, unitIndex, keyCount);
}

std::vector<std::uint8_t> LoopLinkFrames::EndUnit(int unitIndex, int keyCount) {
  return Frame(LoopLinkCommand::EndUnit, unitIndex, keyCount);
}

std::vector<std::uint8_t> LoopLinkFrames::TestRequest(int keyCount) {
  // Unit index 1 goes out as unit number 2.
  return Request(1, keyCount);
}

std::vector<std::uint8_t> LoopLinkFrames::DataBlock(std::span<const std::int32_t> keys,
                                                    int keyCount) {
  // A negative keyCount counts as 0, so the block is then a single checksum byte, 0 because
  // Checksum gives 0 for no bytes.
  const std::size_t count = static_cast<std::size_t>(std::max(keyCount, 0));
  std::vector<std::uint8_t> block(count + 1, 0x00);  // keys short of K stay 0
  const std::size_t given = std::min(count, keys.size());
  for (std::size_t k = 0; k < given; ++k) {
    // Values are clamped, not masked: -5 goes out as 0x00 and 300 as 0xFF, whereas Frame would
    // send 300 as 0x2C.
    block[k] = static_cast<std::uint8_t>(std::clamp<std::int32_t>(keys[k], 0, 0xFF));
  }
  block[count] = Checksum(std::span(block).first(count));
  return block;
}

std::span<const std::uint8_t> LoopLinkFrames::Acknowledgement(LoopLinkCommand command) {
  switch (command) {
    case LoopLinkCommand::Announce:
    case LoopLinkCommand::CloseBlock: return kShortAcknowledgement;
    case LoopLinkCommand::EndUnit: return kEndUnitAcknowledgement;
    case LoopLinkCommand::Request: break;
  }
  // Request, and any value outside the enumerators, gets an empty span, which ParseAcknowledgement
  // reports as Unexpected.
  return {};
}

LoopLinkAnswer LoopLinkFrames::ParseAcknowledgement(std::span<const std::uint8_t> received,
                                                    LoopLinkCommand command) {
  const std::span<const std::uint8_t> expected = Acknowledgement(command);
  if (expected.empty()) return LoopLinkAnswer::Unexpected;
  if (received.size() > expected.size()) return LoopLinkAnswer::Unexpected;
  // The size check above keeps this comparison within expected. For Announce, nothing or 00 gives
  // NeedMore, 00 FF gives Complete, and 00 00 gives Unexpected.
  if (!std::equal(received.begin(), received.end(), expected.begin())) {
    return LoopLinkAnswer::Unexpected;
  }
  return received.size() == expected.size() ? LoopLinkAnswer::Complete : LoopLinkAnswer::NeedMore;
}

LoopLinkAnswer LoopLinkFrames::ParseKeys(std::span<const std::uint8_t> received, int keyCount,
                                         std::vector<std::int32_t>& keys) {
  keys.clear();
  if (keyCount < 0) return LoopLinkAnswer::Unexpected;
  const std::size_t count = static_cast<std::size_t>(keyCount);
  // Exactly K bytes is still short: the checksum behind the keys has not come.
  if (received.size() <= count) return LoopLinkAnswer::NeedMore;
  // With K = 2 and AA 05 07 F3 received, values are 05 07 and the leading AA is ignored; 05 + 07 =
  // 0x0C, and 0xFF - 0x0C = 0xF3 matches the last byte, so the result is Complete. With K = 0, any
  // buffer ending in 00 is Complete.
  const std::span<const std::uint8_t> values = received.last(count + 1).first(count);
  if (Checksum(values) != received.back()) return LoopLinkAnswer::BadChecksum;
  // keys is filled only here, so every other answer leaves it empty after the clear above.
  keys.assign(values.begin(), values.end());
  return LoopLinkAnswer::Complete;
}

}  // namespace inkbridge
