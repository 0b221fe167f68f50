#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/ConsoleProtocol.h"
#include "app/DriverContext.h"
#include "app/LoopConfig.h"
#include "app/Shell.h"
#include "app/TouchscreenActions.h"
#include "app/TouchscreenRunner.h"
#include "i18n/LanguageTable.h"
#include "log/ActivityLog.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "serial/ManWinTelegram.h"
#include "serial/SerialRelay.h"

namespace inkbridge {

struct ManWinTimings {
  int replyTimeoutMs = 200;  // a reply wait of the write workers and the unit selection
  int emptyWaitMs = 10;      // after an empty reply, before the next
  int emptyRepliesToGiveUp = 22;
};

// The MAN WIN console ("MAN LoopLink", PressType 1): the bridge sits in the serial line between
// two MAN stations, port 1 facing one and port 2 the other. While nothing is written it relays
// every byte from one port to the other and keeps the key telegrams that pass. To write keys it
// holds the relay and plays the telegram exchange itself on both ports at once.
//
// After a preset the console computer's touch screen is synchronised as well, when the
// touch-screen mode is 2 (scripted): its "SYNCHRONIZE" actions, then its "DUCTORPRESET" actions
// when any are configured, each unit's "VALUE" being the value that unit's station last sent in
// a ',' or '-' telegram. The script runs on a worker of its own; the write does not wait for it.
//
// A write is reported done only when every unit that had to go reached both stations; a unit a
// station never took up is a failure, after the other units went on as usual.
class ManWinDriver final : public ConsoleProtocol {
 public:
  static constexpr int kWriteDone = 0;
  static constexpr int kWriteFailed = 1;
  static constexpr int kSendsPerUnit = 3;  // a unit goes on three EOTs in a row
  static constexpr const char* kStartTest = "Start Test";

  explicit ManWinDriver(const DriverContext& context, ManWinTimings timings = {});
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

  // The action strings the touch-screen synchronisation replays; none: every action is empty.
  // actions must outlive the driver.
  void SetTouchscreenActions(const TouchscreenActions* actions) { touchscreenActions_ = actions; }
  // What replays the synchronisation on the touch screen; none: no synchronisation starts. Set
  // before the driver is opened.
  void SetTouchscreenRunner(std::unique_ptr<TouchscreenRunner> runner) {
    touchscreen_ = std::move(runner);
  }
  // Mode 2: the "SYNCHRONIZE" script; mode 1: the key sequence.
  bool StartTouchscreenSync() override;
  void SetTouchscreenDone(std::function<void(int mode)> done) override;
  // The values that stand for "VALUE" in the touch-screen actions, unit 1 first: what each
  // unit's station last sent in a ',' or '-' telegram, 0 where it sent none.
  std::vector<int> TouchscreenUnitValues() const;

 private:
  using Side = ManWinTelegram::Side;

  SerialPort& PortOf(Side side) { return side == Side::kPort1 ? port1_ : port2_; }
  // unable: the text the operator reads before the port number; missing: the log lines.
  bool OpenPort(SerialPort& port, int number, const char* unable,
                std::initializer_list<const char*> missing, std::string& error);
  void StartRelay();
  // Bytes of one stream, already passed on: kept, and what completes an exchange is taken.
  void Capture(std::span<const std::uint8_t> bytes, ManWinTelegram::Bytes& capture,
               const char* savedLine);

  bool Send(Side side, const ManWinTelegram::Bytes& bytes);
  // Collects a reply: on port 1 up to 30 empty polls 1 ms apart, on port 2 up to 50 polls
  // timeoutMs / 50 apart; wanted 0 takes up to 1000 bytes.
  ManWinTelegram::Bytes ReadReply(Side side, std::size_t wanted, int timeoutMs);
  // One port's part of a write; the units it gave up go to givenUp.
  void Worker(Side side, const InkKeyJob& job, const std::vector<int>& units,
              std::vector<int>& givenUp);
  bool SelectOn(Side side, int unitIndex);
  // The units a write sends: every unit with an open key for a preset; for an update the used
  // units whose keys differ from what the stations are known to hold.
  std::vector<int> UnitsToSend(const InkKeyJob& job, bool preset) const;
  static std::vector<std::int32_t> UnitValues(const InkKeyJob& job, int unitIndex);
  TouchscreenRun TouchscreenRunOf(bool afterPreset) const;
  // Runs on the touch-screen worker when a synchronisation is through.
  void TouchscreenDone(int mode);

  const LoopConfig& config_;
  std::string applicationTitle_;
  Shell& shell_;
  ActivityLog& log_;
  Clock& clock_;
  LanguageTable& languages_;
  ManWinTimings timings_;
  SerialPort port1_;
  SerialPort port2_;
  // Opened in touch-screen mode 2 (COM_Synchronize); only listened to.
  SerialPort syncPort_;

  ManWinTelegram::Bytes capture1_;
  ManWinTelegram::Bytes capture2_;
  ManWinTelegram::Bytes captureSync_;
  // What the stations sent each other, per unit, since the last read.
  mutable std::mutex capturedLock_;
  std::map<int, std::vector<std::int32_t>> capturedKeys_;
  // What each station is known to hold: the keys both took in a write, or sent each other.
  std::map<int, std::vector<std::int32_t>> knownKeys_;
  std::map<int, std::string> capturedFirstTexts_;
  std::map<int, std::string> capturedSecondTexts_;
  // The last ',' / '-' value of each unit; kept across reads, for the touch screen.
  std::map<int, int> unitValues_;

  const TouchscreenActions* touchscreenActions_ = nullptr;
  std::mutex touchscreenDoneLock_;
  std::function<void(int mode)> touchscreenDone_;
  // Passes the stations' bytes on as they arrive. Its lock is held for each pass and by a write
  // or a selection for their whole run, so the bridge talks to the stations alone meanwhile.
  SerialRelay relay_;
  // Last: a worker still running is stopped before anything it uses goes.
  std::unique_ptr<TouchscreenRunner> touchscreen_;
};

}  // namespace inkbridge
