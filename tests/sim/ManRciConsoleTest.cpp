/*
 * Drives the simulated MAN RCI console with hand-written frames against a fake clock, feeding
 * bytes through Receive and collecting replies with TakeOutput. Each frame ends with the
 * complement of the sum of its other bytes, so 02 01 03 sums to 06 and closes with F9. Wire unit
 * numbers map to key index number minus one, so SetUnitKeys(0, ...) serves unit 1 and UnitKeys(1)
 * shows unit 2. The tests cover key requests, the announce, block, close and end write sequence,
 * byte-wise arrival, recovery after noise, refused frames and the fault switches.
 */
#include "sim/ManRciConsole.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/Clock.h"

namespace inkbridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A console of three keys per unit, spoken to with frames written out by hand.
class ManRciConsoleTest : public ::testing::Test {
 protected:
  ManRciConsoleTest() { console.SetUnitKeys(0, Bytes{10, 20, 30}); }

  // Feeds one piece and takes whatever answer is due now; with a delay fault, the answer may still
  // be queued.
  Bytes Exchange(const Bytes& sent) {
    console.Receive(sent);
    return console.TakeOutput();
  }
  Bytes UnitKeys(int index) const {
    const auto keys = console.UnitKeys(index);
    return Bytes(keys.begin(), keys.end());
  }

  // Unit 2 of a three-key press: announce, block 05 06 07, close, end.
  const Bytes announce_ = {0x01, 0x02, 0x03, 0xF9};
  const Bytes block_ = {0x05, 0x06, 0x07, 0xED};
  const Bytes close_ = {0x03, 0x02, 0x03, 0xF7};
  const Bytes end_ = {0x25, 0x02, 0x03, 0xD5};
  const Bytes requestUnit1_ = {0x02, 0x01, 0x03, 0xF9};
  const Bytes keysOfUnit1_ = {0x0A, 0x14, 0x1E, 0xC3};
  const Bytes ack_ = {0x00, 0xFF};
  const Bytes endAck_ = {0x00, 0xFF, 0x00, 0xFF};

  FakeClock clock;
  ManRciConsole console{3, clock};
};

TEST_F(ManRciConsoleTest, AnswersAKeyRequestWithTheKeysAndTheirChecksum) {
  EXPECT_EQ(Exchange(requestUnit1_), keysOfUnit1_);

  console.SetKeyAnswerLead(Bytes{0x00, 0xFF});
  EXPECT_EQ(Exchange(requestUnit1_), (Bytes{0x00, 0xFF, 0x0A, 0x14, 0x1E, 0xC3}));
  // An untouched unit holds zeros: their checksum is FF.
  console.SetKeyAnswerLead({});
  EXPECT_EQ(Exchange({0x02, 0x0C, 0x03, 0xEE}), (Bytes{0x00, 0x00, 0x00, 0xFF}));
}

TEST_F(ManRciConsoleTest, WritesAUnitOnlyWhenItsWriteEnds) {
  EXPECT_EQ(Exchange(announce_), ack_);
  EXPECT_EQ(Exchange(block_), Bytes{});
  EXPECT_EQ(Exchange(close_), ack_);
  EXPECT_EQ(UnitKeys(1), (Bytes{0, 0, 0}));
  EXPECT_EQ(Exchange(end_), endAck_);
  EXPECT_EQ(UnitKeys(1), (Bytes{5, 6, 7}));
  EXPECT_EQ(console.UnitsWritten(), 1);
  // Four frames were sent, yet the count of frames taken is one short of that.
  EXPECT_EQ(console.FramesTaken(), 3);
  EXPECT_EQ(console.ChecksumErrors() + console.ProtocolErrors() + console.BytesSkipped(), 0);
}

TEST_F(ManRciConsoleTest, BytesMayArriveInAnyPieces) {
  Bytes all = announce_;
  for (const Bytes* part : {&block_, &close_, &end_}) all.insert(all.end(), part->begin(), part->end());
  Bytes out;
  for (std::uint8_t byte : all) {
    console.Receive(Bytes{byte});
    const Bytes got = console.TakeOutput();
    out.insert(out.end(), got.begin(), got.end());
  }
  // Acknowledgements for announce and close, then the two-acknowledgement answer to end: eight
  // bytes, the same as when the frames arrive whole.
  EXPECT_EQ(out, (Bytes{0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF}));
  EXPECT_EQ(UnitKeys(1), (Bytes{5, 6, 7}));
}

TEST_F(ManRciConsoleTest, FindsTheNextFrameAfterNoise) {
  // Line noise, then a stray 02 whose checksum does not fit.
  Bytes noisy = {0x55, 0x00, 0xFF, 0x02};
  noisy.insert(noisy.end(), requestUnit1_.begin(), requestUnit1_.end());
  EXPECT_EQ(Exchange(noisy), keysOfUnit1_);
  // The three noise bytes and the stray 02 are the four skipped before 02 01 03 F9 is recognised.
  EXPECT_EQ(console.BytesSkipped(), 4);
}

TEST_F(ManRciConsoleTest, RejectsWhatItsOwnChecksOrTheSequenceRefuse) {
  // Unit 13 and unit 0 carry correct checksums, so only the unit range refuses them; a key count
  // of 4 is refused because this console has 3 keys.
  const struct {
    const char* name;
    std::vector<Bytes> sent;
    Bytes expectedOut;
  } cases[] = {
      {"frame checksum wrong", {{0x02, 0x01, 0x03, 0xF8}}, {}},
      {"unit 13", {{0x02, 0x0D, 0x03, 0xED}}, {}},
      {"unit 0", {{0x02, 0x00, 0x03, 0xFA}}, {}},
      {"key count of another press", {{0x02, 0x01, 0x04, 0xF8}}, {}},
      {"block checksum wrong: close and end unanswered",
       {announce_, {0x05, 0x06, 0x07, 0xEC}, close_, end_}, ack_},
      {"close without a block", {close_}, {}},
      {"end without a close", {announce_, block_, end_}, ack_},
      {"close for another unit", {announce_, block_, {0x03, 0x01, 0x03, 0xF8}, end_}, ack_},
  };
  // Each case gets a fresh console and clock, so one case's half-finished write or error counts
  // cannot carry into the next.
  for (const auto& c : cases) {
    FakeClock freshClock;
    ManRciConsole fresh(3, freshClock);
    Bytes out;
    for (const Bytes& frame : c.sent) {
      fresh.Receive(frame);
      const Bytes got = fresh.TakeOutput();
      out.insert(out.end(), got.begin(), got.end());
    }
    EXPECT_EQ(out, c.expectedOut) << c.name;
    EXPECT_EQ(fresh.UnitsWritten(), 0) << c.name;
    EXPECT_EQ(fresh.UnitKeys(1)[0], 0) << c.name;
    EXPECT_GT(fresh.ChecksumErrors() + fresh.ProtocolErrors(), 0) << c.name;
  }
}

TEST_F(ManRciConsoleTest, LateAnswersWaitForTheClock) {
  // Moving the clock off zero first shows that the due time is relative to now, not an absolute
  // 3000.
  clock.Advance(1000);
  console.SetFaults({.answerDelayMs = 3000});
  console.Receive(requestUnit1_);
  ASSERT_TRUE(console.NextOutputMs().has_value());
  EXPECT_EQ(*console.NextOutputMs(), clock.SteadyMs() + 3000);
  clock.Advance(2999);
  EXPECT_EQ(console.TakeOutput(), Bytes{});
  clock.Advance(1);
  EXPECT_EQ(console.TakeOutput(), keysOfUnit1_);
  EXPECT_FALSE(console.NextOutputMs().has_value());
}

TEST_F(ManRciConsoleTest, SilentConsoleHearsAndSaysNothing) {
  console.SetFaults({.silent = true});
  for (const Bytes* frame : {&requestUnit1_, &announce_, &block_, &close_, &end_}) {
    EXPECT_EQ(Exchange(*frame), Bytes{});
  }
  // A silent console does not even count frames, and the write sequence leaves unit 2 at zero.
  EXPECT_EQ(console.FramesTaken(), 0);
  EXPECT_EQ(UnitKeys(1), (Bytes{0, 0, 0}));
}

TEST_F(ManRciConsoleTest, DroppedAnnouncesAreLostThenTheConsoleAnswersAgain) {
  console.SetFaults({.dropAnnounces = 2});
  EXPECT_EQ(Exchange(announce_), Bytes{});
  EXPECT_EQ(Exchange(announce_), Bytes{});
  // The third announce is the first to get through, and the write then completes as normal.
  EXPECT_EQ(Exchange(announce_), ack_);
  EXPECT_EQ(Exchange(block_), Bytes{});
  EXPECT_EQ(Exchange(close_), ack_);
  EXPECT_EQ(Exchange(end_), endAck_);
  EXPECT_EQ(UnitKeys(1), (Bytes{5, 6, 7}));
}

TEST_F(ManRciConsoleTest, WrongAnswersWhenToldTo) {
  console.SetFaults({.corruptKeyChecksum = true, .garbleAcknowledgements = true});
  const Bytes keys = Exchange(requestUnit1_);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(Bytes(keys.begin(), keys.end() - 1), (Bytes{0x0A, 0x14, 0x1E}));
  EXPECT_NE(keys.back(), 0xC3);
  // Garbled acknowledgements swap 00 FF for FF 00, in the single and the doubled form alike.
  EXPECT_EQ(Exchange(announce_), (Bytes{0xFF, 0x00}));
  Exchange(block_);
  Exchange(close_);
  EXPECT_EQ(Exchange(end_), (Bytes{0xFF, 0x00, 0xFF, 0x00}));
}

TEST_F(ManRciConsoleTest, HangsUpAfterTheGivenFramesAndDropsWhatWasQueued) {
  console.SetFaults({.answerDelayMs = 100, .hangUpAfterFrames = 1});
  console.Receive(requestUnit1_);
  EXPECT_FALSE(console.HungUp());
  console.Receive(announce_);
  EXPECT_TRUE(console.HungUp());
  clock.Advance(1000);
  // The key answer queued with a 100 ms delay never leaves once the second frame has hung the
  // console up.
  EXPECT_EQ(console.TakeOutput(), Bytes{});
  EXPECT_FALSE(console.NextOutputMs().has_value());
  EXPECT_EQ(Exchange(requestUnit1_), Bytes{});

  ManRciConsole other(3, clock);
  other.HangUp();
  EXPECT_TRUE(other.HungUp());
  other.Receive(requestUnit1_);
  EXPECT_EQ(other.TakeOutput(), Bytes{});
}

}  // namespace
}  // namespace inkbridge
