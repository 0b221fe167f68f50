// The System 90 command cycle without a line: which command goes when, how answers move it on,
// and how it ends when the press does not play along.
#include "serial/Web90Cycle.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace inkbridge {
namespace {

using Web90Frames::Bytes;

constexpr int kMachine = 7;
constexpr int kKeys = 3;

Bytes Line(const Bytes& body) {
  return Web90Frames::Frame(body);
}

// The press's short acknowledgement of a command to unit id.
Bytes Ack(int unitId) {
  return Line({0, kMachine, static_cast<std::uint8_t>(unitId), 0, 0});
}

// A read answer for a pair: keys 10 + k upper, 20 + k lower, per-side values 31/32 and 41/42.
Bytes ReadAnswer(int unitId) {
  Bytes body = {0, kMachine, static_cast<std::uint8_t>(unitId), 0, 4 * kKeys + 12, 1, 1};
  for (int k = 0; k < kKeys; ++k) body.insert(body.end(), {0, static_cast<std::uint8_t>(10 + k)});
  body.insert(body.end(), {2, 1, 31, 3, 1, 32, 1, 2});
  for (int k = 0; k < kKeys; ++k) body.insert(body.end(), {0, static_cast<std::uint8_t>(20 + k)});
  body.insert(body.end(), {2, 2, 41, 3, 2, 42});
  return Line(body);
}

struct CycleBench {
  FakeClock clock{1773583509000};
  ActivityLog log{clock};
  Web90Cycle cycle{log, clock, Web90Timings{}};

  static Web90Cycle::Plan Plan(Web90Cycle::Mode mode, std::vector<Web90Pair> pairs) {
    Web90Cycle::Plan plan;
    plan.mode = mode;
    plan.machineId = kMachine;
    plan.keys = kKeys;
    plan.values.resize(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      plan.values[i].upperKeys = {static_cast<std::uint8_t>(100 + pairs[i].upper), 0, 0};
      plan.values[i].lowerKeys = {static_cast<std::uint8_t>(100 + pairs[i].lower), 0, 0};
    }
    plan.pairs = std::move(pairs);
    return plan;
  }

  // Plays a press that acknowledges every command (read state 1 with the full answer) until the
  // cycle ends; the (state, unit id) of each command, taken from the message itself.
  std::vector<std::pair<int, int>> Run(Web90Cycle::Mode mode, int limit = 100) {
    std::vector<std::pair<int, int>> sent;
    for (int n = 0; n < limit && cycle.status() == Web90Cycle::Status::kRunning; ++n) {
      const Bytes command = Web90Frames::Unstuff(cycle.Due());
      if (command.empty()) break;
      const int unitId = command[1];
      sent.emplace_back(StateOf(mode, command), unitId);
      const bool full = mode == Web90Cycle::Mode::kRead && command[3] == 3;
      cycle.FromPress(full ? ReadAnswer(unitId) : Ack(unitId));
    }
    return sent;
  }

  // Which state a command stands for, from its body.
  static int StateOf(Web90Cycle::Mode mode, const Bytes& m) {
    if (mode == Web90Cycle::Mode::kRead) return m[3] == 2 ? 0 : 1;
    if (m[3] == 3) return -1;  // 1, 3 and 5 look alike; the order tells them apart
    if (m[3] == 2 && m[5] == 't') return m[6] == 1 ? 0 : 2;
    if (m[3] == 2 && m[4] == 2 * kKeys + 7) return 4;
    if (m[3] == 2 && m[4] == 9) return m[8] == 2 ? 8 : 9;
    return -2;
  }
};

TEST(Web90CycleTest, PairsTakeTheUpperUnitAndTheOnePerfectorUnitsFurther) {
  struct Case {
    int units;
    int perfector;
    std::vector<std::pair<int, int>> pairs;
  };
  const Case cases[] = {
      {4, 2, {{0, 2}, {1, 3}}},
      {6, 3, {{0, 3}, {1, 4}, {2, 5}}},
      // Sides of different length: every unit is still in a pair.
      {6, 4, {{0, 4}, {1, 5}, {2, -1}, {3, -1}}},
      {3, 0, {{0, -1}, {1, -1}, {2, -1}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> got;
    for (const Web90Pair& p : Web90Pair::Of(c.units, c.perfector, {11, 12, 13, 14, 15, 16})) {
      got.emplace_back(p.upper, p.lower);
      EXPECT_EQ(p.unitId, 11 + (p.upper >= 0 ? p.upper : p.lower));
    }
    EXPECT_EQ(got, c.pairs) << c.units << " units, perfector " << c.perfector;
  }
}

TEST(Web90CycleTest, AWriteRunsSixStatesForEachPairInTurn) {
  CycleBench b;
  const auto pairs = Web90Pair::Of(4, 2, {11, 12, 13, 14});
  b.cycle.Begin(CycleBench::Plan(Web90Cycle::Mode::kWrite, pairs));
  const std::vector<std::pair<int, int>> expected = {{0, 11}, {-1, 11}, {2, 11}, {-1, 11},
                                                     {4, 11}, {8, 11},  {0, 12}, {-1, 12},
                                                     {2, 12}, {-1, 12}, {4, 12}, {8, 12}};
  EXPECT_EQ(b.Run(Web90Cycle::Mode::kWrite), expected);
  EXPECT_EQ(b.cycle.status(), Web90Cycle::Status::kDone);
  EXPECT_TRUE(b.cycle.Due().empty()) << "nothing goes after the end";
}

TEST(Web90CycleTest, AReadTakesEachPairsKeysAndValues) {
  CycleBench b;
  b.cycle.Begin(CycleBench::Plan(Web90Cycle::Mode::kRead, Web90Pair::Of(4, 2, {11, 12, 13, 14})));
  const std::vector<std::pair<int, int>> expected = {{0, 11}, {1, 11}, {0, 12}, {1, 12}};
  EXPECT_EQ(b.Run(Web90Cycle::Mode::kRead), expected);
  ASSERT_EQ(b.cycle.status(), Web90Cycle::Status::kDone);
  ASSERT_EQ(b.cycle.reads().size(), 2u);
  EXPECT_EQ(b.cycle.reads()[1].first, 1);
  EXPECT_EQ(b.cycle.reads()[1].second.lowerKeys, (std::vector<std::uint8_t>{20, 21, 22}));
  EXPECT_EQ(b.cycle.reads()[1].second.upperSide[1], 32);
}

TEST(Web90CycleTest, ACommandWaitsForTheConsolesMessageAndItsAnswer) {
  CycleBench b;
  b.cycle.Begin(CycleBench::Plan(Web90Cycle::Mode::kWrite, Web90Pair::Of(2, 1, {11, 12})));
  const Bytes poll = Line({0, 147, kMachine, 0, 0});
  b.cycle.FromConsole(std::span(poll).first(3));
  EXPECT_TRUE(b.cycle.Due().empty()) << "in the middle of a console message";
  b.cycle.FromConsole(std::span(poll).subspan(3));
  EXPECT_TRUE(b.cycle.Due().empty()) << "the console's message has no answer yet";
  // The door's signal is no answer to anybody.
  const Bytes door = {'O', 'D', '1', 0x0D};
  EXPECT_EQ(b.cycle.FromPress(door), std::vector<Bytes>{door});
  EXPECT_TRUE(b.cycle.Due().empty());
  b.cycle.FromPress(Line({0, kMachine, 147, 0, 0}));
  EXPECT_FALSE(b.cycle.Due().empty());

  // A console that stops in the middle of a message holds the line only so long; an unanswered
  // console message too.
  CycleBench quiet;
  quiet.cycle.Begin(CycleBench::Plan(Web90Cycle::Mode::kWrite, Web90Pair::Of(2, 1, {11, 12})));
  quiet.cycle.FromConsole(std::span(poll).first(3));
  quiet.clock.Advance(999);
  EXPECT_TRUE(quiet.cycle.Due().empty());
  quiet.clock.Advance(1);
  EXPECT_FALSE(quiet.cycle.Due().empty());
}

TEST(Web90CycleTest, ASilentPressIsAskedFiveTimesThenTheCycleFails) {
  CycleBench b;
  b.cycle.Begin(CycleBench::Plan(Web90Cycle::Mode::kWrite, Web90Pair::Of(2, 1, {11, 12})));
  const Bytes first = b.cycle.Due();
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(b.cycle.Due().empty()) << "outstanding";
  EXPECT_EQ(b.cycle.NextLookMs(), 50);
  int sent = 1;
  for (int n = 0; n < 10 && b.cycle.status() == Web90Cycle::Status::kRunning; ++n) {
    b.clock.Advance(1000);
    const Bytes again = b.cycle.Due();
    if (again.empty()) continue;
    EXPECT_EQ(again, first);
    ++sent;
  }
  EXPECT_EQ(sent, 5);
  EXPECT_EQ(b.cycle.status(), Web90Cycle::Status::kFailed);
  EXPECT_EQ(b.cycle.failure(), "The press did not answer command 0 for u 1 (sent 5 times)");
  EXPECT_EQ(b.cycle.NextLookMs(), -1);
}

TEST(Web90CycleTest, MoreThanTenRefusedAnswersInARowEndTheCycle) {
  struct Case {
    std::string name;
    Bytes wrong;
    int refusals;
    Web90Cycle::Status status;
  };
  Bytes badSum = Ack(11);
  badSum[badSum.size() - 2] ^= 1;
  const Case cases[] = {
      {"another unit, ten times", Ack(12), 10, Web90Cycle::Status::kRunning},
      {"another unit, eleven times", Ack(12), 11, Web90Cycle::Status::kFailed},
      {"a wrong sum, eleven times", badSum, 11, Web90Cycle::Status::kFailed},
  };
  for (const Case& c : cases) {
    CycleBench b;
    b.cycle.Begin(CycleBench::Plan(Web90Cycle::Mode::kWrite, Web90Pair::Of(2, 1, {11, 12})));
    ASSERT_FALSE(b.cycle.Due().empty());
    for (int n = 0; n < c.refusals; ++n) b.cycle.FromPress(c.wrong);
    EXPECT_EQ(b.cycle.status(), c.status) << c.name;
    if (c.status == Web90Cycle::Status::kRunning) {
      // The right answer still counts, and the cycle goes on to state 1.
      b.cycle.FromPress(Ack(11));
      const Bytes next = Web90Frames::Unstuff(b.cycle.Due());
      ASSERT_GT(next.size(), 3u) << c.name;
      EXPECT_EQ(next[3], 3) << c.name;
    }
  }
}

TEST(Web90CycleTest, AnAbandonedCycleSendsNothingMore) {
  CycleBench b;
  b.cycle.Begin(CycleBench::Plan(Web90Cycle::Mode::kRead, Web90Pair::Of(2, 1, {11, 12})));
  ASSERT_FALSE(b.cycle.Due().empty());
  b.cycle.Abandon("given up");
  EXPECT_EQ(b.cycle.status(), Web90Cycle::Status::kFailed);
  EXPECT_EQ(b.cycle.failure(), "given up");
  b.clock.Advance(5000);
  EXPECT_TRUE(b.cycle.Due().empty());
  // A late answer changes nothing.
  b.cycle.FromPress(Ack(11));
  EXPECT_EQ(b.cycle.status(), Web90Cycle::Status::kFailed);
}

}  // namespace
}  // namespace inkbridge
