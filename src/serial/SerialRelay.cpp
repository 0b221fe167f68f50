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
  for (SerialPort* port : {first_, second_}) {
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
  for (SerialPort* port : {first_, second_}) {
    if (port->IsOpen()) port->StopMonitor();
  }
}

void SerialRelay::Run() {
  std::int64_t waitMs = -1;
  while (!stop_) {
    wake_.Wait(waitMs);
    if (stop_) return;
    std::lock_guard lock(lock_);
    const std::vector<std::uint8_t> console = Pass(*first_, *second_, kBlue);
    if (!console.empty() && fromFirst_) fromFirst_(console);
    const std::vector<std::uint8_t> press = Pass(*second_, *first_, kRed);
    if (!press.empty() && fromSecond_) fromSecond_(press);
    waitMs = work_ ? work_() : -1;
  }
}

std::vector<std::uint8_t> SerialRelay::Pass(SerialPort& from, SerialPort& to, int colour) {
  if (!from.IsOpen() || from.DemoMode()) return {};
  const int waiting = from.BytesWaiting();
  if (waiting <= 0) return {};
  int got = 0;
  from.Read(waiting, got, 0, false);
  if (got <= 0) return {};
  std::vector<std::uint8_t> bytes(from.Received().begin(), from.Received().begin() + got);
  std::string error;
  if (to.IsOpen() && !to.Write(bytes.data(), bytes.size(), error)) log_.LogText(error, kRed);
  log_.LogFrame(bytes, colour);
  return bytes;
}

}  // namespace inkbridge
