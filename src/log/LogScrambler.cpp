/*
 * Scrambles log records by appending the end marker, inserting a fill character and raising each
 * byte by a shift plus its index mod 23. It also picks the shift for each record, and swaps the
 * end marker for its escaped form and back with a plain find-and-replace.
 */
#include "log/LogScrambler.h"

namespace inkbridge {

namespace {

constexpr std::string_view kEscapedMarker = "ZVO&#87;";

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (;;) {
    std::size_t found = text.find(from, start);
    if (found == std::string_view::npos) break;
    out.append(text.substr(start, found - start));
    out.append(to);
    start = found + from.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace

std::string LogScrambler::Scramble(std::string_view record, int shift) {
  std::string out(record);
  out.append(kEndMarker);
  // The fill lands at index 19 whenever the text has 19 bytes or more; a shorter text gets it at
  // its end.
  if (out.size() < kFillIndex + 1) {
    out.push_back(kFill);
  } else {
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(kFillIndex), kFill);
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned sum = static_cast<unsigned char>(out[i]) + static_cast<unsigned>(shift) +
                         static_cast<unsigned>(i % kIndexCycle);
    // Sums wrap mod 256: byte 250 with shift 5 at index 3 becomes 2.
    out[i] = static_cast<char>(sum & 0xFFu);
  }
  return out;
}

int LogScrambler::ChooseShift(LogRandom& random, const Clock& clock) {
  int shift = static_cast<int>(random.Next() % 20u) + 1;
  if (shift % 2 == 0) {
    random.Seed(static_cast<std::uint32_t>(clock.NowSeconds()));
    shift = static_cast<int>(random.Next() % 12u) + 1;
  }
  return shift;
}

std::string LogScrambler::EscapeMarker(std::string_view text) {
  return ReplaceAll(text, kEndMarker, kEscapedMarker);
}

std::string LogScrambler::UnescapeMarker(std::string_view text) {
  return ReplaceAll(text, kEscapedMarker, kEndMarker);
}

}  // namespace inkbridge
