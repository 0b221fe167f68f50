// The simulated KBA console read with hand-made bytes: it must understand the wire by itself.
#include "sim/KbaConsole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sim/KbaTcpConsole.h"

namespace inkbridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a zero-filled record of length bytes: 7F, then 0x33 plus the unit index (0x35 for unit
// 2), 05 at byte 4, the pair count at byte 5, and the differences copied in from byte 7 on.
Bytes KeyData(int unit, int pairs, const Bytes& differences, std::size_t length) {
  Bytes out(length, 0);
  out[0] = 0x7F;
  out[1] = static_cast<std::uint8_t>(0x33 + unit);
  out[4] = 0x05;
  out[5] = static_cast<std::uint8_t>(pairs);
  std::copy(differences.begin(), differences.end(), out.begin() + 7);
  return out;
}

// Each difference is two bytes, low byte first, read as signed: FB FF is -5, so 50 becomes 45; 05
// 00 is +5, so 45 becomes 50; and 01 00 turns 0 into 1.
TEST(KbaConsoleTest, DensitronicAppliesDifferencesAtOnceAndColortronicWhenTheUnitIsSet) {
  FakeClock clock;
  KbaConsole densitronic(false, false, 3, clock);
  densitronic.SetKeys(0, {50, 45, 0});
  densitronic.Receive(2, KeyData(0, 70, {0xFB, 0xFF, 0x05, 0x00, 0x01, 0x00}, 147));
  EXPECT_EQ(densitronic.Keys(0), (std::vector<int>{45, 50, 1}));
  EXPECT_EQ(densitronic.ProtocolErrors(), 0);

  KbaConsole colortronic(true, false, 3, clock);
  colortronic.SetKeys(2, {10, 10, 10});
  const Bytes select = {0x7F, 0x18, 0, 0, 0, 3};
  const Bytes set = {0x7F, 0x16, 0, 0, 0, 3};
  colortronic.Receive(2, Bytes{0x7F, 0x15, 0, 0, 0, 1});
  colortronic.Receive(2, select);
  // The record's +2 for the first key is held back: the keys stay unchanged until the set frame
  // below arrives.
  colortronic.Receive(2, KeyData(2, 40, {0x02, 0x00}, 88));
  EXPECT_EQ(colortronic.Keys(2), (std::vector<int>{10, 10, 10}));
  colortronic.Receive(2, Bytes{0x7F, 0x15, 0, 0, 0, 0});
  colortronic.Receive(2, set);
  EXPECT_EQ(colortronic.Keys(2), (std::vector<int>{12, 10, 10}));
  EXPECT_EQ(colortronic.ProtocolErrors(), 0);
  // A set without data, and data for a unit not selected, are out of sequence.
  colortronic.Receive(2, set);
  // Key data for unit 4 while unit 2 was selected; together with the bare set above, it raises the
  // error count from 0 to 2.
  colortronic.Receive(2, KeyData(4, 40, {}, 88));
  EXPECT_EQ(colortronic.ProtocolErrors(), 2);
}

TEST(KbaConsoleTest, TcpMessagesArrivingInPiecesAreTakenWholeAndAnsweredFramed) {
  FakeClock clock;
  KbaConsole console(false, true, 2, clock);
  console.SetKeys(1, {33, 44});
  KbaTcpConsole stream(console);
  Bytes read(22, 0);
  read[3] = 10;
  read[7] = 2;
  const Bytes payload = {0x7F, 0x20, 0, 0, 0, 1, 5};
  std::copy(payload.begin(), payload.end(), read.begin() + 11);
  // Splitting after nine bytes cuts inside the eleven-byte header, so nothing may be answered
  // until the rest arrives.
  stream.Receive(Bytes(read.begin(), read.begin() + 9));
  EXPECT_TRUE(stream.TakeOutput().empty());
  stream.Receive(Bytes(read.begin() + 9, read.end()));
  const Bytes out = stream.TakeOutput();
  // Header, then the record: 7F 20, nine more bytes, then 70 key pairs (missing keys FF FF).
  ASSERT_EQ(out.size(), 11u + 11u + 140u);
  EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 13), (Bytes{0, 0, 0, 2, 0, 0, 0, 0x7F, 0x20}));
  EXPECT_EQ(Bytes(out.begin() + 22, out.begin() + 28), (Bytes{33, 0, 44, 0, 0xFF, 0xFF}));
  EXPECT_EQ(stream.FramingErrors(), 0);

  // Twenty-two bytes of AB do not frame as a message and count as one framing error.
  Bytes garbage(22, 0xAB);
  stream.Receive(garbage);
  EXPECT_EQ(stream.FramingErrors(), 1);
}

}  // namespace
}  // namespace inkbridge
