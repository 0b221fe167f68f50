#include "platform/SerialDevice.h"

#include <algorithm>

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
  if (status == SerialStatus::Ok) transport_ = std::move(transport);
  return Noted(status, error);
}

void SerialDevice::Close() {
  if (transport_) transport_->Close();
  transport_.reset();
  consumed_ = 0;
  transmitPending_ = false;
  seenTotal_ = 0;
  seenLines_ = SerialModemLines{};
  modemKnown_ = false;
  hangUpReported_ = false;
}

SerialStatus SerialDevice::Configure(const SerialLineSettings& settings) {
  if (!transport_) return SerialStatus::NotOpen;
  int error = 0;
  const SerialStatus status = transport_->Configure(settings, error);
  if (status == SerialStatus::Ok) settings_ = settings;
  return Noted(status, error);
}

SerialStatus SerialDevice::Write(const std::uint8_t* data, std::size_t length, std::size_t& written,
                                 std::int64_t timeoutMs) {
  written = 0;
  if (!transport_) return SerialStatus::NotOpen;
  int error = 0;
  const SerialStatus status = transport_->Write(data, length, written, timeoutMs, error);
  if (written > 0) transmitPending_ = true;
  return Noted(status, error);
}

SerialStatus SerialDevice::Read(std::uint8_t* data, std::size_t length, std::size_t& got,
                                std::int64_t timeoutMs) {
  got = 0;
  if (!transport_) return SerialStatus::NotOpen;
  int error = 0;
  const SerialStatus status = transport_->Read(data, length, got, timeoutMs, error);
  consumed_ += got;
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

unsigned SerialDevice::WaitEvents(unsigned mask, WakeSignal& stop, std::int64_t timeoutMs,
                                  bool& stopRequested) {
  stopRequested = false;
  const int before = BytesWaiting();
  // While unread bytes sit in the queue the line stays readable; waiting on it then would spin,
  // so the monitor only sleeps until the next look.
  const bool watchDevice = transport_ && before <= 0 && !hangUpReported_;
  const WakeSignal::WaitResult woke =
      watchDevice ? transport_->WaitInput(stop, timeoutMs) : stop.Wait(timeoutMs);
  if (woke == WakeSignal::WaitResult::Woken) {
    stopRequested = true;
    return 0;
  }
  if (!transport_) return 0;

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

  // Read by the transport, without touching the settings the loop thread may change.
  SerialModemLines lines;
  int error = 0;
  if (transport_->GetModemLines(lines, error) == SerialStatus::Ok) {
    if (modemKnown_) {
      if (lines.cts != seenLines_.cts) events |= kSerialEventCts;
      if (lines.dsr != seenLines_.dsr) events |= kSerialEventDsr;
      if (lines.carrier != seenLines_.carrier) events |= kSerialEventCarrier;
      if (lines.ring && !seenLines_.ring) events |= kSerialEventRing;
    }
    seenLines_ = lines;
    modemKnown_ = true;
  }

  if (transmitPending_ && transport_->OutputWaiting() == 0) {
    transmitPending_ = false;
    events |= kSerialEventTransmitEmpty;
  }
  return events & mask;
}

}  // namespace inkbridge
