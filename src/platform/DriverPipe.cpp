/*
 * Splits raw pipe bytes into messages ended by "#", keeping unfinished text in the caller's
 * pending string from one call to the next.
 */
#include "platform/DriverPipe.h"

#include <utility>

namespace inkbridge {

namespace {

std::string Trimmed(std::string_view text) {
  // Only CR and LF are removed, and only at the two ends; spaces and inner line breaks are kept.
  auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
  while (!text.empty() && isBreak(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBreak(text.back())) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

std::vector<std::string> DriverPipe::TakeMessages(std::string& pending, std::string_view arrived) {
  std::vector<std::string> messages;
  auto keep = [&](std::string_view text) {
    std::string message = Trimmed(text);
    if (!message.empty()) messages.push_back(std::move(message));
  };
  for (char c : arrived) {
    if (c == kDelimiter) {
      keep(pending);
      pending.clear();
      continue;
    }
    pending += c;
    // Example: 1024 bytes without "#" are handed on as one piece. A "#" that follows them then
    // ends an empty message, which is skipped.
    if (pending.size() >= kBufferSize) {
      keep(pending);
      pending.clear();
    }
  }
  return messages;
}

}  // namespace inkbridge
