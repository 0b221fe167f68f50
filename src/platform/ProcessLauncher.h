#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

namespace inkbridge {

// Starting, finding and ending the companion programs the bridge hands work to. A program is
// started from its path with an argument list, never through a shell and never looked up in PATH,
// so nothing in a path or an argument is ever interpreted. A process is ended only when this
// launcher started it from the same program, or when it runs the same executable file under the
// same user. Tests derive from it to stand in for the process list.
class ProcessLauncher {
 public:
  explicit ProcessLauncher(Clock& clock = Clock::System());
  virtual ~ProcessLauncher() = default;
  ProcessLauncher(const ProcessLauncher&) = delete;
  ProcessLauncher& operator=(const ProcessLauncher&) = delete;

  // Starts program with arguments (argv[0] is the program itself), standard input from the null
  // device, in a process group of its own so that a Ctrl-C meant for the bridge does not reach it.
  // Returns the process id, or -1 with a reason.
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

  // Waits up to timeoutMs for a child of this launcher to end and collects it. True when it ended;
  // exitCode gets its exit status (128 + signal number when a signal ended it).
  bool WaitForExit(int pid, std::int64_t timeoutMs, int* exitCode = nullptr);

  // The launcher of the process.
  static ProcessLauncher& System();

 private:
  bool MayEnd(int pid, std::string_view executable);
  bool WaitGone(int pid, std::int64_t timeoutMs);
  void Forget(int pid);

  Clock& clock_;
  std::mutex mutex_;
  // Children started here, with the program they were started from.
  std::map<int, std::string> children_;
};

}  // namespace inkbridge
