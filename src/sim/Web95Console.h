#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "sim/ArcnetConsole.h"

namespace inkbridge {

// How a simulated System 95 press misbehaves on request.
struct Web95Faults {
  bool silent = false;         // every station hears nothing and answers nothing
  std::set<int> missingNodes;  // stations that are not on the net at all
  int foreignAnswers = 0;      // the next n reads are first answered for the next unit id
};

// A System 95 web-press console as its ARCNET stations see it: every unit has an upper and a lower
// ink-control station, each a node; a station keeps, per unit id and side code, the keys and the
// ductor value it was sent and answers read requests with its keys. Node 3 takes the keep-alives.
// It reads the packets with its own code, so a test of the bridge against it checks the bridge's
// bytes independently.
class Web95Console final : public ArcnetConsole {
 public:
  static constexpr int kKeepAliveNode = 3;

  using Answer = Packet;

  // What a station holds for one unit id and side.
  struct Record {
    std::vector<int> keys;  // 16-bit values, high byte first on the wire
    int ductorTenths = 0;
  };
  using Key = std::tuple<int, int, int>;  // node, unit id, side code

  explicit Web95Console(std::vector<int> stationNodes);

  void SetFaults(const Web95Faults& faults) { faults_ = faults; }
  // The nodes that take part in the net: the stations that are there, and the keep-alive node.
  std::vector<int> Nodes() const;

  // A packet's payload that reached node from source.
  void Receive(int node, int source, std::span<const std::uint8_t> payload) override;
  std::vector<Answer> TakeAnswers() override;
  // A station's answers are due at once: 0 while any is queued.
  std::optional<std::int64_t> NextAnswerMs() const override;
  // Sends a unit's keys to peer without being asked, as a station does after a change at the desk.
  void Announce(int node, int unitId, int side, int keys, int peer);

  const std::map<Key, Record>& Records() const { return records_; }
  void SetKeys(int node, int unitId, int side, std::vector<int> keys);
  // One line per record: "node N unit U side S ductor D: k1 k2 ...".
  std::string State() const;
  // True once after a record changed.
  bool TakeChanged() override;

  int KeyWrites() const { return keyWrites_; }
  int DuctorWrites() const { return ductorWrites_; }
  int ReadsAnswered() const { return readsAnswered_; }
  int KeepAlives() const { return keepAlives_; }
  int ProtocolErrors() const { return protocolErrors_; }

 private:
  void TakeKeys(int node, std::span<const std::uint8_t> p);
  void TakeDuctor(int node, std::span<const std::uint8_t> p);
  std::vector<std::uint8_t> ReadAnswer(int node, int unitId, int side, int keys) const;

  std::vector<int> stations_;
  Web95Faults faults_;
  std::map<Key, Record> records_;
  std::vector<Answer> answers_;
  bool changed_ = false;
  int keyWrites_ = 0;
  int ductorWrites_ = 0;
  int readsAnswered_ = 0;
  int keepAlives_ = 0;
  int protocolErrors_ = 0;
};

}  // namespace inkbridge
