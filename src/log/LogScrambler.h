#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "log/LogRandom.h"
#include "platform/Clock.h"

namespace inkbridge {

// How a log record is scrambled before it goes into the file, so that the log is read with the
// viewer rather than opened in a browser: the end marker "ZVOW" is appended, a fill character "H"
// is put in at index 19 (appended when the record is shorter), and every byte at index i is
// raised by a shift k (1 to 20, drawn per record) plus i mod 23. LogDecoder undoes it.
class LogScrambler {
 public:
  static constexpr std::string_view kEndMarker = "ZVOW";
  static constexpr char kFill = 'H';
  static constexpr std::size_t kFillIndex = 19;
  static constexpr std::size_t kIndexCycle = 23;
  static constexpr int kMaxShift = 20;

  static std::string Scramble(std::string_view record, int shift);

  // k = (random mod 20) + 1; an even k reseeds the generator from the clock's seconds and is
  // replaced by (random mod 12) + 1.
  static int ChooseShift(LogRandom& random, const Clock& clock);

  // Text from callers goes into a record through this: the end marker inside a text would end
  // the record early for any reader, so its last letter is written as the character reference
  // "&#87;", which a browser shows as the same "W".
  static std::string EscapeMarker(std::string_view text);
  // The reverse, for showing records as plain text.
  static std::string UnescapeMarker(std::string_view text);
};

}  // namespace inkbridge
