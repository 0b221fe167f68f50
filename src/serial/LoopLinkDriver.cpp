/*
 * Drives the console exchange over a NotifyingSerialPort. ReadJob sends a key request for each
 * used unit and parses the keys in the answer. WriteJob announces each unit that has something to
 * send, then sends its data block, a close-block frame and an end-unit frame, each answered by an
 * acknowledgement. Every read goes through Collect, which repeats non-blocking reads until a Judge
 * accepts the answer, a time or empty-read limit runs out, or the line is lost. Send and ReadOnce
 * set lineLost_ when the port fails, OpenPort clears it, and LineReady reopens the port before
 * each exchange.
 */
#include "serial/LoopLinkDriver.h"

#include <algorithm>
#include <array>
#include <utility>

#include "documents/InkKeyJob.h"
#include "log/LogColour.h"
#include "log/LogWords.h"
#include "platform/SerialDeviceName.h"
#include "serial/LineRecovery.h"

namespace inkbridge {

namespace {

// Announces allowed per write budget: with 2, a unit whose announce goes unanswered gets one
// resend before it is skipped.
constexpr int kRetryBudget = 2;

// Accepts the collected bytes once they form the acknowledgement of this command.
LoopLinkDriver::Judge AcknowledgementOf(LoopLinkCommand command) {
  return [command](std::span<const std::uint8_t> received) {
    return LoopLinkFrames::ParseAcknowledgement(received, command);
  };
}

// The keys parsed here are thrown away; ReadJob parses the whole answer again into its own vector.
LoopLinkDriver::Judge KeysOf(int keyCount) {
  return [keyCount](std::span<const std::uint8_t> received) {
    std::vector<std::int32_t> ignored;
    return LoopLinkFrames::ParseKeys(received, keyCount, ignored);
  };
}

}  // namespace

LoopLinkDriver::LoopLinkDriver(const DriverContext& context, LoopLinkTimings timings)
    : config_(context.config),
      applicationFolder_(context.applicationFolder),
      applicationTitle_(context.applicationTitle),
      shell_(context.shell),
      log_(context.log),
      clock_(context.clock),
      languages_(context.languages),
      timings_(timings),
      port_(applicationFolder_, config_.GetDemoMode(), clock_) {}

// An empty lookup, such as a missing key, falls back to the built-in English text.
std::string LoopLinkDriver::LanguageText(const char* key, const char* fallback) const {
  std::string text = languages_.Lookup(key);
  return text.empty() ? std::string(fallback) : text;
}

// Replaces the first "%d" with the 1-based unit number, so unitIndex 2 reads "unit 3".
std::string LoopLinkDriver::WritingProblem(int unitIndex) const {
  std::string text = LanguageText("MSG_25", "Writing problem. The process stop at unit %d.");
  const std::size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(unitIndex + 1));
  return text;
}

// A successful OpenPort restores the plain title.
void LoopLinkDriver::ShowProblem(const std::string& text) {
  shell_.SetTitle(applicationTitle_ + "  " + text);
}

bool LoopLinkDriver::Open(std::string& error) {
  return OpenPort(error, true);
}

// lineLost_ is cleared first, so a successful reopen ends the lost state; demo mode is read again
// from the configuration, and the old handle is closed before the new open.
bool LoopLinkDriver::OpenPort(std::string& error, bool tellOperator) {
  lineLost_ = false;
  port_.SetDemoMode(config_.GetDemoMode());
  port_.Close();
  const int portNumber = config_.GetCOM1();
  int status = port_.Open(SerialDeviceName::ForPort(portNumber), nullptr);
  if (status == 0) status = port_.Setup(9600, 8, 'N', 1);
  if (status != 0) {
    // Closed so that a port which opened but refused 9600 8N1 is not left half-open.
    port_.Close();
    error = "Unable to open COM-port: " + std::to_string(portNumber);
    if (tellOperator) shell_.ShowMessage("", error);
    ShowProblem(error);
    return false;
  }
  shell_.SetTitle(applicationTitle_);
  error.clear();
  return true;
}

// The reopen passes false, so recovery shows no message box.
bool LoopLinkDriver::LineReady() {
  return ReadyLine(
      port_.IsOpen(), lineLost_, [this](std::string& error) { return OpenPort(error, false); },
      log_);
}

void LoopLinkDriver::Close() {
  port_.Close();
}

bool LoopLinkDriver::IsOpen() const {
  return port_.IsOpen();
}

// Only the bytes that really left are logged; a short write or an error counts as a lost line.
bool LoopLinkDriver::Send(const std::vector<std::uint8_t>& bytes) {
  std::size_t written = 0;
  const int status = port_.Write(bytes.data(), bytes.size(), written, timings_.writeTimeoutMs);
  log_.LogFrame(std::span(bytes).first(written), kBlue);
  if (status != 0 || written != bytes.size()) {
    lineLost_ = true;
    return false;
  }
  return true;
}

bool LoopLinkDriver::ReadOnce(std::vector<std::uint8_t>& buffer) {
  // Room is the space left, up to one chunk: a buffer of 400 bytes allows min(999, 600) = 600, and
  // a full buffer reads nothing and returns false.
  const std::size_t room = std::min(kReadChunk, kAnswerBufferSize - buffer.size());
  if (room == 0) return false;
  std::array<std::uint8_t, kReadChunk> chunk{};
  std::size_t got = 0;
  // A timeout of 0 makes this a poll of what is buffered; an error marks the line lost.
  if (port_.Read(chunk.data(), room, got, 0) != 0) {
    lineLost_ = true;
    return false;
  }
  buffer.insert(buffer.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
  // True only when bytes came, which tells Collect whether to pause.
  return got > 0;
}

std::size_t LoopLinkDriver::Collect(std::vector<std::uint8_t>& buffer, const Judge& judge,
                                    const std::function<bool(int)>& mayWait) {
  int emptyReads = 0;
  bool quiet = false;
  while (buffer.size() < kAnswerBufferSize && !lineLost_) {
    const LoopLinkAnswer verdict = judge(buffer);
    // Judged before reading, so an answer already complete in the buffer returns without another
    // read.
    if (verdict == LoopLinkAnswer::Complete) break;
    // Any new byte clears quiet, so a wrong-looking answer gets a fresh pause.
    if (ReadOnce(buffer)) {
      quiet = false;
      continue;
    }
    // An answer that looks wrong so far may be the tail of lead bytes still arriving: it is given
    // up only once the line has stayed quiet for a pause.
    if (lineLost_ || (verdict != LoopLinkAnswer::NeedMore && quiet) || !mayWait(emptyReads)) break;
    // A wrong-looking answer followed by two empty reads stops after one pollPauseMs sleep; a
    // NeedMore answer keeps waiting as long as mayWait allows.
    quiet = true;
    ++emptyReads;
    clock_.SleepMs(timings_.pollPauseMs);
  }
  // The count includes any bytes the buffer held before the call.
  return buffer.size();
}

std::size_t LoopLinkDriver::ReadAnswer(std::vector<std::uint8_t>& buffer, const Judge& judge,
                                       int timeoutMs) {
  // At least 1 ms, so a zero or negative timeout still allows one wait.
  const std::int64_t end = clock_.SteadyMs() + std::max(timeoutMs, 1);
  return Collect(buffer, judge, [&](int) { return clock_.SteadyMs() < end; });
}

std::size_t LoopLinkDriver::PollAnswer(std::vector<std::uint8_t>& buffer, const Judge& judge) {
  // Limit 3 allows waits at 0, 1 and 2 empty reads and then stops; a limit of 0 or below allows
  // none.
  const int limit = config_.GetLoopDelay();
  return Collect(buffer, judge, [limit](int emptyReads) { return emptyReads < limit; });
}

bool LoopLinkDriver::ReadJob(InkKeyJob& job, std::string& error) {
  if (!LineReady()) {
    error = "LOOP Getting data stop - serial not open";
    log_.LogText(error, kRed);
    return false;
  }
  // Stale bytes are dropped so they cannot be taken for the first answer.
  port_.Purge();
  const int keyCount = config_.GetInkKeys();
  // Bounded by both the configured units and the job's units.
  const int units = std::min<int>(config_.GetUnits(), static_cast<int>(job.units.size()));
  for (int u = 0; u < units; ++u) {
    if (job.units[static_cast<std::size_t>(u)].used == 0) continue;
    log_.LogText("Start r " + UnitText(u), kBlack);
    std::vector<std::uint8_t> answer;
    std::vector<std::int32_t> keys;
    LoopLinkAnswer verdict = LoopLinkAnswer::NeedMore;
    if (Send(LoopLinkFrames::Request(u, keyCount))) {
      clock_.SleepMs(timings_.requestPauseMs);
      ReadAnswer(answer, KeysOf(keyCount), timings_.readAnswerMs);
      if (!answer.empty()) log_.LogFrame(answer, kRed);
      // If Send failed, verdict stays NeedMore and the unit is reported as having no whole answer.
      verdict = LoopLinkFrames::ParseKeys(answer, keyCount, keys);
    }
    if (verdict != LoopLinkAnswer::Complete) {
      const std::string failure = LanguageText("MSG_26", "Communication failure to console!");
      ShowProblem(failure);
      log_.LogText(failure, kRed);
      clock_.SleepMs(timings_.failurePauseMs);
      // A lost line is named first, then a bad checksum, and anything else counts as an incomplete
      // answer.
      error = failure + " (" + UnitText(u) +
              (lineLost_                                ? ": the line is lost)"
               : verdict == LoopLinkAnswer::BadChecksum ? ": the keys do not match their checksum)"
                                                        : ": no whole answer)");
      // The first failing unit ends the read; units read before it already hold their keys.
      return false;
    }
    job.SetUnitKeys(u, keys, 1);
    log_.LogText(KeyList(keys), kGreen);
  }
  error.clear();
  return true;
}

// A unit is sent only when it is used, has transfer set, and has at least one nonzero key status.
bool LoopLinkDriver::HasSomethingToSend(const InkKeyJob& job, int unitIndex) const {
  const InkUnit& unit = job.units[static_cast<std::size_t>(unitIndex)];
  if (unit.used == 0 || unit.transfer == 0) return false;
  return std::any_of(unit.keyStatus.begin(), unit.keyStatus.end(),
                     [](std::int32_t status) { return status != 0; });
}

// Polls into the same buffer until any byte arrives or announceGiveUpMs has passed since the send,
// then polls one last time before giving up.
LoopLinkDriver::Step LoopLinkDriver::Announce(int unitIndex, int keyCount) {
  if (!Send(LoopLinkFrames::Announce(unitIndex, keyCount))) return Step::kLineLost;
  const std::int64_t sentMs = clock_.SteadyMs();
  clock_.SleepMs(timings_.announcePauseMs);
  const Judge judge = AcknowledgementOf(LoopLinkCommand::Announce);
  std::vector<std::uint8_t> answer;
  PollAnswer(answer, judge);
  while (answer.empty() && !lineLost_) {
    if (clock_.SteadyMs() - sentMs > timings_.announceGiveUpMs) {
      PollAnswer(answer, judge);
      if (!answer.empty()) break;
      ShowProblem(WritingProblem(unitIndex));
      log_.LogText("Writing problem. Stop at receiveing 00 FF for 0x01...", kRed);
      break;
    }
    log_.LogText("Writing unit..", kBlack);
    clock_.SleepMs(timings_.announceRetryPauseMs);
    PollAnswer(answer, judge);
  }
  if (!answer.empty()) log_.LogFrame(answer, kRed);
  if (lineLost_) return Step::kLineLost;
  // Whatever the console answers, it heard the announce and waits for the block; whether the
  // unit arrived is told by the acknowledgements that follow.
  return answer.empty() ? Step::kNoAnswer : Step::kDone;
}

// Only a Complete acknowledgement counts as done; anything else sets the title, logs which step
// failed and returns kNoAnswer.
LoopLinkDriver::Step LoopLinkDriver::Acknowledged(LoopLinkCommand command, int unitIndex,
                                                  int keyCount, int pauseMs) {
  if (!Send(LoopLinkFrames::Frame(command, unitIndex, keyCount))) return Step::kLineLost;
  clock_.SleepMs(pauseMs);
  std::vector<std::uint8_t> answer;
  PollAnswer(answer, AcknowledgementOf(command));
  if (!answer.empty()) log_.LogFrame(answer, kRed);
  if (lineLost_) return Step::kLineLost;
  if (LoopLinkFrames::ParseAcknowledgement(answer, command) == LoopLinkAnswer::Complete) {
    return Step::kDone;
  }
  ShowProblem(WritingProblem(unitIndex));
  // Only a failed end of unit pauses afterwards.
  if (command == LoopLinkCommand::CloseBlock) {
    log_.LogText("Writing problem. Stop at receiveing 00 FF for 0x03...", kRed);
  } else {
    log_.LogText("Writing problem. Stop at receiveing 00 FF 00 FF for 0x25...", kRed);
    clock_.SleepMs(timings_.endUnitFailurePauseMs);
  }
  return Step::kNoAnswer;
}

// A negative key count from GetUnitKeys is treated as zero, so an empty block is still sent.
LoopLinkDriver::Step LoopLinkDriver::WriteUnit(const InkKeyJob& job, int unitIndex, int keyCount) {
  std::array<std::int32_t, InkUnit::kMaxKeyEntries> keys{};
  const int count = std::max(job.GetUnitKeys(unitIndex, keys), 0);
  if (!Send(LoopLinkFrames::DataBlock(std::span(keys).first(static_cast<std::size_t>(count)),
                                      keyCount))) {
    return Step::kLineLost;
  }
  clock_.SleepMs(timings_.blockPauseMs);
  // The unit is ended even when its block was not acknowledged, so the console is ready for the
  // next one.
  const Step closed =
      Acknowledged(LoopLinkCommand::CloseBlock, unitIndex, keyCount, timings_.acknowledgePauseMs);
  if (closed == Step::kLineLost) return closed;
  const Step ended =
      Acknowledged(LoopLinkCommand::EndUnit, unitIndex, keyCount, timings_.acknowledgePauseMs);
  if (ended == Step::kLineLost) return ended;
  // Done only when both the close and the end of unit were acknowledged.
  return closed == Step::kDone && ended == Step::kDone ? Step::kDone : Step::kNoAnswer;
}

int LoopLinkDriver::WriteJob(InkKeyJob& job, JobKind /*kind*/, std::string& error) {
  error.clear();
  if (!LineReady()) {
    error = "LOOP Getting data stop - serial not open";
    log_.LogText(error, kRed);
    return kWriteFailed;
  }
  const int units = std::min<int>(config_.GetUnits(), static_cast<int>(job.units.size()));
  bool anyUnit = false;
  // Stops at the first unit that has something to send.
  for (int u = 0; u < units && !anyUnit; ++u) anyUnit = HasSomethingToSend(job, u);
  if (!anyUnit) {
    // A file with no side partition (cut short, or no job at all), or one whose units are all
    // switched off: nothing would reach the press, and the suite must not hear "OK".
    error = "the job has no unit to transfer";
    log_.LogText(error, kBlack);
    return kNotTransferred;
  }
  port_.Purge();
  const int keyCount = config_.GetInkKeys();
  // Shared by the units of one write: a console that lost one announce gets one retry less later.
  int retryBudget = kRetryBudget;
  std::vector<int> skipped;
  std::vector<int> unacknowledged;
  for (int u = 0; u < units; ++u) {
    if (!HasSomethingToSend(job, u)) continue;
    for (;;) {
      log_.LogText("Start w " + UnitText(u), kBlack);
      const Step announced = Announce(u, keyCount);
      // A lost line leaves the retry loop and is reported below.
      if (announced == Step::kLineLost) break;
      if (announced == Step::kNoAnswer) {
        // With a full budget of 2: the first miss leaves 1 and resends, the second leaves 0, so
        // the budget is refilled for the next unit and this one is skipped.
        if (--retryBudget > 0) continue;
        retryBudget = kRetryBudget;
        skipped.push_back(u);
        break;
      }
      // An unacknowledged unit is recorded, and the write goes on with the next unit.
      if (WriteUnit(job, u, keyCount) == Step::kNoAnswer) unacknowledged.push_back(u);
      break;
    }
    // A lost line stops the write at once; the remaining units are not tried.
    if (lineLost_) {
      error = "the line to the console was lost at " + UnitText(u);
      log_.LogText(error, kRed);
      return kWriteFailed;
    }
  }
  // Skipped units are listed first, then unacknowledged ones, joined by "; ".
  if (skipped.empty() && unacknowledged.empty()) return kWriteDone;
  if (!skipped.empty()) error = "units not answered and skipped: " + UnitList(skipped);
  if (!unacknowledged.empty()) {
    error += (error.empty() ? "" : "; ") + std::string("units not acknowledged: ") +
             UnitList(unacknowledged);
  }
  log_.LogText(error, kRed);
  return kWriteFailed;
}

bool LoopLinkDriver::Test() {
  // With PressType 1 the test is not run and counts as failed.
  if (config_.GetPressType() == 1) return false;
  if (!LineReady()) {
    shell_.ShowMessage("", "Port not open!");
    log_.LogText("LOOP Test stops - serial not open", kRed);
    shell_.SetTitle(applicationTitle_);
    return false;
  }
  port_.Purge();
  const int keyCount = config_.GetInkKeys();
  if (!Send(LoopLinkFrames::TestRequest(keyCount))) return false;
  clock_.SleepMs(timings_.requestPauseMs);
  std::vector<std::uint8_t> answer;
  PollAnswer(answer, KeysOf(keyCount));
  // Passes on length alone: with 32 keys the answer must reach at least 33 bytes, whatever its
  // checksum.
  if (answer.size() <= static_cast<std::size_t>(std::max(keyCount, 0))) return false;
  log_.LogFrame(answer, kRed);
  return true;
}

std::vector<std::string> LoopLinkDriver::Diagnostics() const {
  // With PressType 1 no diagnostic is offered.
  if (config_.GetPressType() == 1) return {};
  return {kStartTest};
}

std::string LoopLinkDriver::DiagnosticQuestion(const std::string& name) const {
  if (name != kStartTest) return "";
  return "Start test communication for next parameters:\r\n\r\nUnits: " +
         std::to_string(config_.GetUnits()) + "\r\nKeys:  " + std::to_string(config_.GetInkKeys());
}

bool LoopLinkDriver::RunDiagnostic(const std::string& name, std::string& result) {
  // Other names, or PressType 1, go to the base protocol.
  if (name != kStartTest || config_.GetPressType() == 1) {
    return ConsoleProtocol::RunDiagnostic(name, result);
  }
  shell_.SetTitle(applicationTitle_ + "  Start Test");
  shell_.ShowNotification(LanguageText("MSG_30", "Press connection is busy!"));
  bool passed = false;
  // Stops at the first pass; at most kTestAttempts tests run.
  for (int attempt = 0; attempt < kTestAttempts && !passed; ++attempt) passed = Test();
  // The notification is closed and the title restored whether or not the test passed.
  shell_.CloseNotification();
  shell_.SetTitle(applicationTitle_);
  if (passed) {
    result = "Test finish successful!";
  } else {
    result = LanguageText("MSG_26", "Communication failure to console!");
    log_.LogText("Test failed!", kRed);
  }
  return passed;
}

}  // namespace inkbridge
