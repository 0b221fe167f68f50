#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "network/ArcnetLink.h"
#include "network/KbaExchange.h"

namespace inkbridge {

// The KBA console through the ARCNET adapter ("KBA Arcnet"): every message is one packet to the
// press node, every unit is asked for on its own and answers in a packet of its own, and a
// Colortronic console is polled between exchanges.
class KbaArcnetExchange final : public KbaExchange {
 public:
  // An answer for another unit is kept and the unit asked again, this often at the most.
  static constexpr int kUnitRepeats = 5;

  explicit KbaArcnetExchange(const KbaExchangeContext& context);

  bool Open(std::string& error) override;
  void Close() override { link_.Close(); }
  bool IsOpen() const override { return link_.IsOpen(); }
  bool BeginWrite(std::string& /*error*/) override { return true; }
  bool ReadUnits(const std::vector<int>& units, const InkKeyJob& job, std::string& error) override;
  bool SendMessage(std::span<const std::uint8_t> payload, bool keyData,
                   std::string& error) override;
  void Poll() override;
  bool OffersNetMap() const override { return true; }
  bool NetMap(std::vector<std::string>& lines) override { return link_.NetMap(lines); }

 private:
  ArcnetLink link_;
  int destination_ = 0;  // the press node, as configured when the link opened
  int pollCounter_ = 10;
  std::int64_t lastPollMs_ = 0;
};

}  // namespace inkbridge
