#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

#include "log/ActivityLog.h"
#include "platform/SerialPort.h"
#include "platform/WakeSignal.h"

namespace inkbridge {

// Passes every byte between two open serial ports as it arrives: the ports' monitors wake the
// relay's thread, which takes what waits on either port, writes it to the other one and logs it.
// Nothing waits for a tick. The owner sees each stream's bytes after they went on and may do
// work of its own (send a command of its own, look at its time-outs) at every wake, all on the
// relay's thread and under its lock, so the ports are only ever used by that thread.
//
// A port that is not open is simply not listened to; its stream stays silent.
class SerialRelay {
 public:
  using Stream = std::function<void(std::span<const std::uint8_t> bytes)>;
  // The owner's work after each pass; returns how long the relay may sleep before the next look
  // if no byte comes (negative: until a byte or Wake).
  using Work = std::function<std::int64_t()>;

  explicit SerialRelay(ActivityLog& log) : log_(log) {}
  ~SerialRelay() { Stop(); }
  SerialRelay(const SerialRelay&) = delete;
  SerialRelay& operator=(const SerialRelay&) = delete;

  // Starts the thread and the ports' monitors. The ports must stay open until Stop.
  void Start(SerialPort& first, SerialPort& second, Stream fromFirst, Stream fromSecond, Work work);
  // Stops the monitors and the thread; harmless when nothing runs.
  void Stop();
  bool Running() const { return thread_.joinable(); }
  // Any thread: makes the relay look now (the owner has work for it).
  void Wake() { wake_.Signal(); }
  // Held by the relay for each pass; the owner takes it to change what its work looks at.
  std::mutex& Lock() { return lock_; }

 private:
  void Run();
  // Moves what waits on from to to; the bytes, or none.
  std::vector<std::uint8_t> Pass(SerialPort& from, SerialPort& to, int colour);

  ActivityLog& log_;
  SerialPort* first_ = nullptr;
  SerialPort* second_ = nullptr;
  Stream fromFirst_;
  Stream fromSecond_;
  Work work_;
  std::mutex lock_;
  WakeSignal wake_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace inkbridge
