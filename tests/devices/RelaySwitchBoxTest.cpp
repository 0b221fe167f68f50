/*
 * Tests the relay switch box driver. Plain builders make the command texts and paths, and a check
 * decides which addresses are dotted. The box object writes each command to a file for a companion
 * program, starts that program through a ProcessLauncher and pauses on a Clock. FakeProcesses and
 * FakeClock count launches, ends and slept milliseconds, so nothing real starts or waits. Log
 * lines are gathered through a LogSink into Lines. Only the last test starts a real script as the
 * companion.
 */
#include "devices/RelaySwitchBox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

// Stands in for the process list: the companion runs once launched, unless told it never starts.
class FakeProcesses : public ProcessLauncher {
 public:
  struct Launched {
    std::string program;
    std::vector<std::string> arguments;
  };

  // While false, every Launch is recorded and then fails with -1 and a reason.
  bool startable = true;
  // Set by a successful Launch and cleared by End. IsRunning and FindByName see the companion only
  // while it is true.
  bool running = false;
  std::vector<Launched> launches;
  std::vector<std::pair<int, std::string>> ended;

  int Launch(std::string_view program, const std::vector<std::string>& arguments,
             std::string& reason) override {
    launches.push_back({std::string(program), arguments});
    if (!startable) {
      reason = "cannot start";
      return -1;
    }
    running = true;
    return kPid;
  }
  bool IsRunning(int pid) override { return running && pid == kPid; }
  // Answers only for the companion's name, with the one fake pid.
  std::vector<int> FindByName(std::string_view name) override {
    if (running && name == RelaySwitchBox::kCompanionName) return {kPid};
    return {};
  }
  // Records pid and executable, and every call succeeds.
  bool End(int pid, std::string_view executable, std::string&) override {
    ended.emplace_back(pid, std::string(executable));
    running = false;
    return true;
  }

  static constexpr int kPid = 4242;
};

struct Lines {
  std::vector<std::string> texts;
  // The sink captures this, so a Lines must outlive every box it is given to. The int argument is
  // dropped.
  LogSink Sink() {
    return [this](int, const std::string& text) { texts.push_back(text); };
  }
};

class RelaySwitchBoxTest : public ::testing::Test {
 protected:
  // Control is on and the relay ports are 1 and 2. The command folder lies inside the temporary
  // folder, so each command file lands there.
  SwitchBoxSettings Settings(int relayNumber = 4) {
    SwitchBoxSettings settings;
    settings.control = true;
    settings.relayNumber = relayNumber;
    settings.relayPort1 = 1;
    settings.relayPort2 = 2;
    settings.ip = "192.168.0.50";
    settings.companionPath = "/opt/NR/ColvanePerfect8/CVSwitchboxControl/VIZorevuVuzUdedori.exe";
    settings.commandFolder = dir / "NR/ColvanePerfect8/CVSwitchboxControl";
    return settings;
  }
  // A missing file reads as "<missing>", so a comparison shows that no file was written.
  std::string CommandFile() const {
    return FileSystem::Current()
        .ReadBytes(dir / "NR/ColvanePerfect8/CVSwitchboxControl/command.sbcmd")
        .value_or("<missing>");
  }

  TempFolder dir;
  FakeClock clock;
  FakeProcesses processes;
  Lines log;
};

TEST(RelaySwitchBoxCommands, RelayIndexAndPositionTextsPerBox) {
  struct Case {
    int relayNumber;
    int relayPort;
    int position;
    const char* want;
  };
  // With four relays the index is 4 minus the port and the position is inverted, so port 1 at
  // position 0 gives "3,1". With any other count the index is port minus 1 and the position is
  // kept, so three relays, port 2, position 1 give "1,1".
  const Case cases[] = {
      {4, 1, 0, "setrelaypos,3,1"},  // four relays: index counts down, positions inverted
      {4, 1, 1, "setrelaypos,3,0"},
      {4, 4, 0, "setrelaypos,0,1"},
      {4, 2, 1, "setrelaypos,2,0"},
      {2, 1, 0, "setrelaypos,0,0"},
      {2, 1, 1, "setrelaypos,0,1"},
      {2, 2, 0, "setrelaypos,1,0"},
      {3, 2, 1, "setrelaypos,1,1"},  // any other count is wired as the two-relay box
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RelaySwitchBox::PositionCommand(c.relayNumber, c.relayPort, c.position), c.want)
        << c.relayNumber << " relays, port " << c.relayPort << ", position " << c.position;
  }
  // Mode texts use the same index: four relays and port 1 give 3, and two relays and port 2 give
  // 1. Mode 1 becomes "e" and mode 0 becomes "s".
  EXPECT_EQ(RelaySwitchBox::ModeCommand(4, 1, 1), "setrelaymode,3,e");
  EXPECT_EQ(RelaySwitchBox::ModeCommand(2, 2, 0), "setrelaymode,1,s");
  EXPECT_EQ(RelaySwitchBox::CommandFileText("setrelaymode,1,s"), "<cmd>setrelaymode,1,s</cmd>");
}

// Each path joins a base, the suite folder and a fixed subfolder. Any ".." segment, with either
// slash, gives an empty path, and so does an empty base. Two dots inside a name such as
// "my..suite" are kept.
TEST(RelaySwitchBoxCommands, PathsStayInsideTheirFolders) {
  EXPECT_EQ(RelaySwitchBox::CompanionPath("/opt", "/NR/ColvanePerfect8/"),
            "/opt/NR/ColvanePerfect8/CVSwitchboxControl/VIZorevuVuzUdedori.exe");
  EXPECT_EQ(RelaySwitchBox::CommandFolder("/home/op/Documents", "/NR/ColvanePerfect8/"),
            "/home/op/Documents/NR/ColvanePerfect8/CVSwitchboxControl");
  for (const char* suite : {"/NR/../../tmp/", "\\NR\\..\\x\\", "/NR/x/..", "../"}) {
    EXPECT_EQ(RelaySwitchBox::CompanionPath("/opt", suite), "") << suite;
    EXPECT_EQ(RelaySwitchBox::CommandFolder("/home/op/Documents", suite), "") << suite;
  }
  EXPECT_EQ(RelaySwitchBox::CompanionPath("", "/NR/ColvanePerfect8/"), "")
      << "never relative to wherever the bridge was started";
  EXPECT_EQ(RelaySwitchBox::CompanionPath("/opt", "/NR/my..suite/"),
            "/opt/NR/my..suite/CVSwitchboxControl/VIZorevuVuzUdedori.exe");
}

// Four dot-separated decimal parts, each at most 255, are accepted, and leading zeros pass. Empty
// parts, a trailing dot, extra text, letters or signs are rejected.
TEST(RelaySwitchBoxCommands, OnlyDottedAddressesBecomeArguments) {
  for (const char* good : {"192.168.0.50", "0.0.0.0", "255.255.255.255", "10.0.0.001"}) {
    EXPECT_TRUE(RelaySwitchBox::IsDottedIpv4(good)) << good;
  }
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 8", "-h.1.2.3",
                          "1..2.3", "1.2.3.4;reboot", "1.2.3.", "a.b.c.d", "1234.1.1.1"}) {
    EXPECT_FALSE(RelaySwitchBox::IsDottedIpv4(bad)) << bad;
  }
}

TEST_F(RelaySwitchBoxTest, SwitchingToTheConsoleWritesTheCommandFileForTheCompanion) {
  RelaySwitchBox box(Settings(4), processes, clock, log.Sink());
  // The value comes first and the port second. Position 0 on port 1 of four relays writes index 3,
  // position 1. The first command launches the companion with the address and "8", and a single
  // 500 ms pause is taken.
  EXPECT_EQ(box.SetRelayPosition(0, 1), 1);
  EXPECT_EQ(CommandFile(), "<cmd>setrelaypos,3,1</cmd>");
  ASSERT_EQ(processes.launches.size(), 1u);
  EXPECT_EQ(processes.launches[0].program, Settings().companionPath);
  EXPECT_EQ(processes.launches[0].arguments, (std::vector<std::string>{"192.168.0.50", "8"}));
  EXPECT_EQ(clock.SleptMs(), 500);

  // Mode 0 on port 2 becomes index 2, "s".
  EXPECT_EQ(box.SetRelayMode(0, 2), 1);
  EXPECT_EQ(CommandFile(), "<cmd>setrelaymode,2,s</cmd>") << "each command replaces the last";
  EXPECT_EQ(processes.launches.size(), 1u) << "a running companion is not started again";
  EXPECT_EQ(FileSystem::Current().List(Settings().commandFolder).size(), 1u) << "no temporary left";
}

// On two relays, SwitchToConsole puts port 2 at position 0. SwitchToRest(true) puts port 2 at 1,
// and SwitchToRest(false) puts port 1 at 1.
TEST_F(RelaySwitchBoxTest, TwoRelayBoxAroundAConsoleAccess) {
  RelaySwitchBox box(Settings(2), processes, clock, log.Sink());
  EXPECT_EQ(box.SwitchToConsole(), 1);
  EXPECT_EQ(CommandFile(), "<cmd>setrelaypos,1,0</cmd>");
  EXPECT_EQ(box.SwitchToRest(true), 1);
  EXPECT_EQ(CommandFile(), "<cmd>setrelaypos,1,1</cmd>");
  EXPECT_EQ(box.SwitchToRest(false), 1);
  EXPECT_EQ(CommandFile(), "<cmd>setrelaypos,0,1</cmd>");
}

TEST_F(RelaySwitchBoxTest, NothingIsTouchedWhenTheBoxIsNotInUse) {
  SwitchBoxSettings demo = Settings();
  demo.demoMode = true;
  SwitchBoxSettings off = Settings();
  off.control = false;
  // Demo mode and control off run against the same fakes, so the checks after the loop cover both.
  // Every call reports 1, and nothing is launched, written, logged, ended or slept.
  for (const auto& settings : {demo, off}) {
    RelaySwitchBox box(settings, processes, clock, log.Sink());
    box.Start();
    EXPECT_EQ(box.SetRelayPosition(0, 1), 1);
    EXPECT_EQ(box.SetRelayMode(1, 2), 1);
    EXPECT_EQ(box.ConnectForSynchronisation(), 1);
    EXPECT_EQ(box.ReturnToRest(true), 1);
    box.Shutdown(true);
    EXPECT_FALSE(box.companionStarted());
  }
  EXPECT_FALSE(FileSystem::Current().Exists(Settings().commandFolder));
  EXPECT_TRUE(processes.launches.empty());
  EXPECT_TRUE(processes.ended.empty());
  EXPECT_TRUE(log.texts.empty());
  EXPECT_EQ(clock.SleptMs(), 0);
}

TEST_F(RelaySwitchBoxTest, CompanionThatNeverStartsIsTriedFourTimesAndReportedAsFailure) {
  processes.startable = false;
  RelaySwitchBox box(Settings(4), processes, clock, log.Sink());
  // Start tries four launches, and 3000 ms are slept between them. Each later command tries four
  // more and returns 0, but its file is written first.
  box.Start();
  EXPECT_FALSE(box.companionStarted());
  EXPECT_EQ(processes.launches.size(), 4u);
  EXPECT_EQ(clock.SleptMs(), 3000) << "four attempts one second apart";

  processes.launches.clear();
  EXPECT_EQ(box.SetRelayPosition(0, 1), 0) << "nobody will switch the relay";
  EXPECT_EQ(CommandFile(), "<cmd>setrelaypos,3,1</cmd>") << "written all the same";
  EXPECT_EQ(processes.launches.size(), 4u);
  EXPECT_FALSE(log.texts.empty());
}

// A Komori measurement with the companion missing: found out once, said once, and the relays'
// way back to rest neither tries again nor waits for a companion that is not there.
TEST_F(RelaySwitchBoxTest, AMissingCompanionIsFoundOutOncePerExchange) {
  processes.startable = false;
  RelaySwitchBox box(Settings(4), processes, clock, log.Sink());
  auto notStarted = [&] {
    return std::count_if(log.texts.begin(), log.texts.end(), [](const std::string& t) {
      return t.rfind("Switch box program not started", 0) == 0;
    });
  };

  // Connecting and returning to rest in one exchange try the launch only four times and sleep only
  // 3000 ms. The failure is logged once, between "pos on 3" and the rest lines. The rest lines end
  // with port 2, written at index 2 with position 1 inverted to 0.
  EXPECT_EQ(box.ConnectForSynchronisation(), 0);
  EXPECT_EQ(box.ReturnToRest(true), 0);
  EXPECT_EQ(processes.launches.size(), 4u);
  EXPECT_EQ(clock.SleptMs(), 3000) << "the four launch attempts, nothing more";
  EXPECT_EQ(notStarted(), 1);
  // The size is asserted first, so reading log.texts[1] stays in range.
  ASSERT_EQ(log.texts.size(), 6u);
  EXPECT_EQ(log.texts, (std::vector<std::string>{"pos on 3", log.texts[1], "pos res 0", "pos off",
                                                 "pos res 0", "pos res 0"}));
  EXPECT_EQ(CommandFile(), "<cmd>setrelaypos,2,0</cmd>") << "written all the same";

  // The next exchange looks again: the companion may be there by now.
  processes.startable = true;
  // Once launches can succeed, the next exchange tries again: one more launch, and both calls
  // return 1.
  EXPECT_EQ(box.SwitchToConsole(), 1);
  EXPECT_EQ(box.SwitchToRest(true), 1);
  EXPECT_EQ(processes.launches.size(), 5u);
  EXPECT_EQ(notStarted(), 1);
}

TEST_F(RelaySwitchBoxTest, AnAddressThatIsNoAddressNeverReachesTheCompanion) {
  SwitchBoxSettings settings = Settings();
  // An address with trailing text gives 0 with no launch at all. So does a companion path that was
  // emptied by a ".." segment.
  settings.ip = "10.0.0.1 --factory-reset";
  RelaySwitchBox box(settings, processes, clock, log.Sink());
  EXPECT_EQ(box.SetRelayPosition(0, 1), 0);
  EXPECT_TRUE(processes.launches.empty());

  settings = Settings();
  settings.companionPath = RelaySwitchBox::CompanionPath("/opt", "/NR/../../home/x/");
  RelaySwitchBox unsafe(settings, processes, clock, log.Sink());
  EXPECT_EQ(unsafe.SetRelayPosition(0, 1), 0);
  EXPECT_TRUE(processes.launches.empty());
}

TEST_F(RelaySwitchBoxTest, CommandFileThatCannotBeWrittenIsAFailure) {
  SwitchBoxSettings settings = Settings();
  // A plain file where the command folder should be.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "blocked", "x"));
  settings.commandFolder = dir / "blocked";
  RelaySwitchBox box(settings, processes, clock, log.Sink());
  // A plain file in place of the folder makes the write fail, and the call returns 0.
  EXPECT_EQ(box.SetRelayPosition(1, 1), 0);
}

TEST_F(RelaySwitchBoxTest, SynchronisationConnectsAndTheTimerReturnsTheRelays) {
  RelaySwitchBox box(Settings(4), processes, clock, log.Sink());
  // Connecting writes port 1 at index 3, position 1. The way back to rest logs three results of 1
  // and ends with port 2.
  EXPECT_EQ(box.ConnectForSynchronisation(), 1);
  EXPECT_EQ(CommandFile(), "<cmd>setrelaypos,3,1</cmd>");
  EXPECT_EQ(box.ReturnToRest(true), 1);
  EXPECT_EQ(CommandFile(), "<cmd>setrelaypos,2,0</cmd>") << "port 2 comes last";
  EXPECT_EQ(log.texts, (std::vector<std::string>{"pos on 3", "pos res 1", "pos off", "pos res 1",
                                                 "pos res 1"}));
}

TEST_F(RelaySwitchBoxTest, FailingReturnIsRetriedFiveTimes) {
  SwitchBoxSettings settings = Settings(2);
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "blocked", "x"));
  settings.commandFolder = dir / "blocked";
  RelaySwitchBox box(settings, processes, clock, log.Sink());
  // With the write always failing, the return is tried five times, which gives five "pos off" and
  // five "pos res 0" lines. The expected sleep is written as five 500 ms and four 100 ms pauses,
  // 2900 ms in all.
  EXPECT_EQ(box.ReturnToRest(false), 0);
  int offs = 0;
  int results = 0;
  for (const auto& text : log.texts) {
    offs += text == "pos off";
    results += text == "pos res 0";
  }
  EXPECT_EQ(offs, 5);
  EXPECT_EQ(results, 5);
  EXPECT_EQ(clock.SleptMs(), 5 * 500 + 4 * 100);
}

TEST_F(RelaySwitchBoxTest, ShutdownSetsTheModeAndEndsTheCompanion) {
  RelaySwitchBox box(Settings(4), processes, clock, log.Sink());
  box.Start();
  EXPECT_TRUE(box.companionStarted());
  // Shutdown sets the mode of port 1, then port 2, so the last file shows index 2. It ends the
  // companion by pid and path.
  box.Shutdown(true);
  EXPECT_EQ(CommandFile(), "<cmd>setrelaymode,2,s</cmd>") << "port 2 after port 1";
  ASSERT_EQ(processes.ended.size(), 1u);
  EXPECT_EQ(processes.ended[0].first, FakeProcesses::kPid);
  EXPECT_EQ(processes.ended[0].second, Settings().companionPath);
  EXPECT_FALSE(box.companionStarted());
}

// The whole road with real processes: a stand-in companion records the arguments it was given.
TEST_F(RelaySwitchBoxTest, RealCompanionGetsItsArgumentsAndIsEndedAtShutdown) {
  const std::string companionFolder = dir / "opt/NR/ColvanePerfect8/CVSwitchboxControl";
  ASSERT_TRUE(FileSystem::Current().CreateFolders(companionFolder));
  const std::string companion = companionFolder + "/VIZorevuVuzUdedori.exe";
  const std::string argsFile = dir / "args.txt";
  // The script writes each argument followed by "|" to a .tmp file and renames it, so the test
  // never reads a half-written file. It then sleeps, so it is still running when Shutdown ends it.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(
      companion, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + argsFile + ".tmp'\nmv '" + argsFile +
                     ".tmp' '" + argsFile + "'\nexec /bin/sleep 60\n"));
  ASSERT_EQ(::chmod(companion.c_str(), 0755), 0);

  SwitchBoxSettings settings = Settings(2);
  settings.companionPath = RelaySwitchBox::CompanionPath(dir / "opt", "/NR/ColvanePerfect8/");
  ASSERT_EQ(settings.companionPath, companion);
  // realClock paces the polling, and fastClock keeps the box's own pauses from really waiting.
  SystemClock realClock;
  FakeClock fastClock;
  ProcessLauncher launcher;
  RelaySwitchBox box(settings, launcher, fastClock, log.Sink());
  box.Start();
  ASSERT_TRUE(box.companionStarted()) << (log.texts.empty() ? "" : log.texts.back());

  // The test polls for the argument file for at most 1000 × 10 ms, 10 s.
  for (int i = 0; i < 1000 && !FileSystem::Current().Exists(argsFile); ++i) realClock.SleepMs(10);
  EXPECT_EQ(FileSystem::Current().ReadBytes(argsFile).value_or("<missing>"), "192.168.0.50|8|");

  box.Shutdown(false);
  EXPECT_FALSE(box.companionStarted()) << (log.texts.empty() ? "" : log.texts.back());
  // After Shutdown(false), no process with the companion's name is left.
  EXPECT_TRUE(launcher.FindByName(RelaySwitchBox::kCompanionName).empty());
}

}  // namespace
}  // namespace inkbridge
