#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace inkbridge {

// The process list, ending a process and starting one: what the bridge does with an older copy of
// itself and with its companion programs. A process is ended only when it belongs to the same user
// and runs the very executable the caller names, so a program of another user or another program
// that happens to share the name is never touched. Programs are started with an argument list,
// never through a shell.
class Processes {
 public:
  static int CurrentId();
  // Full path of the running program; empty when the system does not tell.
  static std::string OwnExecutable();

  // Ids of the running processes whose executable file name equals name (compared without regard
  // to case), in increasing order. A process whose executable cannot be read (another user's) is
  // named by its command line.
  static std::vector<int> FindByName(std::string_view name);

  // The executable a process runs; empty when unknown or not readable.
  static std::string ExecutableOf(int pid);
  // The working folder of a process; empty when unknown or not readable.
  static std::string WorkingFolderOf(int pid);
  // True when pid works in folder (the same folder, however the path is spelled).
  static bool WorksIn(int pid, std::string_view folder);
  // True when pid runs as the same real user as this process and runs executable (the same file,
  // also when it was replaced on disk since it started).
  static bool RunsSameProgram(int pid, std::string_view executable);

  // Ends pid when RunsSameProgram(pid, executable): asks it to stop, and kills it when it has not
  // gone after a short grace time. False with a reason when the process was left alone or could
  // not be ended. Never ends the calling process.
  static bool EndProcess(int pid, std::string_view executable, std::string& reason);

  // Starts program with the given arguments (argv[0] is the program itself) in workingFolder
  // (empty: the current one). A program name without a separator is taken from the current folder,
  // never looked up in PATH. Returns the process id, or -1 with a reason.
  static int Launch(std::string_view program, const std::vector<std::string>& arguments,
                    std::string_view workingFolder, std::string& reason);

  // Waits up to timeoutMs for a process this one started to end, and collects it. True when it
  // ended; exitCode gets its exit status (128 + signal number when a signal ended it).
  static bool WaitForExit(int pid, int timeoutMs, int* exitCode = nullptr);
};

}  // namespace inkbridge
