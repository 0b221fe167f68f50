#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/AppFolders.h"
#include "app/ConsoleDriver.h"
#include "app/ConsoleProtocol.h"
#include "app/ConsoleProfile.h"
#include "app/InkKeyMonitor.h"
#include "app/LoopConfig.h"
#include "app/Shell.h"
#include "documents/InkKeyJob.h"
#include "documents/JobFileSelector.h"
#include "i18n/LanguageTable.h"
#include "log/ActivityLog.h"
#include "platform/Clock.h"

namespace inkbridge {

// The driver the job loop talks to, for every console family: the document side (which job file,
// which request, loading the job, storing what the press holds) is the same for all of them and
// follows the console's profile; the console side is the link. The configuration is read at every
// operation, so a changed setting takes effect at the next one.
class DocumentDriver final : public ConsoleDriver {
 public:
  static constexpr const char* kCurrentKeysName = "currentkeys.xml";
  static constexpr const char* kReadBackName = "InkKeys.xml";

  // config, shell, log, clock and languages must outlive the driver.
  DocumentDriver(const LoopConfig& config, AppFolders folders, ConsoleProfile profile,
                 std::unique_ptr<ConsoleProtocol> link, Shell& shell, ActivityLog& log,
                 Clock& clock = Clock::System(),
                 LanguageTable& languages = LanguageTable::Instance());

  JobFound FindJobFile() override;
  void PassOverWrittenJobs(std::function<bool(const std::string& path)> written) override {
    selector_.SetPassOver(std::move(written));
  }
  bool FindReadBackRequest(bool& isSynchronize) override;
  // Loads the job file (with the current keys as key status where the console reads one), then
  // hands it to the link. A file that does not load is a failure and the console is not touched.
  // A preset while PresetActive is 0 goes as the profile's inactivePreset says: left alone (2,
  // "Preset not active!"), loaded for its colours only (0, nothing sent), or sent anyway.
  int WriteJob(const std::string& path, JobKind kind) override;
  // As WriteJob, with the side the suite asked for in place of the job file's own.
  int WriteJobForSide(const std::string& path, JobKind kind, int side) override;
  // Only the separation names: the keys, sweeps and key status stay as they are. The names of the
  // job last loaded stay in force against a current-job file that is the one this driver wrote
  // itself, or that is older than that job: the suite's watcher may bring either back after a
  // new job was written, and its names belong to the job before.
  void ReloadCurrentJob(const std::string& path) override;
  // The file's keys become both the keys and their second copy; names and flags stay.
  void LoadSynchronisedKeys(const std::string& path) override;
  void MarkSynchronised() override;
  bool StartTouchscreenSync() override { return link_->StartTouchscreenSync(); }
  void SetTouchscreenDone(std::function<void(int mode)> done) override {
    link_->SetTouchscreenDone(std::move(done));
  }
  // Has the link read the keys, then stores them as the current job and the current keys.
  bool ReadKeys() override;
  bool WriteReadBackFile() override;
  bool CheckTemplate(std::string& problem) const override;
  bool OpenLink() override;
  bool ResetLink() override;
  void CloseLink() override;
  bool LinkOpen() const override;
  std::vector<std::string> Diagnostics() const override { return link_->Diagnostics(); }
  std::string DiagnosticQuestion(const std::string& name) const override {
    return link_->DiagnosticQuestion(name);
  }
  bool RunDiagnostic(const std::string& name, std::string& result) override;

  // The last job sent, back into the job model (for links that ask for it on open).
  void ReloadLastJob();
  // The poll, then whatever the console sent on its own; a completed press is passed on to the
  // suite at once.
  void PollConsole() override;
  void SendKeepAlive() override;
  std::string RestartRequest() const override { return link_->RestartRequest(); }
  std::string ErrorText() const override { return error_; }
  void SetKeyMonitor(InkKeyMonitor* monitor) override { monitor_ = monitor; }
  void PreviewJob(const std::string& path, JobKind kind) override;
  int TransferSide() const override { return job_.transferMode; }
  int UnitsWritten() const override { return unitsWritten_; }
  bool LoadKeys(const std::string& path, KeysSnapshot& keys) const override;

  const ConsoleProfile& profile() const { return profile_; }
  InkKeyJob& job() { return job_; }
  const InkKeyJob& job() const { return job_; }
  ConsoleProtocol& link() { return *link_; }

 private:
  // The job takes the configuration in force before each operation.
  void TakeSettings();
  // Loads a job file for writing; false with the reason in error_. A preview keeps the reader's
  // notes out of the log: nothing is sent, so there is nothing to explain.
  bool Load(const std::string& path, bool logNotes = true);
  // side 0 keeps the side the job file asks for.
  int LoadAndWrite(const std::string& path, JobKind kind, int side);
  JobKind KindOf(int selectionKind) const;
  std::string KeyStatusPath() const;
  bool StoreCurrentFiles();
  bool Fail(std::string reason);

  const LoopConfig& config_;
  AppFolders folders_;
  ConsoleProfile profile_;
  std::unique_ptr<ConsoleProtocol> link_;
  Shell& shell_;
  ActivityLog& log_;
  Clock& clock_;
  LanguageTable& languages_;
  InkKeyJob job_;
  // Remembers, between ticks, the job files still being written and the folders' listings.
  JobFileSelector selector_;
  // The job file last found when it never became a whole XML document; loading it fails.
  std::string brokenJob_;
  std::string error_;
  // What ReloadCurrentJob must not take back: the current job as this driver last wrote it, and
  // when the file of the job last loaded was written.
  std::string ownCurrentJob_;
  std::optional<std::int64_t> loadedJobWrittenMs_;
  InkKeyMonitor* monitor_ = nullptr;
  int unitsWritten_ = 0;
};

}  // namespace inkbridge
