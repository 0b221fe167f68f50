// A DemoMode bridge fed what a shop floor may produce: files nested too deep or grown too large,
// the suite's copy names made links to other files, and a flood of jobs and scan requests ended by
// SIGTERM. The bridge stays up, answers what it cannot read as failed, harms no file it was not
// given, and ends when told.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DemoBridgeTest.h"
#include "exchange/KeepAliveFile.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "sim/BackgroundSimulator.h"
#include "sim/ManRciConsole.h"

namespace inkbridge {
namespace {

using test::LogHasWithin;
using test::SourceFile;
using test::TransferResult;
using test::WaitSeconds;

// An element opened depth times and never closed: a parser that recurses per level runs out of
// stack long before the end.
std::string Nested(const std::string& open, int depth) {
  std::string text;
  text.reserve(open.size() * static_cast<std::size_t>(depth));
  for (int i = 0; i < depth; ++i) text += open;
  return text;
}

class HostileInputEndToEndTest : public test::DemoBridgeTest {
 protected:
  explicit HostileInputEndToEndTest(DemoPress press = DemoPress::kDemoMode)
      : DemoBridgeTest(press) {}

  // Drops a job under name and returns the answer the suite gets for it.
  std::string Answer(const std::string& name, const std::string& text) {
    FileSystem::Current().DeleteFile(Status());
    if (!test::Drop(demo.PresetFolder() + "/" + name, text)) return "<not dropped>";
    if (!WaitSeconds([&] { return FileSystem::Current().Exists(Status()); }, 30)) {
      return bridge.Running() ? "<no answer>" : "<the bridge ended>";
    }
    return TransferResult(Status());
  }

  // The suite's own folder in its documents: config.cfg and pressconnection.xml lie there.
  std::string SuiteFolder() const { return demo.Documents() + "/NR/ColvanePerfect8/"; }
};

// Jobs that must be read: DemoMode only previews a job, so these run against a simulated MAN RCI
// console on the folder's serial port.
class HostileJobEndToEndTest : public HostileInputEndToEndTest {
 protected:
  HostileJobEndToEndTest() : HostileInputEndToEndTest(DemoPress::kSimulatedConsole) {}

  void SetUp() override {
    HostileInputEndToEndTest::SetUp();
    std::string reason;
    ASSERT_TRUE(simulator.StartOnTerminal(demo.ConsolePortLink(), reason)) << reason;
  }

  ManRciConsole console{34, Clock::System()};
  BackgroundSimulator simulator{console};
};

TEST_F(HostileJobEndToEndTest, JobsTooDeepOrTooLargeAreAnsweredNotOkAndTheLoopGoesOn) {
  struct Case {
    const char* name;
    std::string text;
    std::string logged;
  };
  std::string wide = "<JDF>";
  for (int i = 0; i < 300000; ++i) wide += "<e/>";
  wide += "</JDF>";
  // A real job, padded past the size limit of 16 MB.
  const std::string huge = preset + std::string((16u << 20) + 1024u, ' ');
  // The first two never pass as a whole document (the parser gives up on them), the third is
  // refused unread; each is a failed load whose line names it.
  const Case cases[] = {
      {"deep.xml", Nested("<a>", 100000), "deep.xml"},
      {"wide.xml", wide, "wide.xml"},
      {"huge.xml", huge, "Load - file too large! " + std::to_string(huge.size())},
  };

  StartBridge();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Answer(c.name, c.text), "NOTOK");
    EXPECT_TRUE(WaitSeconds(
        [&] {
          const auto lines = test::LogTexts(Logs());
          return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find("Load file failed!") != std::string::npos &&
                   line.find(c.logged) != std::string::npos;
          });
        },
        5))
        << c.logged;
    EXPECT_TRUE(WaitSeconds(
        [&] { return !FileSystem::Current().Exists(demo.PresetFolder() + "/" + c.name); }, 10))
        << "deleted once answered";
    const auto archived = FileSystem::Current().List(Logs(), std::string("*_") + c.name);
    ASSERT_EQ(archived.size(), 1u) << "archived";
    EXPECT_EQ(FileSystem::Current().ReadBytes(Logs() + "/" + archived[0].name).value_or("").size(),
              c.text.size());
    // The next job goes through as usual.
    EXPECT_EQ(Answer("next.xml", preset), "OK");
  }
  EXPECT_EQ(bridge.Stop(), 0);
}

TEST_F(HostileJobEndToEndTest, AKeyStatusFileNestedTooDeepLeavesEveryKeySettable) {
  // The keys last read from the press say which keys a job may set; this file says nothing.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(demo.Path("exchange/currentjob/currentkeys.xml"),
                                               Nested("<InkZoneProfile>", 100000)));
  StartBridge();
  EXPECT_EQ(Answer("job.xml", preset), "OK");
  EXPECT_TRUE(
      LogHasWithin(Logs(), "Load keys status failed ... Set default 1 for keys status!", 5));
  EXPECT_EQ(Answer("next.xml", preset), "OK");
  EXPECT_EQ(bridge.Stop(), 0);
}

// A System 90 loop, which rewrites its keep-alive file for the suite, given a preset and a scan
// request every 100 ms, then SIGTERM: the keep-alive file keeps its period all the while (the
// jobs themselves wait while their folder keeps changing), and the bridge ends once the exchange
// in progress is done, whatever is still queued.
TEST_F(HostileInputEndToEndTest, AFloodOfJobsKeepsTheKeepAliveAndGivesWayToAStop) {
  ASSERT_TRUE(IniFile(demo.Path("CVLoopMAN.ini")).WriteString("GENERAL", "System", "MAN LoopWeb"));
  const std::string keepAlive = demo.CommandsFolder() + "/" + std::string(KeepAliveFile::kName);
  StartBridge();
  ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(keepAlive); }, 20));

  // Generous for a loaded machine, yet far below a loop that starves its timers.
  constexpr auto kLongestAge = std::chrono::milliseconds(3 * KeepAliveFile::kIntervalMs);
  auto oldest = std::chrono::milliseconds(0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
    ASSERT_TRUE(test::Drop(demo.PresetFolder() + "/job" + std::to_string(n) + ".xml", preset));
    ASSERT_TRUE(test::Drop(demo.ScanRequestFolder() + "/Scan.xml", "<Scan/>"));
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(keepAlive, ec);
    if (!ec) {
      oldest = std::max(oldest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::filesystem::file_time_type::clock::now() - written));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_LE(oldest.count(), kLongestAge.count()) << "the keep-alive file went unwritten";

  // -1: still running 10 s after SIGTERM (it is killed then).
  EXPECT_EQ(bridge.Stop(10), 0) << "the stop waited behind the queued jobs";
}

// What the suite's folder holds before the bridge starts, and the line of `inkbridge config` on
// the file the case is about, which shows the bridge looked where the file lies.
struct SuiteFolderCase {
  const char* name;
  std::function<void(const std::string& suiteFolder, const std::string& elsewhere)> lay;
  const char* file;
  const char* configSays;
};

// The end of the line of `inkbridge config` output that begins with name.
std::string ConfigLineEnd(const std::string& output, const std::string& name) {
  const std::size_t at = output.find("\n" + name + " ");
  if (at == std::string::npos) return "<no line for " + name + ">";
  const std::size_t end = output.find('\n', at + 1);
  const std::string line = output.substr(at + 1, end - at - 1);
  const std::size_t open = line.rfind('(');
  return open == std::string::npos ? line : line.substr(open);
}

void PrintTo(const SuiteFolderCase& c, std::ostream* out) {
  *out << c.name;
}

class SuiteFolderEndToEndTest : public HostileInputEndToEndTest,
                                public ::testing::WithParamInterface<SuiteFolderCase> {};

TEST_P(SuiteFolderEndToEndTest, TheBridgeStartsAndTheFileALinkLedToIsUnchanged) {
  const std::string elsewhere = dir / "elsewhere.txt";
  ASSERT_TRUE(FileSystem::Current().WriteBytes(elsewhere, "not the suite's"));
  ASSERT_TRUE(FileSystem::Current().CreateFolders(SuiteFolder()));
  // config.cfg moves the current-job folder into the suite's application data.
  ASSERT_TRUE(FileSystem::Current().CreateFolders(demo.ApplicationData() +
                                                  "/NR/ColvanePerfect8/currentjob"));
  GetParam().lay(SuiteFolder(), elsewhere);

  StartBridge();
  EXPECT_EQ(Answer("job.xml", preset), "OK");
  EXPECT_EQ(bridge.Stop(), 0);
  EXPECT_EQ(FileSystem::Current().ReadBytes(elsewhere).value_or(""), "not the suite's");

  const test::CommandResult config =
      test::RunInkbridge(demo.folder(), "config", test::SuiteEnvironment(demo));
  EXPECT_EQ(ConfigLineEnd(config.out, GetParam().file),
            std::string("(") + GetParam().configSays + ")")
      << config.out;
}

void Link(const std::string& target, const std::string& link) {
  std::error_code ec;
  std::filesystem::create_symlink(target, link, ec);
  ASSERT_FALSE(ec) << link << ": " << ec.message();
}

void Write(const std::string& path, const std::string& text) {
  ASSERT_TRUE(FileSystem::Current().WriteBytes(path, text)) << path;
}

INSTANTIATE_TEST_SUITE_P(
    HostileSuiteFiles, SuiteFolderEndToEndTest,
    ::testing::Values(SuiteFolderCase{"DeepPressConnection",
                                      [](const std::string& suite, const std::string&) {
                                        Write(suite + "pressconnection.xml",
                                              "<PressConnection>" +
                                                  Nested("<Press Units=\"4\">", 100000));
                                      },
                                      "pressconnection.xml", "does not parse, ignored"},
                      SuiteFolderCase{"ConfigCopyALink",
                                      [](const std::string& suite, const std::string& elsewhere) {
                                        Write(suite + "config.cfg",
                                              "CVL PRESET PATH=exchange\\preset$;\r\n");
                                        Link(elsewhere, suite + "config.sil");
                                      },
                                      "config.cfg", "read"},
                      SuiteFolderCase{"PressConnectionCopyALink",
                                      [](const std::string& suite, const std::string& elsewhere) {
                                        Write(suite + "pressconnection.xml",
                                              "<PressConnection><Press Units=\"6\" Keys=\"34\"/>"
                                              "</PressConnection>");
                                        Link(elsewhere, suite + "pressconnection.sil");
                                      },
                                      "pressconnection.xml", "parsed"}),
    [](const ::testing::TestParamInfo<SuiteFolderCase>& param) { return param.param.name; });

}  // namespace
}  // namespace inkbridge
