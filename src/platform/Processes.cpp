/*
 * Reads the Linux /proc tree to name processes, find their executable, user and working folder,
 * and to tell whether two paths are the same file by device and inode. EndProcess combines these
 * checks with a pidfd when the kernel offers one: it checks the user and the program, sends
 * SIGTERM, waits, then sends SIGKILL and waits again. Launch builds an argv list and calls
 * posix_spawn with this process's environment. WaitForExit waits through the same pidfd-or-polling
 * helper and then collects the child with waitpid. Failures come back as empty strings, -1 or
 * false with a reason text.
 */
#include "platform/Processes.h"

#include <algorithm>
#include <cctype>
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

// posix_spawn takes the environment explicitly; passing environ gives the child this process's own
// variables.
extern char** environ;

namespace inkbridge {

namespace {

// Linux appends this to the exe link text when the executable file was deleted or replaced after
// the process started.
constexpr std::string_view kDeletedSuffix = " (deleted)";
// After SIGTERM the process gets kGraceMs to end, and after SIGKILL up to kKillWaitMs.
constexpr int kGraceMs = 3000;
constexpr int kKillWaitMs = 1000;

std::string ProcPath(int pid, std::string_view leaf) {
  return "/proc/" + std::to_string(pid) + "/" + std::string(leaf);
}

// The link text of /proc/<pid>/<leaf>; empty when unreadable.
std::string ReadLink(const std::string& link) {
  // readlink does not add a terminator, and a result that fills the whole 4096-byte buffer may be
  // truncated, so that case also counts as unreadable.
  std::string buffer(4096, '\0');
  ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::string();
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The real user id of a process, or -1.
long RealUserOf(int pid) {
  std::string status = FileSystem::ReadBytes(ProcPath(pid, "status")).value_or(std::string());
  // The Uid line lists the real id first; skipping "\nUid:" (5 characters) leaves whitespace,
  // which strtol skips, so "\nUid:\t1000\t1000..." gives 1000.
  auto at = status.find("\nUid:");
  if (at == std::string::npos) return -1;
  const char* p = status.c_str() + at + 5;
  char* end = nullptr;
  long uid = std::strtol(p, &end, 10);
  return end == p ? -1 : uid;
}

std::string NameOf(int pid) {
  // Falls back from the executable's file name to argv[0] (cmdline entries are separated by NUL
  // bytes) and then to comm, which ends in a newline.
  std::string exe = Processes::ExecutableOf(pid);
  if (!exe.empty()) return FileSystem::FileName(exe);
  std::string cmdline = FileSystem::ReadBytes(ProcPath(pid, "cmdline")).value_or(std::string());
  std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
  if (!argv0.empty()) return FileSystem::FileName(argv0);
  std::string comm = FileSystem::ReadBytes(ProcPath(pid, "comm")).value_or(std::string());
  while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r')) comm.pop_back();
  return comm;
}

// Without the syscall number this reports ENOSYS, which callers treat as having no pidfd rather
// than as no such process.
int OpenPidFd(int pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

// With a pidfd the signal reaches the pinned process; without one it goes to whatever process
// holds pid.
bool SendSignal(int pidfd, int pid, int signal) {
#ifdef SYS_pidfd_send_signal
  if (pidfd >= 0) return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
#endif
  (void)pidfd;
  return ::kill(pid, signal) == 0;
}

// A process that has ended but was not yet collected by its parent.
bool IsZombie(int pid) {
  std::string stat = FileSystem::ReadBytes(ProcPath(pid, "stat")).value_or(std::string());
  // The command name in parentheses may itself contain ')', so the last one is searched; the state
  // letter follows it after one space.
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
  // A pidfd becomes readable when its process ends; a signal interrupting poll restarts it with
  // the full timeout.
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
  // Without a pidfd this polls every 20 ms: for 3000 ms that is at most 151 checks. Either no such
  // process (ESRCH) or a zombie counts as gone.
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    if (IsZombie(pid)) return true;
    SleepBriefly();
  }
  return false;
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

std::vector<int> Processes::FindByName(std::string_view name) {
  std::vector<int> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (struct dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // Only names made entirely of digits are process ids, so entries such as "self" are skipped.
    if (end == entry->d_name || *end != '\0' || pid <= 0) continue;
    if (CaselessCompare::Equal(NameOf(static_cast<int>(pid)), name))
      found.push_back(static_cast<int>(pid));
  }
  ::closedir(proc);
  // readdir gives no order, so the ids are sorted to keep the result stable.
  std::sort(found.begin(), found.end());
  return found;
}

bool Processes::WorksIn(int pid, std::string_view folder) {
  struct stat running {};
  struct stat wanted {};
  // stat follows the cwd link, so comparing device and inode matches the same folder under any
  // spelling, symlink included.
  return ::stat(ProcPath(pid, "cwd").c_str(), &running) == 0 &&
         ::stat(FileSystem::NativePath(folder).c_str(), &wanted) == 0 &&
         running.st_dev == wanted.st_dev && running.st_ino == wanted.st_ino;
}

bool Processes::RunsSameProgram(int pid, std::string_view executable) {
  if (pid <= 0 || executable.empty()) return false;
  // The user check comes first, so a process of another user is rejected before any path
  // comparison.
  if (RealUserOf(pid) != static_cast<long>(::getuid())) return false;
  struct stat running {};
  struct stat wanted {};
  std::string native = FileSystem::NativePath(executable);
  if (::stat(native.c_str(), &wanted) != 0) return false;
  // stat of the exe link reaches the running file even when it was replaced on disk, but then it
  // no longer has the inode of the file at that path, hence the check below.
  if (::stat(ProcPath(pid, "exe").c_str(), &running) == 0 && running.st_dev == wanted.st_dev &&
      running.st_ino == wanted.st_ino) {
    return true;
  }
  // A program replaced on disk since that process started still counts as the same program.
  std::string link = ReadLink(ProcPath(pid, "exe"));
  if (!EndsWith(link, kDeletedSuffix)) return false;
  link.resize(link.size() - kDeletedSuffix.size());
  char resolved[PATH_MAX];
  // The link text without " (deleted)" is compared with the fully resolved path of executable, so
  // a relative or symlinked executable still matches.
  return ::realpath(native.c_str(), resolved) != nullptr && link == resolved;
}

bool Processes::EndProcess(int pid, std::string_view executable, std::string& reason) {
  if (pid <= 0 || pid == CurrentId()) {
    reason = "not ending process " + std::to_string(pid) + ": it is this process";
    return false;
  }
  // Holding a pidfd pins the process, so the checks below and the signal reach the same one even
  // if its id were reused meanwhile.
  int pidfd = OpenPidFd(pid);
  // Only ESRCH means the process is gone; other pidfd failures carry on through pid alone.
  if (pidfd < 0 && errno == ESRCH) {
    reason = "process " + std::to_string(pid) + " does not exist";
    return false;
  }
  bool ended = false;
  if (!RunsSameProgram(pid, executable)) {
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
  // The pidfd is closed on every path after it was opened.
  if (pidfd >= 0) ::close(pidfd);
  return ended;
}

int Processes::Launch(std::string_view program, const std::vector<std::string>& arguments,
                      std::string_view workingFolder, std::string& reason) {
  std::string path = FileSystem::NativePath(program);
  if (path.empty()) {
    reason = "no program to start";
    return -1;
  }
  // posix_spawn does not search PATH; a bare name gets "./" so it plainly means the current
  // folder, while argv[0] keeps the name as given.
  if (path.find('/') == std::string::npos) path = "./" + path;

  std::vector<std::string> args;
  args.push_back(std::string(program));
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into args, which must stay alive until posix_spawn returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string folder = FileSystem::NativePath(workingFolder);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno, so strerror takes that value.
  int error = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    reason = "cannot start " + std::string(program) + ": " + std::strerror(error);
    return -1;
  }
  return static_cast<int>(pid);
}

bool Processes::WaitForExit(int pid, int timeoutMs, int* exitCode) {
  if (pid <= 0) return false;
  int pidfd = OpenPidFd(pid);
  bool gone = WaitGone(pidfd, pid, timeoutMs);
  if (pidfd >= 0) ::close(pidfd);
  int status = 0;
  // After a confirmed end waitpid blocks to collect; after a timeout WNOHANG still collects a
  // child that ended just then. A process that is not our child makes waitpid fail, and the result
  // is false.
  pid_t reaped = ::waitpid(pid, &status, gone ? 0 : WNOHANG);
  if (reaped != pid) return false;
  if (exitCode != nullptr) {
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return true;
}

}  // namespace inkbridge
