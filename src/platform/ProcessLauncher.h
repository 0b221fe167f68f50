#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace inkbridge {

// Starting, finding and ending the companion programs the bridge hands work to, through
// `Processes`, remembering the children it started. A program is started from its path with an
// argument list, never through a shell and never looked up in PATH, so nothing in a path or an
// argument is ever interpreted. A process is ended only when it runs as this user and either this
// launcher started it from the same program or it runs the same executable file. Tests derive from
// it to stand in for the process list.
class ProcessLauncher {
 public:
  ProcessLauncher() = default;
  virtual ~ProcessLauncher() = default;
  ProcessLauncher(const ProcessLauncher&) = delete;
  ProcessLauncher& operator=(const ProcessLauncher&) = delete;

  // Starts program with arguments (argv[0] is the program itself) as Processes::Launch does, in
  // the current folder. Returns the process id, or -1 with a reason.
  virtual int Launch(std::string_view program, const std::vector<std::string>& arguments,
                     std::string& reason);

  // True while pid runs. A child of this launcher that has ended is collected here.
  virtual bool IsRunning(int pid);

  // Processes of this user whose executable, or whose first command-line word, has the file name
  // name (compared without regard to case, as the suite's systems compare program names).
  virtual std::vector<int> FindByName(std::string_view name);

  // Ends pid when it may (see the class comment): asks it to stop, and kills it when it is still
  // there after a short grace time. False with a reason when it was left alone or did not end.
  // Never ends the calling process.
  virtual bool End(int pid, std::string_view executable, std::string& reason);

  // Waits up to timeoutMs for pid to end and collects it when it is a child. True when it ended;
  // exitCode gets its exit status (128 + signal number when a signal ended it).
  bool WaitForExit(int pid, std::int64_t timeoutMs, int* exitCode = nullptr);

  // The launcher of the process.
  static ProcessLauncher& System();

 private:
  bool IsChild(int pid);
  bool StartedFrom(int pid, std::string_view program);
  void Forget(int pid);

  std::mutex mutex_;
  // Children started here and not collected yet, with the program they were started from. While
  // a child is not collected its id cannot pass to another process.
  std::map<int, std::string> children_;
};

}  // namespace inkbridge
