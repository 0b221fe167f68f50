#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/AppFolders.h"
#include "app/ConsoleDriver.h"
#include "app/LoopConfig.h"
#include "app/Shell.h"
#include "app/SwitchBox.h"
#include "app/SystemProfile.h"
#include "app/TransferReport.h"
#include "app/WrittenJobs.h"
#include "exchange/KeepAliveFile.h"
#include "exchange/StatusFile.h"
#include "i18n/LanguageTable.h"
#include "log/ActivityLog.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "platform/PeriodicPoster.h"
#include "platform/ScopedHandlers.h"
#include "platform/WatchEntry.h"

namespace inkbridge {

struct KomoriCommand;

// What the job loop needs besides the configuration; every piece is owned elsewhere.
struct MainDialogParts {
  LoopConfig& config;
  ActivityLog& log;
  Shell& shell;
  MessageLoop& loop;
  Clock& clock;
  ConsoleDriver& driver;
  SwitchBox& switchBox;
  LanguageTable& languages;
  AppFolders folders;
  std::string titleSuffix;  // " - v" and the version
  SystemProfile profile;    // the loop of the configured console, from its family's row
};

// The job loop. It lives on the loop thread: every tick, every message and every console exchange
// runs there. On each tick of its system's timer it writes a waiting job to the console (a preset
// before an update), or answers a read-back request, or does the housekeeping; every outcome goes
// to the activity log and, for transfers, to the suite's status file.
class MainDialog {
 public:
  explicit MainDialog(MainDialogParts parts);
  ~MainDialog();
  MainDialog(const MainDialog&) = delete;
  MainDialog& operator=(const MainDialog&) = delete;

  // "Start": false, with the reason logged and shown, when a link the system needs is not open.
  // Requests already waiting are deleted, each logged by name and kept as an archived copy.
  bool Start();
  // As Start, but a refusal is not final: Start is tried again every kStartRetryMs, as an
  // operator would press it, until the loop runs or Stop is called. A reason already given is not
  // logged or shown again, so an adapter left unplugged does not flood the log.
  bool StartAndRetry();
  bool retryingStart() const { return retryingStart_; }
  // "Stop": relays to rest, timers off, links closed; a pending retry of Start is dropped.
  void Stop();
  bool running() const { return running_; }
  bool busy() const { return busy_; }

  // Any thread, before a Stop or a termination is posted to the loop. While a console transfer is
  // in progress the loop takes the Stop only once the transfer is through, so the operator hears
  // at once that it is coming: kStoppingText in the activity log and through the shell's
  // SetLoopStopping. Said once until the loop has stopped; true when it was said.
  bool AnnounceStop();
  // A Stop was announced during a transfer and the loop has not stopped yet.
  bool stopping() const { return stopAnnounced_; }
  static constexpr const char* kStoppingText = "stopping after the transfer in progress";

  // One tick of the job cycle (what the system's timer runs).
  void Tick();

  // A diagnostic command of the console ("Start Test", a detection, a net map), run between two
  // ticks; the result goes to the log and to the operator. False when it failed.
  bool RunDiagnostic(const std::string& name);
  std::vector<std::string> Diagnostics() const { return driver_.Diagnostics(); }
  std::string DiagnosticQuestion(const std::string& name) const {
    return driver_.DiagnosticQuestion(name);
  }

  // "Save File": the read-back file for the suite from the keys the driver holds, without asking
  // the console. False, logged, when the system has no such command or the template is unusable.
  bool SaveFile();

  // Saves the configuration, with the time of the scan system's newest log as LastDate; false,
  // logged, when the INI file could not be written.
  bool SaveSettings();

  // The base window title: caption, version, " - DEMO" in DemoMode.
  std::string BaseTitle() const;
  // The title between two activities: the base title, with "Template file problem!" after it
  // while the template of the read-back files cannot be used.
  std::string IdleTitle() const;
  const SystemProfile& profile() const { return profile_; }
  std::int64_t lastTransferTime() const { return lastTransferTime_; }

  // The logs of the configured scan system that tell of a measured sheet, with the scan folders
  // as configured now.
  std::vector<WatchPattern> ScanSystemPatterns() const;
  // Whoever watches those logs: called on the loop thread with the patterns in force each time
  // the suite's settings have been taken over again.
  void SetScanSystemRefresh(std::function<void(std::vector<WatchPattern>)> refresh);

  static constexpr const char* kCaption = "inkbridge";
  static constexpr std::int64_t kScanPauseSeconds = 45;
  // Long enough not to hammer a missing port, short enough that a console plugged in is taken up
  // while the operator is still looking.
  static constexpr std::int64_t kStartRetryMs = 5000;

 private:
  void OnTimer(unsigned timerId);
  void OnTransferBusy(MessageParam begins);
  void WriteJob(const JobFound& job);
  // What the jobs written still owe: the answer, the copy in Logs, then the removal of the job
  // file; each tried again at every tick until it is done.
  void FinishWrittenJobs();
  void FinishWrittenJob(WrittenJob& job);
  // The status file (and for Komori the transfer file) of a job written; false when a file the
  // suite is to get could not be written.
  bool WriteJobAnswer(const WrittenJob& job);
  void SynchronizeWithFile(const JobFound& job);
  // Shows the notification while the driver's touch-screen worker runs; false, with the window
  // closed again, when none started.
  bool StartTouchscreen(const std::string& notification);
  // A touch-screen synchronisation of the given mode is through (posted by its worker).
  void OnTouchscreenDone(int mode);
  // The words the suite gets for a job written: those of the status file, or why it gets none.
  std::string AnswerText(const WrittenJob& job, bool answered) const;
  // Tells the front end (and the activity log, for the jobs kept in Logs) how a write ended.
  void ReportWritten(const JobFound& job, const WrittenJob& written, bool answered);
  void ReportReadBack(bool inProgress, const std::string& result, bool succeeded);
  void ReportWaiting(const std::string& what);
  void AnswerReadBack(bool isSynchronize);
  void AnswerFromStoredKeys(bool isSynchronize);
  void MoveScanRequestOn();
  void ResetLinkWhenDue();
  void KeepAliveWork();
  void ReturnRelaysToRest();
  // The console asked the suite to restart the connection: the status file says so.
  void ReportRestartRequest();
  // A read-back that gave the suite no keys: the status file says "Synch Failed", or the restart
  // the console asks for.
  void ReportReadFailure();
  StatusOutcome FailedReadOutcome() const;
  // Start: a template that cannot be used is named in the log, shown and kept in the title.
  void CheckTemplate();
  // After a read-back file was written or not: whether the template is the reason it was not.
  void NoteReadBackFile(bool written);
  // The poll of a console between transfers (KBA Colortronic, System 95).
  void OnConsolePoll();
  // Around each console exchange, unless the box is not used (always in DemoMode).
  void RelaysToConsole();
  void RelaysToRest();
  void StartTimers();
  void KillTimers();
  // The common body of Start and StartAndRetry; a refusal whose reason equals the last one given
  // is kept quiet when quietRepeat is set.
  bool StartLoop(bool quietRepeat);
  void Refuse(const std::string& reason, bool quietRepeat);
  // Deletes the requests in folder, archiving each first and logging why with its path.
  void DropRequests(const std::string& folder, const std::string& why);

  // What the watchers ask for (MainDialogMessages.cpp).
  void RegisterMessageHandlers();
  void OnKomoriTransferCommand();
  void TransferKomoriUpdate(const KomoriCommand& command);
  void OnCurrentJobChanged();
  void OnSuiteConfigChanged();
  void OnPressConnectionChanged();
  void OnPressConnectionStatus();
  void OnScanSystemLog();
  void SynchroniseNow();
  void ReadForSynchronisation(bool komori);
  void ReimportSuiteFiles();
  void RefreshScanSystem();

  void Log(const std::string& text, int colour, bool newFile = false);
  void ShowActivity(const std::string& key);
  std::string Folder(const std::string& configured) const;
  std::string ScanRcvFile() const;
  std::string ScanSndFile() const;
  std::string SynchronizeFile() const;
  std::string LogsFolder() const;
  std::int64_t NowSeconds() const;
  bool UsesRelays() const;

  LoopConfig& config_;
  ActivityLog& log_;
  Shell& shell_;
  MessageLoop& loop_;
  Clock& clock_;
  ConsoleDriver& driver_;
  SwitchBox& switchBox_;
  LanguageTable& languages_;
  AppFolders folders_;
  std::string titleSuffix_;
  SystemProfile profile_;

  // Held for the body of a tick; re-entrant, as a handler may run a tick of its own.
  std::recursive_mutex loopLock_;
  bool running_ = false;
  // Read by AnnounceStop on other threads.
  std::atomic<bool> busy_{false};
  std::atomic<bool> stopAnnounced_{false};
  bool retryingStart_ = false;
  bool templateProblem_ = false;
  std::string lastRefusal_;
  std::string lastWaiting_;
  std::int64_t lastTransferTime_ = 0;
  std::int64_t lastSerialResetTime_ = 0;
  std::int64_t lastLogMarkTime_ = 0;
  int keepAliveCounter_ = 0;
  KeepAliveFile keepAliveFile_;
  WrittenJobs writtenJobs_;
  std::function<void(std::vector<WatchPattern>)> scanSystemRefresh_;
  // Colortronic consoles want to hear from the bridge between transfers; System 95 stations are
  // listened to between them.
  PeriodicPoster consolePoll_;
  // Last, so the handlers go before anything they use.
  ScopedHandlers messageHandlers_{loop_};
};

}  // namespace inkbridge
