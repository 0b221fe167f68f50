/*
 * Tests a launcher that starts a program given by path, with each argument passed unchanged and no
 * shell between them. It also waits for a process to exit and reports the exit code, tells whether
 * a process runs and finds processes by executable name without regard to case. A process is ended
 * only when it runs the executable the caller names. The tests start real system programs: touch,
 * false and sleep.
 */
#include "platform/ProcessLauncher.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

// Upper bound in milliseconds for every wait for a child to exit.
constexpr std::int64_t kPatienceMs = 10000;

bool Contains(const std::vector<int>& pids, int pid) {
  return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

TEST(ProcessLauncherTest, ArgumentsArriveExactlyAsGivenWithoutAShell) {
  TempFolder dir;
  ProcessLauncher launcher;
  // Each argument names a file for touch to create; a shell would split, expand or run them.
  const std::vector<std::string> names = {
      "two words",
      "semi;colon && $(touch pwned) `touch pwned2` | > <",
      "quotes \" ' and * ? [a] ~ $HOME",
      "line\nbreak\ttab",
  };
  // Each argument is a full path in the temporary folder, so touch creates exactly these files
  // there and nowhere else.
  std::vector<std::string> arguments;
  for (const auto& name : names) arguments.push_back(dir / name);
  std::string reason;
  int pid = launcher.Launch("/usr/bin/touch", arguments, reason);
  ASSERT_GT(pid, 0) << reason;
  int exitCode = -1;
  ASSERT_TRUE(launcher.WaitForExit(pid, kPatienceMs, &exitCode));
  EXPECT_EQ(exitCode, 0);

  std::set<std::string> made;
  // The listing must match the names one for one: a split argument would make extra files and a
  // run command would make pwned.
  for (const auto& entry : FileSystem::Current().List(dir.path())) made.insert(entry.name);
  EXPECT_EQ(made, std::set<std::string>(names.begin(), names.end()));
  EXPECT_FALSE(FileSystem::Current().Exists("pwned"));
}

TEST(ProcessLauncherTest, ProgramIsAPathNeverLookedUpInPath) {
  ProcessLauncher launcher;
  std::string reason;
  // A bare name fails with -1, and reason names the program that could not be started.
  EXPECT_EQ(launcher.Launch("true", {}, reason), -1) << "only ./true would do";
  EXPECT_NE(reason.find("true"), std::string::npos) << reason;
  reason.clear();
  EXPECT_EQ(launcher.Launch("/no/such/program.exe", {"1.2.3.4", "8"}, reason), -1);
  EXPECT_NE(reason.find("/no/such/program.exe"), std::string::npos) << reason;
  // An empty program path is refused as well.
  EXPECT_EQ(launcher.Launch("", {}, reason), -1);
}

TEST(ProcessLauncherTest, ExitStatusIsReported) {
  ProcessLauncher launcher;
  std::string reason;
  int pid = launcher.Launch("/bin/false", {}, reason);
  ASSERT_GT(pid, 0) << reason;
  int exitCode = -1;
  ASSERT_TRUE(launcher.WaitForExit(pid, kPatienceMs, &exitCode));
  // /bin/false exits with 1, and after a successful WaitForExit the pid no longer counts as
  // running.
  EXPECT_EQ(exitCode, 1);
  EXPECT_FALSE(launcher.IsRunning(pid));
}

TEST(ProcessLauncherTest, FindsAndEndsOnlyTheNamedExecutable) {
  ProcessLauncher launcher;
  std::string reason;
  int pid = launcher.Launch("/bin/sleep", {"60"}, reason);
  ASSERT_GT(pid, 0) << reason;
  EXPECT_TRUE(launcher.IsRunning(pid));
  // "SLEEP" matches the executable sleep, while "sleepy" must not match it.
  EXPECT_TRUE(Contains(launcher.FindByName("SLEEP"), pid)) << "names compare without case";
  EXPECT_FALSE(Contains(launcher.FindByName("sleepy"), pid));

  // The process runs sleep, not touch, so End refuses and leaves it running.
  EXPECT_FALSE(launcher.End(pid, "/usr/bin/touch", reason)) << "another program is left alone";
  EXPECT_TRUE(launcher.IsRunning(pid));
  // Ending its own process is refused, and so is pid 1, which does not run /bin/sleep.
  EXPECT_FALSE(launcher.End(::getpid(), "/proc/self/exe", reason)) << "never ends itself";
  EXPECT_FALSE(launcher.End(1, "/bin/sleep", reason)) << "not this program";

  reason.clear();
  EXPECT_TRUE(launcher.End(pid, "/bin/sleep", reason)) << reason;
  EXPECT_FALSE(launcher.IsRunning(pid));
  EXPECT_FALSE(Contains(launcher.FindByName("sleep"), pid));
}

TEST(ProcessLauncherTest, EndsAProcessOfTheSameExecutableItDidNotStart) {
  // A second launcher stands for an earlier run of the bridge that left the program running.
  ProcessLauncher earlier;
  ProcessLauncher launcher;
  std::string reason;
  int pid = earlier.Launch("/bin/sleep", {"60"}, reason);
  ASSERT_GT(pid, 0) << reason;
  EXPECT_TRUE(launcher.IsRunning(pid));
  // The launch used /bin/sleep and this call names /usr/bin/sleep; End is expected to take both as
  // the same executable and end a process that this launcher never started.
  EXPECT_TRUE(launcher.End(pid, "/usr/bin/sleep", reason)) << reason;
  // The launcher that started the child waits for its exit.
  ASSERT_TRUE(earlier.WaitForExit(pid, kPatienceMs));
}

}  // namespace
}  // namespace inkbridge
