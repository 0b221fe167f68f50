#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "log/ActivityLog.h"
#include "platform/SerialPort.h"
#include "platform/WakeSignal.h"

namespace inkbridge {

// Passes every byte between two open serial ports as it arrives: the relay's one thread sleeps in
// the OS on all its ports at once, takes what waits on any of them, writes it to the other one and
// logs it as received. Nothing waits for a tick, and no monitor thread stands between a byte and
// the relay. The owner sees each stream's bytes after they went on
// and may do work of its own (send a command of its own, look at its time-outs) at every wake, all
// on the relay's thread and under its lock. Whoever else uses the ports holds the lock meanwhile,
// so a port is never used by two threads at once.
//
// A port that is not open is simply not listened to; its stream stays silent. A third port may be
// listened to without being passed on.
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

  // Starts the thread. The ports must stay open until Stop; the owner that reopens one under the
  // lock calls Wake, so the relay waits on the new line.
  void Start(SerialPort& first, SerialPort& second, Stream fromFirst, Stream fromSecond, Work work);
  // Before Start: a port whose bytes are only heard, never passed on; null for none.
  void SetListened(SerialPort* port, Stream heard) {
    listened_ = port;
    fromListened_ = std::move(heard);
  }
  // Stops the thread; harmless when nothing runs.
  void Stop();
  bool Running() const { return thread_.joinable(); }
  // Any thread: makes the relay look now (the owner has work for it).
  void Wake() { wake_.Signal(); }
  // Held by the relay for each pass; the owner takes it to change what its work looks at.
  std::mutex& Lock() { return lock_; }

 private:
  void Run();
  // Moves what waits on from to to (null: nowhere); the bytes, or none. woke: the wait saw the
  // line readable, so a line with nothing to read has hung up; lost is set then.
  std::vector<std::uint8_t> Pass(SerialPort& from, SerialPort* to, bool woke, bool& lost);
  // The ports the relay listens to.
  std::vector<SerialPort*> Ports() const;

  ActivityLog& log_;
  SerialPort* first_ = nullptr;
  SerialPort* second_ = nullptr;
  SerialPort* listened_ = nullptr;
  Stream fromFirst_;
  Stream fromSecond_;
  Stream fromListened_;
  Work work_;
  std::mutex lock_;
  WakeSignal wake_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace inkbridge
