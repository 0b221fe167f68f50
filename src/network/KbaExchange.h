#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/LoopConfig.h"
#include "log/ActivityLog.h"
#include "network/ArcnetLink.h"
#include "network/KbaFrames.h"
#include "network/TcpLink.h"
#include "platform/Clock.h"

namespace inkbridge {

class InkKeyJob;

// The waits of the KBA exchange. The defaults are the console's; tests shorten them.
struct KbaTimings {
  ArcnetTimings arcnet;
  std::int64_t connectTimeoutMs = TcpLink::kDefaultConnectTimeoutMs;
  std::int64_t afterConnectMs = 500;   // the console gets ready after a connect
  int answerTries = 5;                 // connect exchange: receives per message
  std::int64_t answerPauseMs = 100;    // between them
  int receiveRounds = 10;              // reads, writes and the mode command
  std::int64_t emptyRoundMs = 100;     // after a round that brought nothing
  std::int64_t afterBytesMs = 10;      // after a round that brought bytes
  std::int64_t modeAfterBytesMs = 2;   // the same for the mode command's answer
  std::int64_t pollIntervalMs = 1400;  // Colortronic poll packets at most this often
};

// The keys last read from the console, per unit.
using KbaKeys = std::array<std::vector<std::uint8_t>, KbaFrames::kUnits>;

// What the KBA driver hands its exchange: the settings, the log and clock, the waits, and where
// the keys read go. The driver outlives its exchange.
struct KbaExchangeContext {
  const LoopConfig& config;
  ActivityLog& log;
  Clock& clock;
  const KbaTimings& timings;
  KbaKeys& current;

  KbaFamily Family() const;
  // The keys per unit that a message carries, as configured.
  int KeyCount() const;
};

// How the KBA driver's messages reach the console: through the ARCNET adapter (KbaArcnetExchange)
// or over TCP (KbaTcpExchange). The driver runs one sequence (open, read, write, poll) and its
// exchange does what the transport asks for at each step.
class KbaExchange {
 public:
  // What the suite is told when the console stopped answering over TCP.
  static constexpr const char* kRestartText = "KBANet";

  explicit KbaExchange(const KbaExchangeContext& context) : context_(context) {}
  virtual ~KbaExchange() = default;
  KbaExchange(const KbaExchange&) = delete;
  KbaExchange& operator=(const KbaExchange&) = delete;

  virtual bool Open(std::string& error) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Before a read or a write: forgets what the exchange before left behind.
  virtual void StartOver() { restart_.clear(); }
  // Readies the line for a write's messages.
  virtual bool BeginWrite(std::string& error) = 0;
  // Reads the units into the keys last read; false with the units that did not answer.
  virtual bool ReadUnits(const std::vector<int>& units, const InkKeyJob& job,
                         std::string& error) = 0;
  // One message to the console, logged; false with the text, logged too.
  virtual bool SendMessage(std::span<const std::uint8_t> payload, bool keyData,
                           std::string& error) = 0;
  // Every unit's key data is out; the messages that end the write follow.
  virtual void KeyDataSent() {}
  // After a write's last message: false when the console did not take the write.
  virtual bool ConfirmWrite(std::string& /*error*/) { return true; }
  // After a read or a write, and how it went.
  virtual void AfterExchange(bool /*succeeded*/) {}
  // Between exchanges.
  virtual void Poll() {}

  // The net map of the adapter, its lines for the operator; only where there is one.
  virtual bool OffersNetMap() const { return false; }
  virtual bool NetMap(std::vector<std::string>& /*lines*/) { return false; }

  // kRestartText once the console stopped answering, else empty.
  const std::string& restart() const { return restart_; }

 protected:
  KbaExchangeContext context_;
  std::string restart_;
};

}  // namespace inkbridge
