// Fuzz target for what a System 90 press sends back: any bytes, cut into messages, unstuffed and
// read as the answer of any write state or as a read answer, for any key count, must be taken
// without a crash; the keys found are always the key count, and unstuffing never grows a message.
#include <cstddef>
#include <cstdint>
#include <span>

#include "serial/Web90Frames.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace inkbridge::Web90Frames;
  if (size < 2) return 0;
  // The first bytes choose the key count (0..48 and beyond) and the state, as a cycle would.
  const int keys = data[0] % 64;
  const int state = data[1] % 12;
  MessageGatherer gatherer;
  for (const Bytes& message : gatherer.Add(std::span(data + 2, size - 2))) {
    Check(message.size() <= MessageGatherer::kLongest + 1);
    const Bytes answer = Unstuff(message);
    Check(answer.size() <= message.size());
    SumMatches(answer);
    const int next = CheckWriteAnswer(state, answer, {data[0], data[1]}, keys);
    Check(next == kRefused || next == kPairDone || (next >= 1 && next <= 9));
    if (const auto read = ParseReadAnswer(answer, data[1], keys)) {
      Check(read->upperKeys.empty() || read->upperKeys.size() == static_cast<std::size_t>(keys));
      Check(read->lowerKeys.empty() || read->lowerKeys.size() == static_cast<std::size_t>(keys));
    }
  }
  return 0;
}
