#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "log/ActivityLog.h"
#include "platform/Clock.h"
#include "serial/Web90Frames.h"

namespace inkbridge {

// The waits of a System 90 command cycle. The defaults suit the console's 9600 baud line; tests
// shorten them.
struct Web90Timings {
  // A command the press has not answered by then goes again...
  std::int64_t answerTimeoutMs = 1000;
  // ...until it went this often: then the press is taken to be gone and the cycle is given up.
  int startsPerCommand = 5;
  // A console that stopped in the middle of a message for this long no longer holds the line.
  std::int64_t consoleQuietMs = 1000;
  // More than this many press messages in a row that fail the check give the cycle up.
  int mostRefusals = 10;
  // While a cycle runs the relay looks at its time-outs at least this often.
  std::int64_t longestLookMs = 50;
};

// A pair of units the console addresses as one: the upper unit u and the lower unit P + u, P
// being the perfector (front) unit count. Either may be missing where the sides differ in length.
struct Web90Pair {
  int index = 0;   // 0-based; the log counts from 1
  int upper = -1;  // unit index, -1: none
  int lower = -1;
  int unitId = 0;  // the console's id of the pair: the upper unit's, else the lower unit's

  // The pairs of a press: perfector 0 counts every unit as upper. With the perfector half the
  // units this is pairs (0, P), (1, P + 1), ...; a pair of units whose id the list lacks takes 0.
  static std::vector<Web90Pair> Of(int units, int perfector, const std::vector<int>& unitIds);
};

// One command cycle of the System 90 console, without its line: the relay hands it both streams
// and sends what it says is due. Every pair runs its states (write 0 1 2 3 4 8, read 0 1); a
// command goes only between two console messages, and only when the console's last message has
// had its answer, so the press's next message is the answer to the bridge's command.
//
// The cycle ends done after the last pair, or failed: a command the press left unanswered
// startsPerCommand times, more than mostRefusals press messages in a row that fail the check, or
// Abandon. Not thread-safe: the owner holds its relay's lock.
class Web90Cycle {
 public:
  enum class Mode { kRead = 0, kWrite = 1 };
  enum class Status { kIdle, kRunning, kDone, kFailed };

  struct Plan {
    Mode mode = Mode::kWrite;
    int machineId = 0;
    int keys = 0;
    std::vector<Web90Pair> pairs;                 // the pairs to transfer, in order
    std::vector<Web90Frames::PairValues> values;  // write: one for each pair
  };

  Web90Cycle(ActivityLog& log, Clock& clock, Web90Timings timings = {});

  void Begin(Plan plan);
  void Abandon(const std::string& reason);

  // The console's stream, as it went on to the press.
  void FromConsole(std::span<const std::uint8_t> bytes);
  // The press's stream; gives back the complete messages that are no line messages (they do not
  // start with 0x01: the oven door's signal).
  std::vector<Web90Frames::Bytes> FromPress(std::span<const std::uint8_t> bytes);
  // The command to write to the press now; empty when none is due.
  Web90Frames::Bytes Due();
  // How long the relay may wait before it looks again; negative while no cycle runs.
  std::int64_t NextLookMs() const;

  Status status() const { return status_; }
  const std::string& failure() const { return failure_; }
  // Read: each pair's answer, by pair index.
  const std::vector<std::pair<int, Web90Frames::ReadAnswer>>& reads() const { return reads_; }

 private:
  const Web90Pair& pair() const { return plan_.pairs[static_cast<std::size_t>(pairAt_)]; }
  bool ConsoleLetsUsIn(std::int64_t now);
  void Evaluate(const Web90Frames::Bytes& message);
  int CheckRead(std::span<const std::uint8_t> answer);
  void NextPair();
  void Fail(const std::string& reason);
  std::string CommandText() const;

  ActivityLog& log_;
  Clock& clock_;
  Web90Timings timings_;
  Plan plan_;
  Status status_ = Status::kIdle;
  std::string failure_;
  int pairAt_ = 0;
  int state_ = 0;
  bool outstanding_ = false;
  std::int64_t sentAtMs_ = 0;
  int starts_ = 0;
  int refusals_ = 0;
  std::vector<std::pair<int, Web90Frames::ReadAnswer>> reads_;

  Web90Frames::MessageGatherer console_;
  Web90Frames::MessageGatherer press_;
  std::int64_t lastConsoleByteMs_ = 0;
  // Console messages the press has not answered yet, and since when the oldest waits.
  int consolePending_ = 0;
  std::int64_t consolePendingSinceMs_ = 0;
};

}  // namespace inkbridge
