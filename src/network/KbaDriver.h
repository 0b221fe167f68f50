#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/ConsoleProtocol.h"
#include "app/DriverContext.h"
#include "app/LoopConfig.h"
#include "app/Shell.h"
#include "log/ActivityLog.h"
#include "network/KbaExchange.h"
#include "network/KbaFrames.h"
#include "platform/Clock.h"

namespace inkbridge {

// The KBA console ("KBA Arcnet" through the ARCNET adapter, "KBA Ethernet" over TCP), Densitronic
// or Colortronic. Writes send key differences against the keys last read, so every write reads
// first. A read succeeds only when every active unit answered; a write only when every message
// went out and, with KBA_SyncOnTransfer, the console then holds the keys sent. The transport's
// part of each step is its KbaExchange, chosen by the system setting when the driver opens.
//
// KBA_SyncOnTransfer 1 reads the written units back after a write and compares them with the
// job, over either transport; 0 ends the write with the data.
class KbaDriver final : public ConsoleProtocol {
 public:
  static constexpr int kWriteDone = 0;
  static constexpr int kWriteFailed = 1;
  static constexpr int kNotTransferred = 2;
  // What the suite is told when the console stopped answering over TCP.
  static constexpr const char* kRestartText = KbaExchange::kRestartText;
  static constexpr const char* kNetMap = "Net map";

  explicit KbaDriver(const DriverContext& context, KbaTimings timings = {});
  // The exchange holds on to the driver's settings and keys.
  KbaDriver(const KbaDriver&) = delete;
  KbaDriver& operator=(const KbaDriver&) = delete;

  bool Open(std::string& error) override;
  void Close() override;
  bool IsOpen() const override;
  int WriteJob(InkKeyJob& job, JobKind kind, std::string& error) override;
  bool ReadJob(InkKeyJob& job, std::string& error) override;
  void Poll() override;
  std::string RestartRequest() const override { return exchange_->restart(); }

  std::vector<std::string> Diagnostics() const override;
  bool RunDiagnostic(const std::string& name, std::string& result) override;

  // The keys last read from the console, per unit.
  const std::vector<std::uint8_t>& CurrentKeys(int unit) const {
    return current_[static_cast<std::size_t>(unit)];
  }

 private:
  // The exchange of the configured transport, made again only when the setting changed.
  void ChooseExchange();
  KbaFamily Family() const { return context_.Family(); }
  int KeyCount() const { return context_.KeyCount(); }
  std::vector<int> UnitsToRead(const InkKeyJob& job) const;
  std::vector<int> UnitsToWrite(const InkKeyJob& job) const;

  bool WriteUnits(const std::vector<int>& units, const InkKeyJob& job, std::string& error);
  bool Verify(const std::vector<int>& units, const InkKeyJob& job, std::string& error);

  const LoopConfig& config_;
  ActivityLog& log_;
  KbaTimings timings_;
  KbaKeys current_;
  KbaExchangeContext context_;
  std::unique_ptr<KbaExchange> exchange_;
  std::string exchangeSystem_;  // the system setting the exchange was made for
};

}  // namespace inkbridge
