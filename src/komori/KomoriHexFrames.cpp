#include "komori/KomoriHexFrames.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "komori/KomoriChecks.h"

namespace inkbridge {

namespace {

constexpr std::string_view kReadAnswerStart =
    "\x02"
    "F005000000";
constexpr std::string_view kHeaderAnswer =
    "\x02"
    "F003010000";
constexpr std::size_t kHeaderAnswerCompared = 10;
constexpr std::string_view kFrame3Answer =
    "\x02"
    "F00302C200";
constexpr std::size_t kTextField = 20;

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view text) {
  return bytes.size() >= text.size() &&
         std::equal(text.begin(), text.end(), bytes.begin(),
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// -1 for a character that is no hex digit.
int HexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A key's two characters, read as far as they are hex digits.
std::uint8_t KeyOf(std::uint8_t high, std::uint8_t low) {
  const int first = HexValue(high);
  if (first < 0) return 0;
  const int second = HexValue(low);
  return static_cast<std::uint8_t>(second < 0 ? first : first * 16 + second);
}

std::string HexOf(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t b : bytes) text += KomoriHexFrames::HexByte(b);
  return text;
}

// A text field of the job header: the text, then 0x00 up to 20 bytes.
void PutText(std::vector<std::uint8_t>& header, std::string_view text) {
  for (std::size_t i = 0; i < kTextField; ++i) {
    header.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
  }
}

void PutWords(std::vector<std::uint8_t>& header, std::array<int, 8> words) {
  for (int word : words) {
    header.push_back(static_cast<std::uint8_t>(word & 0xFF));
    header.push_back(static_cast<std::uint8_t>((word >> 8) & 0xFF));
  }
}

// STX, the text, ETX and the frame check.
KomoriHexFrames::Bytes Framed(std::string_view text) {
  KomoriHexFrames::Bytes frame;
  frame.reserve(text.size() + 4);
  frame.push_back(KomoriHexFrames::kStx);
  for (char c : text) frame.push_back(static_cast<std::uint8_t>(c));
  frame.push_back(KomoriHexFrames::kEtx);
  KomoriChecks::AppendHexFrameCheck(frame);
  return frame;
}

}  // namespace

std::string KomoriHexFrames::HexByte(int value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
}

KomoriHexFrames::Bytes KomoriHexFrames::Request(std::string_view route, bool write,
                                                std::string_view command, int address,
                                                int wordCount, std::string_view data) {
  std::string text;
  text += route;
  text += "FFFF";
  text += write ? "01" : "00";
  text += "00";
  text += command;
  text += HexByte(address) + HexByte(address >> 8);
  // Only the low byte of the count goes out: 9 units of 29 words are sent as "05".
  text += HexByte(wordCount) + "00";
  text += data;
  return Framed(text);
}

KomoriHexFrames::Bytes KomoriHexFrames::Announce(int units) {
  if (units <= 0) return {};
  return Request(kRoute, false, "20", 0x0000, units * kWordsPerUnit);
}

KomoriHexFrames::Bytes KomoriHexFrames::ReadSide(bool back, int units, std::string_view route) {
  if (units <= 0) return {};
  return Request(route, false, "22", back ? kBackAddress : kFrontAddress, units * kWordsPerUnit);
}

KomoriHexFrames::Bytes KomoriHexFrames::WriteHeader(std::string_view command,
                                                    std::string_view headerText,
                                                    std::string_view route) {
  return Request(route, true, command, 0x0000, kHeaderWords, headerText);
}

KomoriHexFrames::Bytes KomoriHexFrames::WriteUnits(std::string_view command, int address, int units,
                                                   std::string_view blocks,
                                                   std::string_view route) {
  if (units <= 0) return {};
  return Request(route, true, command, address, units * kWordsPerUnit, blocks);
}

KomoriHexFrames::Bytes KomoriHexFrames::Frame3(std::string_view route) {
  // Not in the request layout: flag "02", command "C2", one word of data "FFFF".
  std::string text(route);
  text += "FFFF02C20000000100FFFF";
  return Framed(text);
}

KomoriHexFrames::Bytes KomoriHexFrames::Closing() {
  return Request(kRoute, false, "21", kBackAddress, kWordsPerUnit);
}

KomoriHexFrames::Bytes KomoriHexFrames::FamilyBRequest(FamilyB request, int allUnits) {
  switch (request) {
    case FamilyB::kStatus:
      return Request(kRoute, false, "25", 0x0000, 0x94);
    case FamilyB::kControl:
      return Request(kRoute, false, "30", 0x0000, 0x40);
    case FamilyB::kHeader:
      return Request(kRoute, false, "22", 0x0000, kHeaderWords);
    case FamilyB::kUnits:
      return Request(kRoute, false, "22", kFrontAddress, allUnits * kWordsPerUnit);
  }
  return {};
}

KomoriHexFrames::Bytes KomoriHexFrames::FamilyCRequest(int number, int frontUnits, int backUnits) {
  switch (number) {
    case 0:
      return Request("0009", false, "02", 0x0084, 0x0C);
    case 1:
      return Request(kRouteC, false, "02", 0x0010, 0x50);
    // The unit areas are read as family A reads them, on the console's own route and command.
    case 2:
      if (frontUnits <= 0) return {};
      return Request(kRouteC, false, "02", kFrontAddress, frontUnits * kWordsPerUnit);
    case 3:
      if (backUnits <= 0) return {};
      return Request(kRouteC, false, "02", kBackAddress, backUnits * kWordsPerUnit);
    default:
      return {};
  }
}

// The console keeps a job header in the first 28 words of its memory and acknowledges the header
// frame ("F003010000") before it takes any unit block, so a write cannot go without one. The
// suite's job files carry nothing in the console's own header format (a job number and a job
// name, each 20 bytes padded with 0x00, then eight little-endian words of console settings), so
// every write sends a fixed header that the consoles of each family are known to take: family A
// by its front unit count, family B its own. The bytes are not placeholders to be tidied: the
// console stores them as they come (the header read gives them back), so a changed text or word
// is a different header on the press, and a console that does not take it refuses the write.
std::string KomoriHexFrames::JobHeaderText(HeaderKind kind, int frontUnits) {
  std::vector<std::uint8_t> header;
  if (kind == HeaderKind::kFamilyB) {
    PutText(header, "748316VERSO001");
    PutText(header, "JOB");
    PutWords(header, {5, 34, 38, 38, 10, 30, 50, 70});
  } else if (frontUnits == 4) {
    PutText(header, "38489");
    PutText(header, "10-BRISTOL0CADERNO 2");
    PutWords(header, {4, 30, 31, 40, 31, 30, 50, 70});
  } else {
    PutText(header, "38534");
    PutText(header, "COLVANE");
    PutWords(header, {5, 30, 38, 38, 99, 30, 50, 99});
  }
  return HexOf(header);
}

std::string KomoriHexFrames::UnitBlockText(const KomoriUnitRecord& unit, int keysPerUnit) {
  std::string block(kBlockChars, '0');
  if (unit.active) {
    const std::size_t keys =
        std::min<std::size_t>({unit.keys.size(), static_cast<std::size_t>(std::max(keysPerUnit, 0)),
                               static_cast<std::size_t>(kKeyChars / 2)});
    for (std::size_t k = 0; k < keys; ++k) block.replace(2 * k, 2, HexByte(unit.keys[k]));
  }
  int sweep = 0;
  std::from_chars(unit.inkSweep.data(), unit.inkSweep.data() + unit.inkSweep.size(), sweep);
  const std::string sweepText = HexByte(std::clamp(sweep * 2, 0, 0xFF));
  block.replace(kKeyChars, 2, sweepText);
  if (unit.tail.size() == static_cast<std::size_t>(kTailChars)) {
    std::copy(unit.tail.begin(), unit.tail.end(), block.begin() + kKeyChars + 2);
  }
  return block;
}

bool KomoriHexFrames::IsHeaderAnswer(std::span<const std::uint8_t> answer) {
  return answer.size() >= kHeaderAnswerCompared &&
         StartsWith(answer, kHeaderAnswer.substr(0, kHeaderAnswerCompared));
}

bool KomoriHexFrames::IsFrame3Answer(std::span<const std::uint8_t> answer) {
  return StartsWith(answer, kFrame3Answer);
}

bool KomoriHexFrames::IsControlAnswer(std::span<const std::uint8_t> answer, int expectedCount) {
  const std::string count = HexByte(expectedCount);
  return StartsWith(answer, kReadAnswerStart) && answer.size() >= kAnswerHead &&
         answer[11] == static_cast<std::uint8_t>(count[0]) &&
         answer[12] == static_cast<std::uint8_t>(count[1]);
}

bool KomoriHexFrames::ParseReadAnswer(std::span<const std::uint8_t> answer, int units,
                                      int keysPerUnit, std::optional<int> expectedCount,
                                      bool tailsOnly, std::span<KomoriUnitRecord> records) {
  if (units <= 0 || static_cast<std::size_t>(units) > records.size()) return false;
  if (!StartsWith(answer, kReadAnswerStart)) return false;
  if (answer.size() < static_cast<std::size_t>(units) * kBlockChars + kAnswerHead) return false;
  if (expectedCount && !IsControlAnswer(answer, *expectedCount)) return false;
  const std::size_t keys =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(keysPerUnit, 0)), kKeyChars / 2);
  for (int u = 0; u < units; ++u) {
    const auto block =
        answer.subspan(kAnswerHead + static_cast<std::size_t>(u) * kBlockChars, kBlockChars);
    KomoriUnitRecord& record = records[static_cast<std::size_t>(u)];
    record.tail.assign(block.begin() + kKeyChars + 2, block.end());
    if (tailsOnly) continue;
    record.keys.clear();
    for (std::size_t k = 0; k < keys; ++k)
      record.keys.push_back(KeyOf(block[2 * k], block[2 * k + 1]));
    const int sweep =
        std::max(HexValue(block[kKeyChars]), 0) * 16 + std::max(HexValue(block[kKeyChars + 1]), 0);
    record.inkSweep = std::to_string(sweep / 2);
  }
  return true;
}

}  // namespace inkbridge
