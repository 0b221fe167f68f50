#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

namespace inkbridge {

// The text-file helpers every reader and writer uses around the XML model.
class TextFile {
 public:
  // Waits 50 ms (the suite may still be finishing the file), then reads the whole file. Empty text
  // when the file cannot be opened, is read-only, is still held open for writing by another process
  // (as far as the system can tell), or a read fails.
  static std::string ReadWholeFile(std::string_view path, Clock& clock = Clock::System());

  // Writes text to path through a ".sil" temporary beside it (the name up to the last '.', unless
  // that '.' comes first, plus ".sil"), which then replaces the target in one step. Returns 1 on
  // success; 0 when anything failed, and then the old target is untouched and no temporary is left.
  static int WriteFileViaTemp(std::string_view path, std::string_view text);

  // The name of the temporary WriteFileViaTemp uses for path.
  static std::string TemporaryName(std::string_view path);
};

// The pieces between occurrences of separator, each trimmed of white space, in order. Empty pieces
// stay; an empty text gives one empty piece.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);

// "1,2, 3" as numbers, as the settings list unit and node ids; an entry that is no number counts
// as 0, which no console uses. A blank text gives no numbers.
std::vector<int> NumberList(std::string_view text);

}  // namespace inkbridge
