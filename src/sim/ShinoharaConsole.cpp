/*
 * Simulates the Shinohara console on an ASCII line. Receive gathers seven-bit characters up to
 * each CR, and TakeFrame checks the frame and acts on it. Answer queues a reply with the time it
 * is due, and TakeOutput releases it once the clock reaches that time. Written words are kept per
 * address in blocks_, which UnitKeys and Selection read back, and the faults decide whether a
 * frame is heard, refused or answered late.
 */
#include "sim/ShinoharaConsole.h"

#include <algorithm>
#include <cctype>

namespace inkbridge {

namespace {

constexpr std::size_t kMostPending = 4096;  // a line of noise without CR is dropped

// The console's own check: XOR of every character before the check sum, two hex digits.
std::string CheckSum(std::string_view characters) {
  unsigned sum = 0;
  for (char c : characters) sum ^= static_cast<unsigned char>(c);
  const char* hex = "0123456789ABCDEF";
  return {hex[(sum >> 4) & 0x0F], hex[sum & 0x0F]};
}

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

void ShinoharaConsole::Receive(std::span<const std::uint8_t> bytes) {
  if (faults_.silent) return;
  for (std::uint8_t byte : bytes) {
    const char c = static_cast<char>(byte & 0x7F);  // seven data bits on the line
    if (c == '\r') {
      TakeFrame(pending_);
      pending_.clear();
    } else if (pending_.size() < kMostPending) {
      pending_ += c;
    } else {
      pending_.clear();
    }
  }
}

void ShinoharaConsole::TakeFrame(const std::string& frame) {
  // Anything before the first '@' is dropped as noise. A frame with no '@' at all is ignored and
  // not counted.
  const auto at = frame.find('@');
  if (at == std::string::npos) return;
  const std::string text = frame.substr(at);
  ++framesTaken_;
  if (text == "@**") {
    ++initialisations_;
    return;
  }
  // '@' unit(2) header(2) data FCS(2) '*'
  if (text.size() < 8 || text.back() != '*') return;
  const std::string header = text.substr(3, 2);
  // body is the frame without its check sum and '*', which is the text the sum covers. For
  // example, "@00WD30010005xx*" gives header "WD" and body "@00WD30010005".
  const std::string body = text.substr(0, text.size() - 3);
  if (text.substr(text.size() - 3, 2) != CheckSum(body)) {
    ++fcsErrors_;
    Answer(header, "13");
    return;
  }
  const std::string data = body.substr(5);
  if (header == "RD") {
    Answer(header, "00", "0000");
    return;
  }
  // Data must be a four-digit address followed by whole four-digit words. Any other header, or
  // data of the wrong shape, gets end code "14".
  if (header != "WD" || data.size() < 4 || data.size() % 4 != 0 || !AllDigits(data)) {
    Answer(header.empty() ? "WD" : header, "14");  // a frame the console cannot take
    return;
  }
  const int address = std::stoi(data.substr(0, 4));
  const std::string words = data.substr(4);
  const bool start = address == 3001;
  // Refusals come before StoreWords, so a refused write leaves memory unchanged and is not counted
  // as a start.
  if (faults_.refuseAll || (start && faults_.refuseStart)) {
    Answer(header, "13");
    return;
  }
  StoreWords(address, words);
  if (address == 3207) selection_ = words;
  if (start) ++transfersStarted_;
  Answer(header, "00");
}

void ShinoharaConsole::StoreWords(int address, const std::string& digits) {
  // Each write replaces the whole block at its address. For example, digits "00120034" store {12,
  // 34} and drop any longer block written before.
  std::vector<int>& block = blocks_[address];
  block.clear();
  for (std::size_t i = 0; i + 4 <= digits.size(); i += 4)
    block.push_back(std::stoi(digits.substr(i, 4)));
}

void ShinoharaConsole::Answer(const std::string& header, const std::string& endCode,
                              const std::string& data) {
  const std::string body = "@00" + header + endCode + data;
  replies_.push_back({clock_.SteadyMs() + faults_.answerDelayMs, body + CheckSum(body) + "*\r"});
}

std::vector<std::uint8_t> ShinoharaConsole::TakeOutput() {
  std::vector<std::uint8_t> out;
  const std::int64_t now = clock_.SteadyMs();
  // Replies leave in queue order, stopping at the first one that is not yet due.
  while (!replies_.empty() && replies_.front().dueMs <= now) {
    out.insert(out.end(), replies_.front().text.begin(), replies_.front().text.end());
    replies_.pop_front();
  }
  return out;
}

std::optional<std::int64_t> ShinoharaConsole::NextOutputMs() const {
  if (replies_.empty()) return std::nullopt;
  return replies_.front().dueMs;
}

std::vector<int> ShinoharaConsole::UnitKeys(int unitIndex) const {
  // Unit 0 is kept at 3248 and unit 2 at 3248 + 48 = 3296.
  const auto it = blocks_.find(3248 + 24 * unitIndex);
  return it == blocks_.end() ? std::vector<int>{} : it->second;
}

}  // namespace inkbridge
