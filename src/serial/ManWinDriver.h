#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/ConsoleLink.h"
#include "app/LoopConfig.h"
#include "app/Shell.h"
#include "i18n/LanguageTable.h"
#include "log/ActivityLog.h"
#include "platform/Clock.h"
#include "serial/ManWinTelegram.h"
#include "serial/SerialPort.h"

namespace inkbridge {

struct ManWinTimings {
  int relayPauseMs = 2;      // between two relay passes
  int replyTimeoutMs = 200;  // a reply wait of the write workers and the unit selection
  int emptyWaitMs = 10;      // after an empty reply, before the next
  int emptyRepliesToGiveUp = 22;
};

// The MAN WIN console ("MAN LoopLink", PressType 1): the bridge sits in the serial line between
// two MAN stations, port 1 facing one and port 2 the other. While nothing is written it relays
// every byte from one port to the other and keeps the key telegrams that pass. To write keys it
// holds the relay and plays the telegram exchange itself on both ports at once.
//
// A write is reported done only when every unit that had to go reached both stations; a unit a
// station never took up is a failure, after the other units went on as usual.
class ManWinDriver final : public ConsoleLink {
 public:
  static constexpr int kWriteDone = 0;
  static constexpr int kWriteFailed = 1;
  static constexpr int kSendsPerUnit = 3;  // a unit goes on three EOTs in a row
  static constexpr const char* kStartTest = "Start Test";

  ManWinDriver(const LoopConfig& config, std::string applicationFolder,
               std::string applicationTitle, Shell& shell, ActivityLog& log,
               Clock& clock = Clock::System(), LanguageTable& languages = LanguageTable::Instance(),
               ManWinTimings timings = {});
  ~ManWinDriver() override;

  bool Open(std::string& error) override;
  void Close() override;
  bool IsOpen() const override;
  int WriteJob(InkKeyJob& job, JobKind kind, std::string& error) override;
  // The keys the stations sent each other since the last read become the job's.
  bool ReadJob(InkKeyJob& job, std::string& error) override;

  std::vector<std::string> Diagnostics() const override { return {kStartTest}; }
  bool RunDiagnostic(const std::string& name, std::string& result) override;

  // Selects a unit on both stations; true when either answered.
  bool SelectUnit(int unitIndex);

  // Units whose keys were captured from the line and not yet read.
  std::vector<int> CapturedUnits() const;

 private:
  using Side = ManWinTelegram::Side;

  SerialPort& PortOf(Side side) { return side == Side::kPort1 ? port1_ : port2_; }
  bool OpenPort(SerialPort& port, int number, const char* missing, std::string& error);
  void StartRelay();
  void StopRelay();
  void RelayPass();
  void Forward(SerialPort& from, SerialPort& to, ManWinTelegram::Bytes& capture);
  void Capture(ManWinTelegram::Bytes& capture);

  bool Send(Side side, const ManWinTelegram::Bytes& bytes);
  // Collects a reply: on port 1 up to 30 empty polls 1 ms apart, on port 2 up to 50 polls
  // timeoutMs / 50 apart; wanted 0 takes up to 1000 bytes.
  ManWinTelegram::Bytes ReadReply(Side side, std::size_t wanted, int timeoutMs);
  // One port's part of a write; the units it gave up go to givenUp.
  void Worker(Side side, const InkKeyJob& job, bool preset, std::vector<int>& givenUp);
  bool SelectOn(Side side, int unitIndex);
  bool UnitToSend(const InkKeyJob& job, int unitIndex, bool preset) const;

  const LoopConfig& config_;
  std::string applicationTitle_;
  Shell& shell_;
  ActivityLog& log_;
  Clock& clock_;
  LanguageTable& languages_;
  ManWinTimings timings_;
  SerialPort port1_;
  SerialPort port2_;

  // Held by the relay for each pass and by a write, a selection or a close for their whole run.
  mutable std::mutex relayLock_;
  std::thread relay_;
  std::atomic<bool> relayStop_{false};
  ManWinTelegram::Bytes capture1_;
  ManWinTelegram::Bytes capture2_;
  // What the stations sent each other, per unit, since the last read.
  mutable std::mutex capturedLock_;
  std::map<int, std::vector<std::int32_t>> capturedKeys_;
  std::map<int, std::string> capturedFirstTexts_;
  std::map<int, std::string> capturedSecondTexts_;
};

}  // namespace inkbridge
