#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace inkbridge {

class InkKeyMonitor;
struct KeysSnapshot;

// The kind of a job file the loop got from a driver.
enum class JobKind {
  kUpdate = 0,       // keys corrected by the suite ("newinkkeys.xml")
  kPreset = 1,       // a new job from the preset folder
  kSynchronize = 2,  // MAN WIN: the console is to be synchronised with the file
};

struct JobFound {
  std::string path;  // full path; empty when there is no job
  JobKind kind = JobKind::kUpdate;
  // No job yet, but a job file is still being written: look again after this long (ms).
  std::int64_t recheckMs = 0;
};

// What the job loop needs of a console driver. The loop never includes a driver; the bridge
// builds the drivers and hands them over behind this interface.
class ConsoleDriver {
 public:
  // What the loop shows after the window title while the template of the read-back files cannot
  // be used.
  static constexpr const char* kTemplateProblem = "Template file problem!";

  virtual ~ConsoleDriver() = default;

  // A job file waiting in the exchange folders; presets come before updates. A file is only
  // handed over once the suite has finished writing it.
  virtual JobFound FindJobFile() = 0;
  // Job files the loop has written and still holds (it could not remove them): FindJobFile goes
  // past them to the folders behind, so a stuck preset does not hold up an update. A driver
  // without such a choice ignores it; the loop checks what it is handed anyway.
  virtual void PassOverWrittenJobs(std::function<bool(const std::string& path)> /*written*/) {}
  // True when a read-back request waits; isSynchronize tells a synchronise request from a scan.
  virtual bool FindReadBackRequest(bool& isSynchronize) = 0;
  // Sends the job's keys to the console: 0 written, 2 not transferred, anything else a failure.
  virtual int WriteJob(const std::string& path, JobKind kind) = 0;
  // Reads every unit from the console and stores the current job and keys for the suite.
  virtual bool ReadKeys() = 0;
  // Writes the read-back file for the suite from the template; false when the template is unusable.
  virtual bool WriteReadBackFile() = 0;
  // Whether the template of the read-back files can be used; false with the file and what is
  // wrong with it in problem.
  virtual bool CheckTemplate(std::string& /*problem*/) const { return true; }
  // Opens the link if it is not open yet (dialog start, and Start after a Stop closed it); false
  // when it did not open, with the reason in ErrorText. Opening an open link changes nothing.
  virtual bool OpenLink() { return LinkOpen() || ResetLink(); }
  // Opens the link again (the periodic reset of the MAN consoles); false when it did not open.
  virtual bool ResetLink() = 0;
  virtual void CloseLink() = 0;
  // Whether the links the loop needs are open (the precondition of Start).
  virtual bool LinkOpen() const = 0;
  // WriteJob for one side of the press (Komori: 1 upper, 2 lower, 3 both), whatever the job
  // file itself says; a console without sides writes the job whole.
  virtual int WriteJobForSide(const std::string& path, JobKind kind, int /*side*/) {
    return WriteJob(path, kind);
  }
  // The suite rewrote the current-job file: take its colour sequence over, so the keys the console
  // sends next are named as the suite names them. Consoles that keep no names ignore it.
  virtual void ReloadCurrentJob(const std::string& /*path*/) {}
  // MAN WIN: the suite confirmed that the console holds the keys of this file; they become the
  // keys the console is known to hold. Other consoles ignore it.
  virtual void LoadSynchronisedKeys(const std::string& /*path*/) {}
  // MAN WIN: the console holds the keys of the job last written; they become its second copy.
  virtual void MarkSynchronised() {}
  // MAN WIN: replays the synchronisation on the console computer's touch screen in the configured
  // mode, on a worker of its own; false when none started (mode 0, or one is still running).
  virtual bool StartTouchscreenSync() { return false; }
  // Told, on the worker and with its mode, that a touch-screen synchronisation is through; it
  // must only post to the loop. Empty: nobody is told.
  virtual void SetTouchscreenDone(std::function<void(int mode)> /*done*/) {}
  // Komori: the side of the last job written (0 none, 1 front, 2 back, 3 both), for the
  // optimised-transfer files.
  virtual int TransferSide() const { return 0; }
  // The console's poll between transfers (see ConsoleProtocol::Poll and TakeUnsolicited).
  virtual void PollConsole() {}
  // The console's keep-alive packet, when it has one (see ConsoleProtocol::SendKeepAlive).
  virtual void SendKeepAlive() {}
  // The restart the console asks the suite for after the last exchange; empty for none.
  virtual std::string RestartRequest() const { return ""; }
  // The console's diagnostic commands and one run by name (see ConsoleProtocol).
  virtual std::vector<std::string> Diagnostics() const { return {}; }
  // What the operator is asked before the command runs; empty when nothing needs asking.
  virtual std::string DiagnosticQuestion(const std::string& /*name*/) const { return ""; }
  virtual bool RunDiagnostic(const std::string& name, std::string& result) {
    result = "\"" + name + "\" is not a command of this console";
    return false;
  }
  // Whoever shows the keys: the driver records there what it wrote and what it read. Null: nobody.
  virtual void SetKeyMonitor(InkKeyMonitor* /*monitor*/) {}
  // DemoMode: loads the job as a write would and records its keys, without touching the console.
  virtual void PreviewJob(const std::string& /*path*/, JobKind /*kind*/) {}
  // The units the last write (or DemoMode preview) brought to the console; 0 after a failure.
  virtual int UnitsWritten() const { return 0; }
  // Reads a job file as a write would, into keys, without touching the console or the job the
  // driver holds: for showing a job kept in Logs. False when the file cannot be read as a job.
  virtual bool LoadKeys(const std::string& /*path*/, KeysSnapshot& /*keys*/) const { return false; }
  // The reason of the last failure, for the activity log.
  virtual std::string ErrorText() const = 0;
};

}  // namespace inkbridge
