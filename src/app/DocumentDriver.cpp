#include "app/DocumentDriver.h"

#include <optional>
#include <utility>

#include "documents/FindCommandFile.h"
#include "documents/InkKeyWriter.h"
#include "documents/JobReader.h"
#include "documents/TextFile.h"
#include "log/LogColour.h"
#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

constexpr int kWriteDone = 0;
constexpr int kWriteFailed = 1;
constexpr int kNotTransferred = 2;
constexpr const char* kPresetLeftAlone = "Preset not active!";
constexpr const char* kPresetColoursOnly =
    "Preset NOT active! The application load the new color sequence!";

}  // namespace

DocumentDriver::DocumentDriver(const LoopConfig& config, AppFolders folders, ConsoleProfile profile,
                               std::unique_ptr<ConsoleProtocol> link, Shell& shell, ActivityLog& log,
                               Clock& clock, LanguageTable& languages)
    : config_(config),
      folders_(std::move(folders)),
      profile_(std::move(profile)),
      link_(std::move(link)),
      shell_(shell),
      log_(log),
      clock_(clock),
      languages_(languages),
      job_(profile_.job, config.GetJobSettings(), clock),
      selector_(clock) {}

void DocumentDriver::TakeSettings() {
  job_.SetSettings(config_.GetJobSettings());
}

bool DocumentDriver::Fail(std::string reason) {
  error_ = std::move(reason);
  return false;
}

JobKind DocumentDriver::KindOf(int selectionKind) const {
  const SelectionVariant& selection = profile_.selection;
  if (selection.sync.pick != JobPick::kNone && selectionKind == selection.sync.kind) {
    return JobKind::kSynchronize;
  }
  if (selection.preset.pick != JobPick::kNone && selectionKind == selection.preset.kind) {
    return JobKind::kPreset;
  }
  return JobKind::kUpdate;
}

JobFound DocumentDriver::FindJobFile() {
  const bool withSync = profile_.selection.sync.pick != JobPick::kNone;
  JobFolders folders{folders_.Configured(config_.GetPathPresetRCV()),
                     folders_.Configured(config_.GetPathLoopKeysRCV()),
                     withSync ? folders_.Configured(config_.GetPathSynchronize()) : "",
                     {}};
  for (const std::string& configured :
       {config_.GetPathPresetRCV(), config_.GetPathLoopKeysRCV(), config_.GetPathLoopKeysSND(),
        config_.GetPathScanRCV(), config_.GetPathScanSND(), config_.GetPathCommands(),
        config_.GetPathCurrentJob(), config_.GetPathSynchronize()}) {
    if (!configured.empty()) folders.exchange.push_back(folders_.Configured(configured));
  }
  const JobFileChoice choice =
      selector_.Select(profile_.selection, folders, config_.GetPresetActive() > 0);
  for (const std::string& link : choice.refusedLinks) {
    log_.LogText(
        "Job file refused, a link out of the exchange folders (the link is deleted, the "
        "file it leads to is left alone): " +
            link,
        kRed);
  }
  if (!choice.Found()) {
    JobFound none;
    none.recheckMs = choice.recheckMs;
    return none;
  }
  brokenJob_ = choice.whole ? "" : choice.path;
  return {choice.path, KindOf(choice.kind)};
}

bool DocumentDriver::FindReadBackRequest(bool& isSynchronize) {
  return FindCommandFile(folders_.Configured(config_.GetPathScanRCV()),
                         folders_.Configured(config_.GetPathCommands()), isSynchronize);
}

std::string DocumentDriver::KeyStatusPath() const {
  // The keys last read from the press say which keys may be set. A console that can fall back on
  // the job's own key status does so: that is the newer word.
  if (profile_.job.keyStatus != KeyStatusSource::StatusFile) return std::string();
  const std::string folder = folders_.Configured(config_.GetPathCurrentJob());
  return folder.empty() ? std::string() : FileSystem::Join(folder, kCurrentKeysName);
}

int DocumentDriver::WriteJob(const std::string& path, JobKind kind) {
  return LoadAndWrite(path, kind, 0);
}

int DocumentDriver::WriteJobForSide(const std::string& path, JobKind kind, int side) {
  return LoadAndWrite(path, kind, side);
}

bool DocumentDriver::Load(const std::string& path, bool logNotes) {
  error_.clear();
  if (!brokenJob_.empty() && path == brokenJob_) {
    // The reader would take whatever part of it parses; half a job is no job.
    error_ = "Load file failed! The file never became a whole XML document: " + path;
    return false;
  }
  TakeSettings();
  JobLoadOptions options;
  options.keyStatusPath = KeyStatusPath();
  std::string loadError;
  UnitMismatch mismatch{-1, -1, -1};
  if (job_.LoadJob(path, loadError, options, &mismatch) != 1) {
    if (mismatch.units >= 0) {
      // The operator has to set the press up again or have the job made anew; the loop goes on.
      shell_.ShowMessage("",
                         languages_.UnitMismatchText(mismatch.units, config_.GetKomoriVarnish()));
    }
    error_ = loadError.empty() ? "Load file failed!" : "Load file failed! " + loadError;
    return false;
  }
  // A job that loaded may still carry a note, such as key status set to its default.
  if (logNotes && !loadError.empty()) log_.LogText(loadError, kBlack);
  loadedJobWrittenMs_ = FileSystem::Current().LastWriteMs(path);
  return true;
}

int DocumentDriver::LoadAndWrite(const std::string& path, JobKind kind, int side) {
  // The suite may hand over presets while the operator has them switched off; what happens then
  // is the console family's choice. A preset left alone is not even read: it is not the loop's
  // to answer, and the suite sends it again once presets are on.
  unitsWritten_ = 0;
  const bool inactivePreset = kind == JobKind::kPreset && config_.GetPresetActive() <= 0;
  const InactivePreset rule = profile_.inactivePreset;
  if (inactivePreset && rule == InactivePreset::kLeftAlone) {
    error_ = kPresetLeftAlone;
    return kNotTransferred;
  }
  if (inactivePreset && rule == InactivePreset::kColoursOnly && !link_->IsOpen()) {
    // As for a preset that is written: a console that cannot be reached takes no colours either.
    error_ = "the console link is not open";
    return kWriteFailed;
  }
  if (!Load(path)) return kWriteFailed;
  if (side != 0) job_.transferMode = side;
  if (inactivePreset) {
    log_.LogText(kPresetColoursOnly, kBlack);
    // The job model now names the colours; the console keeps the keys it has.
    if (rule == InactivePreset::kColoursOnly) return kWriteDone;
  }

  std::string linkError;
  const int result = link_->WriteJob(job_, kind, linkError);
  if (result != kWriteDone) {
    error_ = !linkError.empty()
                 ? linkError
                 : "the console did not take the keys (result " + std::to_string(result) + ")";
  }
  KeysSnapshot written = KeysSnapshot::Of(job_, path, result == 0);
  if (result == kWriteDone) unitsWritten_ = written.UsedUnits();
  if (monitor_ != nullptr) monitor_->RecordWritten(std::move(written));
  return result;
}

void DocumentDriver::PreviewJob(const std::string& path, JobKind /*kind*/) {
  unitsWritten_ = 0;
  if (!Load(path, false)) return;
  KeysSnapshot written = KeysSnapshot::Of(job_, path, true);
  unitsWritten_ = written.UsedUnits();
  if (monitor_ != nullptr) monitor_->RecordWritten(std::move(written));
}

bool DocumentDriver::LoadKeys(const std::string& path, KeysSnapshot& keys) const {
  // A job of its own: the one the driver holds is what the press was last sent or gave back.
  InkKeyJob job(profile_.job, config_.GetJobSettings(), clock_);
  std::string error;
  if (job.LoadJob(path, error) != 1) return false;
  keys = KeysSnapshot::Of(job, path, true);
  return true;
}

void DocumentDriver::ReloadCurrentJob(const std::string& path) {
  const std::string text = TextFile::ReadWholeFile(path, clock_);
  if (text.empty() || text == ownCurrentJob_) return;
  const std::optional<std::int64_t> writtenMs = FileSystem::Current().LastWriteMs(path);
  if (writtenMs && loadedJobWrittenMs_ && *writtenMs < *loadedJobWrittenMs_) return;
  TakeSettings();
  JobReader::LoadSeparationNamesFromText(job_, text);
}

void DocumentDriver::LoadSynchronisedKeys(const std::string& path) {
  TakeSettings();
  std::string error;
  if (job_.LoadJobValues(path, error) != 1) {
    log_.LogText(error.empty() ? "Load file failed! " + path : error, kRed);
  }
}

void DocumentDriver::MarkSynchronised() {
  for (InkUnit& unit : job_.units) {
    unit.savedKeyCount = unit.keyCount;
    unit.savedKeyValues = unit.keyValues;
  }
}

bool DocumentDriver::ReadKeys() {
  error_.clear();
  TakeSettings();
  std::string linkError;
  if (!link_->ReadJob(job_, linkError)) {
    return Fail(linkError.empty() ? "the keys could not be read from the console" : linkError);
  }
  if (monitor_ != nullptr) monitor_->RecordRead(KeysSnapshot::Of(job_, "", true));
  return StoreCurrentFiles();
}

// The current job and the current keys are the same document: what the press holds now. They are
// not archived; the read-back file that follows is.
bool DocumentDriver::StoreCurrentFiles() {
  const std::string keysFolder = folders_.Configured(config_.GetPathCurrentJob());
  if (keysFolder.empty()) return Fail("no folder is configured for PathCurrentJob");
  const std::optional<std::string> text =
      InkKeyWriter::Build(job_, TextFile::ReadWholeFile(folders_.TemplateFile(), clock_));
  if (!text) return Fail(kTemplateProblem);
  ownCurrentJob_ = *text;
  for (const std::string& path :
       {folders_.CurrentJobFile(), FileSystem::Join(keysFolder, kCurrentKeysName)}) {
    FileSystem::Current().CreateFolders(FileSystem::Parent(path));
    if (TextFile::WriteFileViaTemp(path, *text) != 1) return Fail("could not write " + path);
  }
  return true;
}

bool DocumentDriver::WriteReadBackFile() {
  error_.clear();
  TakeSettings();
  const std::string folder = folders_.Configured(config_.GetPathLoopKeysSND());
  if (folder.empty()) return Fail("no folder is configured for PathLoopKeysSND");
  FileSystem::Current().CreateFolders(folder);
  const std::string path = FileSystem::Join(folder, kReadBackName);
  if (job_.WriteKeys(path, folders_.TemplateFile(), folders_.LogsFolder()) == 1) return true;
  // The file there now holds the keys of an earlier read: left in place, the suite would take it
  // for the answer to this one.
  const bool staleGone =
      FileSystem::Current().DeleteFile(path) || !FileSystem::Current().Exists(path);
  std::string problem;
  if (!CheckTemplate(problem)) return Fail(kTemplateProblem);
  return Fail("could not write " + path +
              (staleGone ? "" : "; the keys of an earlier read are still there"));
}

bool DocumentDriver::CheckTemplate(std::string& problem) const {
  const std::string path = folders_.TemplateFile();
  const std::string reason = InkKeyWriter::TemplateProblem(TextFile::ReadWholeFile(path, clock_));
  if (reason.empty()) return true;
  problem = std::string(kTemplateProblem) + " " + path + ": " + reason;
  return false;
}

bool DocumentDriver::OpenLink() {
  if (link_->IsOpen()) return true;
  std::string error;
  if (!link_->Open(error)) return Fail(error.empty() ? "the console link did not open" : error);
  error_.clear();
  if (link_->ReloadsLastJobOnOpen()) ReloadLastJob();
  return true;
}

void DocumentDriver::ReloadLastJob() {
  const std::string path = folders_.PresetHistoryFile();
  if (!FileSystem::Current().Exists(path)) return;  // nothing sent yet: the job model stays empty
  TakeSettings();
  JobLoadOptions options;
  options.keyStatusPath = KeyStatusPath();
  std::string error;
  if (job_.LoadJob(path, error, options) != 1) {
    log_.LogText("Load file failed! " + path + (error.empty() ? "" : " " + error), kRed);
  }
}

bool DocumentDriver::ResetLink() {
  link_->Close();
  return OpenLink();
}

void DocumentDriver::CloseLink() {
  link_->Close();
}

bool DocumentDriver::LinkOpen() const {
  return link_->IsOpen();
}

void DocumentDriver::PollConsole() {
  link_->Poll();
  if (!link_->TakeUnsolicited(job_)) return;
  if (monitor_ != nullptr) monitor_->RecordRead(KeysSnapshot::Of(job_, "", true));
  if (!WriteReadBackFile()) log_.LogText(error_, kRed);
}

void DocumentDriver::SendKeepAlive() {
  std::string error;
  if (!link_->SendKeepAlive(error)) log_.LogText(error, kRed);
}

bool DocumentDriver::RunDiagnostic(const std::string& name, std::string& result) {
  if (!OpenLink()) {
    result = "The console link is not open: " + ErrorText();
    return false;
  }
  return link_->RunDiagnostic(name, result);
}

}  // namespace inkbridge
