/*
 * Drives the web console over an ARCNET link. Open checks that the unit-id and node-id lists are
 * complete before it opens the link. StationOf turns each unit into a Station (side, unit id,
 * node). WriteJob sends every active unit's keys, then their ductor values, then Verify drops
 * stale packets and reads each unit back to compare. ReadJob asks each unit and stores the keys it
 * answers. AwaitAnswer and TakeUnsolicited both pick answers by the unit id and side the packet
 * names.
 */
#include "network/WebArcnetDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/WebConsoleSettings.h"
#include "documents/InkKeyJob.h"
#include "documents/TextFile.h"
#include "log/LogColour.h"
#include "network/WebConsoleFrames.h"

namespace inkbridge {

namespace {

// Upper-case hex with no prefix, e.g. node 100 logs as "64".
std::string Hex(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
  return text;
}

// The ductor (fountain roller) setting is the job's ink sweep, as the job wrote it; the console
// takes tenths. A unit whose job carries no sweep has none to send.
std::optional<int> DuctorTenths(const std::string& sweep) {
  // strtod stops at the first character it cannot read, so "4.25 mm" gives 4.25, which becomes
  // 42.5 and rounds to 43. An empty or non-numeric text, or inf/nan, gives nothing. Values outside
  // the 16-bit range are clamped, so "-3" gives 0.
  const char* begin = sweep.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (end == begin || !std::isfinite(value)) return std::nullopt;
  return static_cast<int>(std::lround(std::clamp(value * 10.0, 0.0, 65535.0)));
}

// Keeps only the low 8 bits of each key entry, e.g. 0x1234 becomes 0x34; the key write expects two
// such bytes for each key.
std::vector<std::uint8_t> AsBytes(std::span<const std::int32_t> values) {
  std::vector<std::uint8_t> out;
  out.reserve(values.size());
  for (std::int32_t v : values) out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  return out;
}

// Joins byte pairs high byte first, e.g. {0x01, 0x2C} gives "300 ". An odd last byte is left out.
std::string KeyText(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text += std::to_string(bytes[i] << 8 | bytes[i + 1]) + " ";
  }
  return text;
}

}  // namespace

WebArcnetDriver::WebArcnetDriver(const DriverContext& context, WebArcnetTimings timings)
    : config_(context.config),
      log_(context.log),
      clock_(context.clock),
      timings_(timings),
      link_(kWeb95Arcnet, log_, clock_, timings.arcnet) {}

// Both list problems are checked before the link opens. The first non-empty one is reported and
// ends Open.
bool WebArcnetDriver::Open(std::string& error) {
  // A list too short fails the transfers of the units it leaves out: the operator hears so now.
  for (const std::string& problem :
       {WebConsoleSettings::UnitIdsProblem(config_), WebConsoleSettings::NodeIdsProblem(config_)}) {
    if (problem.empty()) continue;
    error = problem;
    log_.LogText(error, kRed);
    return false;
  }
  std::string status;
  if (link_.Open(config_.GetDriverName(), config_.GetOwnNodeID(), status) != 1) {
    error = "ARCNET " + config_.GetDriverName() + ": " + status;
    log_.LogText(error, kRed);
    return false;
  }
  return true;
}

void WebArcnetDriver::Close() {
  link_.Close();
}

int WebArcnetDriver::KeyCount() const {
  // Clamped to 0..kMaxKeys (100), so a read request or answer parse never asks for more keys than
  // a frame can carry.
  return std::clamp(config_.GetInkKeys(), 0, WebConsoleFrames::kMaxKeys);
}

int WebArcnetDriver::UnitCount() const {
  return std::clamp(config_.GetUnits(), 0, InkKeyJob::kUnitCount);
}

// side, position and unit are filled in even when false is returned. Example: with UnitCount 4 and
// perfector 2, unit 1 is upper at position 1, and unit 3 is lower at position 4 + 3 = 7.
bool WebArcnetDriver::StationOf(int unit, Station& station, std::string& error) const {
  const std::vector<int> ids = NumberList(config_.GetUnitIDs());
  const std::vector<int> nodes = NumberList(config_.GetUnitsNodeIDs());
  station.unit = unit;
  station.side = unit < config_.GetPerfector() ? kWebSideUpper : kWebSideLower;
  station.position = station.side == kWebSideUpper ? unit : UnitCount() + unit;
  if (unit >= static_cast<int>(ids.size())) {
    error = "UnitIDs names no unit id for unit " + std::to_string(unit + 1);
    return false;
  }
  if (station.position >= static_cast<int>(nodes.size()) ||
      nodes[static_cast<std::size_t>(station.position)] < 1 ||
      nodes[static_cast<std::size_t>(station.position)] > 255) {
    error = std::string("UnitsNodeIDs names no ") +
            (station.side == kWebSideUpper ? "upper" : "lower") + " node for unit " +
            std::to_string(unit + 1);
    return false;
  }
  // unitId and node are set only once both lists proved to hold them.
  station.unitId = ids[static_cast<std::size_t>(unit)];
  station.node = nodes[static_cast<std::size_t>(station.position)];
  return true;
}

std::vector<int> WebArcnetDriver::ActiveUnits(const InkKeyJob& job, bool allWhenNone) const {
  std::vector<int> units;
  for (int u = 0; u < UnitCount(); ++u) {
    // Units with a nonzero used flag, in print order, never past UnitCount.
    if (job.units[static_cast<std::size_t>(u)].used != 0) units.push_back(u);
  }
  if (units.empty() && allWhenNone) {
    // Before the first job every unit of the press is asked for.
    for (int u = 0; u < UnitCount(); ++u) units.push_back(u);
  }
  return units;
}

bool WebArcnetDriver::Stations(const std::vector<int>& units, std::vector<Station>& out,
                               std::string& error) const {
  out.clear();
  for (int unit : units) {
    Station station;
    // Stops at the first unit that has no station. out then holds only the stations before it.
    if (!StationOf(unit, station, error)) return false;
    out.push_back(station);
  }
  return true;
}

bool WebArcnetDriver::StationsOnNet(const std::vector<Station>& stations, std::string& error) {
  // A packet to a station that is not on the net goes nowhere; the net map says so beforehand.
  // When the adapter has no fresh map the check is left to the answers.
  if (link_.GetNetMap() != arcnet_status::kOk) return true;
  const ArcnetNetMap& map = link_.netMap();
  std::string missing;
  for (const Station& s : stations) {
    // Node n is bit n % 8 of byte n / 8, e.g. node 13 is bit 5 of byte 1.
    const bool there = (map[static_cast<std::size_t>(s.node / 8)] >> (s.node % 8)) & 1;
    if (!there)
      missing += " " + std::to_string(s.node) + " (unit " + std::to_string(s.unit + 1) + ")";
  }
  if (missing.empty()) return true;
  // Every missing node is named, e.g. "Station nodes not on the net: 12 (unit 2) 14 (unit 3);
  // nothing was sent".
  error = "Station nodes not on the net:" + missing + "; nothing was sent";
  return false;
}

bool WebArcnetDriver::SendLogged(int node, std::span<const std::uint8_t> payload,
                                 std::string& error) {
  // The frame is logged before the send, so a failed send still shows what was tried.
  log_.LogFrame(payload, kBlue);
  if (link_.Send(node, payload, error) == 1) return true;
  log_.LogText(error, kRed);
  return false;
}

// Returns kNotTransferred when no unit is active, and kWriteFailed on any failure. Units already
// sent stay written when a later one fails. kWriteDone is returned only after Verify read every
// unit back.
int WebArcnetDriver::WriteJob(InkKeyJob& job, JobKind /*kind*/, std::string& error) {
  if (!IsOpen()) {
    error = "The ARCNET link of the web console is not open";
    return kWriteFailed;
  }
  std::vector<Station> stations;
  // allWhenNone is false, so a job with no active unit is not widened to the whole press.
  if (!Stations(ActiveUnits(job, false), stations, error)) return kWriteFailed;
  if (stations.empty()) {
    error = "The job has no active unit: nothing was sent to the console";
    return kNotTransferred;
  }
  // Checked before the first send, so a missing node means no station receives anything.
  if (!StationsOnNet(stations, error)) return kWriteFailed;

  const int machine = config_.GetMachineID();
  std::vector<std::int32_t> values(InkUnit::kMaxKeyEntries);
  for (const Station& s : stations) {
    log_.LogText("unit " + std::to_string(s.unit), kBlack);
    log_.LogText("Start w", kBlack);
    // GetUnitKeys fills values and returns how many entries it filled; only those are sent.
    const int entries = job.GetUnitKeys(s.unit, values);
    const std::vector<std::uint8_t> keys =
        AsBytes(std::span(values).first(static_cast<std::size_t>(entries)));
    if (!SendLogged(s.node, WebConsoleFrames::KeyWrite(s.unitId, machine, s.side, keys), error)) {
      return kWriteFailed;
    }
    // Pauses after each unit's keys before the next unit's, for timings_.afterKeyWriteMs.
    clock_.SleepMs(timings_.afterKeyWriteMs);
  }
  // Ductor writes start only after every unit's keys went out.
  for (const Station& s : stations) {
    const std::optional<int> ductor =
        DuctorTenths(job.units[static_cast<std::size_t>(s.unit)].inkSweep);
    if (!ductor) {
      // A 0 would close the fountain roller: a unit without a sweep keeps the one it has.
      log_.LogText("unit " + std::to_string(s.unit + 1) + " has no ink sweep: no ductor write",
                   kBlack);
      continue;
    }
    log_.LogText("Start w ductor ", kBlack);
    if (!SendLogged(s.node, WebConsoleFrames::DuctorWrite(s.unitId, machine, s.side, *ductor),
                    error)) {
      return kWriteFailed;
    }
  }
  // The stations acknowledge nothing: only reading the units back shows that the keys arrived.
  return Verify(stations, job, error) ? kWriteDone : kWriteFailed;
}

void WebArcnetDriver::DropStalePackets() {
  // Answers left from an exchange that gave up on them would pass for the answers to come.
  std::vector<std::uint8_t> stale;
  std::string ignored;
  // Capped at kMostStalePackets (64) reads, so packets that keep arriving cannot hold the loop.
  // The loop ends at the first read that takes nothing.
  for (int n = 0; n < kMostStalePackets && link_.TakeWaiting(stale, ignored) > 0; ++n) {
    log_.LogFrame(stale, kRed);
  }
}

bool WebArcnetDriver::AskUnit(const Station& s, std::string& error) {
  log_.LogText("unit " + std::to_string(s.unit), kBlack);
  log_.LogText("Start r ", kBlack);
  // The request asks for KeyCount() keys, the same count the answer is parsed for.
  return SendLogged(
      s.node, WebConsoleFrames::ReadRequest(s.unitId, config_.GetMachineID(), s.side, KeyCount()),
      error);
}

bool WebArcnetDriver::Verify(const std::vector<Station>& stations, const InkKeyJob& job,
                             std::string& error) {
  // Done once, before the first request, so only answers to these requests are read.
  DropStalePackets();
  std::vector<std::int32_t> sent(InkUnit::kMaxKeyEntries);
  for (const Station& s : stations) {
    std::optional<std::vector<std::uint8_t>> held;
    // AwaitAnswer runs only when the request went out. Either failure leaves its text in error,
    // which is then prefixed with the unit.
    if (AskUnit(s, error)) held = AwaitAnswer(s, error);
    if (!held) {
      error = "The console did not confirm the keys of unit " + std::to_string(s.unit + 1) + ": " +
              error;
      log_.LogText(error, kRed);
      return false;
    }
    const int entries = job.GetUnitKeys(s.unit, sent);
    const std::vector<std::uint8_t> expected =
        AsBytes(std::span(sent).first(static_cast<std::size_t>(entries)));
    // Lengths count as well as bytes. With KeyCount 3 the answer holds 6 bytes, so a job unit with
    // 8 entries never matches.
    if (!std::equal(expected.begin(), expected.end(), held->begin(), held->end())) {
      error = "Unit " + std::to_string(s.unit + 1) +
              " holds other keys than were sent: " + KeyText(*held);
      log_.LogText(error, kRed);
      return false;
    }
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> WebArcnetDriver::AwaitAnswer(const Station& station,
                                                                      std::string& error) {
  // A do-while, so at least one receive is tried even with a zero timeout.
  const std::int64_t deadline = clock_.SteadyMs() + timings_.answerTimeoutMs;
  std::vector<std::uint8_t> payload;
  do {
    log_.LogText("wait answer from " + Hex(station.node), kBlack);
    std::string text;
    // A 0 from Receive ends the wait at once with the timeout error, without waiting for the
    // deadline.
    if (link_.Receive(payload, text, station.node) == 0) break;
    log_.LogText(text, kBlack);
    log_.LogFrame(payload, kRed);
    // A packet from the node that is too short, or names another unit id or side, is skipped and
    // the wait goes on.
    if (auto keys =
            WebConsoleFrames::ParseReadAnswer(payload, station.unitId, station.side, KeyCount())) {
      return keys;
    }
    log_.LogText("not the answer of unit " + std::to_string(station.unitId) + ": skipped", kBlack);
  } while (clock_.SteadyMs() < deadline);
  error = "Read timeout. Unit " + std::to_string(station.unit + 1) + " (node " + Hex(station.node) +
          ") did not answer";
  return std::nullopt;
}

// allWhenNone is true, so before the first job every unit is asked for. The first failure ends the
// read, and units already answered stay set in job.
bool WebArcnetDriver::ReadJob(InkKeyJob& job, std::string& error) {
  if (!IsOpen()) {
    error = "The ARCNET link of the web console is not open";
    return false;
  }
  std::vector<Station> stations;
  if (!Stations(ActiveUnits(job, true), stations, error)) return false;
  DropStalePackets();
  for (const Station& s : stations) {
    if (!AskUnit(s, error)) return false;
    const std::optional<std::vector<std::uint8_t>> keys = AwaitAnswer(s, error);
    if (!keys) {
      log_.LogText(error, kRed);
      return false;
    }
    // Each answer byte becomes one key entry, the form SetUnitKeys takes.
    const std::vector<std::int32_t> values(keys->begin(), keys->end());
    job.SetUnitKeys(s.unit, values, 1);
    log_.LogText("set2unit " + std::to_string(s.unit) + " " +
                     (s.side == kWebSideUpper ? "front" : "back") + " :: pos " +
                     std::to_string(s.position),
                 kGreen);
  }
  return true;
}

bool WebArcnetDriver::SendKeepAlive(std::string& error) {
  if (!IsOpen()) {
    error = "keep-alive: the ARCNET link of the web console is not open";
    return false;
  }
  // The keep-alive goes to the fixed node kKeepAliveNode (3), never to a station.
  return SendLogged(WebConsoleFrames::kKeepAliveNode,
                    WebConsoleFrames::KeepAlive(config_.GetMachineID()), error);
}

// Takes at most one waiting packet. Units without a full station are skipped, and the first unit
// whose unit id and side match the packet's bytes 3 and 27 gets the keys.
bool WebArcnetDriver::TakeUnsolicited(InkKeyJob& job) {
  if (!IsOpen()) return false;
  std::vector<std::uint8_t> payload;
  std::string failure;
  if (link_.TakeWaiting(payload, failure) == 0) return false;
  log_.LogFrame(payload, kGreen);
  const std::optional<std::vector<std::uint8_t>> keys =
      WebConsoleFrames::AnswerKeys(payload, KeyCount());
  if (!keys) return false;
  // The answer names its unit as a read answer does: by unit id and side.
  for (int u = 0; u < UnitCount(); ++u) {
    Station s;
    std::string ignored;
    if (!StationOf(u, s, ignored)) continue;
    if (s.unitId != WebConsoleFrames::AnswerUnit(payload) ||
        s.side != WebConsoleFrames::AnswerSide(payload)) {
      continue;
    }
    const std::vector<std::int32_t> values(keys->begin(), keys->end());
    job.SetUnitKeys(u, values, 1);
    log_.LogText("set1unit " + std::to_string(s.node) + " " + KeyText(*keys), kGreen);
    // True only when the matched unit is the last, e.g. unit 3 of 4. An earlier unit, no packet, a
    // short packet or no match all give false.
    return u == UnitCount() - 1;
  }
  return false;
}

bool WebArcnetDriver::RunDiagnostic(const std::string& name, std::string& result) {
  // Names other than kNetMap are left to the base class.
  if (name != kNetMap) return ConsoleProtocol::RunDiagnostic(name, result);
  const std::uint32_t status = link_.GetNetMap();
  if (status != arcnet_status::kOk) {
    // The code is printed as signed, so adapter codes with the high bit set show as negative
    // numbers.
    result = "Get NetMap: status " + std::to_string(static_cast<std::int32_t>(status));
    return false;
  }
  result = "Nodes on the net:";
  const ArcnetNetMap& map = link_.netMap();
  // Node 0 is never listed, only 1..255.
  for (int node = 1; node < 256; ++node) {
    if ((map[static_cast<std::size_t>(node / 8)] >> (node % 8)) & 1) {
      result += " " + std::to_string(node);
    }
  }
  return true;
}

}  // namespace inkbridge
