/*
 * Tests process helpers. Launch starts a program by path in a given working folder, with extra
 * environment variables and no shell. FindByName matches processes by the executable's file name.
 * EndProcess ends a process only when it runs the named executable, belongs to the same user and
 * is not the caller. WaitForExit collects a child and reports death by a signal as 128 plus the
 * signal. The helpers here keep children from outliving a test, copy the signal state of a bridge
 * thread while a child is launched, and read a child's signal masks from /proc.
 */
#include "platform/Processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <sstream>

#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

// canonical resolves links, so the path compares equal to the executable a process is found to
// run. The first of /usr/bin and /bin that holds the program wins; the result is empty when
// neither does.
std::string SystemProgram(const char* name) {
  for (std::string folder : {"/usr/bin/", "/bin/"}) {
    std::error_code ec;
    auto path = std::filesystem::canonical(folder + name, ec);
    if (!ec) return path.string();
  }
  return {};
}

bool Contains(const std::vector<int>& pids, int pid) {
  return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

// A child started by the test, ended and collected however the test ends.
struct Child {
  int pid = -1;
  // Kills and collects the child even when an assertion ends the test early. Tests that collect
  // the child themselves set pid to -1 first, so that a collected pid is never signalled again.
  ~Child() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  // waitpid with WNOHANG returns 0 only while the child has not yet exited. A positive return also
  // collects it, so later calls see it as gone.
  bool Running() const { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }
};

// The bridge as its threads are: SIGTERM blocked for the thread that waits for it, SIGPIPE ignored
// for its sockets. Restored when the test is done with it.
class BridgeSignals {
 public:
  // The SIGTERM block applies only to the calling thread's mask, while the SIGPIPE disposition
  // applies to the whole process. Both old settings are saved for the destructor.
  BridgeSignals() {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &previousMask_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previousPipe_);
  }
  // Restores in the reverse order of setting.
  ~BridgeSignals() {
    sigaction(SIGPIPE, &previousPipe_, nullptr);
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }
  BridgeSignals(const BridgeSignals&) = delete;
  BridgeSignals& operator=(const BridgeSignals&) = delete;

 private:
  sigset_t previousMask_{};
  struct sigaction previousPipe_ {};
};

// A signal set of /proc/<pid>/status ("SigBlk", "SigIgn"), or all bits set when it cannot be read.
std::uint64_t SignalSet(int pid, const std::string& field) {
  // If the file cannot be read the string is empty, the search fails and all bits come back set,
  // so a check that expects a bit to be clear fails instead of passing.
  std::string status = FileSystem::Current()
                           .ReadBytes("/proc/" + std::to_string(pid) + "/status")
                           .value_or(std::string());
  // The leading newline makes the field match only at the start of a line.
  auto at = status.find("\n" + field + ":");
  if (at == std::string::npos) return ~std::uint64_t{0};
  std::uint64_t bits = ~std::uint64_t{0};
  // Skips the newline, the name and the colon. For "SigBlk", at points to '\n', and at + 6 + 2
  // lands just past ':'. The stream then skips the tab and reads the hex mask.
  std::istringstream(status.substr(at + field.size() + 2)) >> std::hex >> bits;
  return bits;
}

// Signal n is bit n-1 in these masks, so SIGPIPE, which is 13, gives 1 << 12.
std::uint64_t Bit(int signal) {
  return std::uint64_t{1} << (signal - 1);
}

TEST(ProcessesTest, KnowsItself) {
  std::string self = Processes::OwnExecutable();
  ASSERT_FALSE(self.empty());
  // The test process is found by its executable's file name and runs its own program. EndProcess
  // refuses to end it and gives a reason.
  EXPECT_TRUE(Contains(Processes::FindByName(FileSystem::FileName(self)), Processes::CurrentId()));
  EXPECT_TRUE(Processes::RunsSameProgram(Processes::CurrentId(), self));
  std::string reason;
  EXPECT_FALSE(Processes::EndProcess(Processes::CurrentId(), self, reason));
  EXPECT_FALSE(reason.empty());
}

TEST(ProcessesTest, EndsOnlyAProcessOfTheNamedExecutable) {
  std::string sleep = SystemProgram("sleep");
  ASSERT_FALSE(sleep.empty());
  TempFolder dir;
  // Another program that merely shares the name "sleep".
  std::string lookalike = dir / "sleep";
  // A copy made executable in another folder has the same file name but is a different executable.
  ASSERT_TRUE(FileSystem::Current().CopyFile(sleep, lookalike));
  ASSERT_EQ(::chmod(lookalike.c_str(), 0755), 0);

  std::string reason;
  Child real{Processes::Launch(sleep, {"30"}, "", reason)};
  ASSERT_GT(real.pid, 0) << reason;
  Child copy{Processes::Launch(lookalike, {"30"}, "", reason)};
  // Some systems mount the temporary folder so that nothing there can be run; the test is skipped
  // there.
  if (copy.pid < 0) GTEST_SKIP() << "cannot run programs from the temporary folder: " << reason;

  // The name matches both processes, so a match by name alone cannot pick the right one.
  auto named = Processes::FindByName("SLEEP");
  EXPECT_TRUE(Contains(named, real.pid));
  EXPECT_TRUE(Contains(named, copy.pid));

  // A call for another program leaves both alone.
  EXPECT_FALSE(Processes::EndProcess(real.pid, Processes::OwnExecutable(), reason));
  // The names match but the executables differ, and reason must say so.
  EXPECT_FALSE(Processes::EndProcess(copy.pid, sleep, reason)) << "same name, other executable";
  EXPECT_NE(reason.find("another program"), std::string::npos) << reason;
  EXPECT_TRUE(real.Running());
  EXPECT_TRUE(copy.Running());

  // The call for its own executable ends each.
  EXPECT_TRUE(Processes::EndProcess(real.pid, sleep, reason)) << reason;
  int status = 0;
  EXPECT_TRUE(Processes::WaitForExit(real.pid, 1000, &status));
  // 128 plus SIGTERM means the process died from SIGTERM.
  EXPECT_EQ(status, 128 + SIGTERM);
  // Already collected, so the Child guard must not signal or wait for it again.
  real.pid = -1;
  EXPECT_TRUE(Processes::EndProcess(copy.pid, lookalike, reason)) << reason;
  EXPECT_TRUE(Processes::WaitForExit(copy.pid, 1000));
  copy.pid = -1;
}

TEST(ProcessesTest, NeverEndsAProcessOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a process as another user";
  std::string sleep = SystemProgram("sleep");
  ASSERT_FALSE(sleep.empty());
  Child other;
  other.pid = ::fork();
  ASSERT_GE(other.pid, 0);
  if (other.pid == 0) {
    // The group is changed before the user, because after setuid the child no longer has the
    // privilege to call setgid. If either change or the exec fails, the child exits with 127.
    if (::setgid(65534) == 0 && ::setuid(65534) == 0)
      ::execl(sleep.c_str(), "sleep", "30", nullptr);
    ::_exit(127);
  }
  // Wait until the child runs sleep as the other user.
  for (int i = 0; i < 200 && Processes::ExecutableOf(other.pid) != sleep; ++i) ::usleep(10000);
  // The executable changes only once exec has run. The loop above polls up to 200 times, 10 ms
  // apart.
  ASSERT_EQ(Processes::ExecutableOf(other.pid), sleep);

  std::string reason;
  // The executable is the same, but the process belongs to another user, so it counts as a
  // different program and EndProcess refuses it with a reason.
  EXPECT_FALSE(Processes::RunsSameProgram(other.pid, sleep));
  EXPECT_FALSE(Processes::EndProcess(other.pid, sleep, reason));
  EXPECT_NE(reason.find("another user"), std::string::npos) << reason;
  EXPECT_TRUE(other.Running());
}

// A child inherits a blocked SIGTERM across exec: it could then only be killed, never asked to
// stop.
TEST(ProcessesTest, ChildOfABridgeThreadStartsWithCleanSignalsOwnGroupAndNoInput) {
  std::string sleep = SystemProgram("sleep");
  ASSERT_FALSE(sleep.empty());
  std::string reason;
  Child child;
  {
    // The bridge's signal state holds only while Launch runs, and the checks below show that the
    // child did not keep it.
    BridgeSignals bridge;
    child.pid = Processes::Launch(sleep, {"30"}, "", reason);
  }
  ASSERT_GT(child.pid, 0) << reason;

  EXPECT_EQ(SignalSet(child.pid, "SigBlk"), 0u) << "no signal blocked";
  EXPECT_EQ(SignalSet(child.pid, "SigIgn") & Bit(SIGPIPE), 0u) << "SIGPIPE back to its default";
  // The child leads a process group of its own, so its group id equals its pid.
  EXPECT_EQ(::getpgid(child.pid), child.pid) << "a process group of its own";
  std::error_code ec;
  // The link for descriptor 0 shows what the child reads as input.
  auto input = std::filesystem::read_symlink("/proc/" + std::to_string(child.pid) + "/fd/0", ec);
  EXPECT_EQ(input.string(), "/dev/null");

  ASSERT_TRUE(Processes::EndProcess(child.pid, sleep, reason)) << reason;
  int status = 0;
  ASSERT_TRUE(Processes::WaitForExit(child.pid, 1000, &status));
  child.pid = -1;
  EXPECT_EQ(status, 128 + SIGTERM) << "ended by the request to stop, not killed after the grace";
}

TEST(ProcessesTest, LaunchPassesArgumentsWithoutAShell) {
  std::string touch = SystemProgram("touch");
  ASSERT_FALSE(touch.empty());
  TempFolder dir;
  std::string reason;
  // The working folder is dir, so touch creates the files there. The shell syntax in the arguments
  // reaches touch as plain file names.
  int pid = Processes::Launch(touch, {"a; touch b", "$(touch c)"}, dir.path(), reason);
  ASSERT_GT(pid, 0) << reason;
  int status = -1;
  ASSERT_TRUE(Processes::WaitForExit(pid, 5000, &status));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(FileSystem::Current().IsFile(dir / "a; touch b")) << "made in the working folder";
  EXPECT_TRUE(FileSystem::Current().IsFile(dir / "$(touch c)"));
  EXPECT_FALSE(FileSystem::Current().Exists(dir / "b"));
  EXPECT_FALSE(FileSystem::Current().Exists(dir / "c"));

  // A bare name is never looked up in PATH.
  EXPECT_EQ(Processes::Launch("touch", {"d"}, dir.path(), reason), -1);
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(FileSystem::Current().Exists(dir / "d"));
}

TEST(ProcessesTest, LaunchGivesTheChildThisEnvironmentWithTheVariablesSetOnTop) {
  std::string sh = SystemProgram("sh");
  ASSERT_FALSE(sh.empty());
  TempFolder dir;
  test::ScopedEnvironment env;
  env.Set("INKBRIDGE_TEST_KEPT", "inherited");
  env.Set("INKBRIDGE_TEST_REPLACED", "inherited");
  env.Clear("INKBRIDGE_TEST_ADDED");
  std::string reason;
  // The shell writes the three values joined by '|' and then the count of INKBRIDGE_TEST_REPLACED
  // entries. The expected "inherited|given|new1\n" shows the inherited value kept, the given value
  // replacing the inherited one, the added variable present, and exactly one entry for the
  // replaced name.
  const int pid = Processes::Launch(
      sh,
      {"-c",
       "printf '%s|%s|%s' \"$INKBRIDGE_TEST_KEPT\" \"$INKBRIDGE_TEST_REPLACED\" "
       "\"$INKBRIDGE_TEST_ADDED\" > seen; env | grep -c '^INKBRIDGE_TEST_REPLACED=' >> seen"},
      dir.path(), reason, {{"INKBRIDGE_TEST_REPLACED", "given"}, {"INKBRIDGE_TEST_ADDED", "new"}});
  ASSERT_GT(pid, 0) << reason;
  int status = -1;
  ASSERT_TRUE(Processes::WaitForExit(pid, 5000, &status));
  EXPECT_EQ(status, 0);
  // Replaced, not set twice.
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "seen").value_or(""), "inherited|given|new1\n");
  // The variables given to Launch reach only the child; this process still sees its own value.
  EXPECT_STREQ(std::getenv("INKBRIDGE_TEST_REPLACED"), "inherited") << "this process untouched";
}

}  // namespace
}  // namespace inkbridge
