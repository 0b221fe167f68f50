#include "platform/SerialEventThread.h"

#include <utility>

namespace inkbridge {

SerialEventThread::~SerialEventThread() { Stop(); }

void SerialEventThread::Start(SerialDevice& device, unsigned mask, EventHandler onEvents) {
  Stop();
  thread_ = std::thread([this, &device, mask, onEvents = std::move(onEvents)] {
    for (;;) {
      bool stopRequested = false;
      const unsigned events = device.WaitEvents(mask, stop_, kLookIntervalMs, stopRequested);
      if (stopRequested) return;
      if (events != 0 && onEvents) onEvents(events);
    }
  });
}

bool SerialEventThread::Stop() {
  if (!thread_.joinable()) return false;
  stop_.Signal();
  thread_.join();
  return true;
}

}  // namespace inkbridge
