// inkbridge log, run as the program it is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "log/ActivityLog.h"
#include "log/TestLogSettings.h"
#include "platform/FileSystem.h"

// Handed unchanged to the follow child as its environment.
extern char** environ;

namespace inkbridge {
namespace {

using test::TempFolder;

const std::string kProgram = std::string(INKBRIDGE_BIN_DIR) + "/inkbridge";

// exitCode stays -1 when popen fails or the program did not exit normally. out holds stdout only,
// since stderr goes to /dev/null.
struct ProgramRun {
  int exitCode = -1;
  std::string out;
};

// Runs inkbridge in folder with the arguments (no blanks in them) and collects its output.
ProgramRun RunInkbridge(const std::string& folder, const std::string& arguments) {
  ProgramRun run;
  // Built as a shell line, so arguments are split at blanks. The cd makes the program's relative
  // Logs paths resolve inside folder.
  const std::string command = "cd " + folder + " && " + kProgram + " " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class LogVerbTest : public ::testing::Test {
 protected:
  // The FakeClock fixes the time of every record, so whole outputs can be compared byte for byte.
  LogVerbTest() : clock_(1741064767089) {
    FileSystem::Current().CreateFolder(dir_ / "Logs");
    log_ = std::make_unique<ActivityLog>(clock_);
    log_->Configure(test::TestLogSettings(dir_.path()));
  }

  // A true third argument starts a new log, as the dated-copy checks below show. The records after
  // it take the clock set next, and the frames' :0189 comes from its last three digits, 189 ms.
  void WriteSession() {
    log_->LogText("Start LOOP application:", 3, true);
    // Whatever the rotation waited, the records after it carry this time.
    clock_.SetNowMs(1741064767189);
    log_->LogText("Start r ", 3, false, false);
    log_->LogText("unit 1", 3);
    // Frames of level 2 and level 1 print blue and red in the HTML. A frame with both flags false
    // gets no time and continues the previous record, so it shows as FF alone in the plain output.
    log_->LogFrame(std::vector<std::uint8_t>{0x01, 0x01, 0x4B, 0x4D}, 2);
    log_->LogFrame(std::vector<std::uint8_t>{0x00}, 1);
    log_->LogFrame(std::vector<std::uint8_t>{0xFF}, 1, false, false);
    // The embedded newline becomes a space in the plain output but stays in the HTML; the 0xFC
    // byte passes through unchanged in both.
    log_->LogText("Handle f\xFCr 'COM3' ZVOW\nVermutlich", 1);
  }

  TempFolder dir_;
  FakeClock clock_;
  std::unique_ptr<ActivityLog> log_;
};

TEST_F(LogVerbTest, PrintsEveryRecordTheLoggerWrote) {
  WriteSession();
  const std::string plain =
      "Log end at 2025-03-04 05:06:07     - v10.25.11.04 LT - 15; Port1 - 1; Port2 - 2 Start LOOP "
      "application:\n"
      "2025-03-04 05:06:07 Start r \n"
      "2025-03-04 05:06:07 unit 1\n"
      "2025-03-04 05:06:07:0189 01 01 4B 4D\n"
      "2025-03-04 05:06:07:0189 00\n"
      " FF\n"
      "2025-03-04 05:06:07 Handle f\xFCr 'COM3' ZVOW Vermutlich\n";
  const std::string html =
      "Log end at 2025-03-04 05:06:07    "
      " - v10.25.11.04</BR>LT - 15; Port1 - 1; Port2 - 2</BR><span style='color:green'>Start LOOP "
      "application:</BR>"
      "2025-03-04 05:06:07Start r "
      "2025-03-04 05:06:07unit 1</BR>"
      "</span></BR>2025-03-04 05:06:07:0189<span style='color:blue'> 01 01 4B 4D"
      "</span></BR>2025-03-04 05:06:07:0189<span style='color:red'> 00"
      " FF"
      "2025-03-04 05:06:07Handle f\xFCr 'COM3' ZVO&#87;\n"
      "Vermutlich</BR>";

  ProgramRun run = RunInkbridge(dir_.path(), "log");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, plain);

  // --html prints the file as stored, markup included.
  run = RunInkbridge(dir_.path(), "log --html Logs/logLOOP.html");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, html);

  // The dated copy of a rotated log reads the same way.
  log_->LogText("next", 3, true);
  const auto copies = FileSystem::Current().List(dir_ / "Logs", "2025*_logLOOP.html");
  ASSERT_EQ(copies.size(), 1u);
  // Run inside Logs so that the copy can be named by its bare file name.
  run = RunInkbridge(dir_ / "Logs", "log " + copies[0].name);
  EXPECT_EQ(run.out, plain);
}

TEST_F(LogVerbTest, AllShowsTheDatedCopiesOldestFirstThenTheLog) {
  log_->LogText("first session", 3);
  clock_.SetNowMs(1741064767089 + 60000);
  log_->LogText("second session", 3, true);
  clock_.SetNowMs(1741064767089 + 120000);
  log_->LogText("third session", 3, true);
  // Other dated copies in the folder are not the log's.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir_ / "Logs/20250304_050607_cfg.cfg", "x"));

  auto copies = FileSystem::Current().List(dir_ / "Logs", "2025*_logLOOP.html");
  ASSERT_EQ(copies.size(), 2u);
  const std::vector<std::string> order = {"==> Logs/" + copies[0].name + " <==", "first session",
                                          "==> Logs/" + copies[1].name + " <==", "second session",
                                          "==> Logs/logLOOP.html <==",           "third session"};
  ProgramRun run = RunInkbridge(dir_.path(), "log --all");
  EXPECT_EQ(run.exitCode, 0);
  // Each text is searched from where the previous one ended, so the check fails if any text is
  // missing or out of order.
  std::size_t at = 0;
  for (const auto& text : order) {
    const auto found = run.out.find(text, at);
    ASSERT_NE(found, std::string::npos) << text << " missing or out of order in\n" << run.out;
    at = found + text.size();
  }
  EXPECT_EQ(run.out.find("cfg.cfg"), std::string::npos);

  run = RunInkbridge(dir_.path(), "log");
  EXPECT_EQ(run.out.find("first session"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("third session"), std::string::npos) << run.out;

  // Between a rotation and the next record only the copies are there.
  ASSERT_TRUE(FileSystem::Current().DeleteFile(dir_ / "Logs/logLOOP.html"));
  run = RunInkbridge(dir_.path(), "log --all");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("second session"), std::string::npos) << run.out;
}

TEST_F(LogVerbTest, AMissingFileIsAnError) {
  // With no log written yet, the default log, a folder given as the file, and --all must each exit
  // with 1.
  EXPECT_EQ(RunInkbridge(dir_.path(), "log").exitCode, 1);
  EXPECT_EQ(RunInkbridge(dir_.path(), "log Logs").exitCode, 1);
  EXPECT_EQ(RunInkbridge(dir_.path(), "log --all").exitCode, 1);
}

TEST_F(LogVerbTest, FollowPrintsNewRecordsAndStopsOnCtrlC) {
  log_->LogText("Start LOOP application:", 3);

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string file = dir_ / "Logs/logLOOP.html";
  const char* argv[] = {kProgram.c_str(), "log", "--follow", file.c_str(), nullptr};
  pid_t child = -1;
  ASSERT_EQ(::posix_spawn(&child, kProgram.c_str(), &actions, nullptr,
                          const_cast<char* const*>(argv), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);

  // Reads until the output holds `lines` lines (blocking: the program writes them by itself).
  std::string got;
  // Blocks in read, so a program that never writes the expected lines hangs the test instead of
  // failing it.
  auto readLines = [&](int lines) {
    char c;
    while (std::count(got.begin(), got.end(), '\n') < lines && ::read(out[0], &c, 1) == 1) {
      got += c;
    }
  };
  readLines(1);
  // Written only after the first line has arrived, so the second line proves that --follow picks
  // up records added later.
  log_->LogText("KA", 3);
  readLines(2);
  EXPECT_EQ(got, "2025-03-04 05:06:07 Start LOOP application:\n2025-03-04 05:06:07 KA\n");

  // SIGINT stands for Ctrl-C. The program must catch it and exit normally with 0 rather than be
  // ended by the signal.
  ASSERT_EQ(::kill(child, SIGINT), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal instead of stopping";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(out[0]);
}

}  // namespace
}  // namespace inkbridge
