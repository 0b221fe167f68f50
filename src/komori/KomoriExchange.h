#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "log/ActivityLog.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"

namespace inkbridge {

// The waits of the Komori exchange. The defaults are the console's; tests shorten the poll where
// bytes really flow over a line.
struct KomoriTimings {
  int pollMs = -1;         // between looks at the port; -1: 20 ms x WaitAnswerSync
  int emptyPolls = 50;     // an answer wait gives up after this many empty looks in all
  int pqc3FirstMs = 200;   // PQC 3: the first bytes of an answer must come within this
  int pqc3WholeMs = 3000;  // PQC 3: the whole answer must be in within this
};

// One console port as the Komori sequences use it: frames out and answers in, each logged as a
// data line (sent blue, received red).
class KomoriExchange {
 public:
  using Bytes = std::vector<std::uint8_t>;
  static constexpr std::size_t kReceiveBuffer = 10000;

  KomoriExchange(SerialPort& port, ActivityLog& log, Clock& clock, KomoriTimings timings);

  void SetPollMs(int pollMs) { pollMs_ = pollMs; }
  // Drops what is waiting, sends the frame and logs it; false when the port refused it.
  bool Send(const Bytes& frame);
  // Collects until expected bytes are in (0: the buffer size) or the empty looks ran out; an
  // answer that would fill maximum bytes (0: the buffer size) is dropped as "overs".
  Bytes WaitAnswer(std::size_t expected, std::size_t maximum = 0);
  // As WaitAnswer without a length: ends once the third-last byte is ETX.
  Bytes WaitUntilEtx();
  // PQC 3: the first bytes within pqc3FirstMs, then until needed bytes from the first STX on are
  // in, or pqc3WholeMs has passed.
  Bytes WaitPqc3(std::size_t needed);
  void Text(std::string_view text, int colour = 0) { log_.LogText(text, colour); }

 private:
  // Appends what is waiting at the port; false when nothing was.
  bool TakeWaiting(Bytes& into);
  Bytes Logged(Bytes answer);
  // Polls the port until complete says the answer is whole, the empty polls run out, or maximum
  // bytes came ("overs": nothing is returned then).
  Bytes Collect(const std::function<bool(const Bytes&)>& complete, std::size_t maximum);

  SerialPort& port_;
  ActivityLog& log_;
  Clock& clock_;
  KomoriTimings timings_;
  int pollMs_ = 40;
};

}  // namespace inkbridge
