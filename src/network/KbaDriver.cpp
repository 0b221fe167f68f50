#include "network/KbaDriver.h"

#include <algorithm>

#include "app/PressSystem.h"
#include "documents/InkKeyJob.h"
#include "log/LogColour.h"
#include "log/LogWords.h"
#include "network/NetMapRequests.h"

namespace inkbridge {

namespace {

constexpr int kPollWrap = 10;

}  // namespace

KbaDriver::KbaDriver(const DriverContext& context, KbaTimings timings)
    : config_(context.config),
      log_(context.log),
      clock_(context.clock),
      timings_(timings),
      arcnet_(clock_, timings.arcnet),
      tcp_(clock_, timings.connectTimeoutMs) {}

bool KbaDriver::Arcnet() const {
  return config_.GetSystem() == "KBA Arcnet";
}

KbaFamily KbaDriver::Family() const {
  return config_.GetKBAConsoleType() == 1 ? KbaFamily::kColortronic : KbaFamily::kDensitronic;
}

int KbaDriver::KeyCount() const {
  return std::clamp(config_.GetInkKeys(), 0, KbaFrames::KeysPerMessage(Family()));
}

std::vector<int> KbaDriver::UnitsToRead(const InkKeyJob& job) const {
  const int units = std::clamp(config_.GetUnits(), 0, KbaFrames::kUnits);
  std::vector<int> used;
  for (int u = 0; u < units; ++u) {
    if (job.units[static_cast<std::size_t>(u)].used != 0) used.push_back(u);
  }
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

void KbaDriver::AskForRestart(const char* text) {
  log_.LogText(text, kRed);
  restart_ = kRestartText;
  // The connection is useless now; the next exchange starts with a fresh one.
  tcp_.Close();
}

bool KbaDriver::OpenArcnet(std::string& error) {
  std::string status;
  const int opened = arcnet_.Open(config_.GetKBADriverName(), config_.GetKBANodeID(), status);
  log_.LogText(status, opened ? kBlack : kRed);
  if (!opened) {
    error = status;
    return false;
  }
  arcnet_.SetDestination(config_.GetKBAMachineNodeID());
  return true;
}

bool KbaDriver::Open(std::string& error) {
  error.clear();
  restart_.clear();
  if (Arcnet()) return OpenArcnet(error);
  return Connect(error);
}

void KbaDriver::Close() {
  arcnet_.Close();
  tcp_.Close();
}

bool KbaDriver::IsOpen() const {
  return Arcnet() ? arcnet_.IsOpen() : tcp_.IsConnected();
}

bool KbaDriver::Connect(std::string& error) {
  const std::string& address = config_.GetKBAIPAdress();
  const int port = config_.GetKBAIPPort();
  if (tcp_.Connect(address, port, error) != 1) {
    log_.LogText(error, kRed);
    return false;
  }
  log_.LogText(address + " : " + std::to_string(port), kBlack);
  clock_.SleepMs(timings_.afterConnectMs);
  return ConnectExchange(error) && SendMode(error);
}

// Takes an answer to a connect message: up to answerTries receives, answerPauseMs apart.
bool KbaDriver::ReceiveAnswer(std::string& error) {
  for (int attempt = 0; attempt < timings_.answerTries; ++attempt) {
    std::vector<std::uint8_t> answer;
    if (tcp_.Receive(answer, error) > 0) {
      log_.LogFrame(answer, kRed);
      return true;
    }
    if (!error.empty()) return false;
    clock_.SleepMs(timings_.answerPauseMs);
  }
  return false;
}

bool KbaDriver::ConnectExchange(std::string& error) {
  const std::vector<std::uint8_t> registration = KbaFrames::Registration();
  log_.LogFrame(registration, kBlue);
  std::string sendError;
  if (tcp_.Send(registration, sendError) != 1) {
    error = "Failed send init command:" + sendError;
    log_.LogText(error, kRed);
    log_.LogFrame(registration, kRed);
    tcp_.Close();
    return false;
  }
  std::string receiveError;
  if (!ReceiveAnswer(receiveError)) {
    AskForRestart("restart status i");
    error = "the console did not answer the registration" +
            (receiveError.empty() ? std::string() : ": " + receiveError);
    return false;
  }
  for (const auto& request : {KbaFrames::StatusRequestA(), KbaFrames::StatusRequestB()}) {
    log_.LogFrame(request, kBlue);
    if (tcp_.Send(request, sendError) != 1) {
      error = "Failed send init command:" + sendError;
      log_.LogText(error, kRed);
      tcp_.Close();
      return false;
    }
    // The status answers only tell what the console is doing; one that stays away is no fault.
    ReceiveAnswer(receiveError);
  }
  return true;
}

std::vector<std::uint8_t> KbaDriver::ReceiveRounds(std::int64_t afterBytesMs, bool stopAfterAnswer,
                                                 std::string& error) {
  std::vector<std::uint8_t> received;
  for (int round = 0; round < timings_.receiveRounds; ++round) {
    std::vector<std::uint8_t> chunk;
    const int got = tcp_.Receive(chunk, error);
    if (got > 0) {
      log_.LogText("#size: " + std::to_string(got) + "#", kBlack);
      log_.LogFrame(chunk, kRed);
      received.insert(received.end(), chunk.begin(), chunk.end());
      clock_.SleepMs(afterBytesMs);
      continue;
    }
    if (!error.empty()) break;
    // An answer that has come whole leaves the line quiet.
    if (stopAfterAnswer && !received.empty()) break;
    clock_.SleepMs(timings_.emptyRoundMs);
  }
  return received;
}

bool KbaDriver::SendMode(std::string& error) {
  const std::vector<std::uint8_t> mode = KbaFrames::ModeCommand(config_.GetKBADynamicKeys());
  log_.LogFrame(mode, kBlue);
  std::string sendError;
  if (tcp_.Send(mode, sendError) != 1) {
    error = "Failed send command:" + sendError;
    log_.LogText(error, kRed);
    return false;
  }
  std::string receiveError;
  ReceiveRounds(timings_.modeAfterBytesMs, true, receiveError);
  if (!receiveError.empty()) {
    error = receiveError;
    log_.LogText(error, kRed);
    return false;
  }
  return true;
}

void KbaDriver::AfterExchange(bool succeeded) {
  // A connection that failed an exchange is not trusted with the next one.
  if (!Arcnet() && (!succeeded || !config_.GetKBAConnectOneTime())) tcp_.Close();
}

bool KbaDriver::EnsureConnection(bool& fresh, std::string& error) {
  fresh = false;
  if (tcp_.IsConnected() && (config_.GetKBAConnectOneTime() || exchangeConnected_)) {
    // Whatever the console sent before belongs to an earlier exchange; a console that has
    // closed the connection since is connected anew.
    std::vector<std::uint8_t> stale;
    std::string gone;
    tcp_.Receive(stale, gone);
    if (gone.empty()) return true;
    log_.LogText(gone, kRed);
  }
  fresh = true;
  exchangeConnected_ = Connect(error);
  return exchangeConnected_;
}

bool KbaDriver::SendMessage(std::span<const std::uint8_t> payload, bool keyData, std::string& error) {
  std::string sendError;
  int sent = 0;
  if (Arcnet()) {
    log_.LogFrame(payload, kBlue);
    sent = arcnet_.Send(payload, sendError);
  } else {
    const std::vector<std::uint8_t> message =
        keyData ? KbaFrames::TcpKeyData(payload) : KbaFrames::TcpShort(payload);
    log_.LogFrame(message, kBlue);
    sent = tcp_.Send(message, sendError);
  }
  if (sent == 1) return true;
  error = Arcnet() ? sendError : "Failed send command:" + sendError;
  log_.LogText(error, kRed);
  return false;
}

bool KbaDriver::ArcnetRead(const std::vector<int>& units, const InkKeyJob& job, std::string& error) {
  if (!arcnet_.IsOpen() && !OpenArcnet(error)) return false;
  // Packets still waiting (a poll's answer, a late answer) belong to no request of this read.
  std::vector<std::uint8_t> stale;
  std::string none;
  while (arcnet_.Receive(stale, none, 0) > 0) log_.LogFrame(stale, kRed);
  const int keyCount = KeyCount();
  std::vector<int> missed;
  for (int u : units) {
    if (Family() == KbaFamily::kDensitronic) {
      log_.LogText(UnitText(u) + " " + job.units[static_cast<std::size_t>(u)].separationName,
                   kBlack);
    } else {
      log_.LogText(UnitText(u), kBlack);
    }
    bool read = false;
    // An answer for another unit is kept and the unit asked again, a few times.
    for (int attempt = 0; attempt <= kUnitRepeats && !read; ++attempt) {
      log_.LogText("Start r", kBlack);
      std::string linkError;
      if (!SendMessage(KbaFrames::ReadUnit(u), false, linkError)) {
        error = linkError;
        return false;
      }
      std::vector<std::uint8_t> answer;
      if (arcnet_.Receive(answer, linkError) == 0) {
        log_.LogText(linkError, kRed);
        error = linkError + " (" + UnitText(u) + ")";
        return false;
      }
      log_.LogFrame(answer, kRed);
      const KbaUnitKeys keys = KbaFrames::ParseArcnetAnswer(answer, keyCount);
      if (keys.unit >= 0 && keys.unit < KbaFrames::kUnits) {
        current_[static_cast<std::size_t>(keys.unit)] = keys.keys;
        log_.LogText("set unit " + std::to_string(keys.unit), kBlack);
      }
      read = keys.unit == u;
    }
    if (!read) missed.push_back(u);
  }
  if (missed.empty()) return true;
  error = "the console did not send the keys of units " + UnitList(missed);
  log_.LogText(error, kRed);
  return false;
}

bool KbaDriver::EthernetRead(const std::vector<int>& units, std::string& error) {
  log_.LogText("IS1", kBlack);
  bool fresh = false;
  if (!EnsureConnection(fresh, error)) return false;

  std::vector<std::uint8_t> requests;
  for (int u : units) {
    log_.LogText(UnitText(u), kBlack);
    const std::vector<std::uint8_t> request = KbaFrames::TcpReadUnit(u);
    requests.insert(requests.end(), request.begin(), request.end());
  }
  log_.LogFrame(requests, kBlue);
  std::string sendError;
  if (tcp_.Send(requests, sendError) != 1) {
    error = "Failed send command:" + sendError;
    log_.LogText(error, kRed);
    tcp_.Close();
    return false;
  }

  const int keyCount = KeyCount();
  std::vector<std::uint8_t> stream;
  std::vector<int> missing = units;
  for (int round = 0; round < timings_.receiveRounds && !missing.empty(); ++round) {
    std::string receiveError;
    const int got = tcp_.Receive(stream, receiveError);
    if (!receiveError.empty()) {
      error = receiveError;
      log_.LogText(error, kRed);
      tcp_.Close();
      return false;
    }
    if (got == 0) {
      clock_.SleepMs(timings_.emptyRoundMs);
      continue;
    }
    log_.LogText("#size: " + std::to_string(got) + "#", kBlack);
    clock_.SleepMs(timings_.afterBytesMs);
    std::vector<KbaUnitKeys> records = KbaFrames::ParseTcpStream(stream, keyCount);
    for (const KbaUnitKeys& record : records) {
      current_[static_cast<std::size_t>(record.unit)] = record.keys;
      std::erase(missing, record.unit);
    }
    if (!missing.empty() && stream.size() >= units.size() * kAnswerBytesPerUnit) break;
  }
  if (!stream.empty()) log_.LogFrame(stream, kRed);
  if (missing.empty()) return true;
  if (stream.empty()) {
    AskForRestart("restart status r");
    error = "the console did not answer the read";
    return false;
  }
  error = "the console did not send the keys of units " + UnitList(missing);
  log_.LogText(error, kRed);
  return false;
}

bool KbaDriver::ReadUnits(const std::vector<int>& units, const InkKeyJob& job, std::string& error) {
  return Arcnet() ? ArcnetRead(units, job, error) : EthernetRead(units, error);
}

bool KbaDriver::ReadJob(InkKeyJob& job, std::string& error) {
  error.clear();
  restart_.clear();
  exchangeConnected_ = false;
  const std::vector<int> units = UnitsToRead(job);
  const bool read = ReadUnits(units, job, error);
  AfterExchange(read);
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
  if (colortronic && !SendMessage(KbaFrames::StartWrite(), false, error)) return false;
  for (int u : units) {
    log_.LogText(UnitText(u), kBlack);
    log_.LogText("Start w", kBlack);
    std::array<std::int32_t, InkUnit::kMaxKeyEntries> keys{};
    const int count = std::max(job.GetUnitKeys(u, keys), 0);
    const auto data = KbaFrames::KeyData(family, u, std::span(keys).first(count),
                                         current_[static_cast<std::size_t>(u)], keyCount);
    if (colortronic && !SendMessage(KbaFrames::SelectUnit(u), false, error)) return false;
    if (!SendMessage(data, true, error)) return false;
  }
  if (!Arcnet()) log_.LogText("Stop write e data", kBlack);
  if (colortronic) {
    if (!SendMessage(KbaFrames::EndWrite(), false, error)) return false;
    for (int u : units) {
      log_.LogText(UnitText(u), kBlack);
      log_.LogText("Set w", kBlack);
      if (!SendMessage(KbaFrames::SetUnit(u), false, error)) return false;
    }
  }
  if (Arcnet()) return true;
  std::string receiveError;
  if (ReceiveRounds(timings_.afterBytesMs, true, receiveError).empty()) {
    if (!receiveError.empty()) log_.LogText(receiveError, kRed);
    AskForRestart("restart status ws");
    error = "the console did not answer the key data";
    return false;
  }
  return true;
}

bool KbaDriver::Verify(const std::vector<int>& units, const InkKeyJob& job, std::string& error) {
  if (!ReadUnits(units, job, error)) return false;
  const int keyCount = KeyCount();
  std::vector<int> wrong;
  for (int u : units) {
    std::array<std::int32_t, InkUnit::kMaxKeyEntries> keys{};
    const int count = std::max(job.GetUnitKeys(u, keys), 0);
    const std::vector<std::uint8_t>& held = current_[static_cast<std::size_t>(u)];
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
  restart_.clear();
  exchangeConnected_ = false;
  const std::vector<int> units = UnitsToWrite(job);
  if (units.empty()) {
    // The suite asked for no unit to be updated: nothing goes to the press, and it is told so.
    error = "the job has no unit to transfer";
    log_.LogText(error, kBlack);
    return kNotTransferred;
  }
  bool done = true;
  if (!Arcnet()) {
    // A new connection has had its mode command; a kept one gets it now.
    bool fresh = false;
    done = EnsureConnection(fresh, error) && (fresh || SendMode(error));
  }
  // The differences are taken against what the console holds now.
  done = done && ReadUnits(units, job, error) && WriteUnits(units, job, error);
  if (done && config_.GetKBASyncOnTransfer()) done = Verify(units, job, error);
  AfterExchange(done);
  return done ? kWriteDone : kWriteFailed;
}

void KbaDriver::Poll() {
  if (!Arcnet() || Family() != KbaFamily::kColortronic || !arcnet_.IsOpen()) return;
  if (++pollCounter_ > kPollWrap) pollCounter_ = 0;
  const bool logging = pollCounter_ == 0;
  std::vector<std::uint8_t> packet;
  std::string error;
  if (arcnet_.Receive(packet, error, 0) >= 9) {
    if (logging) log_.LogFrame(packet, kBlue);
  } else if (!error.empty() && error != ArcnetLink::kReadTimeout) {
    // Nothing waiting is the usual case, not a fault.
    log_.LogText(error, kGreen);
  }
  const std::int64_t now = clock_.NowMs();
  if (now - lastPollMs_ < timings_.pollIntervalMs) return;
  const std::vector<std::uint8_t> poll = KbaFrames::Poll();
  if (arcnet_.Send(poll, error) == 1) {
    lastPollMs_ = now;
    if (logging) log_.LogFrame(poll, kRed);
  } else {
    log_.LogText(error, kRed);
  }
}

std::vector<std::string> KbaDriver::Diagnostics() const {
  if (!Arcnet()) return {};
  return {kNetMap};
}

bool KbaDriver::RunDiagnostic(const std::string& name, std::string& result) {
  if (name != kNetMap || !Arcnet()) return ConsoleProtocol::RunDiagnostic(name, result);
  std::vector<std::string> lines;
  const bool ok = arcnet_.NetMap(lines);
  for (const std::string& line : lines) {
    log_.LogText(line, ok ? kBlack : kRed);
    result += (result.empty() ? "" : "\n") + line;
  }
  return ok;
}

}  // namespace inkbridge
