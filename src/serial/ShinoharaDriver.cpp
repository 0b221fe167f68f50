/*
 * Drives the Shinohara console over one serial port. Send and PollReply exchange ASCII frames, and
 * both raise lineLost_ on a failed write or a hang-up. That flag cuts the offer and transfer loops
 * short, and LineReady reopens the port before the next job. WriteJob runs a trial pass, then
 * resends only what was accepted.
 */
#include "serial/ShinoharaDriver.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "documents/InkKeyJob.h"
#include "log/LogColour.h"
#include "serial/LineRecovery.h"
#include "serial/ShinoharaFrames.h"

namespace inkbridge {

namespace {


std::span<const std::uint8_t> Bytes(std::string_view text) {
  // A view of the string's own characters, not a copy; valid only while the string lives.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string UnitText(int unitIndex) {
  // One-based for the log: index 0 gives "u1".
  return "u" + std::to_string(unitIndex + 1);
}

}  // namespace

ShinoharaDriver::ShinoharaDriver(const DriverContext& context, ShinoharaTimings timings)
    : config_(context.config),
      applicationTitle_(context.applicationTitle),
      shell_(context.shell),
      log_(context.log),
      clock_(context.clock),
      timings_(timings),
      port_(context.applicationFolder, config_.GetDemoMode(), clock_) {}

bool ShinoharaDriver::Open(std::string& error) {
  return OpenPort(error, true);
}

bool ShinoharaDriver::OpenPort(std::string& error, bool tellOperator) {
  lineLost_ = false;
  port_.SetDemoMode(config_.GetDemoMode());
  // Closing first lets the same call reopen a port that is already open.
  port_.Close();
  const int portNumber = config_.GetCOM1();
  std::string portError;
  // 9600 baud, even parity, 7 data bits, 1 stop bit.
  if (!port_.Open("COM" + std::to_string(portNumber), 9600, "E", 7, 1, portError, false, false,
                  8192)) {
    error = "Unable to open COM-port: " + std::to_string(portNumber);
    if (!portError.empty()) log_.LogText(portError, kRed);
    if (tellOperator) shell_.ShowMessage("", error);
    // The title shows the failure even on a silent reopen from LineReady.
    shell_.SetTitle(applicationTitle_ + "  " + error);
    return false;
  }
  shell_.SetTitle(applicationTitle_);
  error.clear();
  return true;
}

void ShinoharaDriver::Close() {
  port_.Close();
}

bool ShinoharaDriver::IsOpen() const {
  return port_.IsOpen();
}

bool ShinoharaDriver::LineReady() {
  return ReadyLine(
      port_.IsOpen(), lineLost_, [this](std::string& error) { return OpenPort(error, false); },
      log_);
}

bool ShinoharaDriver::Send(const std::string& frame) {
  std::string error;
  const bool sent = port_.Write(Bytes(frame).data(), frame.size(), error);
  // Logs only what went out: if 5 of a 17-character frame were written, 5 are logged.
  log_.LogFrame(Bytes(frame).first(sent ? frame.size() : port_.LastWritten()), kBlue);
  if (!sent) {
    lineLost_ = true;
    if (!error.empty()) log_.LogText(error, kRed);
  }
  return sent;
}

std::string ShinoharaDriver::PollReply(std::size_t wanted) {
  // Zero means "up to 1000 bytes".
  if (wanted == 0) wanted = 1000;
  std::string reply;
  int emptyPolls = 0;
  // The empty-poll count is never reset, so with the defaults a reply gets at most 10 pauses of 20
  // ms in all.
  while (reply.size() < wanted && emptyPolls < timings_.emptyPolls && !lineLost_) {
    int got = 0;
    port_.Read(static_cast<int>(wanted - reply.size()), got, 0, false);
    if (port_.LastStatus() == SerialStatus::HungUp) lineLost_ = true;
    if (got > 0) {
      const auto& bytes = port_.Received();
      reply.append(bytes.begin(), bytes.begin() + got);
      // While bytes flow, they are read back to back without a pause.
      continue;
    }
    ++emptyPolls;
    clock_.SleepMs(timings_.pollPauseMs);
  }
  if (!reply.empty()) log_.LogFrame(Bytes(reply), kRed);
  return reply;
}

bool ShinoharaDriver::SendAndCheck(const std::string& frame) {
  if (!Send(frame)) return false;
  // Asking for one byte more than a reply lets a longer reply fail Accepted's exact-length test
  // instead of passing on its first 11 characters.
  return ShinoharaFrames::Accepted(PollReply(ShinoharaFrames::kReplyLength + 1));
}

bool ShinoharaDriver::Offer(const std::string& frame) {
  // At most three sends, fewer once the line is lost.
  for (int offer = 0; offer < kOffers && !lineLost_; ++offer) {
    if (SendAndCheck(frame)) return true;
  }
  return false;
}

void ShinoharaDriver::SendAndLog(std::string_view frame, std::size_t replyLength) {
  // The reply is read only so that it is logged; its content is not checked.
  if (Send(std::string(frame))) PollReply(replyLength);
}

bool ShinoharaDriver::HasSomethingToSend(const InkKeyJob& job, int unitIndex) {
  // unitIndex must be a valid index into job.units.
  const InkUnit& unit = job.units[static_cast<std::size_t>(unitIndex)];
  if (unit.used == 0) return false;
  return std::any_of(unit.keyStatus.begin(), unit.keyStatus.end(),
                     [](std::int32_t status) { return status != 0; });
}

std::vector<std::int32_t> ShinoharaDriver::UnitValues(const InkKeyJob& job, int unitIndex) const {
  std::vector<std::int32_t> values(static_cast<std::size_t>(InkUnit::kMaxKeyEntries));
  // Filled by GetUnitKeys and cut to the count it returns.
  values.resize(static_cast<std::size_t>(job.GetUnitKeys(unitIndex, values)));
  const bool reverse = job.IsFrontUnit(unitIndex) ? config_.GetReverseKeysFrontSend() != 0
                                                  : config_.GetReverseKeysBackSend() != 0;
  // Front and back units each have their own reverse setting.
  if (reverse) std::reverse(values.begin(), values.end());
  return values;
}

int ShinoharaDriver::WriteJob(InkKeyJob& job, JobKind /*kind*/, std::string& error) {
  error.clear();
  if (!LineReady()) {
    error = "Shinohara Write data stop - serial not open";
    log_.LogText(error, kRed);
    return kWriteFailed;
  }
  log_.LogText("loadjob succesful!", kBlack);
  port_.Discard();

  // The trial pass: the selection, then each unit, offered until the console accepts them.
  const int units = std::min(config_.GetUnits(), InkKeyJob::kUnitCount);
  std::array<bool, ShinoharaFrames::kSelectableUnits> selected{};
  for (int u = 0; u < std::min(units, ShinoharaFrames::kSelectableUnits); ++u) {
    selected[static_cast<std::size_t>(u)] = HasSomethingToSend(job, u);
  }
  const std::string selection = ShinoharaFrames::UnitSelection(selected);
  // A refused selection does not stop the unit offers; it only decides the error later.
  const bool selectionAccepted = Offer(selection);
  if (selectionAccepted) log_.LogText("rec", kBlack);

  std::vector<std::pair<int, std::string>> accepted;
  std::vector<int> refused;
  for (int u = 0; u < units && !lineLost_; ++u) {
    if (!HasSomethingToSend(job, u)) continue;
    log_.LogText(UnitText(u), kBlack);
    std::string frame = ShinoharaFrames::UnitKeys(u, UnitValues(job, u));
    if (Offer(frame)) {
      log_.LogText("rec " + UnitText(u), kBlack);
      accepted.emplace_back(u, std::move(frame));
    } else {
      // Kept one-based for the error text.
      refused.push_back(u + 1);
    }
  }
  if (selectionAccepted) log_.LogFrame(Bytes(selection), kGreen);
  for (const auto& [unit, frame] : accepted) log_.LogFrame(Bytes(frame), kGreen);

  // The transfer: set-up words, the accepted frames again, and the start. A frame the console
  // never accepted is not sent again.
  bool transferred = !lineLost_;
  // A line lost in the trial pass skips the whole transfer.
  if (transferred) {
    // Set-up replies are only logged, with the lengths each frame expects.
    SendAndLog(ShinoharaFrames::kInitialise, 1);
    SendAndLog(ShinoharaFrames::kReadStatusWord, 16);
    SendAndLog(ShinoharaFrames::kWriteWord3204, 12);
    if (selectionAccepted) transferred = SendAndCheck(selection);
    for (const auto& [unit, frame] : accepted) {
      log_.LogText(UnitText(unit), kBlack);
      // SendAndCheck comes first, so every accepted frame is sent again even after an earlier
      // refusal.
      transferred = SendAndCheck(frame) && transferred;
    }
    // The start is sent even when an earlier frame failed, and its result joins the others.
    transferred = SendAndCheck(std::string(ShinoharaFrames::kStartTransfer)) && transferred;
  }

  // The first matching cause wins. With units 2 and 5 refused, the text ends "unit 2 5".
  if (lineLost_) {
    error = "the line to the console was lost";
  } else if (!selectionAccepted) {
    error = "the console did not accept the unit selection";
  } else if (!refused.empty()) {
    error = "the console did not accept the keys of unit";
    for (int unit : refused) error += " " + std::to_string(unit);
  } else if (!transferred) {
    error = "the console did not accept the transfer";
  }
  if (error.empty()) return kWriteDone;
  log_.LogText(error, kRed);
  return kWriteFailed;
}

bool ShinoharaDriver::ReadJob(InkKeyJob& /*job*/, std::string& error) {
  error.clear();
  // Nothing is read, and the job is left as it is.
  log_.LogText("The Shinohara console has no read-back: the keys last sent are answered", kBlack);
  return true;
}

}  // namespace inkbridge
