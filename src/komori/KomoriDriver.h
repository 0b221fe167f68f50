#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ConsoleProtocol.h"
#include "app/DriverContext.h"
#include "app/LoopConfig.h"
#include "app/Shell.h"
#include "komori/KomoriExchange.h"
#include "komori/KomoriSequence.h"
#include "komori/KomoriSession.h"
#include "log/ActivityLog.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"

namespace inkbridge {

// The Komori console on its serial line: the protocol (0..10) follows PQC_Type and Komori_Type,
// the line settings and frames follow the protocol. The console is on the line configured as
// COM2 (the suite's first line); with KMS_ON the KMS line (COM1) must be open as well. Nothing is
// sent on the KMS line: it is held so that no other program takes it while the bridge runs.
class KomoriDriver final : public ConsoleProtocol {
 public:
  static constexpr int kWriteDone = 0;
  static constexpr int kWriteFailed = 1;
  static constexpr int kNotTransferred = 2;
  static constexpr const char* kDetect = "Detect Komori";

  explicit KomoriDriver(const DriverContext& context, KomoriTimings timings = {});

  bool Open(std::string& error) override;
  void Close() override;
  bool IsOpen() const override;
  // Writes the side the job asks for (job.transferMode: 1 upper, 2 lower, else both).
  int WriteJob(InkKeyJob& job, JobKind kind, std::string& error) override;
  bool ReadJob(InkKeyJob& job, std::string& error) override;

  std::vector<std::string> Diagnostics() const override { return {kDetect}; }
  bool RunDiagnostic(const std::string& name, std::string& result) override;

  // Probes protocols 0 to 9 on the console line and gives the PQC types and the protocols that
  // answered, each as "%d;" items, the last one found first. The configured protocol is opened
  // again afterwards.
  std::pair<std::string, std::string> Detect();
  // "pqc=" + types + " Kom=" + protocols.
  static std::string DetectionText(const std::pair<std::string, std::string>& found);

  int Protocol() const;
  const std::array<KomoriUnitRecord, KomoriSession::kMaxUnits>& Units() const { return units_; }

 private:
  bool OpenFor(int protocol, std::string& error);
  bool OpenPort(SerialPort& port, int number, int protocol, const char* missingText,
                std::string& error);
  // The sequence of the open protocol, its exchange set to the configured answer time; null
  // when the protocol drives no console or the line is not open.
  KomoriSequence* Sequence();
  void TakeJob(const InkKeyJob& job);
  void GiveJob(InkKeyJob& job) const;

  const LoopConfig& config_;
  std::string applicationFolder_;
  Shell& shell_;
  ActivityLog& log_;
  Clock& clock_;
  SerialPort console_;
  SerialPort kms_;
  KomoriExchange exchange_;
  int openProtocol_ = -1;
  std::unique_ptr<KomoriSequence> sequence_;  // the open protocol's
  std::array<KomoriUnitRecord, KomoriSession::kMaxUnits> units_;
  std::vector<std::uint8_t> varnish_;
};

}  // namespace inkbridge
