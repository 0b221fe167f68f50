#include "app/MainDialog.h"

#include <utility>

#include "app/ExchangeFolders.h"
#include "app/JobHistory.h"
#include "app/LoopMessages.h"
#include "documents/ArchiveCopy.h"
#include "documents/ClearFolder.h"
#include "documents/DeleteJobFile.h"
#include "exchange/StatusFile.h"
#include "log/LogColour.h"
#include "platform/FileSystem.h"
#include "platform/FixedFileName.h"

namespace inkbridge {

namespace {

constexpr std::int64_t kTemplateProblemPauseMs = 2500;
constexpr std::int64_t kLogMarkSeconds = 4 * 3600;
constexpr std::int64_t kConsolePollPeriodMs = 20;
constexpr int kKbaColortronic = 1;
constexpr int kTouchscreenKeys = 1;
constexpr int kTouchscreenScripted = 2;

// The status a job written gets, outside Komori's own files.
StatusOutcome OutcomeOf(const WrittenJob& job) {
  StatusOutcome outcome = StatusFile::OfWriteResult(job.result);
  outcome.restartText = job.restartText;
  return outcome;
}

TransferReport::Kind ReportKind(JobKind kind) {
  return kind == JobKind::kPreset ? TransferReport::Kind::kPreset : TransferReport::Kind::kUpdate;
}

}  // namespace

MainDialog::MainDialog(MainDialogParts parts)
    : config_(parts.config),
      log_(parts.log),
      shell_(parts.shell),
      loop_(parts.loop),
      clock_(parts.clock),
      driver_(parts.driver),
      switchBox_(parts.switchBox),
      languages_(parts.languages),
      folders_(std::move(parts.folders)),
      titleSuffix_(std::move(parts.titleSuffix)),
      profile_(std::move(parts.profile)) {
  loop_.SetTimerHandler([this](unsigned id) { OnTimer(id); });
  loop_.SetHandler(kMsgTransferBusy, [this](MessageParam begins) { OnTransferBusy(begins); });
  loop_.SetHandler(kMsgRunTickNow, [this](MessageParam) {
    if (running_) Tick();
  });
  loop_.SetHandler(kMsgKbaPoll, [this](MessageParam) { OnConsolePoll(); });
  loop_.SetHandler(kMsgSystem95Poll, [this](MessageParam) { OnConsolePoll(); });
  loop_.SetHandler(kMsgTouchscreenDone,
                   [this](MessageParam mode) { OnTouchscreenDone(static_cast<int>(mode)); });
  driver_.SetTouchscreenDone(
      [this](int mode) { loop_.Post(kMsgTouchscreenDone, static_cast<MessageParam>(mode)); });
  // A job written already that cannot be removed is gone past, so the requests behind it are met.
  driver_.PassOverWrittenJobs([this](const std::string& path) { return writtenJobs_.Holds(path); });
  shell_.SetTitle(BaseTitle());
  RegisterMessageHandlers();
}

MainDialog::~MainDialog() {
  loop_.KillTimer(kTimerStartRetry);
  consolePoll_.Stop();
  driver_.SetTouchscreenDone({});
  driver_.PassOverWrittenJobs({});
  loop_.SetHandler(kMsgTouchscreenDone, {});
  loop_.SetHandler(kMsgKbaPoll, {});
  loop_.SetHandler(kMsgSystem95Poll, {});
  loop_.SetTimerHandler({});
  loop_.SetHandler(kMsgTransferBusy, {});
  loop_.SetHandler(kMsgRunTickNow, {});
}

std::string MainDialog::BaseTitle() const {
  return std::string(kCaption) + titleSuffix_ + (config_.GetDemoMode() ? " - DEMO" : "");
}

std::string MainDialog::IdleTitle() const {
  return BaseTitle() +
         (templateProblem_ ? std::string("  ") + ConsoleDriver::kTemplateProblem : "");
}

std::int64_t MainDialog::NowSeconds() const {
  return clock_.NowSeconds();
}

bool MainDialog::UsesRelays() const {
  return !config_.GetDemoMode() && switchBox_.InUse();
}

void MainDialog::Log(const std::string& text, int colour, bool newFile) {
  log_.LogText(text, colour, newFile);
}

void MainDialog::ShowActivity(const std::string& key) {
  shell_.SetTitle(BaseTitle() + "  " + languages_.Lookup(key));
}

std::string MainDialog::Folder(const std::string& configured) const {
  return FileSystem::NativePath(folders_.Configured(configured));
}

// The requests are found in any case and handled under the name they have; the request moved on
// as the answer always gets the usual spelling.
std::string MainDialog::ScanRcvFile() const {
  return FixedFilePath(Folder(config_.GetPathScanRCV()), "Scan.xml");
}

std::string MainDialog::ScanSndFile() const {
  return FileSystem::Join(Folder(config_.GetPathScanSND()), "Scan.xml");
}

std::string MainDialog::SynchronizeFile() const {
  return FixedFilePath(Folder(config_.GetPathCommands()), "Synchronize.xml");
}

std::string MainDialog::LogsFolder() const {
  return FileSystem::Join(folders_.applicationFolder, "Logs");
}

bool MainDialog::Start() {
  return StartLoop(false);
}

bool MainDialog::StartAndRetry() {
  if (StartLoop(true)) return true;
  if (!retryingStart_) {
    retryingStart_ = true;
    loop_.SetTimer(kTimerStartRetry, kStartRetryMs);
  }
  return false;
}

void MainDialog::Refuse(const std::string& reason, bool quietRepeat) {
  const bool repeated = quietRepeat && reason == lastRefusal_;
  lastRefusal_ = reason;
  if (repeated) return;
  Log(reason, kRed);
  shell_.ReportStartRefused(reason);
  shell_.ShowMessage("", reason);
}

bool MainDialog::StartLoop(bool quietRepeat) {
  if (running_) return true;
  if (profile_.timerId == 0) {
    Refuse("No job loop for the system \"" + config_.GetSystem() + "\"", quietRepeat);
    return false;
  }
  // A folder written in the INI file that is not there is not made: the operator names the right
  // one, or makes it, and the next try starts the loop.
  const std::string missing = ExchangeFolders::Missing(config_, folders_);
  if (!missing.empty()) {
    Refuse("Start refused: " + missing, quietRepeat);
    return false;
  }
  const bool linkOpen = driver_.OpenLink();
  if (!linkOpen && profile_.startsWithoutLink) {
    Log("The console link is not open yet: " + driver_.ErrorText(), kRed);
    ReportRestartRequest();
  }
  if (!linkOpen && !profile_.startsWithoutLink) {
    Refuse("Start refused: the console link is not open. " + driver_.ErrorText(), quietRepeat);
    return false;
  }

  lastRefusal_.clear();
  if (retryingStart_) {
    retryingStart_ = false;
    loop_.KillTimer(kTimerStartRetry);
  }
  config_.ReadOptimizedTransfer(folders_.applicationFolder);
  running_ = true;
  shell_.SetLoopRunning(true);
  // Requests left from before the start are stale: the suite asks again. Each one is named in the
  // log and archived, so a job dropped while the bridge was starting can still be found.
  for (const std::string& folder : {config_.GetPathPresetRCV(), config_.GetPathLoopKeysRCV(),
                                    config_.GetPathScanRCV(), config_.GetPathSynchronize()}) {
    DropRequests(Folder(folder), "Waiting request deleted at start");
  }
  ArchiveCopy(LogsFolder(), "Start.xml", "", true, clock_);
  Log("Start LOOP application:", kGreen, true);
  CheckTemplate();
  StartTimers();
  const bool polled =
      !profile_.pollsColortronicOnly || config_.GetKBAConsoleType() == kKbaColortronic;
  if (profile_.consolePollMessage != 0 && polled && !config_.GetDemoMode()) {
    consolePoll_.Start(loop_, profile_.consolePollMessage, kConsolePollPeriodMs);
  }
  return true;
}

void MainDialog::CheckTemplate() {
  // Every read-back is built on the template: the operator hears at once, not at the first scan.
  std::string problem;
  templateProblem_ = !driver_.CheckTemplate(problem);
  if (templateProblem_) {
    Log(problem, kRed);
    shell_.ShowMessage("", problem);
  }
  shell_.SetTitle(IdleTitle());
}

void MainDialog::DropRequests(const std::string& folder, const std::string& why) {
  ClearXmlFolderKeeping(
      folder,
      [this](const std::string& name, const std::string& path) {
        ArchiveCopy(LogsFolder(), name, path, false, clock_);
      },
      [this, why](const std::string& path) { Log(why + " (archived in Logs): " + path, kRed); });
}

bool MainDialog::RunDiagnostic(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(loopLock_);
  RelaysToConsole();
  std::string result;
  const bool ok = driver_.RunDiagnostic(name, result);
  RelaysToRest();
  Log(name + ": " + result, ok ? kGreen : kRed);
  shell_.ShowMessage(name, result);
  return ok;
}

bool MainDialog::SaveFile() {
  std::lock_guard<std::recursive_mutex> lock(loopLock_);
  if (!profile_.savesReadBackFile) {
    Log("\"Save File\" is not a command of " + profile_.system, kRed);
    return false;
  }
  const bool saved = driver_.WriteReadBackFile();
  NoteReadBackFile(saved);
  Log(saved ? "Save File: the keys held were written for the suite" : driver_.ErrorText(),
      saved ? kGreen : kRed);
  shell_.SetTitle(IdleTitle());
  return saved;
}

void MainDialog::NoteReadBackFile(bool written) {
  // A read-back file that could not be written for want of room is no fault of the template.
  std::string problem;
  templateProblem_ = !written && !driver_.CheckTemplate(problem);
}

void MainDialog::Stop() {
  if (retryingStart_) {
    retryingStart_ = false;
    loop_.KillTimer(kTimerStartRetry);
  }
  if (!running_) return;
  if (UsesRelays()) switchBox_.SwitchToRest(profile_.secondRelayPort);
  KillTimers();
  consolePoll_.Stop();
  Log("Stop LOOP application:", kGreen);
  running_ = false;
  stopAnnounced_ = false;
  shell_.SetLoopRunning(false);
  if (!profile_.keepsLinkOnStop) driver_.CloseLink();
}

bool MainDialog::AnnounceStop() {
  if (!busy_ || stopAnnounced_.exchange(true)) return false;
  // The activity log takes lines from any thread; the shell hands them to its own.
  Log(kStoppingText, kRed);
  shell_.SetLoopStopping(kStoppingText);
  return true;
}

void MainDialog::StartTimers() {
  // DemoMode runs every system's loop: its console only stands still.
  loop_.SetTimer(profile_.timerId, profile_.periodMs);
  if (profile_.secondTimerId != 0) loop_.SetTimer(profile_.secondTimerId, 1000);
}

void MainDialog::KillTimers() {
  // Every timer of the system stops with the loop, the counters of the web console included: a
  // stopped bridge does no work behind the operator's back.
  loop_.KillTimer(profile_.timerId);
  if (profile_.secondTimerId != 0) loop_.KillTimer(profile_.secondTimerId);
  loop_.KillTimer(kTimerSwitchboxReturn);
  loop_.KillTimer(kTimerJobRecheck);
}

void MainDialog::OnTimer(unsigned timerId) {
  if (timerId == kTimerStartRetry) {
    StartAndRetry();
    return;
  }
  if (timerId == kTimerSwitchboxReturn) {
    ReturnRelaysToRest();
    return;
  }
  if (timerId == kTimerJobRecheck) {
    loop_.KillTimer(kTimerJobRecheck);
    Tick();
    return;
  }
  if (timerId == kTimerArcnetKeepAlive) {
    // The loop keeps the count; the packet itself is the console's.
    if (keepAliveCounter_ >= config_.GetKeepAliveTimer()) {
      if (!config_.GetDemoMode()) {
        std::lock_guard lock(loopLock_);
        driver_.SendKeepAlive();
      }
      keepAliveCounter_ = 0;
    }
    ++keepAliveCounter_;
    return;
  }
  if (timerId != profile_.timerId) return;
  if (profile_.keepAlive) KeepAliveWork();
  Tick();
}

void MainDialog::OnTransferBusy(MessageParam begins) {
  busy_ = begins != 0;
}

void MainDialog::KeepAliveWork() {
  keepAliveFile_.WriteIfDue(Folder(config_.GetPathCommands()), clock_,
                            [this](int colour, const std::string& text) { Log(text, colour); });
  const std::int64_t now = NowSeconds();
  if (now - lastLogMarkTime_ >= kLogMarkSeconds) {
    Log("new", kBlack, true);
    lastLogMarkTime_ = now;
  }
}

void MainDialog::Tick() {
  std::lock_guard lock(loopLock_);
  if (busy_) return;

  FinishWrittenJobs();
  JobFound job = driver_.FindJobFile();
  // A job written already whose file could not be removed is not sent again: the loop goes on to
  // the requests behind it.
  if (!job.path.empty() && writtenJobs_.Holds(job.path)) job = JobFound{};
  ReportWaiting(job.recheckMs > 0 ? "a job file the suite is still writing" : "");
  if (!job.path.empty()) {
    if (job.kind == JobKind::kSynchronize) {
      SynchronizeWithFile(job);
    } else {
      WriteJob(job);
    }
  } else if (job.recheckMs > 0) {
    // A job the suite is still writing comes before any read-back request. It is looked at again
    // as soon as it may have settled, not a whole timer period later; a tick in between changes
    // nothing, the driver keeps the file's clock.
    loop_.SetTimer(kTimerJobRecheck, job.recheckMs);
  } else {
    bool isSynchronize = false;
    if (driver_.FindReadBackRequest(isSynchronize)) AnswerReadBack(isSynchronize);
  }
  ResetLinkWhenDue();
}

void MainDialog::WriteJob(const JobFound& job) {
  const bool preset = job.kind == JobKind::kPreset;
  // A job the suite expects an answer for: every update, and presets while presets are active.
  const bool answered = !preset || config_.GetPresetActive() > 0;

  loop_.Send(kMsgTransferBusy, 1);
  TransferReport begins;
  begins.kind = ReportKind(job.kind);
  begins.inProgress = true;
  begins.job = FileSystem::FileName(job.path);
  begins.time = NowSeconds();
  shell_.ReportTransfer(begins);
  ShowActivity("MSG_9");
  if (profile_.notifyDuringTransfer) shell_.ShowNotification(languages_.Lookup("MSG_30"));
  Log(preset ? profile_.writePresetStart : profile_.writeUpdateStart, kGreen, true);
  // The job is archived before anything is sent, so whatever happens nothing the suite sent is
  // lost; a job whose copy could not be made is not deleted until it has one.
  WrittenJob written;
  written.path = job.path;
  WrittenJobs::Describe(job.path, written.size, written.lastWriteMs);
  written.archived = ArchiveCopy(LogsFolder(), FileSystem::FileName(job.path), job.path, false,
                                 clock_, &written.archiveName);
  if (profile_.komori) loop_.KillTimer(profile_.timerId);

  int result = 0;
  if (!config_.GetDemoMode()) {
    RelaysToConsole();
    result = driver_.WriteJob(job.path, job.kind);
    RelaysToRest();
  } else {
    driver_.PreviewJob(job.path, job.kind);
  }

  if (result == 0) {
    lastTransferTime_ = NowSeconds();
    FileSystem::Current().CreateFolders(Folder(config_.GetPathLoopKeysSND()));
    FileSystem::Current().CopyFile(job.path, folders_.PresetHistoryFile());
  } else {
    Log(driver_.ErrorText().empty() ? "Writing to the console failed" : driver_.ErrorText(), kRed);
  }
  written.result = result;
  if (result != 0) written.restartText = driver_.RestartRequest();
  written.side = driver_.TransferSide();
  ReportWritten(job, written, answered);
  if (answered) {
    writtenJobs_.Add(std::move(written));
    FinishWrittenJob(writtenJobs_.jobs().back());
    writtenJobs_.DropDone();
  } else if (!written.archived) {
    Log("The job could not be archived in Logs: " + job.path, kRed);
  }

  if (profile_.komori && running_) loop_.SetTimer(profile_.timerId, profile_.periodMs);
  if (profile_.notifyDuringTransfer) shell_.CloseNotification();
  shell_.SetTitle(IdleTitle());
  Log(profile_.writeStop, kGreen);
  loop_.Send(kMsgTransferBusy, 0);
}

void MainDialog::FinishWrittenJobs() {
  for (WrittenJob& job : writtenJobs_.jobs()) FinishWrittenJob(job);
  writtenJobs_.DropDone();
}

void MainDialog::FinishWrittenJob(WrittenJob& job) {
  std::uint64_t size = 0;
  std::int64_t lastWriteMs = 0;
  const bool present = WrittenJobs::Describe(job.path, size, lastWriteMs);
  if (present && (size != job.size || lastWriteMs != job.lastWriteMs)) {
    // The suite wrote the file anew: it is a new job, and its answer will stand for this one.
    job.done = true;
    return;
  }
  if (!job.answered) {
    job.answered = WriteJobAnswer(job);
    if (!job.answered && !job.answerFailureLogged) {
      Log("The status file could not be written in " + Folder(config_.GetPathCommands()) +
              "; the job is kept and its answer tried again: " + job.path,
          kRed);
      job.answerFailureLogged = true;
    } else if (job.answered && job.answerFailureLogged) {
      Log("The status file is written now: " + job.path, kGreen);
    }
  }
  if (!present) {
    // Taken away by someone else: there is nothing left to archive or remove.
    job.done = job.answered;
    return;
  }
  if (!job.archived) {
    job.archived = ArchiveCopy(LogsFolder(), FileSystem::FileName(job.path), job.path, false,
                               clock_, &job.archiveName);
    if (!job.archived && !job.archiveFailureLogged) {
      Log("The job could not be archived in Logs; it is kept until it is: " + job.path, kRed);
      job.archiveFailureLogged = true;
    }
  }
  if (!job.answered || !job.archived) return;
  // The previews go with the job rather than into Logs: the dated copy there keeps what the
  // console was sent, which is all a job is replayed or checked from; the pictures are the
  // suite's and would only make Logs grow.
  if (DeleteJobFile(job.path)) {
    job.done = true;
  } else if (!job.removalFailureLogged) {
    Log("The job cannot be removed from its folder; it is not written again unless it changes: " +
            job.path,
        kRed);
    job.removalFailureLogged = true;
  }
}

bool MainDialog::WriteJobAnswer(const WrittenJob& job) {
  const std::string commands = Folder(config_.GetPathCommands());
  if (profile_.komori) {
    return StatusFile::WriteKomori(commands, profile_.statusFileName,
                                   config_.GetOptimizedTransfer(), job.result == 0, job.side,
                                   clock_) == 1;
  }
  if (profile_.statusFileName.empty()) return true;
  return StatusFile::WriteNamed(commands, profile_.statusFileName, OutcomeOf(job), clock_) == 1;
}

std::string MainDialog::AnswerText(const WrittenJob& job, bool answered) const {
  const std::string written = job.result == 0 ? "written" : "not written";
  if (!answered) return written + ", no status: presets are not active";
  if (profile_.komori) {
    if (!StatusFile::KomoriFilesFor(config_.GetOptimizedTransfer()).status) {
      return written + ", no status file";
    }
    StatusOutcome outcome;
    outcome.transferred = job.result == 0;
    return StatusFile::ResultText(outcome);
  }
  if (profile_.statusFileName.empty()) return written + ", no status file";
  return StatusFile::ResultText(OutcomeOf(job));
}

void MainDialog::ReportWritten(const JobFound& job, const WrittenJob& written, bool answered) {
  TransferReport report;
  report.kind = ReportKind(job.kind);
  report.job = FileSystem::FileName(job.path);
  report.result = AnswerText(written, answered);
  report.succeeded = written.result == 0;
  report.time = NowSeconds();
  const int units = report.succeeded ? driver_.UnitsWritten() : 0;
  // The record the history of transfers is read from (JobHistory): kind, units, the copy kept in
  // Logs and the answer. A file name holds no colon where the suite runs, so ": " ends the name.
  Log(JobHistory::RecordText(report, units, written.archived ? written.archiveName : std::string()),
      kBlack);
  shell_.ReportTransfer(report);
}

void MainDialog::ReportReadBack(bool inProgress, const std::string& result, bool succeeded) {
  TransferReport report;
  report.kind = TransferReport::Kind::kReadBack;
  report.inProgress = inProgress;
  report.result = result;
  report.succeeded = succeeded;
  report.time = NowSeconds();
  shell_.ReportTransfer(report);
}

void MainDialog::ReportWaiting(const std::string& what) {
  if (what == lastWaiting_) return;
  lastWaiting_ = what;
  shell_.ReportWaiting(what);
}

void MainDialog::SynchronizeWithFile(const JobFound& job) {
  loop_.Send(kMsgTransferBusy, 1);
  Log("Synchronize LOOP MANW with file data from console", kGreen, true);
  int result = 0;
  if (!config_.GetDemoMode()) {
    RelaysToConsole();
    result = driver_.WriteJob(job.path, job.kind);
    RelaysToRest();
  }
  const int touchscreenMode = config_.GetTouchscreenControl();
  if (result != 0) {
    Log(driver_.ErrorText(), kRed);
  } else if (touchscreenMode == kTouchscreenScripted &&
             StartTouchscreen("Press connection active!")) {
    // The console counts as synchronised once the touch screen has been through its script
    // (OnTouchscreenDone). Without a script (DemoMode, or one still running) the write above is
    // all there is.
  } else {
    Log("Synchronize successful!", kGreen);
    driver_.MarkSynchronised();
    // The operator sees what the key sequence is doing on the console computer.
    if (touchscreenMode == kTouchscreenKeys)
      StartTouchscreen("F10: Save color data to the jobcard!");
  }
  FileSystem::Current().DeleteFile(job.path);
  Log("end writing", kGreen);
  loop_.Send(kMsgTransferBusy, 0);
}

bool MainDialog::StartTouchscreen(const std::string& notification) {
  shell_.ShowNotification(notification);
  if (driver_.StartTouchscreenSync()) return true;
  shell_.CloseNotification();
  return false;
}

void MainDialog::OnTouchscreenDone(int mode) {
  shell_.CloseNotification();
  if (mode == kTouchscreenScripted) {
    driver_.MarkSynchronised();
    Log("Synchronize successful!", kGreen);
  }
}

void MainDialog::AnswerReadBack(bool isSynchronize) {
  const std::int64_t sinceTransfer = NowSeconds() - lastTransferTime_;
  if (!isSynchronize && sinceTransfer < kScanPauseSeconds) {
    Log("The action is to soon, less than 45 seconds!", kBlack);
    MoveScanRequestOn();
    Log(profile_.readStop, kGreen);
    ReportReadBack(false, "not read: less than 45 seconds after a transfer", false);
    return;
  }
  const int syncDelay = config_.GetSyncDelay();
  if (syncDelay > 0 && sinceTransfer < syncDelay) {
    AnswerFromStoredKeys(isSynchronize);
    ReportReadBack(false, "answered from the keys held (fast synchronisation)", true);
    return;
  }

  loop_.Send(kMsgTransferBusy, 1);
  ReportReadBack(true, "", false);
  ShowActivity("MSG_10");
  Log(profile_.readStart, kGreen);
  Log(FileSystem::Join(Folder(config_.GetPathCurrentJob()), "currentkeys.xml"), kGreen);

  RelaysToConsole();
  const bool read = driver_.ReadKeys();
  RelaysToRest();

  bool answered = read;
  if (read) {
    lastTransferTime_ = NowSeconds();
    answered = driver_.WriteReadBackFile();
    NoteReadBackFile(answered);
    if (templateProblem_) {
      shell_.SetTitle(BaseTitle() + "  " + ConsoleDriver::kTemplateProblem);
      clock_.SleepMs(kTemplateProblemPauseMs);
    }
  }
  if (answered) {
    if (isSynchronize) {
      FileSystem::Current().DeleteFile(SynchronizeFile());
    } else {
      MoveScanRequestOn();
    }
  } else {
    // A failed read is never passed on as an answer: the suite is told in the status file, the
    // request goes (archived), and the keys it holds stay the last ones really read.
    Log(driver_.ErrorText().empty() ? "Reading from the console failed" : driver_.ErrorText(),
        kRed);
    DropRequests(Folder(config_.GetPathScanRCV()), "Request not answered: the read failed");
    if (isSynchronize) FileSystem::Current().DeleteFile(SynchronizeFile());
    ReportReadFailure();
  }
  ReportReadBack(false,
                 answered ? "read, keys passed to the suite"
                 : read   ? "read, but the read-back file could not be written"
                          : "failed: " + StatusFile::ResultText(FailedReadOutcome()),
                 answered);

  shell_.SetTitle(IdleTitle());
  Log(profile_.readStop, kGreen);
  loop_.Send(kMsgTransferBusy, 0);
}

void MainDialog::AnswerFromStoredKeys(bool isSynchronize) {
  if (isSynchronize) {
    Log("Fast Sync!", kBlack);
    FileSystem::Current().DeleteFile(SynchronizeFile());
    return;
  }
  FileSystem::Current().DeleteFile(ScanSndFile());
  FileSystem::Current().MoveFile(ScanRcvFile(), ScanSndFile());
  clock_.SleepMs(10);
  ArchiveCopy(LogsFolder(), "Scan.xml", ScanSndFile(), false, clock_);
}

void MainDialog::MoveScanRequestOn() {
  clock_.SleepMs(10);
  ArchiveCopy(LogsFolder(), "Scan.xml", ScanRcvFile(), false, clock_);
  FileSystem::Current().CreateFolders(Folder(config_.GetPathScanSND()));
  FileSystem::Current().DeleteFile(ScanSndFile());
  FileSystem::Current().MoveFile(ScanRcvFile(), ScanSndFile());
}

void MainDialog::ResetLinkWhenDue() {
  if (profile_.resetText.empty()) return;
  const int hours = config_.GetHoursForResetSerial();
  if (hours <= 0) return;
  const std::int64_t now = NowSeconds();
  if (now - lastSerialResetTime_ < static_cast<std::int64_t>(hours) * 3600) return;
  lastSerialResetTime_ = now;
  Log(profile_.resetText, kBlack);
  if (!config_.GetDemoMode() && !driver_.ResetLink()) Log(driver_.ErrorText(), kRed);
}

StatusOutcome MainDialog::FailedReadOutcome() const {
  StatusOutcome outcome;
  outcome.synchronisationFailed = true;
  outcome.restartText = driver_.RestartRequest();
  return outcome;
}

void MainDialog::ReportReadFailure() {
  StatusFile::WriteNamed(Folder(config_.GetPathCommands()), profile_.statusFileName,
                         FailedReadOutcome(), clock_);
}

void MainDialog::ReportRestartRequest() {
  const std::string restart = driver_.RestartRequest();
  if (restart.empty()) return;
  StatusOutcome outcome;
  outcome.restartText = restart;
  StatusFile::WriteNamed(Folder(config_.GetPathCommands()), profile_.statusFileName, outcome,
                         clock_);
}

void MainDialog::OnConsolePoll() {
  // A transfer has the link to itself; the poll waits for the next round.
  if (!running_ || busy_) return;
  std::lock_guard lock(loopLock_);
  driver_.PollConsole();
}

void MainDialog::RelaysToConsole() {
  if (!UsesRelays()) return;
  if (!profile_.komori) {
    switchBox_.SwitchToConsole();
    return;
  }
  // The Komori console shares one line: only its relay is positioned, and the steps are logged.
  Log("pos on 1", kBlack);
  const int result = switchBox_.SetRelayPosition(0, 1);
  Log("pos res " + std::to_string(result), kBlack);
  if (result != 1) Log("err " + std::to_string(result), kRed);
}

void MainDialog::RelaysToRest() {
  // Komori moved its one relay only; the others both.
  if (UsesRelays()) switchBox_.SwitchToRest(!profile_.komori);
}

void MainDialog::ReturnRelaysToRest() {
  if (UsesRelays()) switchBox_.ReturnToRest(profile_.secondRelayPort);
  shell_.CloseNotification();
  loop_.KillTimer(kTimerSwitchboxReturn);
}

}  // namespace inkbridge
