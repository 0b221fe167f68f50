/*
 * Drives a Komori ink-key console over one serial line, plus a second KMS line when KMSOn is 1.
 * The protocol variant comes from the PQC type and Komori type settings. OpenFor opens the lines
 * with that protocol's line settings and builds a KomoriSequence over the shared exchange and the
 * per-unit records in units_. ReadJob and WriteJob reopen the lines when the configured protocol
 * differs from the open one, then run the sequence. TakeJob and GiveJob copy keys between the job
 * and units_.
 */
#include "komori/KomoriDriver.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "documents/InkKeyJob.h"
#include "documents/JobVariant.h"
#include "komori/KomoriProtocol.h"
#include "log/LogColour.h"
#include "platform/SerialDeviceName.h"

namespace inkbridge {

namespace {

constexpr int kQueueSize = 8192;
constexpr int kPollStepMs = 20;

std::string Item(int value) {
  return std::to_string(value) + ";";
}

}  // namespace

KomoriDriver::KomoriDriver(const DriverContext& context, KomoriTimings timings)
    : config_(context.config),
      applicationFolder_(context.applicationFolder),
      shell_(context.shell),
      log_(context.log),
      clock_(context.clock),
      console_(applicationFolder_, config_.GetDemoMode(), clock_),
      kms_(applicationFolder_, config_.GetDemoMode(), clock_),
      exchange_(console_, log_, clock_, timings) {}

int KomoriDriver::Protocol() const {
  return KomoriProtocolVariant(config_.GetPQCType(), config_.GetKomoriType());
}

bool KomoriDriver::OpenPort(SerialPort& port, int number, int protocol, const char* missingText,
                          std::string& error) {
  const KomoriProtocolRow& line = KomoriProtocol::Row(protocol);
  std::string reason;
  bool open =
      port.OpenNoDsrSensitivity(SerialDeviceName::ForPort(number), line.baudRate, "N", 8,
                                line.stopBits, reason, line.handshake, line.handshake, kQueueSize);
  if (open && line.handshake) {
    open = port.SetFullHardwareFlow() && port.SetRtsEnableDtrHandshake();
  }
  if (!open) {
    port.Close();
    error = "Unable to open COM-port: " + std::to_string(number);
    shell_.ShowMessage("", error);
    log_.LogText(missingText, kRed);
    if (!reason.empty()) log_.LogText(reason, kRed);
    return false;
  }
  const int flow = line.handshake ? 1 : 0;
  char state[96];
  // Logs the line states: with handshake "dsr 1 1, cts 1 1, dtr 1 1, rts 1 0", without it "dsr 0
  // 0, cts 0 0, dtr 1 0, rts 1 0".
  std::snprintf(state, sizeof state, "dsr %d %d, cts %d %d, dtr %d %d, rts %d %d", flow, flow, flow,
                flow, 1, flow, 1, 0);
  log_.LogText(state, kBlack);
  return true;
}

bool KomoriDriver::OpenFor(int protocol, std::string& error) {
  log_.LogText("init k", kBlack);
  // Closing first drops the old sequence and resets openProtocol_, so a failed open leaves no
  // sequence and the next job tries to reopen.
  Close();
  console_.SetDemoMode(config_.GetDemoMode());
  kms_.SetDemoMode(config_.GetDemoMode());
  // The suite's first line is the console's; it is kept in COM2.
  if (!OpenPort(console_, config_.GetCOM2(), protocol, "COM1 no available!", error)) return false;
  if (config_.GetKMSOn() == 1 &&
      !OpenPort(kms_, config_.GetCOM1(), protocol, "COM2 no available!", error)) {
    // Closing the console line again keeps IsOpen false when the KMS line is required but cannot
    // be opened.
    console_.Close();
    return false;
  }
  openProtocol_ = protocol;
  // A new sequence is built on each open because it is tied to the protocol; it shares units_ with
  // TakeJob and GiveJob.
  sequence_ = KomoriSequence::For(KomoriSession{config_, exchange_, units_, varnish_, protocol});
  error.clear();
  return true;
}

bool KomoriDriver::Open(std::string& error) {
  return OpenFor(Protocol(), error);
}

void KomoriDriver::Close() {
  console_.Close();
  kms_.Close();
  openProtocol_ = -1;
  sequence_.reset();
}

bool KomoriDriver::IsOpen() const {
  // The KMS line only counts when KMSOn is 1.
  return console_.IsOpen() && (config_.GetKMSOn() != 1 || kms_.IsOpen());
}

KomoriSequence* KomoriDriver::Sequence() {
  // WaitAnswerSync 0 would give up on a console before its first byte could come.
  exchange_.SetPollMs(kPollStepMs * std::max(config_.GetWaitAnswerSync(), 1));
  return sequence_.get();
}

void KomoriDriver::TakeJob(const InkKeyJob& job) {
  // Only the configured number of units, clamped to the size of the record array, is copied;
  // records past it keep their old contents.
  const int units = std::clamp(config_.GetUnits(), 0, KomoriSession::kMaxUnits);
  std::array<std::int32_t, InkUnit::kMaxKeyEntries> keys{};
  for (int u = 0; u < units; ++u) {
    const InkUnit& source = job.units[static_cast<std::size_t>(u)];
    KomoriUnitRecord& record = units_[static_cast<std::size_t>(u)];
    record.active = source.used != 0;
    record.separation = source.separationName;
    record.inkSweep = source.inkSweep.empty() ? "0" : source.inkSweep;
    // A negative key count from the job counts as no keys.
    const int count = std::max(job.GetUnitKeys(u, keys), 0);
    record.keys.clear();
    for (int k = 0; k < count; ++k) {
      record.keys.push_back(
          static_cast<std::uint8_t>(std::clamp(keys[static_cast<std::size_t>(k)], 0, 0xFF)));
    }
  }
}

void KomoriDriver::GiveJob(InkKeyJob& job) const {
  const int units = std::clamp(config_.GetUnits(), 0, KomoriSession::kMaxUnits);
  for (int u = 0; u < units; ++u) {
    const KomoriUnitRecord& record = units_[static_cast<std::size_t>(u)];
    const std::vector<std::int32_t> values(record.keys.begin(), record.keys.end());
    job.SetUnitKeys(u, values, 1);
    job.units[static_cast<std::size_t>(u)].inkSweep = record.inkSweep;
  }
}

bool KomoriDriver::ReadJob(InkKeyJob& job, std::string& error) {
  const int protocol = Protocol();
  // Protocols without framing are refused before any port is touched.
  if (KomoriProtocol::Row(protocol).framing == KomoriFraming::kNone) {
    error = "Komori protocol " + std::to_string(protocol) + " drives no console";
    log_.LogText(error, kRed);
    return false;
  }
  if (openProtocol_ != protocol || !IsOpen()) {
    std::string ignored;
    // The open's own error text is dropped; the IsOpen check below reports the failure with its
    // own text.
    OpenFor(protocol, ignored);
  }
  KomoriSequence* sequence = IsOpen() ? Sequence() : nullptr;
  if (sequence == nullptr) {
    error = "Komori Getting data stop - serial not open";
    log_.LogText(error, kRed);
    return false;
  }
  if (!sequence->Read(true)) {
    error = "the Komori console (protocol " + std::to_string(protocol) +
            ") did not answer with its units";
    log_.LogText("check failed", kRed);
    return false;
  }
  // GiveJob copies units_, the records the sequence was built over, into the job.
  GiveJob(job);
  error.clear();
  return true;
}

int KomoriDriver::WriteJob(InkKeyJob& job, JobKind /*kind*/, std::string& error) {
  error.clear();
  const int protocol = Protocol();
  if (KomoriProtocol::Row(protocol).framing == KomoriFraming::kNone) {
    error = "Komori protocol " + std::to_string(protocol) + " drives no console";
    log_.LogText(error, kRed);
    return kNotTransferred;
  }
  if (openProtocol_ != protocol || !IsOpen()) {
    std::string ignored;
    OpenFor(protocol, ignored);
  }
  KomoriSequence* sequence = IsOpen() ? Sequence() : nullptr;
  if (sequence == nullptr) {
    error = "Komori Writing data stop - serial not open";
    log_.LogText(error, kRed);
    return kWriteFailed;
  }
  // TakeJob must run before Write, because the sequence was built over units_.
  TakeJob(job);
  log_.LogText("loadjob succesful!", kBlack);
  switch (sequence->Write(job.transferMode)) {
    case KomoriWriteResult::kDone:
      return kWriteDone;
    case KomoriWriteResult::kNoAnswer:
      error = "the Komori console did not answer";
      break;
    case KomoriWriteResult::kWrongAnswers:
      error = "the Komori console did not acknowledge the keys";
      break;
    case KomoriWriteResult::kPortFailed:
      error = "the Komori console line refused the frames";
      break;
  }
  log_.LogText(error, kRed);
  return kWriteFailed;
}

std::pair<std::string, std::string> KomoriDriver::Detect() {
  const ActivityLogSettings saved = log_.Settings();
  ActivityLogSettings on = saved;
  on.enabled = true;
  ActivityLogSettings off = saved;
  off.enabled = false;
  log_.Configure(on);
  log_.LogText("start auto detect", kBlack);
  std::string pqcTypes;
  std::string protocols;
  for (int protocol = 0; protocol <= KomoriProtocol::kHighestProbed; ++protocol) {
    log_.LogText("protocol " + std::to_string(protocol), kBlack);
    // Logging is off while each protocol is tried, so only the protocol headers and their results
    // reach the log.
    log_.Configure(off);
    std::string error;
    const bool opened = OpenFor(protocol, error);
    KomoriSequence* sequence = opened ? Sequence() : nullptr;
    const bool answered = sequence != nullptr && sequence->Read(true);
    log_.Configure(on);
    log_.LogText("return " + std::to_string(answered ? 1 : 0), kBlack);
    // A line that does not open will not open for the next protocol either.
    if (!opened) break;
    if (answered) {
      // Prepending puts the highest answering protocol first: if protocols 0 and 2 answer,
      // protocols reads "2;0;".
      pqcTypes = Item(KomoriProtocol::Row(protocol).pqcType) + pqcTypes;
      protocols = Item(protocol) + protocols;
    }
  }
  log_.Configure(saved);
  std::string error;
  // Reopens the configured protocol so the driver ends in its normal state; a failure here only
  // shows later through IsOpen.
  OpenFor(Protocol(), error);
  return {pqcTypes, protocols};
}

std::string KomoriDriver::DetectionText(const std::pair<std::string, std::string>& found) {
  // For pqcTypes "5;" and protocols "2;", this gives "pqc=5; Kom=2;".
  return "pqc=" + found.first + " Kom=" + found.second;
}

bool KomoriDriver::RunDiagnostic(const std::string& name, std::string& result) {
  if (name != kDetect) return ConsoleProtocol::RunDiagnostic(name, result);
  const auto found = Detect();
  result = DetectionText(found);
  // Succeeds only when at least one protocol answered.
  return !found.second.empty();
}

}  // namespace inkbridge
