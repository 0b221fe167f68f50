/*
 * Drives the KBA console's reads and writes, leaving each transport step to a KbaExchange. The
 * driver owns the timings and the per-unit current_ keys, and context_ passes them to the
 * exchange, whose ReadUnits leaves in current_ the keys that ReadJob and Verify read. A write
 * reads its units first so KeyData can send differences against current_, then sends the family's
 * message sequence. Each read and write starts with StartOver and ends by reporting its outcome
 * through AfterExchange.
 */
#include "network/KbaDriver.h"

#include <algorithm>

#include "app/PressSystem.h"
#include "documents/InkKeyJob.h"
#include "log/LogColour.h"
#include "log/LogWords.h"
#include "network/KbaArcnetExchange.h"
#include "network/KbaTcpExchange.h"

namespace inkbridge {

// context_ refers to timings_ and current_, which are declared before it and so are built first.
KbaDriver::KbaDriver(const DriverContext& context, KbaTimings timings)
    : config_(context.config),
      log_(context.log),
      timings_(timings),
      context_{context.config, context.log, context.clock, timings_, current_} {
  // Made here so exchange_ is never null in the other methods.
  ChooseExchange();
}

void KbaDriver::ChooseExchange() {
  // The exchange is kept while the system setting is unchanged; this runs only here and at Open,
  // so a changed setting takes effect at the next open.
  if (exchange_ != nullptr && exchangeSystem_ == config_.GetSystem()) return;
  if (exchange_ != nullptr) exchange_->Close();
  exchangeSystem_ = config_.GetSystem();
  // The setting is matched exactly: any other spelling is the TCP console.
  if (exchangeSystem_ == PressSystem::kKbaArcnet) {
    exchange_ = std::make_unique<KbaArcnetExchange>(context_);
  } else {
    exchange_ = std::make_unique<KbaTcpExchange>(context_);
  }
}

std::vector<int> KbaDriver::UnitsToRead(const InkKeyJob& job) const {
  // The configured count is kept within 0 to kUnits, so a negative setting asks for no unit.
  const int units = std::clamp(config_.GetUnits(), 0, KbaFrames::kUnits);
  std::vector<int> used;
  for (int u = 0; u < units; ++u) {
    if (job.units[static_cast<std::size_t>(u)].used != 0) used.push_back(u);
  }
  // With no unit marked used, e.g. with 4 units configured, units 0 to 3 are all read.
  if (!used.empty()) return used;
  // Before the first job every unit of the press is asked for.
  std::vector<int> all(static_cast<std::size_t>(units));
  for (int u = 0; u < units; ++u) all[static_cast<std::size_t>(u)] = u;
  return all;
}

std::vector<int> KbaDriver::UnitsToWrite(const InkKeyJob& job) const {
  const int units = std::clamp(config_.GetUnits(), 0, KbaFrames::kUnits);
  std::vector<int> out;
  for (int u = 0; u < units; ++u) {
    const InkUnit& unit = job.units[static_cast<std::size_t>(u)];
    if (unit.used != 0 && unit.transfer != 0) out.push_back(u);
  }
  return out;
}

bool KbaDriver::Open(std::string& error) {
  error.clear();
  ChooseExchange();
  exchange_->StartOver();
  return exchange_->Open(error);
}

void KbaDriver::Close() {
  exchange_->Close();
}

bool KbaDriver::IsOpen() const {
  return exchange_->IsOpen();
}

bool KbaDriver::ReadJob(InkKeyJob& job, std::string& error) {
  error.clear();
  exchange_->StartOver();
  const std::vector<int> units = UnitsToRead(job);
  const bool read = exchange_->ReadUnits(units, job, error);
  exchange_->AfterExchange(read);
  if (!read) return false;
  for (int u : units) {
    const std::vector<std::uint8_t>& keys = current_[static_cast<std::size_t>(u)];
    const std::vector<std::int32_t> values(keys.begin(), keys.end());
    job.SetUnitKeys(u, values, 1);
    log_.LogText(KeyList(keys), kGreen);
  }
  return true;
}

bool KbaDriver::WriteUnits(const std::vector<int>& units, const InkKeyJob& job, std::string& error) {
  const KbaFamily family = Family();
  const int keyCount = KeyCount();
  const bool colortronic = family == KbaFamily::kColortronic;
  // A Colortronic write is framed by StartWrite and EndWrite, selects each unit before its data,
  // and ends with a SetUnit per unit; a Densitronic write sends only the data. The first failed
  // message ends the write.
  if (colortronic && !exchange_->SendMessage(KbaFrames::StartWrite(), false, error)) return false;
  for (int u : units) {
    log_.LogText(UnitText(u), kBlack);
    log_.LogText("Start w", kBlack);
    std::array<std::int32_t, InkUnit::kMaxKeyEntries> keys{};
    // A negative key count from the job is taken as none.
    const int count = std::max(job.GetUnitKeys(u, keys), 0);
    const auto data = KbaFrames::KeyData(family, u, std::span(keys).first(count),
                                         current_[static_cast<std::size_t>(u)], keyCount);
    if (colortronic && !exchange_->SendMessage(KbaFrames::SelectUnit(u), false, error)) {
      return false;
    }
    if (!exchange_->SendMessage(data, true, error)) return false;
  }
  exchange_->KeyDataSent();
  if (colortronic) {
    if (!exchange_->SendMessage(KbaFrames::EndWrite(), false, error)) return false;
    for (int u : units) {
      log_.LogText(UnitText(u), kBlack);
      log_.LogText("Set w", kBlack);
      if (!exchange_->SendMessage(KbaFrames::SetUnit(u), false, error)) return false;
    }
  }
  return exchange_->ConfirmWrite(error);
}

bool KbaDriver::Verify(const std::vector<int>& units, const InkKeyJob& job, std::string& error) {
  if (!exchange_->ReadUnits(units, job, error)) return false;
  const int keyCount = KeyCount();
  std::vector<int> wrong;
  for (int u : units) {
    std::array<std::int32_t, InkUnit::kMaxKeyEntries> keys{};
    const int count = std::max(job.GetUnitKeys(u, keys), 0);
    const std::vector<std::uint8_t>& held = current_[static_cast<std::size_t>(u)];
    // Only the first min(count, keyCount) keys are compared. A job key outside 0 to 255 compares
    // as its clamped value, e.g. 300 as 255, and a held list too short counts as wrong.
    for (int k = 0; k < std::min(count, keyCount); ++k) {
      const auto at = static_cast<std::size_t>(k);
      if (at >= held.size() || held[at] != std::clamp(keys[at], 0, 255)) {
        wrong.push_back(u);
        break;
      }
    }
  }
  if (wrong.empty()) return true;
  error = "the console does not hold the keys sent to units " + UnitList(wrong);
  log_.LogText(error, kRed);
  return false;
}

int KbaDriver::WriteJob(InkKeyJob& job, JobKind /*kind*/, std::string& error) {
  error.clear();
  exchange_->StartOver();
  const std::vector<int> units = UnitsToWrite(job);
  if (units.empty()) {
    // The suite asked for no unit to be updated: nothing goes to the press, and it is told so.
    error = "the job has no unit to transfer";
    log_.LogText(error, kBlack);
    return kNotTransferred;
  }
  // The differences are taken against what the console holds now.
  bool done = exchange_->BeginWrite(error) && exchange_->ReadUnits(units, job, error) &&
              WriteUnits(units, job, error);
  // The steps above stop at the first that fails, with ReadUnits refreshing current_ before
  // WriteUnits uses it; the read-back runs only after a successful write with KBA_SyncOnTransfer
  // set.
  if (done && config_.GetKBASyncOnTransfer()) done = Verify(units, job, error);
  // The exchange is told the outcome, including a failed read-back.
  exchange_->AfterExchange(done);
  return done ? kWriteDone : kWriteFailed;
}

void KbaDriver::Poll() {
  exchange_->Poll();
}

std::vector<std::string> KbaDriver::Diagnostics() const {
  if (!exchange_->OffersNetMap()) return {};
  return {kNetMap};
}

bool KbaDriver::RunDiagnostic(const std::string& name, std::string& result) {
  // Any other name, or an exchange without a net map, goes to the base class.
  if (name != kNetMap || !exchange_->OffersNetMap()) {
    return ConsoleProtocol::RunDiagnostic(name, result);
  }
  std::vector<std::string> lines;
  const bool ok = exchange_->NetMap(lines);
  for (const std::string& line : lines) {
    log_.LogText(line, ok ? kBlack : kRed);
    // Lines are joined with newlines onto whatever result already holds, and are logged in black
    // or red by the outcome.
    result += (result.empty() ? "" : "\n") + line;
  }
  return ok;
}

}  // namespace inkbridge
