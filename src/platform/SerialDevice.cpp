#include "platform/SerialDevice.h"

#include <algorithm>
#include <cerrno>

namespace inkbridge {

SerialDevice::SerialDevice(Clock& clock) : clock_(clock) {}

SerialDevice::~SerialDevice() { Close(); }

SerialStatus SerialDevice::Noted(SerialStatus status, int error) {
  if (error != 0) lastError_ = error;
  return status;
}

SerialStatus SerialDevice::Open(const std::string& path, const SerialLineSettings& settings,
                                std::int64_t connectTimeoutMs) {
  Close();
  lastError_ = 0;
  path_ = path;
  settings_ = settings;
  std::unique_ptr<SerialTransport> transport = SerialTransport::ForName(path, clock_);
  int error = 0;
  const SerialStatus status = transport->Open(path, settings, connectTimeoutMs, error);
  if (status == SerialStatus::Ok) {
    transport_ = std::move(transport);
    baudRate_ = settings.baudRate;
  }
  return Noted(status, error);
}

void SerialDevice::Close() {
  if (transport_) transport_->Close();
  transport_.reset();
  consumed_ = 0;
  transmitPending_ = false;
  seenTotal_ = 0;
  hangUpReported_ = false;
  nudge_.Take();
}

SerialStatus SerialDevice::Configure(const SerialLineSettings& settings) {
  if (!transport_) return SerialStatus::NotOpen;
  int error = 0;
  const SerialStatus status = transport_->Configure(settings, error);
  if (status == SerialStatus::Ok) {
    settings_ = settings;
    baudRate_ = settings.baudRate;
  }
  return Noted(status, error);
}

SerialStatus SerialDevice::Write(const std::uint8_t* data, std::size_t length, std::size_t& written,
                                 std::int64_t timeoutMs) {
  written = 0;
  if (!transport_) return SerialStatus::NotOpen;
  int error = 0;
  const SerialStatus status = transport_->Write(data, length, written, timeoutMs, error);
  if (written > 0) {
    transmitPending_ = true;
    nudge_.Signal();
  }
  return Noted(status, error);
}

SerialStatus SerialDevice::Read(std::uint8_t* data, std::size_t length, std::size_t& got,
                                std::int64_t timeoutMs) {
  got = 0;
  if (!transport_) return SerialStatus::NotOpen;
  int error = 0;
  const SerialStatus status = transport_->Read(data, length, got, timeoutMs, error);
  consumed_ += got;
  if (got > 0) nudge_.Signal();
  return Noted(status, error);
}

int SerialDevice::BytesWaiting() const {
  return transport_ ? transport_->BytesWaiting() : -1;
}

SerialStatus SerialDevice::Purge(bool input, bool output) {
  if (!transport_) return SerialStatus::NotOpen;
  if (!input && !output) return SerialStatus::Ok;
  std::size_t dropped = 0;
  int error = 0;
  const SerialStatus status = transport_->Purge(input, output, dropped, error);
  // Dropped bytes count as taken, so the event monitor does not report them again.
  consumed_ += dropped;
  if (dropped > 0) nudge_.Signal();
  return Noted(status, error);
}

SerialStatus SerialDevice::GetModemLines(SerialModemLines& lines) const {
  lines = SerialModemLines{};
  if (!transport_) return SerialStatus::NotOpen;
  int error = 0;
  return transport_->GetModemLines(lines, error);
}

SerialStatus SerialDevice::SetModemLines(bool dtrOn, bool rtsOn) {
  if (!transport_) return SerialStatus::NotOpen;
  settings_.dtrOn = dtrOn;
  settings_.rtsOn = rtsOn;
  int error = 0;
  return Noted(transport_->SetModemLines(dtrOn, rtsOn, error), error);
}

std::int64_t SerialDevice::DrainWaitMs() const {
  const int left = transport_->OutputWaiting();
  if (left <= 0) return 0;
  // Eleven bits a byte covers start, parity and stop bits; a millisecond more lets the last one
  // leave the line.
  return static_cast<std::int64_t>(left) * 11 * 1000 / std::max(baudRate_.load(), 1) + 1;
}

unsigned SerialDevice::WaitEvents(unsigned mask, WakeSignal& stop, std::int64_t timeoutMs,
                                  bool& stopRequested) {
  stopRequested = false;
  if (!transport_) {
    stopRequested = stop.Wait(timeoutMs) == WakeSignal::WaitResult::Woken;
    return 0;
  }
  // Taken before the line is looked at, so a read or write from now on ends the wait below.
  nudge_.Take();
  // While unread bytes sit in the queue the line stays readable, and waiting for input would
  // spin: then only a hang-up ends the wait, or the owner taking the bytes. A line that has hung
  // up is not watched again.
  const int before = BytesWaiting();
  WakeSignal::Watched watched[2] = {
      {hangUpReported_ ? nullptr : transport_->Handle(), before <= 0}, {nudge_.Handle()}};
  // Bytes that came before this wait and were not reported yet are reported without one.
  if (before > 0 && consumed_ + static_cast<std::uint64_t>(before) > seenTotal_) timeoutMs = 0;
  if (transmitPending_) {
    const std::int64_t drainMs = DrainWaitMs();
    timeoutMs = timeoutMs < 0 ? drainMs : std::min(timeoutMs, drainMs);
  }
  if (stop.Wait(watched, timeoutMs) == WakeSignal::WaitResult::Woken) {
    stopRequested = true;
    return 0;
  }

  unsigned events = 0;
  const std::uint64_t consumed = consumed_;
  const int waiting = BytesWaiting();
  const std::uint64_t total = consumed + static_cast<std::uint64_t>(std::max(waiting, 0));
  if (waiting > 0 && total > seenTotal_) events |= kSerialEventReceived;
  seenTotal_ = std::max(seenTotal_, total);

  if (!hangUpReported_ && waiting <= 0 && transport_->PeerClosed()) {
    hangUpReported_ = true;
    events |= kSerialEventLineError;
  }

  if (transmitPending_ && transport_->OutputWaiting() == 0) {
    transmitPending_ = false;
    events |= kSerialEventTransmitEmpty;
  }
  return events & mask;
}

bool SerialDevice::HasModemLines() const {
  if (!transport_ || transport_->IsNetwork()) return false;
  SerialModemLines lines;
  int error = 0;
  return transport_->GetModemLines(lines, error) == SerialStatus::Ok;
}

bool SerialDevice::WaitModemEvents(unsigned mask, SerialModemLines& seen, unsigned& events,
                                   bool& interrupted) {
  events = 0;
  interrupted = false;
  if (!transport_) return false;
  int error = 0;
  if (!transport_->WaitModemChange(error)) {
    interrupted = error == EINTR;
    return false;
  }
  // Read by the transport, without touching the settings the owner may change meanwhile.
  SerialModemLines lines;
  if (transport_->GetModemLines(lines, error) != SerialStatus::Ok) return false;
  if (lines.cts != seen.cts) events |= kSerialEventCts;
  if (lines.dsr != seen.dsr) events |= kSerialEventDsr;
  if (lines.carrier != seen.carrier) events |= kSerialEventCarrier;
  // The kernel wakes for the ring indicator as it falls, when it already reads off again: a wake
  // with none of the other lines changed was the ring.
  if ((lines.ring && !seen.ring) || events == 0) events |= kSerialEventRing;
  seen = lines;
  events &= mask;
  return true;
}

}  // namespace inkbridge
