#include "serial/SerialRelay.h"

#include <utility>
#include <vector>

#include "log/LogColour.h"

namespace inkbridge {

void SerialRelay::Start(SerialPort& first, SerialPort& second, Stream fromFirst, Stream fromSecond,
                        Work work) {
  Stop();
  first_ = &first;
  second_ = &second;
  fromFirst_ = std::move(fromFirst);
  fromSecond_ = std::move(fromSecond);
  work_ = std::move(work);
  stop_ = false;
  // The monitors only wake the relay; every read and write stays on its thread.
  const SerialPost wake = [this](unsigned, MessageParam) {
    wake_.Signal();
    return true;
  };
  for (SerialPort* port : Ports()) {
    if (port->IsOpen() && !port->DemoMode()) port->StartMonitor(wake);
  }
  thread_ = std::thread([this] { Run(); });
  // What waited on the lines before the monitors looked goes on at once.
  wake_.Signal();
}

void SerialRelay::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  wake_.Signal();
  thread_.join();
  for (SerialPort* port : Ports()) {
    if (port->IsOpen()) port->StopMonitor();
  }
}

std::vector<SerialPort*> SerialRelay::Ports() const {
  std::vector<SerialPort*> ports = {first_, second_};
  if (listened_ != nullptr) ports.push_back(listened_);
  return ports;
}

void SerialRelay::Run() {
  std::int64_t waitMs = -1;
  while (!stop_) {
    wake_.Wait(waitMs);
    if (stop_) return;
    std::lock_guard lock(lock_);
    const std::vector<std::uint8_t> first = Pass(*first_, second_);
    if (!first.empty() && fromFirst_) fromFirst_(first);
    const std::vector<std::uint8_t> second = Pass(*second_, first_);
    if (!second.empty() && fromSecond_) fromSecond_(second);
    if (listened_ != nullptr) {
      const std::vector<std::uint8_t> heard = Pass(*listened_, nullptr);
      if (!heard.empty() && fromListened_) fromListened_(heard);
    }
    waitMs = work_ ? work_() : -1;
  }
}

std::vector<std::uint8_t> SerialRelay::Pass(SerialPort& from, SerialPort* to) {
  if (!from.IsOpen() || from.DemoMode()) return {};
  const int waiting = from.BytesWaiting();
  if (waiting <= 0) return {};
  int got = 0;
  from.Read(waiting, got, 0, false);
  if (got <= 0) return {};
  std::vector<std::uint8_t> bytes(from.Received().begin(), from.Received().begin() + got);
  std::string error;
  if (to != nullptr && to->IsOpen() && !to->Write(bytes.data(), bytes.size(), error)) {
    log_.LogText(error, kRed);
  }
  log_.LogFrame(bytes, kRed);
  return bytes;
}

}  // namespace inkbridge
