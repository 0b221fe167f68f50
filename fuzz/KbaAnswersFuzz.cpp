// Fuzz target for what a KBA console sends back: any bytes as an ARCNET answer or a TCP answer
// stream, for any key count, must be read without a crash, and every unit record found must lie
// within the bytes and name one of the twelve units.
#include <cstddef>
#include <cstdint>
#include <span>

#include "network/KbaFrames.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the key count, as the configuration would (0..100 and beyond).
  const int keyCount = data[0] % 128;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);

  const inkbridge::KbaUnitKeys answer = inkbridge::KbaFrames::ParseArcnetAnswer(bytes, keyCount);
  if (!answer.keys.empty()) Check(answer.keys.size() == static_cast<std::size_t>(keyCount));
  if (answer.unit >= 0 && answer.unit < inkbridge::KbaFrames::kUnits) {
    Check(answer.keys.size() == static_cast<std::size_t>(keyCount));
  }

  const auto records = inkbridge::KbaFrames::ParseTcpStream(bytes, keyCount);
  Check(records.size() * (11 + 2 * static_cast<std::size_t>(keyCount)) <= bytes.size());
  for (const inkbridge::KbaUnitKeys& record : records) {
    Check(record.unit >= 0 && record.unit < inkbridge::KbaFrames::kUnits);
    Check(record.keys.size() == static_cast<std::size_t>(keyCount));
  }
  return 0;
}
