/*
 * Spawns the man-rci simulator as a child process with posix_spawn, reads its ready line through a
 * pipe, then talks to it the way the bridge would, over TCP or through a device path reached by a
 * symlink. Each parameter set checks that a fresh console answers a key request with all-zero
 * keys. One set also checks that the line can be opened again after the console hangs up. Every
 * set ends by sending SIGTERM and expecting exit status 0 with the symlink removed. A child that
 * never prints its ready line, or does not end on SIGTERM, is killed with SIGKILL and reaped.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "PseudoTerminal.h"
#include "TempFolder.h"
#include "sim/BridgeEnd.h"

// Passed to posix_spawn so the child runs with the test's own environment.
extern char** environ;

namespace inkbridge {
namespace {

// One endpoint and hang-up combination; three of them are instantiated at the end of the file.
struct SimRun {
  bool tcp;       // --tcp 0 instead of --link <folder>/dev/COM1
  bool lineBack;  // the console hangs up after one frame; the line is back 100 ms later
};

class SimVerbTest : public ::testing::TestWithParam<SimRun> {};

TEST_P(SimVerbTest, ManRciSimulatorAnswersWhenReadyAndEndsCleanlyOnSigterm) {
  test::TempFolder folder;
  const std::string link = folder / "dev/COM1";
  const std::string program = std::string(INKBRIDGE_BIN_DIR) + "/inkbridge";
  std::vector<const char*> argv = {program.c_str(), "sim", "man-rci", "--keys", "4"};
  if (GetParam().tcp) {
    argv.insert(argv.end(), {"--tcp", "0"});
  } else {
    argv.insert(argv.end(), {"--link", link.c_str()});
  }
  if (GetParam().lineBack) {
    argv.insert(argv.end(), {"--hang-up-after", "1", "--line-back-after", "100"});
  }
  // posix_spawn needs a null-terminated argv. The pointers refer to program, link and literals,
  // all of which outlive the spawn.
  argv.push_back(nullptr);

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, stdout becomes the pipe's write end and the child's copy of the read end is
  // closed. Stderr goes to /dev/null, so only the ready line and later stdout reach the pipe.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr,
                          const_cast<char* const*>(argv.data()), environ),
            0);
  // Closing the parent's write end just after this means ReadLine sees end of file if the child
  // exits without writing.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);

  const std::string ready = test::ReadLine(out[0], 10000);
  ::close(out[0]);
  const std::string expectedStart = GetParam().tcp ? "ready tcp:127.0.0.1:" : "ready /dev/";
  if (ready.rfind(expectedStart, 0) != 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    FAIL() << "no ready line: " << ready;
  }
  const std::string address = ready.substr(6);

  {
    // The TCP port is the text after the last colon. The enclosing scope closes this end before
    // the line-back check and before SIGTERM.
    test::BridgeEnd bridge =
        GetParam().tcp ? test::BridgeEnd::Connect(std::stoi(address.substr(address.rfind(':') + 1)))
                       : test::BridgeEnd::OpenPath(link);
    EXPECT_TRUE(bridge.ok());
    if (!GetParam().tcp) {
      // In link mode the link path must be a symlink whose target is exactly the device path the
      // ready line printed.
      EXPECT_EQ(std::filesystem::read_symlink(link).string(), address);
    }
    EXPECT_TRUE(bridge.Send(test::KeyRequest(12, 4)));
    // A fresh console holds zero on every key.
    EXPECT_EQ(bridge.Receive(5), test::KeyAnswer(test::Bytes(4, 0)));
  }
  // Each retry opens the link path afresh, which is why this set is only instantiated in link
  // mode, and any retry that succeeds within 5 s passes.
  if (GetParam().lineBack) {
    // The console dropped the line after answering; a new one is there soon after.
    const bool back = test::WaitUntil(
        [&] {
          test::BridgeEnd again = test::BridgeEnd::OpenPath(link);
          return again.ok() && again.Send(test::KeyRequest(3, 4)) &&
                 again.Receive(5) == test::KeyAnswer(test::Bytes(4, 0));
        },
        5000);
    EXPECT_TRUE(back) << "the line did not come back";
  }

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  // WNOHANG keeps waitpid from blocking, so WaitUntil can give up after 10 s and the SIGKILL
  // fallback still runs.
  const bool ended =
      test::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10000);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "the simulator did not end on SIGTERM";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // symlink_status does not follow the link, so a dangling symlink still counts as existing; the
  // simulator must have removed it.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// Test names come out as Link, Tcp and LinkLineBack.
INSTANTIATE_TEST_SUITE_P(EitherEndpoint, SimVerbTest,
                         ::testing::Values(SimRun{false, false}, SimRun{true, false},
                                           SimRun{false, true}),
                         [](const auto& run) {
                           return std::string(run.param.tcp ? "Tcp" : "Link") +
                                  (run.param.lineBack ? "LineBack" : "");
                         });

}  // namespace
}  // namespace inkbridge
