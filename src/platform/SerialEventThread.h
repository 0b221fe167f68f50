#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "platform/InterruptibleThread.h"
#include "platform/MessageLoop.h"
#include "platform/SerialDevice.h"
#include "platform/WakeSignal.h"

namespace inkbridge {

// How a port hands its events to the loop: usually [&loop](unsigned m, MessageParam w) { return
// loop.Post(m, w); }. A plain value, so the serial classes need nothing of the application.
using SerialPost = std::function<bool(unsigned message, MessageParam wParam)>;

// The helper thread beside an open port: waits for the port's events and hands each batch to a
// handler on its own thread. The handler only posts; all reading stays with the port's owner.
//
// The thread sleeps in the OS until the line, the owner or Stop wakes it; it never looks at
// intervals. Where the line has modem lines a second thread sleeps in the kernel's wait for their
// changes, which no descriptor can wake; so the handler may be called from either thread.
class SerialEventThread {
 public:
  using EventHandler = std::function<void(unsigned events)>;

  SerialEventThread() = default;
  ~SerialEventThread();
  SerialEventThread(const SerialEventThread&) = delete;
  SerialEventThread& operator=(const SerialEventThread&) = delete;

  // Starts watching device for the events in mask (a running thread is stopped first). The device
  // must stay open until Stop.
  void Start(SerialDevice& device, unsigned mask, EventHandler onEvents);
  // Ends the thread and waits for it; it leaves its wait at once. False when none was running.
  bool Stop();
  bool IsRunning() const { return thread_.joinable(); }

 private:
  WakeSignal stop_;
  std::thread thread_;
  InterruptibleThread modemWatch_;
};

}  // namespace inkbridge
