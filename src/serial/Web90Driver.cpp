/*
 * Opens the console and press lines at 9600 baud and hands them to a SerialRelay. The relay's
 * thread passes bytes on and calls back in: console bytes go to the cycle, press bytes go through
 * FromPress to the cycle and the oven door, and Work sends what the cycle says is due. WriteJob
 * and ReadJob build a plan from the configured unit pairs and block in RunCycle, under the relay's
 * lock, until the cycle ends or its bound passes. cycleEnded_ wakes them early. A read copies its
 * answers into the job only after the cycle is done.
 */
#include "serial/Web90Driver.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

#include "app/WebConsoleSettings.h"
#include "documents/InkKeyJob.h"
#include "documents/TextFile.h"
#include "log/LogColour.h"
#include "serial/PortOpenFailure.h"

namespace inkbridge {

namespace {

constexpr const char* kUnableToOpen = "Unable to open COM-port: ";
// Beyond the sum of the per-command time-outs, what the loop gives a cycle before it gives up.
constexpr std::int64_t kBoundMarginMs = 2000;
// How often the waiting loop looks at its bound; the cycle's end wakes it at once.
constexpr std::int64_t kBoundLookMs = 20;

// atoi gives 0 for text that is not a number, and the clamp keeps the result in a byte: "300"
// gives 255, "-4" gives 0 and "abc" gives 0.
std::uint8_t ValueByte(const std::string& text) {
  return static_cast<std::uint8_t>(std::clamp(std::atoi(text.c_str()), 0, 255));
}

}  // namespace

// The driver and the cycle get the same timings, so CycleBoundMs matches the waits the cycle
// really uses.
Web90Driver::Web90Driver(const DriverContext& context, Web90Timings timings)
    : config_(context.config),
      applicationTitle_(context.applicationTitle),
      shell_(context.shell),
      log_(context.log),
      clock_(context.clock),
      timings_(timings),
      console_(context.applicationFolder, config_.GetDemoMode(), clock_),
      press_(context.applicationFolder, config_.GetDemoMode(), clock_),
      cycle_(log_, clock_, timings),
      relay_(log_) {}

// Close stops the relay's thread before the ports and the door go.
Web90Driver::~Web90Driver() {
  Close();
}

bool Web90Driver::OpenPort(SerialPort& port, int number, const char* missing, std::string& error) {
  port.SetDemoMode(config_.GetDemoMode());
  std::string portError;
  const bool handshake = config_.GetHandshake();
  if (port.Open("COM" + std::to_string(number), 9600, "O", 8, 1, portError, false, handshake,
                8192)) {
    port.SetOutputFlow(true, true, false, false);
    port.SetDtrRts(true, true, false, false);
    return true;
  }
  error = ReportPortOpenFailure(number, kUnableToOpen, {missing}, portError, shell_, log_,
                                applicationTitle_);
  return false;
}

bool Web90Driver::Open(std::string& error) {
  log_.LogText("Init web!", kBlack);
  const bool switchBox = config_.GetSwitchboxControl();
  if (switchBox) log_.LogText("opSB", kBlack);
  // A reopen first stops any running relay and closes both ports and the door.
  Close();
  // The unit id list is checked before any port opens.
  error = WebConsoleSettings::UnitIdsProblem(config_);
  if (!error.empty()) {
    log_.LogText(error, kRed);
    return false;
  }
  if (!switchBox && !OpenPort(console_, config_.GetCOM1(), "COM1 no available!", error)) {
    return false;
  }
  if (!OpenPort(press_, config_.GetCOM2(), "COM2 no available!", error)) {
    // If the press line fails, the console line is closed again so no half-open pair of lines
    // stays behind.
    console_.Close();
    return false;
  }
  // The door writes its frames straight to the press line, and a write error is dropped.
  door_ = std::make_unique<OvenDoor>(
      config_.GetOvenDoorStatus(), OvenDoor::kOpen,
      [this](std::span<const std::uint8_t> frame) {
        std::string ignored;
        return press_.Write(frame.data(), frame.size(), ignored);
      },
      shell_, log_, clock_);
  // The relay starts last, after the door exists, since FromPress hands signals to door_.
  relay_.Start(
      console_, press_, [this](std::span<const std::uint8_t> bytes) { cycle_.FromConsole(bytes); },
      [this](std::span<const std::uint8_t> bytes) { FromPress(bytes); }, [this] { return Work(); });
  shell_.SetTitle(applicationTitle_);
  error.clear();
  return true;
}

void Web90Driver::Close() {
  // The relay stops first, so none of its callbacks reaches the ports, the cycle or the door while
  // they close.
  relay_.Stop();
  console_.Close();
  press_.Close();
  door_.reset();
}

bool Web90Driver::IsOpen() const {
  // With the switch box, only the press line needs to be open.
  return press_.IsOpen() && (config_.GetSwitchboxControl() || console_.IsOpen());
}

void Web90Driver::FromPress(std::span<const std::uint8_t> bytes) {
  for (const Web90Frames::Bytes& signal : cycle_.FromPress(bytes)) {
    if (door_) door_->TakeBytes(signal);
  }
  // Wakes a waiting RunCycle as soon as the cycle has ended, instead of at its next 20 ms look.
  if (cycle_.status() != Web90Cycle::Status::kRunning) cycleEnded_.notify_all();
}

std::int64_t Web90Driver::Work() {
  const Web90Frames::Bytes command = cycle_.Due();
  if (!command.empty()) {
    std::string error;
    // A command that did not go out is not answered: it goes again after the time-out.
    if (!press_.Write(command.data(), command.size(), error)) log_.LogText(error, kRed);
  }
  if (cycle_.status() != Web90Cycle::Status::kRunning) cycleEnded_.notify_all();
  // The relay waits this long before it calls Work again; the value is negative while no cycle
  // runs.
  return cycle_.NextLookMs();
}

std::vector<Web90Pair> Web90Driver::Pairs() const {
  // The configured unit count is clamped to 0..InkKeyJob::kUnitCount before pairing.
  return Web90Pair::Of(std::clamp(config_.GetUnits(), 0, InkKeyJob::kUnitCount),
                       config_.GetPerfector(), NumberList(config_.GetUnitIDs()));
}

std::int64_t Web90Driver::CycleBoundMs(std::size_t pairs, Web90Cycle::Mode mode) const {
  // These are the commands of each pair: six write states (0 1 2 3 4 8) or two read states (0 1).
  const std::int64_t commands =
      static_cast<std::int64_t>(pairs) * (mode == Web90Cycle::Mode::kWrite ? 6 : 2);
  const std::int64_t perCommand =
      timings_.startsPerCommand * (timings_.answerTimeoutMs + timings_.consoleQuietMs);
  // With the default timings, a write of 2 pairs gives 12 commands times 5 × (1000 + 1000) = 10000
  // ms, plus 2000: a bound of 122000 ms.
  return commands * perCommand + kBoundMarginMs;
}

bool Web90Driver::RunCycle(Web90Cycle::Plan plan, std::string& error) {
  const std::int64_t deadline = clock_.SteadyMs() + CycleBoundMs(plan.pairs.size(), plan.mode);
  // The lock is held while the cycle is loaded; wait_for releases it so the relay's thread can run
  // the cycle.
  std::unique_lock lock(relay_.Lock());
  cycle_.Begin(std::move(plan));
  // The relay looks at Work now rather than at its next look.
  relay_.Wake();
  while (cycle_.status() == Web90Cycle::Status::kRunning) {
    if (clock_.SteadyMs() >= deadline) {
      // Given up here, under the relay's lock: nothing more goes to the press for this job.
      cycle_.Abandon("The console cycle did not end in time: given up");
      break;
    }
    // This wakes at least every kBoundLookMs to check the deadline; a spurious wake only loops,
    // since the status is checked again.
    cycleEnded_.wait_for(lock, std::chrono::milliseconds(kBoundLookMs));
  }
  if (cycle_.status() == Web90Cycle::Status::kDone) return true;
  error = cycle_.failure();
  return false;
}

Web90Frames::PairValues Web90Driver::ValuesOf(const InkKeyJob& job, const Web90Pair& pair) const {
  Web90Frames::PairValues values;
  const auto unitValues = [&](int unit, bool reverse, std::vector<std::uint8_t>& keys,
                              std::array<std::uint8_t, 2>& side) {
    if (unit < 0) return;  // the side has no unit here: its keys go as 0
    std::vector<std::int32_t> stored(InkUnit::kMaxKeyEntries);
    stored.resize(static_cast<std::size_t>(job.GetUnitKeys(unit, stored)));
    // Keys are padded with 0 or cut to the configured count before any reversal: 30 stored keys
    // with 32 configured get two zeros, which lead after a reverse. AppendKeys later sends only
    // plan.keys of them.
    stored.resize(static_cast<std::size_t>(std::max(config_.GetInkKeys(), 0)), 0);
    if (reverse) std::reverse(stored.begin(), stored.end());
    for (std::int32_t v : stored) keys.push_back(static_cast<std::uint8_t>(std::clamp(v, 0, 255)));
    const InkUnit& u = job.units[static_cast<std::size_t>(unit)];
    side = {ValueByte(u.texts[0]), ValueByte(u.texts[1])};
  };
  unitValues(pair.upper, config_.GetReverseKeysFrontSend(), values.upperKeys, values.upperSide);
  unitValues(pair.lower, config_.GetReverseKeysBackSend(), values.lowerKeys, values.lowerSide);
  return values;
}

int Web90Driver::WriteJob(InkKeyJob& job, JobKind /*kind*/, std::string& error) {
  error.clear();
  if (!IsOpen()) {
    error = "The serial lines of the web console are not open";
    return kWriteFailed;
  }
  log_.LogText("loadjob succesful!", kBlack);
  Web90Cycle::Plan plan;
  plan.mode = Web90Cycle::Mode::kWrite;
  plan.machineId = config_.GetMachineID();
  plan.keys = std::clamp(config_.GetInkKeys(), 0, Web90Frames::kMaxKeys);
  // A missing side (-1) counts as unused.
  const auto used = [&job](int unit) {
    return unit >= 0 && job.units[static_cast<std::size_t>(unit)].used != 0;
  };
  for (const Web90Pair& pair : Pairs()) {
    // A pair is skipped only when neither of its units is used. values stays parallel to pairs, as
    // Due indexes both by pairAt_.
    if (!used(pair.upper) && !used(pair.lower)) continue;
    plan.pairs.push_back(pair);
    plan.values.push_back(ValuesOf(job, pair));
  }
  if (plan.pairs.empty()) {
    error = "The job has no used unit: nothing was sent to the console";
    // No used unit is reported as not transferred, not as a failure.
    return kNotTransferred;
  }
  return RunCycle(std::move(plan), error) ? kWriteDone : kWriteFailed;
}

bool Web90Driver::ReadJob(InkKeyJob& job, std::string& error) {
  error.clear();
  if (!IsOpen()) {
    error = "The serial lines of the web console are not open";
    return false;
  }
  Web90Cycle::Plan plan;
  plan.mode = Web90Cycle::Mode::kRead;
  plan.machineId = config_.GetMachineID();
  plan.keys = std::clamp(config_.GetInkKeys(), 0, Web90Frames::kMaxKeys);
  plan.pairs = Pairs();
  // plan is passed by copy, so plan.pairs stays here to map each answer's pair index back to its
  // units.
  if (!RunCycle(plan, error)) return false;
  const auto store = [&job](int unit, const std::vector<std::uint8_t>& keys,
                            const std::array<std::optional<std::uint8_t>, 2>& side) {
    if (unit < 0) return;
    job.SetUnitKeys(unit, std::vector<std::int32_t>(keys.begin(), keys.end()), 1);
    for (std::size_t i = 0; i < side.size(); ++i) {
      // Only per-side values the answer carried replace the unit's texts.
      if (side[i]) job.units[static_cast<std::size_t>(unit)].texts[i] = std::to_string(*side[i]);
    }
  };
  // reads_ belongs to the cycle the relay's thread works on, so it is read under the relay's lock.
  std::lock_guard lock(relay_.Lock());
  for (const auto& [index, answer] : cycle_.reads()) {
    // The index is the pair's position in plan.pairs, since Of numbers pairs from 0 in order and a
    // read plan takes every pair.
    const Web90Pair& pair = plan.pairs[static_cast<std::size_t>(index)];
    store(pair.upper, answer.upperKeys, answer.upperSide);
    store(pair.lower, answer.lowerKeys, answer.lowerSide);
  }
  return true;
}

}  // namespace inkbridge
