#include "platform/ProcessLauncher.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fstream>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace inkbridge {

namespace {

constexpr std::int64_t kPollMs = 10;
constexpr std::int64_t kGraceMs = 2000;
constexpr std::int64_t kKillWaitMs = 1000;
constexpr std::string_view kDeletedSuffix = " (deleted)";

std::string ProcPath(int pid, std::string_view entry) {
  return "/proc/" + std::to_string(pid) + "/" + std::string(entry);
}

// The executable a process runs, as the kernel names it; empty when it cannot be read (another
// user's process, a zombie, a process that has gone).
std::string ExecutablePath(int pid) {
  std::string link = ProcPath(pid, "exe");
  char buffer[4096];
  ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<std::size_t>(n));
  if (path.size() > kDeletedSuffix.size() && path.ends_with(kDeletedSuffix)) {
    path.resize(path.size() - kDeletedSuffix.size());
  }
  return path;
}

std::string FirstCommandWord(int pid) {
  std::ifstream in(ProcPath(pid, "cmdline"), std::ios::binary);
  std::string word;
  std::getline(in, word, '\0');
  return word;
}

std::string_view BaseName(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

bool OwnedByThisUser(int pid) {
  struct stat st {};
  return ::stat(ProcPath(pid, "").c_str(), &st) == 0 && st.st_uid == ::getuid();
}

bool IsZombie(int pid) {
  std::ifstream in(ProcPath(pid, "stat"));
  std::string line;
  if (!std::getline(in, line)) return false;
  // The command name in parentheses may itself contain ')' or blanks; the state follows the last ')'.
  std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool Exists(int pid) {
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  return !IsZombie(pid);
}

// The same file, also when the path names it through links; a file replaced on disk since the
// process started is recognised by its former path.
bool RunsExecutable(int pid, std::string_view executable) {
  struct stat running {};
  struct stat wanted {};
  std::string wantedPath(executable);
  if (::stat(ProcPath(pid, "exe").c_str(), &running) == 0 &&
      ::stat(wantedPath.c_str(), &wanted) == 0) {
    if (running.st_dev == wanted.st_dev && running.st_ino == wanted.st_ino) return true;
  }
  std::string current = ExecutablePath(pid);
  if (current.empty()) return false;
  char resolved[PATH_MAX];
  if (::realpath(wantedPath.c_str(), resolved) != nullptr) wantedPath = resolved;
  return current == wantedPath;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ProcessLauncher::ProcessLauncher(Clock& clock) : clock_(clock) {}

ProcessLauncher& ProcessLauncher::System() {
  static ProcessLauncher launcher;
  return launcher;
}

int ProcessLauncher::Launch(std::string_view program, const std::vector<std::string>& arguments,
                            std::string& reason) {
  std::string path(program);
  if (path.empty()) {
    reason = "no program given";
    return -1;
  }
  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  words.push_back(path);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Signals the bridge ignores (SIGIO for its file leases, SIGPIPE for its sockets) would stay
  // ignored across exec; the companion gets the defaults.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGIO);
  sigaddset(&defaults, SIGPIPE);
  sigset_t noMask;
  sigemptyset(&noMask);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &noMask);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETSIGDEF |
                                                           POSIX_SPAWN_SETSIGMASK |
                                                           POSIX_SPAWN_SETPGROUP));
  pid_t pid = -1;
  // posix_spawn, not posix_spawnp: a program name is a path, never looked up in PATH.
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    reason = path + ": " + std::strerror(rc);
    return -1;
  }
  std::lock_guard lock(mutex_);
  children_[pid] = path;
  return pid;
}

bool ProcessLauncher::IsRunning(int pid) {
  if (pid <= 0) return false;
  bool child = false;
  {
    std::lock_guard lock(mutex_);
    child = children_.contains(pid);
  }
  if (child) {
    int status = 0;
    pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == 0) return true;
    Forget(pid);
    if (got == pid) return false;
  }
  return Exists(pid);
}

std::vector<int> ProcessLauncher::FindByName(std::string_view name) {
  std::vector<int> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = ::readdir(proc)) {
    const char* text = entry->d_name;
    if (!std::isdigit(static_cast<unsigned char>(text[0]))) continue;
    int pid = std::atoi(text);
    if (pid <= 0 || !OwnedByThisUser(pid)) continue;
    std::string executable = ExecutablePath(pid);
    if (executable.empty()) continue;  // gone, or a zombie
    if (SameNameIgnoringCase(BaseName(executable), name) ||
        SameNameIgnoringCase(BaseName(FirstCommandWord(pid)), name)) {
      found.push_back(pid);
    }
  }
  ::closedir(proc);
  std::sort(found.begin(), found.end());
  return found;
}

bool ProcessLauncher::MayEnd(int pid, std::string_view executable) {
  if (pid <= 0 || pid == ::getpid()) return false;
  {
    std::lock_guard lock(mutex_);
    auto it = children_.find(pid);
    if (it != children_.end() && it->second == executable) return true;
  }
  return OwnedByThisUser(pid) && RunsExecutable(pid, executable);
}

bool ProcessLauncher::End(int pid, std::string_view executable, std::string& reason) {
  if (!IsRunning(pid)) {
    reason = "process " + std::to_string(pid) + " does not run";
    return false;
  }
  if (!MayEnd(pid, executable)) {
    reason = "process " + std::to_string(pid) + " is not " + std::string(executable) +
             " of this user; left alone";
    return false;
  }
  if (::kill(pid, SIGTERM) != 0 && errno != ESRCH) {
    reason = std::string("cannot stop process: ") + std::strerror(errno);
    return false;
  }
  if (WaitGone(pid, kGraceMs)) return true;
  ::kill(pid, SIGKILL);
  if (WaitGone(pid, kKillWaitMs)) return true;
  reason = "process " + std::to_string(pid) + " did not end";
  return false;
}

bool ProcessLauncher::WaitForExit(int pid, std::int64_t timeoutMs, int* exitCode) {
  bool child = false;
  {
    std::lock_guard lock(mutex_);
    child = children_.contains(pid);
  }
  if (!child) return WaitGone(pid, timeoutMs);
  std::int64_t deadline = clock_.SteadyMs() + timeoutMs;
  for (;;) {
    int status = 0;
    pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid || got < 0) {
      Forget(pid);
      if (exitCode != nullptr) *exitCode = got == pid ? ExitCodeOf(status) : -1;
      return true;
    }
    if (clock_.SteadyMs() >= deadline) return false;
    clock_.SleepMs(kPollMs);
  }
}

bool ProcessLauncher::WaitGone(int pid, std::int64_t timeoutMs) {
  std::int64_t deadline = clock_.SteadyMs() + timeoutMs;
  while (IsRunning(pid)) {
    if (clock_.SteadyMs() >= deadline) return false;
    clock_.SleepMs(kPollMs);
  }
  return true;
}

void ProcessLauncher::Forget(int pid) {
  std::lock_guard lock(mutex_);
  children_.erase(pid);
}

}  // namespace inkbridge
