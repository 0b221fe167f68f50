#include "log/LogDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "log/ActivityLog.h"
#include "log/LogScrambler.h"

namespace inkbridge {

namespace {

constexpr std::string_view kCloseSpan = "</span></BR>";
constexpr std::string_view kLineBreak = "</BR>";
constexpr std::string_view kTimestamp = "####-##-## ##:##:##";  // '#' stands for a digit

// How the records that carry a time begin.
constexpr std::array<std::string_view, 4> kTimedStarts = {
    "####-##-## ##:##:##",
    "Log end at ####-##-## ##:##:##",
    "</span></BR>####-##-## ##:##:##",
    "</span></BR>Log end at ####-##-## ##:##:##",
};

constexpr std::array<std::string_view, 5> kColourTags = {
    "<span style='color:red'>",  "<span style='color:blue'>",  "<span style='color:green'>",
    "<span style='color:gray'>", "<span style='color:black'>",
};

enum class Outcome { kRecord, kNeedMore, kNotARecord };

struct Attempt {
  Outcome outcome = Outcome::kNotARecord;
  LogRecord record;
};

constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsUpperHex(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F');
}

// Compares text with a pattern as far as both go; '#' in the pattern is any digit.
bool MatchesSoFar(std::string_view text, std::string_view pattern) {
  const std::size_t n = std::min(text.size(), pattern.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (pattern[i] == '#' ? !IsDigit(text[i]) : text[i] != pattern[i]) return false;
  }
  return true;
}

enum class Start { kComplete, kSoFar, kNo };

Start MatchTimedStart(std::string_view text) {
  bool soFar = false;
  for (std::string_view pattern : kTimedStarts) {
    if (!MatchesSoFar(text, pattern)) continue;
    if (text.size() >= pattern.size()) return Start::kComplete;
    soFar = true;
  }
  return soFar ? Start::kSoFar : Start::kNo;
}

constexpr bool MayBeginARecord(char c) {
  return c == ' ' || c == 'Z' || c == '<' || c == 'L' || IsDigit(c);
}

// For each first byte, the shifts (as bits 1 to 20) under which it is a character a record can
// begin with, so that most positions of damaged input are passed over at a glance.
constexpr std::array<std::uint32_t, 256> MakeShiftsForFirstByte() {
  std::array<std::uint32_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (int shift = 1; shift <= LogScrambler::kMaxShift; ++shift) {
      if (MayBeginARecord(static_cast<char>((byte - static_cast<unsigned>(shift)) & 0xFFu))) {
        table[byte] |= 1u << shift;
      }
    }
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kShiftsForFirstByte = MakeShiftsForFirstByte();

// Reads records out of one buffer. Where the text of a record may run, the end marker is looked
// for in the stream of bytes decoded with the record's shift; that stream is the same for every
// start with the same shift and the same position in the cycle of 23, so what one search found
// (or did not find) serves the later ones, and damaged input that begins many records and ends
// none still costs one pass per stream instead of one pass per start.
class Reader {
 public:
  explicit Reader(std::string_view buffer) : buffer_(buffer) {}

  Attempt ParseAt(std::size_t start) {
    Attempt best;
    if (start >= buffer_.size()) {
      best.outcome = Outcome::kNeedMore;
      return best;
    }
    const std::uint32_t shifts = kShiftsForFirstByte[static_cast<unsigned char>(buffer_[start])];
    for (int shift = 1; shift <= LogScrambler::kMaxShift; ++shift) {
      if ((shifts & (1u << shift)) == 0) continue;
      Attempt attempt = TryShift(start, shift);
      if (attempt.outcome == Outcome::kRecord) return attempt;
      if (attempt.outcome == Outcome::kNeedMore) best.outcome = Outcome::kNeedMore;
    }
    return best;
  }

  // The first position from `from` on where a whole record starts (or, with acceptUnfinished,
  // one that may still become a record as the buffer grows); the buffer's size when none does.
  std::size_t FindNextStart(std::size_t from, bool acceptUnfinished) {
    for (std::size_t pos = from; pos < buffer_.size(); ++pos) {
      Outcome outcome = ParseAt(pos).outcome;
      if (outcome == Outcome::kRecord) return pos;
      if (acceptUnfinished && outcome == Outcome::kNeedMore) return pos;
    }
    return buffer_.size();
  }

 private:
  static constexpr std::size_t kNone = std::string_view::npos;

  // What is known of one decoded stream: the first marker at or after searchedFrom begins at
  // markerAt (kNone: there is none in the buffer).
  struct Search {
    std::size_t searchedFrom = kNone;
    std::size_t markerAt = kNone;
  };

  char Decoded(std::size_t start, int shift, std::size_t at) const {
    return static_cast<char>(static_cast<unsigned char>(buffer_[at]) -
                             static_cast<unsigned>(shift) -
                             static_cast<unsigned>((at - start) % LogScrambler::kIndexCycle));
  }

  std::size_t ScanForMarker(std::size_t start, int shift, std::size_t from, std::size_t to) const {
    const std::string_view marker = LogScrambler::kEndMarker;
    const std::size_t last =
        std::min(to, buffer_.size() - std::min(buffer_.size(), marker.size() - 1));
    std::size_t cycle = (from - start) % LogScrambler::kIndexCycle;
    for (std::size_t at = from; at < last; ++at) {
      const auto first = static_cast<unsigned char>(static_cast<unsigned char>(buffer_[at]) -
                                                    static_cast<unsigned>(shift) - cycle);
      if (++cycle == LogScrambler::kIndexCycle) cycle = 0;
      if (first != static_cast<unsigned char>(marker[0])) continue;
      std::size_t k = 1;
      while (k < marker.size() && Decoded(start, shift, at + k) == marker[k]) ++k;
      if (k == marker.size()) return at;
    }
    return kNone;
  }

  // Where the first end marker at or after `from` begins, in the stream of a record at start.
  std::size_t FindMarker(std::size_t start, int shift, std::size_t from) {
    Search& known = searches_[(start % LogScrambler::kIndexCycle) * LogScrambler::kMaxShift +
                              static_cast<std::size_t>(shift - 1)];
    const bool knownCovers = known.searchedFrom != kNone && known.searchedFrom <= from &&
                             (known.markerAt == kNone || from <= known.markerAt);
    if (knownCovers) return known.markerAt;
    std::size_t found;
    if (known.searchedFrom != kNone && from < known.searchedFrom) {
      // Only the part before the earlier search is new.
      found = ScanForMarker(start, shift, from, known.searchedFrom);
      if (found == kNone) found = known.markerAt;
    } else {
      found = ScanForMarker(start, shift, from, buffer_.size());
    }
    known.searchedFrom = from;
    known.markerAt = found;
    return found;
  }

  // Tries to read one record at start with the given shift.
  Attempt TryShift(std::size_t start, int shift) {
    const std::size_t available = buffer_.size() - start;
    auto plain = [&](std::size_t i) { return Decoded(start, shift, start + i); };
    Attempt attempt;
    if (available == 0) {
      attempt.outcome = Outcome::kNeedMore;
      return attempt;
    }
    const char first = plain(0);
    if (!MayBeginARecord(first)) return attempt;
    const bool frameContinuation = first == ' ' || first == 'Z';

    const std::string_view marker = LogScrambler::kEndMarker;
    std::string text;  // the record with its end marker, without the fill character
    bool startSeen = frameContinuation;
    std::size_t markerAt = kNone;  // a frame continuation has nothing but hex before it
    for (std::size_t i = 0;; ++i) {
      if (i >= available) {
        attempt.outcome = Outcome::kNeedMore;
        return attempt;
      }
      if (!frameContinuation && startSeen && i > LogScrambler::kFillIndex) {
        // The time has been read and the fill is behind us: the text runs up to the marker.
        const std::size_t found = FindMarker(start, shift, start + i);
        if (found == kNone) {
          attempt.outcome = Outcome::kNeedMore;
          return attempt;
        }
        for (std::size_t at = start + i; at < found; ++at)
          text.push_back(Decoded(start, shift, at));
        attempt.outcome = Outcome::kRecord;
        attempt.record.html = std::move(text);
        attempt.record.offset = start;
        attempt.record.size = found + marker.size() - start;
        attempt.record.shift = shift;
        return attempt;
      }
      const char c = plain(i);
      if (i == LogScrambler::kFillIndex) {
        if (c != LogScrambler::kFill) return attempt;
        continue;
      }
      const std::size_t j = text.size();
      text.push_back(c);
      if (frameContinuation) {
        if (markerAt != kNone) {
          if (c != marker[j - markerAt]) return attempt;
        } else if (j % 3 == 0) {
          if (c == marker[0]) {
            markerAt = j;
          } else if (c != ' ') {
            return attempt;
          }
        } else if (!IsUpperHex(c)) {
          return attempt;
        }
        if (markerAt == kNone || j + 1 - markerAt < marker.size()) continue;
        // A record shorter than the fill index has its fill character right after the marker.
        const std::size_t length = text.size();
        if (length <= LogScrambler::kFillIndex) {
          if (length >= available) {
            attempt.outcome = Outcome::kNeedMore;
            return attempt;
          }
          if (plain(length) != LogScrambler::kFill) return attempt;
        }
        text.resize(length - marker.size());
        attempt.outcome = Outcome::kRecord;
        attempt.record.html = std::move(text);
        attempt.record.offset = start;
        attempt.record.size = length + 1;
        attempt.record.shift = shift;
        return attempt;
      }
      if (!startSeen) {
        Start s = MatchTimedStart(text);
        if (s == Start::kNo) return attempt;
        startSeen = s == Start::kComplete;
      }
    }
  }

  std::string_view buffer_;
  std::array<Search, LogScrambler::kIndexCycle * LogScrambler::kMaxShift> searches_{};
};

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t pos = text.find(from); pos != std::string::npos;
       pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

}  // namespace

LogDecodeResult LogDecoder::Decode(std::string_view buffer, bool atEnd) {
  LogDecodeResult result;
  Reader reader(buffer);
  std::size_t pos = 0;
  while (pos < buffer.size()) {
    Attempt here = reader.ParseAt(pos);
    if (here.outcome == Outcome::kRecord) {
      pos += here.record.size;
      result.records.push_back(std::move(here.record));
      continue;
    }
    std::size_t next;
    if (!atEnd && here.outcome == Outcome::kNeedMore) {
      // Most likely the record being written right now. Only a whole record behind it shows that
      // this one was abandoned (the program ended while writing it).
      next = reader.FindNextStart(pos + 1, false);
      if (next == buffer.size()) break;
    } else {
      next = reader.FindNextStart(pos + 1, !atEnd);
    }
    result.skipped += next - pos;
    pos = next;
  }
  result.consumed = pos;
  return result;
}

std::string LogDecoder::PlainText(std::string_view html) {
  std::string text(html);
  if (text.starts_with(kCloseSpan)) text.erase(0, kCloseSpan.size());
  for (std::string_view tag : kColourTags) ReplaceAll(text, tag, "");
  if (text.ends_with(kLineBreak)) text.resize(text.size() - kLineBreak.size());
  for (std::size_t pos = text.find(kLineBreak); pos != std::string::npos;
       pos = text.find(kLineBreak, pos)) {
    const bool blankFollows =
        pos + kLineBreak.size() < text.size() && text[pos + kLineBreak.size()] == ' ';
    text.replace(pos, kLineBreak.size(), blankFollows ? "" : " ");
  }
  // The logger puts the text right behind the time; a frame's hex begins with its own blank.
  if (text.size() > kTimestamp.size() && MatchesSoFar(text, kTimestamp)) {
    std::size_t after = kTimestamp.size();
    if (MatchesSoFar(std::string_view(text).substr(after), ":####") && text.size() >= after + 5) {
      after += 5;
    }
    if (after < text.size() && text[after] != ' ') text.insert(after, " ");
  }
  text = LogScrambler::UnescapeMarker(text);
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

int LogDecoder::ColourAfter(std::string_view html, int colourBefore) {
  constexpr std::string_view kOpen = "<span style='color:";
  const std::size_t at = html.rfind(kOpen);
  if (at == std::string_view::npos) return colourBefore;
  std::string_view name = html.substr(at + kOpen.size());
  name = name.substr(0, name.find('\''));
  for (int colour : {1, 2, 3, 4}) {
    if (name == ActivityLog::ColourName(colour)) return colour;
  }
  return 0;
}

}  // namespace inkbridge
