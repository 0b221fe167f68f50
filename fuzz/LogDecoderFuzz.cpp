// Fuzz target for the activity-log reader: any bytes, whole or cut anywhere, must be read without
// a crash, and every record it reports must be exactly the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "log/LogDecoder.h"
#include "log/LogScrambler.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckResult(std::string_view buffer, const inkbridge::LogDecodeResult& result, bool atEnd) {
  Check(result.consumed <= buffer.size());
  if (atEnd) Check(result.consumed == buffer.size());
  std::size_t covered = result.skipped;
  std::size_t last = 0;
  for (const inkbridge::LogRecord& record : result.records) {
    Check(record.offset >= last && record.offset + record.size <= result.consumed);
    Check(inkbridge::LogScrambler::Scramble(record.html, record.shift) ==
          buffer.substr(record.offset, record.size));
    last = record.offset + record.size;
    covered += record.size;
    (void)inkbridge::LogDecoder::PlainText(record.html);
  }
  Check(covered == result.consumed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view buffer(reinterpret_cast<const char*>(data), size);
  CheckResult(buffer, inkbridge::LogDecoder::Decode(buffer, true), true);
  CheckResult(buffer, inkbridge::LogDecoder::Decode(buffer, false), false);
  return 0;
}
