#include "platform/Processes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/CaselessCompare.h"
#include "platform/FileSystem.h"

extern char** environ;

namespace inkbridge {

namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";
constexpr int kGraceMs = 3000;
constexpr int kKillWaitMs = 1000;

std::string ProcPath(int pid, std::string_view leaf) {
  return "/proc/" + std::to_string(pid) + "/" + std::string(leaf);
}

// The link text of /proc/<pid>/<leaf>; empty when unreadable.
std::string ReadLink(const std::string& link) {
  std::string buffer(4096, '\0');
  ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::string();
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// True when pid runs as this process's user: both its real user (whose process it is) and its
// effective one (whose rights it has), so a set-user program started by the user is not counted.
bool SameUser(int pid) {
  std::string status =
      FileSystem::Current().ReadBytes(ProcPath(pid, "status")).value_or(std::string());
  auto at = status.find("\nUid:");
  if (at == std::string::npos) return false;
  const char* p = status.c_str() + at + 5;
  const long self = static_cast<long>(::getuid());
  for (int field = 0; field < 2; ++field) {  // real, then effective
    char* end = nullptr;
    long uid = std::strtol(p, &end, 10);
    if (end == p || uid != self) return false;
    p = end;
  }
  return true;
}

// The same file, however the path is spelled; a file replaced on disk since the process started
// is recognised by its former path.
bool SameExecutable(int pid, std::string_view executable) {
  struct stat running {};
  struct stat wanted {};
  std::string native = FileSystem::NativePath(executable);
  if (::stat(native.c_str(), &wanted) != 0) return false;
  if (::stat(ProcPath(pid, "exe").c_str(), &running) == 0 && running.st_dev == wanted.st_dev &&
      running.st_ino == wanted.st_ino) {
    return true;
  }
  std::string link = ReadLink(ProcPath(pid, "exe"));
  if (!EndsWith(link, kDeletedSuffix)) return false;
  link.resize(link.size() - kDeletedSuffix.size());
  char resolved[PATH_MAX];
  return ::realpath(native.c_str(), resolved) != nullptr && link == resolved;
}

std::vector<std::string> CommandWords(int pid) {
  std::string cmdline =
      FileSystem::Current().ReadBytes(ProcPath(pid, "cmdline")).value_or(std::string());
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < cmdline.size()) {
    std::size_t end = cmdline.find('\0', start);
    if (end == std::string::npos) end = cmdline.size();
    words.push_back(cmdline.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::string FirstCommandWord(int pid) {
  std::string cmdline =
      FileSystem::Current().ReadBytes(ProcPath(pid, "cmdline")).value_or(std::string());
  return cmdline.substr(0, cmdline.find('\0'));
}

// Whether a process goes by name: its executable's file name or that of its first command-line
// word (a script, or a program started under another name); without either, the short name the
// kernel keeps.
bool GoesBy(int pid, const std::string& executable, std::string_view name) {
  if (!executable.empty() && CaselessCompare::Equal(FileSystem::FileName(executable), name))
    return true;
  std::string argv0 = FirstCommandWord(pid);
  if (!argv0.empty()) return CaselessCompare::Equal(FileSystem::FileName(argv0), name);
  if (!executable.empty()) return false;
  std::string comm = FileSystem::Current().ReadBytes(ProcPath(pid, "comm")).value_or(std::string());
  while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r')) comm.pop_back();
  return CaselessCompare::Equal(comm, name);
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int OpenPidFd(int pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

bool SendSignal(int pidfd, int pid, int signal) {
#ifdef SYS_pidfd_send_signal
  if (pidfd >= 0) return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
#endif
  (void)pidfd;
  return ::kill(pid, signal) == 0;
}

// A process that has ended but was not yet collected by its parent.
bool IsZombie(int pid) {
  std::string stat = FileSystem::Current().ReadBytes(ProcPath(pid, "stat")).value_or(std::string());
  // The command name in parentheses may itself hold ')' or blanks; the state follows the last ')'.
  auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

void SleepBriefly() {
  struct timespec ts {
    0, 20 * 1000 * 1000
  };
  ::nanosleep(&ts, nullptr);
}

// Waits until the process behind pidfd (or, without one, pid) has ended; true when it did.
bool WaitGone(int pidfd, int pid, int timeoutMs) {
  if (pidfd >= 0) {
    struct pollfd p {
      pidfd, POLLIN, 0
    };
    int n;
    do {
      n = ::poll(&p, 1, timeoutMs);
    } while (n < 0 && errno == EINTR);
    return n > 0;
  }
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    if (!Processes::IsAlive(pid)) return true;
    SleepBriefly();
  }
  return false;
}

// This process's environment as NAME=VALUE texts, each variable of extra set on top.
std::vector<std::string> EnvironmentWith(
    const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    const bool replaced = std::any_of(extra.begin(), extra.end(),
                                      [&](const auto& variable) { return variable.first == name; });
    if (!replaced) variables.emplace_back(text);
  }
  for (const auto& [name, value] : extra) variables.push_back(name + "=" + value);
  return variables;
}

}  // namespace

int Processes::CurrentId() {
  return static_cast<int>(::getpid());
}

std::string Processes::OwnExecutable() {
  return ExecutableOf(CurrentId());
}

std::string Processes::ExecutableOf(int pid) {
  std::string exe = ReadLink(ProcPath(pid, "exe"));
  if (EndsWith(exe, kDeletedSuffix)) exe.resize(exe.size() - kDeletedSuffix.size());
  return exe;
}

std::string Processes::WorkingFolderOf(int pid) {
  return ReadLink(ProcPath(pid, "cwd"));
}

std::vector<std::string> Processes::ArgumentsOf(int pid) { return CommandWords(pid); }

std::vector<int> Processes::FindByName(std::string_view name, Among among) {
  std::vector<int> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (struct dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long number = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || number <= 0 || number > INT_MAX) continue;
    int pid = static_cast<int>(number);
    std::string executable = ExecutableOf(pid);
    // An unreadable executable is a process that has gone, a zombie, or one of another user.
    if (among == Among::ThisUser && (executable.empty() || !SameUser(pid))) continue;
    if (GoesBy(pid, executable, name)) found.push_back(pid);
  }
  ::closedir(proc);
  std::sort(found.begin(), found.end());
  return found;
}

bool Processes::WorksIn(int pid, std::string_view folder) {
  struct stat running {};
  struct stat wanted {};
  return ::stat(ProcPath(pid, "cwd").c_str(), &running) == 0 &&
         ::stat(FileSystem::NativePath(folder).c_str(), &wanted) == 0 &&
         running.st_dev == wanted.st_dev && running.st_ino == wanted.st_ino;
}

bool Processes::RunsSameProgram(int pid, std::string_view executable) {
  return pid > 0 && !executable.empty() && SameUser(pid) && SameExecutable(pid, executable);
}

bool Processes::IsAlive(int pid) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  return !IsZombie(pid);
}

bool Processes::EndProcess(int pid, std::string_view executable, std::string& reason,
                           Started started) {
  if (pid <= 0 || pid == CurrentId()) {
    reason = "not ending process " + std::to_string(pid) + ": it is this process";
    return false;
  }
  // Holding a pidfd pins the process, so the checks below and the signal reach the same one even
  // if its id were reused meanwhile.
  int pidfd = OpenPidFd(pid);
  if (pidfd < 0 && errno == ESRCH) {
    reason = "process " + std::to_string(pid) + " does not exist";
    return false;
  }
  bool ours = !executable.empty() && SameUser(pid) &&
              (started == Started::ByCaller || SameExecutable(pid, executable));
  bool ended = false;
  if (!ours) {
    reason = "not ending process " + std::to_string(pid) +
             ": it belongs to another user or runs another program than " + std::string(executable);
  } else if (!SendSignal(pidfd, pid, SIGTERM)) {
    reason = "cannot signal process " + std::to_string(pid) + ": " + std::strerror(errno);
  } else if (WaitGone(pidfd, pid, kGraceMs)) {
    ended = true;
  } else if (SendSignal(pidfd, pid, SIGKILL) && WaitGone(pidfd, pid, kKillWaitMs)) {
    ended = true;
  } else {
    reason = "process " + std::to_string(pid) + " did not end";
  }
  if (pidfd >= 0) ::close(pidfd);
  return ended;
}

int Processes::Launch(std::string_view program, const std::vector<std::string>& arguments,
                      std::string_view workingFolder, std::string& reason,
                      const std::vector<std::pair<std::string, std::string>>& environment) {
  std::string path = FileSystem::NativePath(program);
  if (path.empty()) {
    reason = "no program to start";
    return -1;
  }
  // posix_spawn, not posix_spawnp, and a bare name made explicit: never looked up in PATH.
  if (path.find('/') == std::string::npos) path = "./" + path;

  std::vector<std::string> args;
  args.reserve(arguments.size() + 1);
  args.push_back(std::string(program));
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> variables = EnvironmentWith(environment);
  std::vector<char*> envp;
  envp.reserve(variables.size() + 1);
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::string folder = FileSystem::NativePath(workingFolder);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Signals the bridge ignores (SIGIO for its file leases, SIGPIPE for its sockets) would stay
  // ignored across exec, and the bridge's threads block SIGINT and SIGTERM for the thread that
  // waits for them: the child gets the defaults and an empty mask, so it can still be stopped.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGIO);
  sigaddset(&defaults, SIGPIPE);
  sigset_t noMask;
  sigemptyset(&noMask);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &noMask);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(
      &attributes,
      static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP));
  pid_t pid = -1;
  int error = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    reason = "cannot start " + std::string(program) + ": " + std::strerror(error);
    return -1;
  }
  return static_cast<int>(pid);
}

Processes::ChildState Processes::PollChild(int pid, int* exitCode) {
  // waitpid reads an id of zero or below as a whole group of children.
  if (pid <= 0) return ChildState::NotOurs;
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(pid, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return ChildState::Running;
  if (got != pid) return ChildState::NotOurs;
  if (exitCode != nullptr) *exitCode = ExitCodeOf(status);
  return ChildState::Ended;
}

bool Processes::WaitForExit(int pid, int timeoutMs, int* exitCode) {
  if (pid <= 0) return false;
  int pidfd = OpenPidFd(pid);
  bool gone = WaitGone(pidfd, pid, timeoutMs);
  if (pidfd >= 0) ::close(pidfd);
  if (!gone) return PollChild(pid, exitCode) == ChildState::Ended;
  int status = 0;
  pid_t reaped;
  do {
    reaped = ::waitpid(pid, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  if (exitCode != nullptr) *exitCode = reaped == pid ? ExitCodeOf(status) : -1;
  return true;
}

}  // namespace inkbridge
