#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/ConsoleProtocol.h"
#include "app/DriverContext.h"
#include "app/LoopConfig.h"
#include "app/Shell.h"
#include "log/ActivityLog.h"
#include "network/ArcnetLink.h"
#include "network/KbaFrames.h"
#include "network/TcpLink.h"
#include "platform/Clock.h"

namespace inkbridge {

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

// The KBA console ("KBA Arcnet" through the ARCNET adapter, "KBA Ethernet" over TCP), Densitronic
// or Colortronic. Writes send key differences against the keys last read, so every write reads
// first. A read succeeds only when every active unit answered; a write only when every message
// went out and, with KBA_SyncOnTransfer, the console then holds the keys sent.
//
// KBA_ConnectOneTime 1 keeps one TCP connection for every exchange and connects again only when
// it is gone; 0 connects for each read or write and closes afterwards. The connect exchange and
// the mode command follow every new connection.
// KBA_SyncOnTransfer 1 reads the written units back after a write and compares them with the
// job, over either transport; 0 ends the write with the data.
class KbaDriver final : public ConsoleProtocol {
 public:
  static constexpr int kWriteDone = 0;
  static constexpr int kWriteFailed = 1;
  static constexpr int kNotTransferred = 2;
  static constexpr int kUnitRepeats = 5;
  static constexpr std::size_t kAnswerBytesPerUnit = 160;
  // What the suite is told when the console stopped answering over TCP.
  static constexpr const char* kRestartText = "KBANet";
  static constexpr const char* kNetMap = "Net map";

  explicit KbaDriver(const DriverContext& context, KbaTimings timings = {});

  bool Open(std::string& error) override;
  void Close() override;
  bool IsOpen() const override;
  int WriteJob(InkKeyJob& job, JobKind kind, std::string& error) override;
  bool ReadJob(InkKeyJob& job, std::string& error) override;
  void Poll() override;
  std::string RestartRequest() const override { return restart_; }

  std::vector<std::string> Diagnostics() const override;
  bool RunDiagnostic(const std::string& name, std::string& result) override;

  // The keys last read from the console, per unit.
  const std::vector<std::uint8_t>& CurrentKeys(int unit) const {
    return current_[static_cast<std::size_t>(unit)];
  }

 private:
  bool Arcnet() const;
  KbaFamily Family() const;
  int KeyCount() const;
  std::vector<int> UnitsToRead(const InkKeyJob& job) const;
  std::vector<int> UnitsToWrite(const InkKeyJob& job) const;

  bool OpenArcnet(std::string& error);
  bool Connect(std::string& error);
  bool ConnectExchange(std::string& error);
  bool SendMode(std::string& error);
  // Connects unless a kept connection is still up; fresh tells which.
  bool EnsureConnection(bool& fresh, std::string& error);
  void AfterExchange(bool succeeded);
  void AskForRestart(const char* text);

  // Reads units into current_; false with the units that did not answer.
  bool ReadUnits(const std::vector<int>& units, const InkKeyJob& job, std::string& error);
  bool ArcnetRead(const std::vector<int>& units, const InkKeyJob& job, std::string& error);
  bool EthernetRead(const std::vector<int>& units, std::string& error);
  bool WriteUnits(const std::vector<int>& units, const InkKeyJob& job, std::string& error);
  bool Verify(const std::vector<int>& units, const InkKeyJob& job, std::string& error);

  // One message to the console on the configured transport, logged; false with the text.
  bool SendMessage(std::span<const std::uint8_t> payload, bool keyData, std::string& error);
  // Receive rounds over TCP; the bytes that came. With stopAfterAnswer the rounds end at the
  // first quiet round after an answer.
  std::vector<std::uint8_t> ReceiveRounds(std::int64_t afterBytesMs, bool stopAfterAnswer,
                                          std::string& error);
  bool ReceiveAnswer(std::string& error);

  const LoopConfig& config_;
  ActivityLog& log_;
  Clock& clock_;
  KbaTimings timings_;
  ArcnetLink arcnet_;
  TcpLink tcp_;
  std::array<std::vector<std::uint8_t>, KbaFrames::kUnits> current_;
  std::string restart_;
  // The exchange under way has connected already (KBA_ConnectOneTime 0 connects once per
  // exchange, not once per step).
  bool exchangeConnected_ = false;
  int pollCounter_ = 10;
  std::int64_t lastPollMs_ = 0;
};

}  // namespace inkbridge
