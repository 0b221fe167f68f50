// The bridge's frames and parsers against the simulated console, which reads and writes the wire
// with its own code: what one side builds, the other must take.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "documents/InkKeyJob.h"
#include "platform/Clock.h"
#include "serial/LoopLinkFrames.h"
#include "sim/ManRciConsole.h"

namespace inkbridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Drives the bridge's frame builders and parsers straight into a console on a fake clock, so no
// port or thread is involved and time passes only through Advance.
class LoopLinkFramesAgainstConsoleTest : public ::testing::Test {
 protected:
  static constexpr int kKeys = 8;

  LoopLinkFramesAgainstConsoleTest() : job(JobVariant::ManLoopLink(), Settings(), clock) {}

  static JobSettings Settings() {
    JobSettings settings;
    settings.units = 6;
    settings.keysPerUnit = kKeys;
    // Front units are sent with their keys reversed.
    settings.reverseFrontSend = true;
    return settings;
  }

  // Sends bytes and collects what the console answers within waitMs, as the port would.
  Bytes Send(const Bytes& bytes, std::int64_t waitMs = 0) {
    // Advancing the fake clock by waitMs lets delayed answers come due before the output is taken;
    // with 0, only immediate answers are seen.
    console.Receive(bytes);
    clock.Advance(waitMs);
    return console.TakeOutput();
  }

  // One unit's write as the driver will run it; false at the first answer that is not complete.
  bool WriteUnit(int unit, int keyCount) {
    // GetUnitKeys gives the keys in the order they go out, reversed for front units, and their
    // count, which may be below keyCount; DataBlock pads the rest with zeros.
    std::array<std::int32_t, InkUnit::kMaxKeyEntries> keys{};
    const int count = job.GetUnitKeys(unit, keys);
    if (LoopLinkFrames::ParseAcknowledgement(Send(LoopLinkFrames::Announce(unit, keyCount)),
                                             LoopLinkCommand::Announce) != LoopLinkAnswer::Complete) {
      return false;
    }
    const Bytes block =
        LoopLinkFrames::DataBlock(std::span(keys).first(static_cast<std::size_t>(count)), keyCount);
    // The data block itself is not answered; any bytes back mean the console took it wrong.
    if (!Send(block).empty()) return false;
    if (LoopLinkFrames::ParseAcknowledgement(Send(LoopLinkFrames::CloseBlock(unit, keyCount)),
                                             LoopLinkCommand::CloseBlock) !=
        LoopLinkAnswer::Complete) {
      return false;
    }
    // The end of a unit is answered by two acknowledgements, which ParseAcknowledgement checks for
    // EndUnit.
    return LoopLinkFrames::ParseAcknowledgement(Send(LoopLinkFrames::EndUnit(unit, keyCount)),
                                                LoopLinkCommand::EndUnit) ==
           LoopLinkAnswer::Complete;
  }

  // Requests kKeys keys of one unit and parses what the console sends within waitMs.
  LoopLinkAnswer ReadUnit(int unit, std::vector<std::int32_t>& keys, std::int64_t waitMs = 0) {
    return LoopLinkFrames::ParseKeys(Send(LoopLinkFrames::Request(unit, kKeys), waitMs), kKeys,
                                     keys);
  }

  void FillUnit(int unit, std::vector<std::int32_t> values) {
    job.units[static_cast<std::size_t>(unit)].used = 1;
    job.units[static_cast<std::size_t>(unit)].keyCount = static_cast<int>(values.size());
    std::copy(values.begin(), values.end(), job.units[static_cast<std::size_t>(unit)].keyValues.begin());
  }

  FakeClock clock;
  InkKeyJob job;
  ManRciConsole console{kKeys, clock};
};

TEST_F(LoopLinkFramesAgainstConsoleTest, SixUnitJobLandsInTheConsoleUnits) {
  // Units 1 to 3 are front units.
  job.frontUnitCount = 3;
  for (int u = 0; u < 6; ++u) {
    FillUnit(u, {u * 10 + 1, u * 10 + 2, u * 10 + 3, 250, 0, u * 10 + 6, 7, 8});
  }
  // Unit 3 reverses only its three keys, giving 30, 20, 10, and is then padded to 30, 20, 10, 0,
  // 0, 0, 0, 0.
  FillUnit(2, {10, 20, 30});  // a short unit: padded with zeros
  // The console has a seventh unit, preset to 9s, which the job never writes.
  console.SetUnitKeys(6, Bytes{9, 9, 9, 9, 9, 9, 9, 9});

  for (int u = 0; u < 6; ++u) EXPECT_TRUE(WriteUnit(u, kKeys)) << "unit " << u + 1;

  EXPECT_EQ(console.UnitsWritten(), 6);
  // All six units are written, with no checksum, protocol or skipped-byte errors counted.
  EXPECT_EQ(console.ChecksumErrors() + console.ProtocolErrors() + console.BytesSkipped(), 0);
  // Front units go out in reverse key order, back units as they are.
  const Bytes expected[] = {
      {8, 7, 6, 0, 250, 3, 2, 1},     {8, 7, 16, 0, 250, 13, 12, 11},
      {30, 20, 10, 0, 0, 0, 0, 0},    {31, 32, 33, 250, 0, 36, 7, 8},
      {41, 42, 43, 250, 0, 46, 7, 8}, {51, 52, 53, 250, 0, 56, 7, 8},
  };
  for (int u = 0; u < 6; ++u) {
    const auto keys = console.UnitKeys(u);
    EXPECT_EQ(Bytes(keys.begin(), keys.end()), expected[u]) << "unit " << u + 1;
  }
  const auto untouched = console.UnitKeys(6);
  EXPECT_EQ(Bytes(untouched.begin(), untouched.end()), Bytes(8, 9));
}

TEST_F(LoopLinkFramesAgainstConsoleTest, ReadGivesTheConsoleKeysToTheJob) {
  // Two lead bytes go before every key answer, and ParseKeys reads past them.
  console.SetKeyAnswerLead(Bytes{0x00, 0xFF});
  for (int u = 0; u < 6; ++u) {
    const std::uint8_t b = static_cast<std::uint8_t>(u * 40);
    console.SetUnitKeys(u, Bytes{b, static_cast<std::uint8_t>(b + 1), 0, 255, 3, 4, 5, b});
  }
  for (int u = 0; u < 6; ++u) {
    std::vector<std::int32_t> keys;
    ASSERT_EQ(ReadUnit(u, keys), LoopLinkAnswer::Complete) << "unit " << u + 1;
    job.SetUnitKeys(u, keys, 1);
  }
  for (int u = 0; u < 6; ++u) {
    const InkUnit& unit = job.units[static_cast<std::size_t>(u)];
    EXPECT_EQ(unit.used, 1);
    ASSERT_EQ(unit.keyCount, kKeys);
    const auto expected = console.UnitKeys(u);
    for (int k = 0; k < kKeys; ++k) {
      EXPECT_EQ(unit.keyValues[static_cast<std::size_t>(k)], expected[static_cast<std::size_t>(k)])
          << "unit " << u + 1 << " key " << k + 1;
    }
  }
}

TEST_F(LoopLinkFramesAgainstConsoleTest, KeyCountAboveOneByteStillWritesWholeUnits) {
  // 300 keys go out as 0x2C in every frame, but the block carries all 300.
  ManRciConsole wide(300, clock);
  FillUnit(0, {1, 2, 3});
  // No front units, so the keys go out in their own order.
  job.frontUnitCount = 0;
  std::array<std::int32_t, InkUnit::kMaxKeyEntries> keys{};
  const int count = job.GetUnitKeys(0, keys);
  const Bytes frames[] = {LoopLinkFrames::Announce(0, 300),
                          LoopLinkFrames::DataBlock(std::span(keys).first(static_cast<std::size_t>(count)), 300),
                          LoopLinkFrames::CloseBlock(0, 300), LoopLinkFrames::EndUnit(0, 300)};
  Bytes answers;
  for (const Bytes& frame : frames) {
    wide.Receive(frame);
    const Bytes got = wide.TakeOutput();
    answers.insert(answers.end(), got.begin(), got.end());
  }
  // Two bytes each answer the announce and the close, none the block, and four the end of the
  // unit.
  EXPECT_EQ(answers, (Bytes{0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF}));
  // The three keys are padded with zeros to 300.
  Bytes expected(300, 0);
  expected[0] = 1;
  expected[1] = 2;
  expected[2] = 3;
  const auto stored = wide.UnitKeys(0);
  EXPECT_EQ(Bytes(stored.begin(), stored.end()), expected);
}

// Every misbehaviour of the console must reach the driver as an answer it cannot take.
TEST_F(LoopLinkFramesAgainstConsoleTest, EachMisbehaviourIsAFailedAnswer) {
  console.SetUnitKeys(0, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
  std::vector<std::int32_t> keys;

  console.SetFaults({.silent = true});
  // Silent: even after the 6000 ms of a read there is nothing to parse.
  EXPECT_EQ(ReadUnit(0, keys, 6000), LoopLinkAnswer::NeedMore);

  console.SetFaults({.answerDelayMs = 7000});
  EXPECT_EQ(ReadUnit(0, keys, 6000), LoopLinkAnswer::NeedMore);  // past the 6 s of a read
  // The delayed answer comes due once 7000 ms in all have passed.
  clock.Advance(1000);
  EXPECT_EQ(LoopLinkFrames::ParseKeys(console.TakeOutput(), kKeys, keys), LoopLinkAnswer::Complete);

  console.SetFaults({.corruptKeyChecksum = true});
  EXPECT_EQ(ReadUnit(0, keys), LoopLinkAnswer::BadChecksum);
  // A rejected answer leaves no keys behind.
  EXPECT_TRUE(keys.empty());

  console.SetFaults({.garbleAcknowledgements = true});
  EXPECT_EQ(LoopLinkFrames::ParseAcknowledgement(Send(LoopLinkFrames::Announce(0, kKeys)),
                                                 LoopLinkCommand::Announce),
            LoopLinkAnswer::Unexpected);

  // Fresh consoles for the dropped announce and the hang-up, so each fault starts from a new
  // console.
  ManRciConsole dropping(kKeys, clock);
  dropping.SetFaults({.dropAnnounces = 1});
  dropping.Receive(LoopLinkFrames::Announce(0, kKeys));
  // However long one waits, a dropped announce is never answered.
  clock.Advance(15000);
  EXPECT_EQ(LoopLinkFrames::ParseAcknowledgement(dropping.TakeOutput(), LoopLinkCommand::Announce),
            LoopLinkAnswer::NeedMore);
  // The retry of the same unit is heard.
  dropping.Receive(LoopLinkFrames::Announce(0, kKeys));
  EXPECT_EQ(LoopLinkFrames::ParseAcknowledgement(dropping.TakeOutput(), LoopLinkCommand::Announce),
            LoopLinkAnswer::Complete);

  ManRciConsole hanging(kKeys, clock);
  // With zero frames before hanging up, the first frame already ends the line, and no answer
  // comes.
  hanging.SetFaults({.hangUpAfterFrames = 0});
  hanging.Receive(LoopLinkFrames::Request(0, kKeys));
  EXPECT_TRUE(hanging.HungUp());
  EXPECT_EQ(LoopLinkFrames::ParseKeys(hanging.TakeOutput(), kKeys, keys), LoopLinkAnswer::NeedMore);
}

TEST_F(LoopLinkFramesAgainstConsoleTest, CorruptedBlockNeverReachesTheUnit) {
  // Every single-byte change of a good data block is caught by the console's own check.
  const std::vector<std::int32_t> values = {11, 22, 33, 44, 55, 66, 77, 88};
  const Bytes good = LoopLinkFrames::DataBlock(values, kKeys);
  // A fresh clock and console for each changed byte, so each run starts with zero units written
  // and zero checksum errors.
  for (std::size_t i = 0; i < good.size(); ++i) {
    FakeClock fresh;
    ManRciConsole target(kKeys, fresh);
    Bytes block = good;
    // Flipping bit 0x10 changes exactly one of the nine bytes, a key or the checksum.
    block[i] ^= 0x10;
    target.Receive(LoopLinkFrames::Announce(3, kKeys));
    target.Receive(block);
    target.Receive(LoopLinkFrames::CloseBlock(3, kKeys));
    target.Receive(LoopLinkFrames::EndUnit(3, kKeys));
    // The announce is answered, but after the bad block the close and the end are not; the block
    // is dropped and counted as one checksum error.
    EXPECT_EQ(LoopLinkFrames::ParseAcknowledgement(target.TakeOutput(), LoopLinkCommand::Announce),
              LoopLinkAnswer::Complete)
        << "only the announce is answered, byte " << i;
    EXPECT_EQ(target.UnitsWritten(), 0) << "byte " << i;
    EXPECT_EQ(target.ChecksumErrors(), 1) << "byte " << i;
  }
}

}  // namespace
}  // namespace inkbridge
