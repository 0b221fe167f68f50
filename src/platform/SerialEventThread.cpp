#include "platform/SerialEventThread.h"

#include <utility>

namespace inkbridge {

SerialEventThread::~SerialEventThread() { Stop(); }

void SerialEventThread::Start(SerialDevice& device, unsigned mask, EventHandler onEvents) {
  Stop();
  thread_ = std::thread([this, &device, mask, onEvents] {
    for (;;) {
      bool stopRequested = false;
      const unsigned events = device.WaitEvents(mask, stop_, -1, stopRequested);
      if (stopRequested) return;
      if (events != 0 && onEvents) onEvents(events);
    }
  });
  constexpr unsigned kModemEvents =
      kSerialEventCts | kSerialEventDsr | kSerialEventCarrier | kSerialEventRing;
  // Probed once: a line that cannot report its modem lines now never will.
  if ((mask & kModemEvents) == 0 || !device.HasModemLines()) return;
  modemWatch_.Start([&device, mask, onEvents = std::move(onEvents)](const std::atomic<bool>& stopping) {
    SerialModemLines seen;
    device.GetModemLines(seen);
    while (!stopping) {
      unsigned events = 0;
      bool interrupted = false;
      if (!device.WaitModemEvents(mask, seen, events, interrupted)) {
        // A line whose wait fails for good is not watched again, rather than retried in a spin.
        if (interrupted) continue;
        return;
      }
      if (events != 0 && onEvents) onEvents(events);
    }
  });
}

bool SerialEventThread::Stop() {
  if (!thread_.joinable()) return false;
  modemWatch_.Stop();
  stop_.Signal();
  thread_.join();
  return true;
}

}  // namespace inkbridge
