#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/ConsoleProtocol.h"
#include "app/DriverContext.h"
#include "app/LoopConfig.h"
#include "app/Shell.h"
#include "i18n/LanguageTable.h"
#include "log/ActivityLog.h"
#include "platform/Clock.h"
#include "serial/LoopLinkFrames.h"
#include "platform/NotifyingSerialPort.h"

namespace inkbridge {

// The pauses and time-outs of the RCI console's exchange. The defaults are what the console needs;
// tests shorten them where bytes really flow over a line.
struct LoopLinkTimings {
  int writeTimeoutMs = 2000;        // every frame and block must leave within this
  int requestPauseMs = 1000;        // after a key request, before the answer is read
  int readAnswerMs = 6000;          // a key answer must be complete within this
  int pollPauseMs = 50;             // after each empty read
  int announcePauseMs = 10;         // after an announce, before its answer is polled
  int announceGiveUpMs = 15000;     // an announce unanswered this long is lost
  int announceRetryPauseMs = 100;   // between polls for an announce's answer
  int blockPauseMs = 200;           // after a data block
  int acknowledgePauseMs = 50;      // after a close or end-of-unit frame
  int endUnitFailurePauseMs = 100;  // after an unanswered end of unit
  int failurePauseMs = 2500;        // so the operator sees the title before the loop goes on
};

// The MAN RCI console on its serial line ("MAN LoopLink", PressType 0): 4-byte command frames and
// one data block per unit, polled on a non-blocking port. Every frame sent and received goes to
// the frame logger. A write reports done only when every unit that had something to send was
// announced, taken and acknowledged; the other units are still written when one fails.
class LoopLinkDriver final : public ConsoleProtocol {
 public:
  static constexpr int kWriteDone = 0;
  static constexpr int kWriteFailed = 1;
  static constexpr int kNotTransferred = 2;
  static constexpr std::size_t kAnswerBufferSize = 1000;
  static constexpr std::size_t kReadChunk = 999;

  explicit LoopLinkDriver(const DriverContext& context, LoopLinkTimings timings = {});

  bool Open(std::string& error) override;
  void Close() override;
  bool IsOpen() const override;
  int WriteJob(InkKeyJob& job, JobKind kind, std::string& error) override;
  bool ReadJob(InkKeyJob& job, std::string& error) override;
  bool ReloadsLastJobOnOpen() const override { return true; }
  // The connection test: one key request for unit 2; true when the console answered with keys.
  bool Test();

  static constexpr const char* kStartTest = "Start Test";
  static constexpr int kTestAttempts = 5;
  // "Start Test": the connection test, tried up to kTestAttempts times until it succeeds.
  std::vector<std::string> Diagnostics() const override;
  std::string DiagnosticQuestion(const std::string& name) const override;
  bool RunDiagnostic(const std::string& name, std::string& result) override;

  // Decides whether what has been collected is a whole answer yet.
  using Judge = std::function<LoopLinkAnswer(std::span<const std::uint8_t>)>;
  // Reads until the judge takes the answer or timeoutMs has passed; pauses after each empty read.
  // Returns the byte count.
  std::size_t ReadAnswer(std::vector<std::uint8_t>& buffer, const Judge& judge, int timeoutMs);
  // As ReadAnswer, bounded by LoopDelay empty reads instead of a time (none below 1).
  std::size_t PollAnswer(std::vector<std::uint8_t>& buffer, const Judge& judge);

  // True after the port reported an error (a hung-up or broken line) during the last operation.
  bool LineLost() const { return lineLost_; }

 private:
  enum class Step { kDone, kNoAnswer, kLineLost };

  // Reads until the judge is satisfied, a wrong answer has ended, or mayWait (given the empty reads
  // so far) says no more waiting.
  std::size_t Collect(std::vector<std::uint8_t>& buffer, const Judge& judge,
                      const std::function<bool(int)>& mayWait);
  // One read of what is buffered; false when nothing came or the port failed.
  bool ReadOnce(std::vector<std::uint8_t>& buffer);
  bool Send(const std::vector<std::uint8_t>& bytes);
  // Sends a frame and waits for its acknowledgement as the console gives it.
  Step Acknowledged(LoopLinkCommand command, int unitIndex, int keyCount, int pauseMs);
  Step Announce(int unitIndex, int keyCount);
  // Writes one unit; true when the console took it whole.
  Step WriteUnit(const InkKeyJob& job, int unitIndex, int keyCount);
  bool HasSomethingToSend(const InkKeyJob& job, int unitIndex) const;
  void ShowProblem(const std::string& text);
  // Opens the port; the operator is told in a message box only when tellOperator is set.
  bool OpenPort(std::string& error, bool tellOperator);
  // Before an exchange: a line lost in the last one (a pulled adapter, a console that hung up) or
  // a port that did not open is opened again, so the bridge is back as soon as the device is.
  bool LineReady();
  std::string WritingProblem(int unitIndex) const;
  std::string LanguageText(const char* key, const char* fallback) const;

  const LoopConfig& config_;
  std::string applicationFolder_;
  std::string applicationTitle_;
  Shell& shell_;
  ActivityLog& log_;
  Clock& clock_;
  LanguageTable& languages_;
  LoopLinkTimings timings_;
  NotifyingSerialPort port_;
  bool lineLost_ = false;
};

}  // namespace inkbridge
