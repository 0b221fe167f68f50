#include "serial/SerialRelay.h"

#include <algorithm>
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
  thread_ = std::thread([this] { Run(); });
}

void SerialRelay::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  wake_.Signal();
  thread_.join();
}

std::vector<SerialPort*> SerialRelay::Ports() const {
  std::vector<SerialPort*> ports = {first_, second_};
  if (listened_ != nullptr) ports.push_back(listened_);
  return ports;
}

void SerialRelay::Run() {
  const std::vector<SerialPort*> ports = Ports();
  const std::vector<std::pair<Stream*, SerialPort*>> routes = {
      {&fromFirst_, second_}, {&fromSecond_, first_}, {&fromListened_, nullptr}};
  // A line that hung up stays readable for good; it is no longer waited on, so the relay does
  // not spin on it.
  std::vector<bool> lost(ports.size(), false);
  std::vector<WakeSignal::Watched> watched(ports.size());
  // The first pass comes at once: what waited on the lines before the relay started goes on.
  while (!stop_) {
    std::int64_t waitMs = -1;
    {
      std::lock_guard lock(lock_);
      for (std::size_t i = 0; i < ports.size(); ++i) {
        bool hungUp = false;
        const std::vector<std::uint8_t> bytes =
            Pass(*ports[i], routes[i].second, watched[i].ready, hungUp);
        lost[i] = lost[i] || hungUp;
        if (!bytes.empty() && *routes[i].first) (*routes[i].first)(bytes);
      }
      if (work_) waitMs = work_();
      // Looked up under the lock: the owner may have opened a line anew since the last pass.
      for (std::size_t i = 0; i < ports.size(); ++i) {
        watched[i] = {lost[i] ? nullptr : ports[i]->Handle()};
      }
    }
    wake_.Wait(watched, waitMs);
  }
}

std::vector<std::uint8_t> SerialRelay::Pass(SerialPort& from, SerialPort* to, bool woke,
                                            bool& lost) {
  lost = false;
  if (!from.IsOpen() || from.DemoMode()) return {};
  const int waiting = from.BytesWaiting();
  if (waiting <= 0 && !woke) return {};
  // A line that woke the relay with nothing waiting is read once without a wait: that tells a
  // hang-up from bytes the owner took meanwhile.
  int got = 0;
  from.Read(std::max(waiting, 1), got, 0, false);
  lost = from.LastStatus() == SerialStatus::HungUp;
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
