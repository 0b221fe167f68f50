#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/ConsoleProtocol.h"
#include "app/DriverContext.h"
#include "app/LoopConfig.h"
#include "log/ActivityLog.h"
#include "network/ArcnetLink.h"
#include "platform/Clock.h"

namespace inkbridge {

// The waits of the System 95 exchange. The defaults are the console's; tests shorten them.
struct WebArcnetTimings {
  ArcnetTimings arcnet;
  std::int64_t afterKeyWriteMs = 200;  // the station takes its keys before the next unit's
  // The longest a read waits for one unit's answer, packets of other units included.
  std::int64_t answerTimeoutMs = 5000;
};

// The System 95 web console ("MAN LoopWeb", PressType 1) on its ARCNET: every unit has an upper
// and a lower ink-control station, each a node of its own ("UnitsNodeIDs": the upper nodes of
// units 1, 2, ... then the lower ones). A unit before the perfector unit is written and read on
// its upper station, the others on their lower one. A write sends every active unit's keys and
// then its ductor value, and reads the units back, since the stations acknowledge nothing; a read
// asks each unit and waits, bounded, for the answer that names it.
//
// The bridge joins the net as node "OwnNodeID" (100 unless set): a node no station and not the
// keep-alive node 3 may have.
class WebArcnetDriver final : public ConsoleProtocol {
 public:
  static constexpr int kWriteDone = 0;
  static constexpr int kWriteFailed = 1;
  static constexpr int kNotTransferred = 2;

  // One unit as the console addresses it.
  struct Station {
    int unit = 0;      // 0-based, print order
    int unitId = 0;    // "UnitIDs"
    int side = 0;      // 1 upper, 2 lower
    int position = 0;  // index into "UnitsNodeIDs"
    int node = 0;
  };

  explicit WebArcnetDriver(const DriverContext& context, WebArcnetTimings timings = {});

  bool Open(std::string& error) override;
  void Close() override;
  bool IsOpen() const override { return link_.IsOpen(); }
  int WriteJob(InkKeyJob& job, JobKind kind, std::string& error) override;
  bool ReadJob(InkKeyJob& job, std::string& error) override;
  bool ReloadsLastJobOnOpen() const override { return true; }
  bool SendKeepAlive(std::string& error) override;
  bool TakeUnsolicited(InkKeyJob& job) override;

  std::vector<std::string> Diagnostics() const override { return {kNetMap}; }
  bool RunDiagnostic(const std::string& name, std::string& result) override;
  static constexpr const char* kNetMap = "Net map";

  // Where unit (0-based) is reached; false with the reason when the configuration lacks it.
  bool StationOf(int unit, Station& station, std::string& error) const;

 private:
  int KeyCount() const;
  int UnitCount() const;
  std::vector<int> ActiveUnits(const InkKeyJob& job, bool allWhenNone) const;
  bool Stations(const std::vector<int>& units, std::vector<Station>& out, std::string& error) const;
  // False, naming them, when the net map shows stations that are not there.
  bool StationsOnNet(const std::vector<Station>& stations, std::string& error);
  bool SendLogged(int node, std::span<const std::uint8_t> payload, std::string& error);
  static constexpr int kMostStalePackets = 64;
  void DropStalePackets();
  // Sends the read request of one unit.
  bool AskUnit(const Station& station, std::string& error);
  // False with the reason unless every station holds the keys just sent.
  bool Verify(const std::vector<Station>& stations, const InkKeyJob& job, std::string& error);
  std::optional<std::vector<std::uint8_t>> AwaitAnswer(const Station& station, std::string& error);

  const LoopConfig& config_;
  ActivityLog& log_;
  Clock& clock_;
  WebArcnetTimings timings_;
  ArcnetLink link_;
};

}  // namespace inkbridge
