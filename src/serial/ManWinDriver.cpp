/*
 * Drives the two station ports. Open opens port 1, port 2 and, in touch-screen mode 2, the
 * synchronisation port, then starts the relay, whose callbacks feed Capture. Capture cuts each
 * stream into exchanges and records keys and texts under capturedLock_; ReadJob later hands them
 * to a job and clears them. WriteJob holds the relay's lock and runs one Worker per port at once.
 * It then records in knownKeys_ the units both stations took, so UnitsToSend skips them in later
 * updates. SelectUnit, which the start test uses, also holds the relay's lock around a fixed ENQ,
 * select, EOT, ACK sequence on each port.
 */
#include "serial/ManWinDriver.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "documents/InkKeyJob.h"
#include "log/LogColour.h"
#include "log/LogWords.h"
#include "serial/PortOpenFailure.h"

namespace inkbridge {

namespace {

using ManWinTelegram::Bytes;
using ManWinTelegram::kAck;
using ManWinTelegram::kEnq;
using ManWinTelegram::kEot;

// Capture keeps only the newest kCaptureLimit bytes of a stream that has not completed an
// exchange.
constexpr std::size_t kCaptureLimit = 1000;  // a stream's capture buffer never holds more
// Worker acknowledges any reply longer than this instead of judging it by its last byte.
constexpr std::size_t kTelegramBytes = 4;    // more than this in a reply is a station's telegram
constexpr const char* kUnableToOpen = "Unable to open COM-port: ";

}  // namespace

ManWinDriver::ManWinDriver(const DriverContext& context, ManWinTimings timings)
    : config_(context.config),
      applicationTitle_(context.applicationTitle),
      shell_(context.shell),
      log_(context.log),
      clock_(context.clock),
      languages_(context.languages),
      timings_(timings),
      port1_(context.applicationFolder, config_.GetDemoMode(), clock_),
      port2_(context.applicationFolder, config_.GetDemoMode(), clock_),
      syncPort_(context.applicationFolder, config_.GetDemoMode(), clock_),
      touchscreenActions_(context.touchscreenActions),
      relay_(log_) {}

ManWinDriver::~ManWinDriver() {
  // The touch screen is not the serial link: a periodic reset or a Stop leaves its script
  // running, only the end of the bridge stops it.
  if (touchscreen_) touchscreen_->Stop();
  // Close stops the relay before closing the ports it reads.
  Close();
}

void ManWinDriver::SetTouchscreenDone(std::function<void(int mode)> done) {
  std::lock_guard lock(touchscreenDoneLock_);
  touchscreenDone_ = std::move(done);
}

// The lock is held while the callback runs, so SetTouchscreenDone waits for a running callback; a
// callback that calls SetTouchscreenDone itself would block on this non-recursive mutex.
void ManWinDriver::TouchscreenDone(int mode) {
  std::lock_guard lock(touchscreenDoneLock_);
  if (touchscreenDone_) touchscreenDone_(mode);
}

std::vector<int> ManWinDriver::TouchscreenUnitValues() const {
  std::lock_guard<std::mutex> lock(capturedLock_);
  // Always kMaxUnits entries; a unit index outside that range is dropped rather than growing the
  // vector.
  std::vector<int> values(static_cast<std::size_t>(TouchscreenActions::kMaxUnits), 0);
  for (const auto& [unit, value] : unitValues_) {
    if (unit >= 0 && unit < TouchscreenActions::kMaxUnits)
      values[static_cast<std::size_t>(unit)] = value;
  }
  return values;
}

TouchscreenRun ManWinDriver::TouchscreenRunOf(bool afterPreset) const {
  TouchscreenRun run;
  run.settings = {config_.GetTouchscreenControl(), config_.GetTouchscreenWidth(),
                  config_.GetTouchscreenHeight(),  config_.GetTouchscreenIP(),
                  config_.GetTouchscreenPort(),    config_.GetTouchscreenSync()};
  run.units = std::clamp(config_.GetUnits(), 0, TouchscreenActions::kMaxUnits);
  run.unitValues = TouchscreenUnitValues();
  // Without actions the run carries the settings and values but no scripts.
  if (touchscreenActions_ == nullptr) return run;
  const auto scriptOf = [](const TouchscreenActions::Sequence& sequence) {
    return TouchscreenScript{
        sequence.start, {sequence.units.begin(), sequence.units.end()}, sequence.end};
  };
  run.scripts.push_back(scriptOf(touchscreenActions_->synchronize()));
  const TouchscreenActions::Sequence& ductor = touchscreenActions_->ductorPreset();
  // The ductor preset counts as configured when its start, its end or any unit action is
  // non-empty.
  const bool ductorConfigured =
      !ductor.start.empty() || !ductor.end.empty() ||
      std::any_of(ductor.units.begin(), ductor.units.end(),
                  [](const std::string& action) { return !action.empty(); });
  // The synchronize script always comes first; the ductor preset follows only after a preset.
  if (afterPreset && ductorConfigured) run.scripts.push_back(scriptOf(ductor));
  return run;
}

bool ManWinDriver::StartTouchscreenSync() {
  if (!touchscreen_) return false;
  const int mode = config_.GetTouchscreenControl();
  const auto done = [this, mode] { TouchscreenDone(mode); };
  // The done callback reports the mode read here. Any mode other than 1 or 2 starts nothing and
  // returns false.
  if (mode == 1) return touchscreen_->StartKeySequence(TouchscreenRunOf(false), done);
  if (mode == 2) return touchscreen_->StartScripted(TouchscreenRunOf(false), done);
  return false;
}

bool ManWinDriver::OpenPort(SerialPort& port, int number, const char* unable,
                            std::initializer_list<const char*> missing, std::string& error) {
  port.SetDemoMode(config_.GetDemoMode());
  std::string portError;
  if (port.Open("COM" + std::to_string(number), 57600, "N", 8, 1, portError, false, false, 8192)) {
    return true;
  }
  error =
      ReportPortOpenFailure(number, unable, missing, portError, shell_, log_, applicationTitle_);
  return false;
}

bool ManWinDriver::Open(std::string& error) {
  log_.LogText("st_sw 0;st_cp 1;", kBlack);
  if (config_.GetSwitchboxControl()) log_.LogText("opSB", kBlack);
  // Closing first means a repeated Open stops the relay and frees the ports before reopening them.
  Close();
  log_.LogText("/CP", kBlack);
  log_.LogText("/CP sync", kBlack);
  if (!OpenPort(port1_, config_.GetCOM1(), kUnableToOpen, {"COM1 no available!"}, error)) {
    return false;
  }
  if (!OpenPort(port2_, config_.GetCOM2(), kUnableToOpen, {"COM2 no available!"}, error)) {
    // A failure on a later port closes the ports already opened, so a failed Open leaves none
    // open.
    port1_.Close();
    return false;
  }
  log_.LogText("/OP", kBlack);
  if (config_.GetTouchscreenControl() == 2) {
    if (!OpenPort(syncPort_, config_.GetCOMSynchronize(), "Unable to open COM-port for sync: ",
                  {"COM3 no available!", "unable to open man win sync: COM3 no available!"},
                  error)) {
      port1_.Close();
      port2_.Close();
      return false;
    }
    log_.LogText("/OP sync", kBlack);
    log_.LogText("open man win sync: COM3 !", kBlack);
  }
  shell_.SetTitle(applicationTitle_);
  // The relay starts only once all the needed ports are open, because StartRelay listens to
  // syncPort_ only when it is already open.
  StartRelay();
  error.clear();
  return true;
}

void ManWinDriver::Close() {
  relay_.Stop();
  port1_.Close();
  port2_.Close();
  syncPort_.Close();
}

bool ManWinDriver::IsOpen() const {
  return port1_.IsOpen() && port2_.IsOpen();
}

void ManWinDriver::StartRelay() {
  // The stations stay relayed while the synchronisation port is in use too: what that port
  // hears is only captured, and the two stations must not lose each other meanwhile.
  relay_.SetListened(
      syncPort_.IsOpen() ? &syncPort_ : nullptr,
      [this](std::span<const std::uint8_t> bytes) { Capture(bytes, captureSync_, "Save Val s:"); });
  relay_.Start(
      port1_, port2_,
      [this](std::span<const std::uint8_t> bytes) { Capture(bytes, capture1_, "Save Val:"); },
      [this](std::span<const std::uint8_t> bytes) { Capture(bytes, capture2_, "Save Val:"); },
      nullptr);
}

void ManWinDriver::Capture(std::span<const std::uint8_t> bytes, Bytes& capture,
                           const char* savedLine) {
  capture.insert(capture.end(), bytes.begin(), bytes.end());
  // TakeChunks removes each completed exchange from capture and leaves any incomplete tail for the
  // next call.
  for (const Bytes& chunk : ManWinTelegram::TakeChunks(capture)) {
    const auto captured =
        ManWinTelegram::ParseChunk(chunk, config_.GetInkKeys(), config_.GetUnits());
    // Chunks that are no known telegram are dropped without being logged.
    if (!captured) continue;
    {
      std::lock_guard<std::mutex> lock(capturedLock_);
      using Kind = ManWinTelegram::Captured::Kind;
      if (captured->kind == Kind::kKeys) {
        // capturedKeys_ is cleared by ReadJob, but knownKeys_ is kept, so an update skips a unit
        // whose keys the stations already exchanged.
        capturedKeys_[captured->unitIndex] = captured->keys;
        knownKeys_[captured->unitIndex] = captured->keys;
      }
      if (captured->kind == Kind::kFirstText) {
        capturedFirstTexts_[captured->unitIndex] = captured->text;
        int value = 0;
        // from_chars stops at the first non-digit, so "042" gives 42, and text that does not start
        // with a digit leaves value at 0.
        std::from_chars(captured->text.data(), captured->text.data() + captured->text.size(),
                        value);
        unitValues_[captured->unitIndex] = value;
      }
      if (captured->kind == Kind::kSecondText)
        capturedSecondTexts_[captured->unitIndex] = captured->text;
    }
    log_.LogText(savedLine, kBlack);
    log_.LogFrame(chunk, kGreen);
  }
  // A stream that never completes an exchange must not grow for ever.
  if (capture.size() > kCaptureLimit) {
    // Drops the oldest bytes: a capture of 1200 bytes loses its first 200.
    capture.erase(capture.begin(), capture.end() - static_cast<std::ptrdiff_t>(kCaptureLimit));
  }
}

std::vector<int> ManWinDriver::CapturedUnits() const {
  std::lock_guard<std::mutex> lock(capturedLock_);
  std::vector<int> units;
  for (const auto& [unit, keys] : capturedKeys_) units.push_back(unit);
  return units;
}

bool ManWinDriver::ReadJob(InkKeyJob& job, std::string& error) {
  error.clear();
  std::lock_guard<std::mutex> lock(capturedLock_);
  for (const auto& [unit, keys] : capturedKeys_) job.SetUnitKeys(unit, keys, 1);
  for (const auto& [unit, text] : capturedFirstTexts_) {
    job.units[static_cast<std::size_t>(unit)].texts[0] = text;
  }
  for (const auto& [unit, text] : capturedSecondTexts_) {
    job.units[static_cast<std::size_t>(unit)].texts[1] = text;
  }
  // Each capture is handed over once; unitValues_ and knownKeys_ are not cleared, so they survive
  // the read.
  capturedKeys_.clear();
  capturedFirstTexts_.clear();
  capturedSecondTexts_.clear();
  return true;
}

bool ManWinDriver::Send(Side side, const Bytes& bytes) {
  std::string error;
  const bool sent = PortOf(side).Write(bytes.data(), bytes.size(), error);
  // The frame is logged whether or not the write succeeded.
  log_.LogFrame(bytes, kBlue);
  if (!sent && !error.empty()) log_.LogText(error, kRed);
  return sent;
}

Bytes ManWinDriver::ReadReply(Side side, std::size_t wanted, int timeoutMs) {
  if (wanted == 0) wanted = 1000;
  const bool first = side == Side::kPort1;
  const int polls = first ? 30 : 50;
  // On port 2 a 200 ms timeout gives 4 ms pauses, so 50 empty polls take about 200 ms. On port 1,
  // timeoutMs is not used: 30 polls 1 ms apart. Empty polls add up over the whole reply; a poll
  // that brings data does not reset the count.
  const int pauseMs = first ? 1 : std::max(timeoutMs / 50, 1);
  SerialPort& port = PortOf(side);
  Bytes reply;
  for (int empty = 0; reply.size() < wanted && empty < polls;) {
    int got = 0;
    port.Read(static_cast<int>(wanted - reply.size()), got, 0, false);
    if (got > 0) {
      reply.insert(reply.end(), port.Received().begin(), port.Received().begin() + got);
      continue;
    }
    // A hang-up or a closed port ends the wait at once instead of using up the polls.
    if (port.LastStatus() == SerialStatus::HungUp || !port.IsOpen()) break;
    ++empty;
    clock_.SleepMs(pauseMs);
  }
  if (!reply.empty()) log_.LogFrame(reply, kRed);
  return reply;
}

std::vector<int> ManWinDriver::UnitsToSend(const InkKeyJob& job, bool preset) const {
  std::vector<int> units;
  const int count = std::min(config_.GetUnits(), InkKeyJob::kUnitCount);
  std::lock_guard<std::mutex> lock(capturedLock_);
  for (int u = 0; u < count; ++u) {
    const InkUnit& unit = job.units[static_cast<std::size_t>(u)];
    // A unit whose key statuses are all 0, or that has none, is skipped for presets and updates
    // alike.
    if (std::all_of(unit.keyStatus.begin(), unit.keyStatus.end(),
                    [](std::int32_t status) { return status == 0; })) {
      continue;
    }
    if (!preset) {
      if (unit.used == 0) continue;
      // An update goes only to units whose keys differ from what the stations are known to hold.
      const auto known = knownKeys_.find(u);
      // Only an exact match of value count and values skips the unit; a unit never seen is always
      // sent.
      if (known != knownKeys_.end() && known->second == UnitValues(job, u)) continue;
    }
    units.push_back(u);
  }
  return units;
}

std::vector<std::int32_t> ManWinDriver::UnitValues(const InkKeyJob& job, int unitIndex) {
  std::vector<std::int32_t> values(static_cast<std::size_t>(InkUnit::kMaxKeyEntries));
  // The vector is cut to the count GetUnitKeys returns.
  values.resize(static_cast<std::size_t>(job.GetUnitKeys(unitIndex, values)));
  return values;
}

void ManWinDriver::Worker(Side side, const InkKeyJob& job, const std::vector<int>& units,
                          std::vector<int>& givenUp) {
  SerialPort& port = PortOf(side);
  // Discarding stale input first keeps old bytes from being taken as the reply to this ENQ.
  port.Discard();
  Send(side, {kEnq});
  const int inkKeys = config_.GetInkKeys();
  for (int u : units) {
    const std::vector<std::int32_t> values = UnitValues(job, u);
    int sends = 0;
    int empty = 0;
    // A unit ends after kSendsPerUnit key telegrams, or after emptyRepliesToGiveUp empty replies
    // in a row (22 by default). Any non-empty reply resets that count. The first empty reply sends
    // ENQ again; later ones wait emptyWaitMs.
    while (sends < kSendsPerUnit) {
      const Bytes reply = ReadReply(side, 0, timings_.replyTimeoutMs);
      if (reply.empty()) {
        ++empty;
        if (empty >= timings_.emptyRepliesToGiveUp) break;
        if (empty == 1) {
          Send(side, {kEnq});
        } else {
          clock_.SleepMs(timings_.emptyWaitMs);
        }
        continue;
      }
      empty = 0;
      // A reply longer than kTelegramBytes is a station's own telegram; it is only acknowledged
      // and does not count as a send.
      if (reply.size() > kTelegramBytes) {
        Send(side, {kAck});
        continue;
      }
      // A short reply is judged by its last byte: EOT calls for the key telegram, ENQ is answered
      // with EOT, ACK waits the loop delay, and anything else gets an ACK.
      switch (reply.back()) {
        case kEot:
          Send(side, ManWinTelegram::KeyTelegram(side, u, values, inkKeys));
          ++sends;
          break;
        case kEnq:
          Send(side, {kEot});
          break;
        case kAck:
          clock_.SleepMs(config_.GetLoopDelay());
          break;
        default:
          Send(side, {kAck});
      }
    }
    // Fewer than kSendsPerUnit key telegrams means the station did not take the unit up; the
    // worker still goes on with the next unit.
    if (sends < kSendsPerUnit) givenUp.push_back(u);
  }
  // One last read drains the final reply before the discard empties the port.
  ReadReply(side, 0, timings_.replyTimeoutMs);
  port.Discard();
}

int ManWinDriver::WriteJob(InkKeyJob& job, JobKind kind, std::string& error) {
  error.clear();
  if (!IsOpen()) {
    error = "MAN WIN write data stop - serial not open";
    log_.LogText(error, kRed);
    return kWriteFailed;
  }
  const bool preset = kind == JobKind::kPreset;
  log_.LogText("loadjob succesful!", kBlack);
  // The units are chosen once, before the workers start, so both ports send the same list.
  const std::vector<int> units = UnitsToSend(job, preset);
  std::vector<int> givenUp1;
  std::vector<int> givenUp2;
  {
    // The relay stands still while the bridge itself talks to the stations.
    std::lock_guard<std::mutex> lock(relay_.Lock());
    // Both workers only read job and units, and each writes its own givenUp vector. Those vectors
    // are read only after join.
    std::thread second([&] { Worker(Side::kPort2, job, units, givenUp2); });
    Worker(Side::kPort1, job, units, givenUp1);
    second.join();
  }
  {
    std::lock_guard<std::mutex> lock(capturedLock_);
    for (int u : units) {
      const auto taken = [u](const std::vector<int>& givenUp) {
        return std::find(givenUp.begin(), givenUp.end(), u) == givenUp.end();
      };
      // Only units both stations took become known; a unit either side gave up keeps its earlier
      // known keys, so the next update tries it again.
      if (taken(givenUp1) && taken(givenUp2)) knownKeys_[u] = UnitValues(job, u);
    }
  }
  if (preset && touchscreen_) {
    // Not waited for: the script talks to the console computer, not to the stations, and the
    // loop must not stand still meanwhile. Outside mode 2 it only logs that it has nothing to do.
    touchscreen_->StartScripted(TouchscreenRunOf(true), [this] { TouchscreenDone(2); });
  }
  if (givenUp1.empty() && givenUp2.empty()) return kWriteDone;
  // The error names every given-up unit per port, joined with "; " when both ports failed.
  if (!givenUp1.empty()) error = "port 1's station did not take unit " + UnitList(givenUp1);
  if (!givenUp2.empty()) {
    error += (error.empty() ? "" : "; ") + std::string("port 2's station did not take unit ") +
             UnitList(givenUp2);
  }
  log_.LogText(error, kRed);
  return kWriteFailed;
}

bool ManWinDriver::SelectOn(Side side, int unitIndex) {
  Send(side, {kEnq});
  ReadReply(side, 1, timings_.replyTimeoutMs);
  Send(side, ManWinTelegram::UnitSelect(side, unitIndex));
  ReadReply(side, 2, timings_.replyTimeoutMs);
  Send(side, {kEot});
  // Only the final answer is checked: exactly 12 bytes must come. ReadReply never reads past
  // wanted, so more cannot arrive here. The replies to ENQ and to the select telegram are read but
  // not judged.
  const bool answered = ReadReply(side, 12, timings_.replyTimeoutMs).size() == 12;
  Send(side, {kAck});
  return answered;
}

bool ManWinDriver::SelectUnit(int unitIndex) {
  if (!IsOpen()) {
    log_.LogText("MAN WIN select Unit stop - serial not open", kRed);
    return false;
  }
  std::lock_guard<std::mutex> lock(relay_.Lock());
  const bool first = SelectOn(Side::kPort1, unitIndex);
  // The ports are selected one after the other, not at once, both under the relay's lock.
  const bool second = SelectOn(Side::kPort2, unitIndex);
  return first || second;
}

bool ManWinDriver::RunDiagnostic(const std::string& name, std::string& result) {
  // Any other name goes to the base class.
  if (name != kStartTest) return ConsoleProtocol::RunDiagnostic(name, result);
  shell_.SetTitle(applicationTitle_ + "  Start Test");
  if (!IsOpen()) {
    result = "Port not open!";
    log_.LogText("Win Test stops - serial not open", kRed);
    shell_.SetTitle(applicationTitle_);
    return false;
  }
  // The test is a selection of unit index 0 on both stations.
  const bool passed = SelectUnit(0);
  shell_.SetTitle(applicationTitle_);
  if (passed) {
    result = "Test finish succesful!";
    return true;
  }
  const std::string text = languages_.Lookup("MSG_26");
  // The language table's text is used when it has one; otherwise the built-in message.
  result = text.empty() ? "Communication failure to console!" : text;
  log_.LogText("Test failed!", kRed);
  return false;
}

}  // namespace inkbridge
