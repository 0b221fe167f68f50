#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace inkbridge {

// One record of the activity log, as the logger built it before scrambling.
struct LogRecord {
  std::string html;
  std::size_t offset = 0;  // where its scrambled bytes begin in the decoded buffer
  std::size_t size = 0;    // how many scrambled bytes it took
  int shift = 0;           // the shift k it was scrambled with
};

struct LogDecodeResult {
  std::vector<LogRecord> records;
  // Bytes from the front of the buffer that are done with: records and skipped bytes. The rest is
  // the beginning of a record still being written; hand it in again with what follows.
  std::size_t consumed = 0;
  // Bytes that belong to no whole record: a record cut short by a crash, or damage.
  std::size_t skipped = 0;
};

// Reads the scrambled activity log back into its records. The shift of each record is found from
// the way every record the logger writes begins: a frame continuation (" " and two hexadecimal
// digits, or nothing), a timestamp, the rotation header "Log end at ", or "</span></BR>" before
// either of the last two; the record ends at the first end marker under that shift, and the fill
// character must sit where the scrambling put it. Pure functions over a buffer.
class LogDecoder {
 public:
  // atEnd: the buffer holds all there is, so a record cut off at its end is skipped; otherwise
  // that record is left unconsumed for the next call.
  static LogDecodeResult Decode(std::string_view buffer, bool atEnd);

  // A record as one line of plain text: the logger's colour spans and line breaks removed (a break
  // inside the record becomes a blank), a blank after the timestamp, line ends inside a text turned
  // into blanks, and the escaped end marker shown as the caller wrote it.
  static std::string PlainText(std::string_view html);

  // The logger's colour (1 red, 2 blue, 3 green, 4 gray, 0 black) in force after a record: the
  // colour its last span opens, or colourBefore when it opens none (it goes on in that colour).
  static int ColourAfter(std::string_view html, int colourBefore);
};

}  // namespace inkbridge
