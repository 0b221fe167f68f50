/*
 * Builds logs from random records, scrambles each with a random shift, and checks that
 * LogDecoder::Decode returns every record exactly. It also checks decoding when the bytes arrive
 * in pieces, and that damaged bytes cost only the damaged record. RecordMaker and MakeLog draw
 * from one generator, so a seed fixes both the records and their shifts. The last tests check
 * PlainText and the colour ColourAfter reports after a record.
 */
#include "log/LogDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "log/LogScrambler.h"

namespace inkbridge {
namespace {

// Makes records of every shape the logger writes, with texts full of the pieces that could
// confuse a reader: the end marker, the fill letter, the logger's own tags, timestamps, hex.
class RecordMaker {
 public:
  explicit RecordMaker(unsigned seed) : rng_(seed) {}

  std::string Next() {
    // Five shapes: a short text, a long text, a stamped frame, a frame that continues the line,
    // and a very short text.
    switch (Pick(5)) {
      case 0:
        return Text(Pick(120));
      case 1:
        return Text(1000 + Pick(4000));
      case 2: {
        std::string r = Start(true) + Span();
        return r + Hex(Pick(60));
      }
      case 3:
        // One in three continuing frames is empty, giving empty records.
        return Hex(Pick(3) == 0 ? 0 : Pick(40));  // a frame that continues the line
      default:
        return Text(Pick(25));
    }
  }

  // Shifts run from 1 to kMaxShift inclusive.
  int Shift() { return 1 + static_cast<int>(Pick(LogScrambler::kMaxShift)); }
  // Guards n == 0, where modulo would be undefined. Otherwise returns 0 to n - 1.
  std::size_t Pick(std::size_t n) { return n == 0 ? 0 : rng_() % n; }

 private:
  std::string Text(std::size_t length) {
    std::string r = Start(false);
    if (Pick(3) != 0) r += Span();
    // The random words are escaped like the logger does, so the decoder sees only what the logger
    // could write.
    r += LogScrambler::EscapeMarker(Words(length));
    if (Pick(2) == 0) r += "</BR>";
    return r;
  }

  // "</span></BR>" when a colour span was open, then a timestamp or the rotation header.
  std::string Start(bool milliseconds) {
    std::string r = Pick(2) == 0 ? "</span></BR>" : "";
    char ts[64];
    // Years run from 1970 to 9999. Fields are not checked against the calendar, so the decoder
    // cannot rely on valid dates.
    std::snprintf(ts, sizeof ts, "%04zu-%02zu-%02zu %02zu:%02zu:%02zu", 1970 + Pick(8030),
                  1 + Pick(12), 1 + Pick(31), Pick(24), Pick(60), Pick(60));
    std::string stamp = ts;
    if (milliseconds) {
      // "%.4zu" pads the milliseconds to four digits, 0000 to 0999.
      std::snprintf(ts, sizeof ts, ":%.4zu", Pick(1000));
      stamp += ts;
    }
    // One stamp in six becomes the rotation header instead: the stamp, escaped words, then a
    // numbers line, each ending in "</BR>".
    if (Pick(6) != 0) return r + stamp;
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "LT - %d; Port1 - %d; Port2 - %d",
                  static_cast<int>(Pick(2000)) - 1000, static_cast<int>(Pick(300)),
                  static_cast<int>(Pick(300)));
    return r + "Log end at " + stamp + "    " + LogScrambler::EscapeMarker(Words(Pick(30))) +
           "</BR>" + numbers + "</BR>";
  }

  std::string Span() {
    static const char* const kNames[] = {"red", "blue", "green", "gray", "black"};
    return std::string("<span style='color:") + kNames[Pick(5)] + "'>";
  }

  std::string Hex(std::size_t bytes) {
    std::string r;
    for (std::size_t i = 0; i < bytes; ++i) {
      char b[4];
      std::snprintf(b, sizeof b, " %02zX", Pick(256));
      r += b;
    }
    return r;
  }

  std::string Words(std::size_t length) {
    static const char* const kPieces[] = {
        "ZVOW",
        "ZVO",
        "VOW",
        "Z",
        "W",
        "H",
        "HH",
        "</BR>",
        "</span></BR>",
        "<span style='color:red'>",
        "Log end at ",
        "2025-01-01 00:00:00",
        " 0A 1B",
        "\r\n",
        "ZVO&#87;",
        "Start LOOP application:",
        "unit 3",
        " ",
    };
    std::string r;
    // Pieces, raw bytes (NUL and high values included) and lowercase letters are appended until
    // the length is reached.
    while (r.size() < length) {
      switch (Pick(3)) {
        case 0:
          r += kPieces[Pick(std::size(kPieces))];
          break;
        case 1:
          r += static_cast<char>(Pick(256));
          break;
        default:
          r += static_cast<char>('a' + Pick(26));
      }
    }
    // Truncation can cut a piece midway; for example, length 3 after appending "</BR>" leaves
    // "</B".
    r.resize(length);
    return r;
  }

  std::mt19937 rng_;
};

struct Log {
  std::string bytes;
  std::vector<std::string> records;
};

Log MakeLog(unsigned seed, std::size_t count) {
  RecordMaker maker(seed);
  Log log;
  for (std::size_t i = 0; i < count; ++i) {
    log.records.push_back(maker.Next());
    // Each record gets its own shift, so a reader cannot assume one shift for the whole file.
    log.bytes += LogScrambler::Scramble(log.records.back(), maker.Shift());
  }
  return log;
}

std::vector<std::string> Htmls(const std::vector<LogRecord>& records) {
  std::vector<std::string> out;
  for (const LogRecord& r : records) out.push_back(r.html);
  return out;
}

TEST(LogDecoderTest, EveryRecordComesBackExactly) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const Log log = MakeLog(seed, 3000);
    // Decoded as complete, so every byte must be consumed and nothing skipped.
    const LogDecodeResult result = LogDecoder::Decode(log.bytes, true);
    EXPECT_EQ(result.skipped, 0u) << "seed " << seed;
    EXPECT_EQ(result.consumed, log.bytes.size());
    ASSERT_EQ(result.records.size(), log.records.size()) << "seed " << seed;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < log.records.size(); ++i) {
      const LogRecord& r = result.records[i];
      ASSERT_EQ(r.html, log.records[i]) << "seed " << seed << ", record " << i;
      // Records must follow each other with no gaps, each starting where the last one ended.
      ASSERT_EQ(r.offset, offset);
      // Scrambling the decoded text again with the reported shift must give back exactly the bytes
      // at the reported offset and size.
      ASSERT_EQ(LogScrambler::Scramble(r.html, r.shift), log.bytes.substr(r.offset, r.size));
      offset += r.size;
    }
  }
}

TEST(LogDecoderTest, PiecesArrivingOneAfterAnotherGiveTheSameRecords) {
  const Log log = MakeLog(7, 2000);
  std::mt19937 rng(11);
  std::string pending;
  std::vector<std::string> decoded;
  std::size_t skipped = 0;
  for (std::size_t pos = 0; pos < log.bytes.size();) {
    // Pieces are 1 to 700 bytes, cut anywhere, including inside a record.
    const std::size_t piece = std::min<std::size_t>(1 + rng() % 700, log.bytes.size() - pos);
    pending += log.bytes.substr(pos, piece);
    pos += piece;
    // Not at end: an unfinished record stays unconsumed and is kept in pending for the next piece.
    LogDecodeResult result = LogDecoder::Decode(pending, false);
    for (auto& html : Htmls(result.records)) decoded.push_back(html);
    skipped += result.skipped;
    pending.erase(0, result.consumed);
  }
  // Everything ends up consumed, so the last record is recognised as complete without being told
  // it is the end.
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(skipped, 0u);
  EXPECT_EQ(decoded, log.records);
}

TEST(LogDecoderTest, DamageLosesOnlyTheDamagedRecord) {
  const std::string a = "2025-03-04 06:06:07<span style='color:green'>Start LOOP application:</BR>";
  const std::string b = "</span></BR>2025-03-04 06:06:08:0123<span style='color:blue'> 01 02 4B";
  const std::string c = " 0A";
  const std::string sa = LogScrambler::Scramble(a, 3);
  const std::string sb = LogScrambler::Scramble(b, 12);
  const std::string sc = LogScrambler::Scramble(c, 19);

  struct Case {
    const char* what;
    std::string bytes;
    bool atEnd;
    std::vector<std::string> records;
    std::size_t skipped;
    std::size_t unconsumed;
  };
  const Case cases[] = {
      {"empty", "", true, {}, 0, 0},
      {"cut short in the middle", sa + sb.substr(0, 30) + sc + sb, true, {a, c, b}, 30, 0},
      {"cut short at the end", sa + sb.substr(0, 30), true, {a}, 30, 0},
      {"still being written", sa + sb.substr(0, 30), false, {a}, 0, 30},
      {"marker not complete yet", sa + sb.substr(0, sb.size() - 1), false, {a}, 0, sb.size() - 1},
      {"short record without its fill yet",
       sc.substr(0, sc.size() - 1),
       false,
       {},
       0,
       sc.size() - 1},
      {"garbage in front", std::string("\x01\x02garbage") + sa, true, {a}, 9, 0},
      {"garbage in front, more to come", std::string("\x01\x02garbage") + sa, false, {a}, 9, 0},
      {"a changed byte in the time",
       sa.substr(0, 4) + "\x7F" + sa.substr(5) + sc,
       true,
       {c},
       sa.size(),
       0},
      {"a changed fill character",
       sa.substr(0, 19) + "\x7F" + sa.substr(20) + sc,
       true,
       {c},
       sa.size(),
       0},
  };
  for (const Case& k : cases) {
    const LogDecodeResult result = LogDecoder::Decode(k.bytes, k.atEnd);
    EXPECT_EQ(Htmls(result.records), k.records) << k.what;
    EXPECT_EQ(result.skipped, k.skipped) << k.what;
    EXPECT_EQ(k.bytes.size() - result.consumed, k.unconsumed) << k.what;
  }
}

TEST(LogDecoderTest, PlainTextIsOneReadableLine) {
  struct Case {
    const char* html;
    const char* plain;
  };
  const Case cases[] = {
      {"2025-03-04 06:06:07<span style='color:green'>Start LOOP application:</BR>",
       "2025-03-04 06:06:07 Start LOOP application:"},
      {"2025-03-04 06:06:08KA</BR>", "2025-03-04 06:06:08 KA"},
      {"</span></BR>2025-03-04 06:06:08:0123<span style='color:blue'> 01 02 4B",
       "2025-03-04 06:06:08:0123 01 02 4B"},
      {" 0A FF", " 0A FF"},
      {"", ""},
      {"Log end at 2025-03-04 06:06:07     - v10.25.11.04</BR>LT - 15; Port1 - 1; Port2 - 2</BR>"
       "<span style='color:green'>Start LOOP application:</BR>",
       "Log end at 2025-03-04 06:06:07     - v10.25.11.04 LT - 15; Port1 - 1; Port2 - 2 Start "
       "LOOP application:"},
      {"Log end at 2025-03-04 06:06:07:0089     - v1</BR>LT - 1; Port1 - 2; Port2 - 3</BR>"
       "<span style='color:red'> 06",
       "Log end at 2025-03-04 06:06:07:0089     - v1 LT - 1; Port1 - 2; Port2 - 3 06"},
      {"2025-03-04 06:06:07<span style='color:red'>Handle f\xFCr 'COM1'\r\nVermutlich ZVO&#87;",
       "2025-03-04 06:06:07 Handle f\xFCr 'COM1'  Vermutlich ZVOW"},
      {"2025-03-04 06:06:07", "2025-03-04 06:06:07"},
  };
  // Spans and the leading "</span></BR>" vanish and each inner "</BR>" becomes a space; a text
  // gets a space after its stamp. "\r\n" turns into two spaces, the character reference back into
  // its character, and other bytes stay as they are.
  for (const Case& c : cases) EXPECT_EQ(LogDecoder::PlainText(c.html), c.plain) << c.html;
}

TEST(LogDecoderTest, ARecordGoesOnInTheColourBeforeItUnlessItOpensOne) {
  struct Case {
    const char* html;
    int before;
    int after;
  };
  // Each case's starting colour is the one the case before left. The span names show green as 3,
  // red as 1, blue as 2, gray as 4 and black as 0.
  const Case cases[] = {
      {"2026-03-15 14:05:09<span style='color:green'>Start LOOP application:</BR>", 0, 3},
      {"</span></BR>2026-03-15 14:05:09<span style='color:red'>failed</BR>", 3, 1},
      {"2026-03-15 14:05:09:0012<span style='color:blue'> 02 41</BR>", 1, 2},
      {" 03 0D", 2, 2},  // a frame going on: no span of its own
      {"2026-03-15 14:05:09<span style='color:gray'>KA</BR>", 0, 4},
      {"</span></BR>2026-03-15 14:05:09<span style='color:black'>new</BR>", 4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogDecoder::ColourAfter(c.html, c.before), c.after) << c.html;
  }
}

}  // namespace
}  // namespace inkbridge
