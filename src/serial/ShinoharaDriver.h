#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/ConsoleProtocol.h"
#include "app/DriverContext.h"
#include "app/LoopConfig.h"
#include "app/Shell.h"
#include "log/ActivityLog.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"

namespace inkbridge {

struct ShinoharaTimings {
  int pollPauseMs = 20;  // after each empty poll for a reply
  int emptyPolls = 10;   // a reply is over after this many empty polls
  int writeTimeoutMs = 2000;
};

// The Shinohara console ("Shinohara"): ASCII controller-link frames on port 1 at 9600 baud, 7E1.
// A write first offers the unit selection and each unit's keys until the console accepts them
// (the trial pass), then sends the set-up words, the accepted frames again and the start of the
// transfer. The console has no read-back.
//
// A write is reported done only when the console accepted the selection and every unit in the
// trial pass, and accepted the frames sent again and the start of the transfer.
class ShinoharaDriver final : public ConsoleProtocol {
 public:
  static constexpr int kWriteDone = 0;
  static constexpr int kWriteFailed = 1;
  // Offers of one frame in the trial pass: the check sum is worked out, so a refusal is the
  // console's and is tried again only in case a reply was lost.
  static constexpr int kOffers = 3;

  explicit ShinoharaDriver(const DriverContext& context, ShinoharaTimings timings = {});

  bool Open(std::string& error) override;
  void Close() override;
  bool IsOpen() const override;
  int WriteJob(InkKeyJob& job, JobKind kind, std::string& error) override;
  // No read-back on this console: the job model keeps the keys last sent, and those are answered.
  bool ReadJob(InkKeyJob& job, std::string& error) override;

  // Collects a reply until wanted bytes are in, or after the empty polls; the bytes collected.
  std::string PollReply(std::size_t wanted);

 private:
  bool OpenPort(std::string& error, bool tellOperator);
  // Before an exchange: a line lost in the last one, or a port that did not open, is opened again.
  bool LineReady();
  bool Send(const std::string& frame);
  // Offers a frame until the console accepts it; false when it never did.
  bool Offer(const std::string& frame);
  // Sends a frame and reads its reply; true when the console accepted it.
  bool SendAndCheck(const std::string& frame);
  void SendAndLog(std::string_view frame, std::size_t replyLength);
  std::vector<std::int32_t> UnitValues(const InkKeyJob& job, int unitIndex) const;
  static bool HasSomethingToSend(const InkKeyJob& job, int unitIndex);

  const LoopConfig& config_;
  std::string applicationTitle_;
  Shell& shell_;
  ActivityLog& log_;
  Clock& clock_;
  ShinoharaTimings timings_;
  SerialPort port_;
  bool lineLost_ = false;
};

}  // namespace inkbridge
