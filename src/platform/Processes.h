#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace inkbridge {

// The process list, ending a process and starting one: what the bridge does with an older copy of
// itself and with its companion programs. A process is ended only when it belongs to the same user
// and runs the very executable the caller names, so a program of another user or another program
// that happens to share the name is never touched. Programs are started with an argument list,
// never through a shell.
class Processes {
 public:
  // Whose processes FindByName lists.
  enum class Among { AllUsers, ThisUser };
  // Whether the caller itself started the process from the executable it names (a script started
  // that way may have replaced itself with the program it runs).
  enum class Started { Elsewhere, ByCaller };
  // A child of this process, as waitpid sees it.
  enum class ChildState { Running, Ended, NotOurs };

  static int CurrentId();
  // Full path of the running program; empty when the system does not tell.
  static std::string OwnExecutable();

  // Ids of the running processes whose executable file name, or whose first command-line word,
  // equals name (compared without regard to case), in increasing order. A process whose executable
  // cannot be read (another user's) is named by its command line. ThisUser lists only live
  // processes of this user.
  static std::vector<int> FindByName(std::string_view name, Among among = Among::AllUsers);

  // The executable a process runs; empty when unknown or not readable.
  static std::string ExecutableOf(int pid);
  // The working folder of a process; empty when unknown or not readable.
  static std::string WorkingFolderOf(int pid);
  // The command line of pid, one entry per argument, the program first; empty when unreadable.
  static std::vector<std::string> ArgumentsOf(int pid);
  // True when pid works in folder (the same folder, however the path is spelled).
  static bool WorksIn(int pid, std::string_view folder);
  // True when pid runs as the same user as this process and runs executable (the same file, also
  // when it was replaced on disk since it started).
  static bool RunsSameProgram(int pid, std::string_view executable);
  // True while pid exists and has not ended (an ended process its parent has not collected yet
  // counts as ended).
  static bool IsAlive(int pid);

  // Ends pid when it runs as the same user and RunsSameProgram(pid, executable), or, for a process
  // the caller started from executable, whatever it runs now: asks it to stop, and kills it when
  // it has not gone after a short grace time. False with a reason when the process was left alone
  // or could not be ended. Never ends the calling process.
  static bool EndProcess(int pid, std::string_view executable, std::string& reason,
                         Started started = Started::Elsewhere);

  // Starts program with the given arguments (argv[0] is the program itself) in workingFolder
  // (empty: the current one). A program name without a separator is taken from the current folder,
  // never looked up in PATH. The child reads from the null device, runs in a process group of its
  // own (a Ctrl-C meant for the bridge does not reach it) and starts with no blocked signals and
  // the default handling of the signals the bridge ignores. It has this process's environment,
  // with the variables of environment set (or replaced) on top. Returns the process id, or -1
  // with a reason.
  static int Launch(std::string_view program, const std::vector<std::string>& arguments,
                    std::string_view workingFolder, std::string& reason,
                    const std::vector<std::pair<std::string, std::string>>& environment = {});

  // Collects pid when it is a child of this process that has ended, without waiting; exitCode gets
  // its exit status then (128 + signal number when a signal ended it).
  static ChildState PollChild(int pid, int* exitCode = nullptr);
  // Waits up to timeoutMs for pid to end, and collects it when it is a child of this process. True
  // when it ended; exitCode gets its exit status (128 + signal number when a signal ended it), or
  // -1 when it was not this process's to collect.
  static bool WaitForExit(int pid, int timeoutMs, int* exitCode = nullptr);
};

}  // namespace inkbridge
