/*
 * Turns the action strings and key sequence of the settings into the receiver's text commands.
 * ActionSteps splits an action on "#" into items and each item on ";" into fields, reads the item
 * type from the second field with Number, and passes the fields to ClickStep or KeyStep. Those
 * build their commands through MoveTo and TypeKeys and read their pause through Pause. The command
 * formatters only append a suffix and check nothing. KeySequence uses the same Split but simply
 * drops empty parts.
 */
#include "devices/TouchscreenCommands.h"

#include <charconv>

namespace inkbridge::TouchscreenCommands {

namespace {

constexpr int kTypeClick = 1;
constexpr int kTypeKey = 2;

// Always yields at least one part: empty text gives one empty string, "a##b" gives "a", "", "b",
// and a trailing separator gives a trailing empty part, which callers skip.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = text.find(separator, begin);
    // When no separator is left, end is npos and substr takes the rest of the text.
    parts.emplace_back(text.substr(begin, end == std::string_view::npos ? end : end - begin));
    if (end == std::string_view::npos) return parts;
    begin = end + 1;
  }
}

// Numbers as people write them in the action file: leading blanks and a sign, digits, anything
// after them ignored; no digits (or more than an int holds) is 0.
int Number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // from_chars accepts a minus but no plus, so a plus is removed here: " +12ms" gives 12.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  // Both no digits (invalid_argument) and overflow (result_out_of_range) end here as 0.
  return error == std::errc() ? value : 0;
}

// A pause field; a negative pause waits nothing.
int Pause(const std::vector<std::string>& fields, std::size_t index) {
  // A missing field pauses the default 10 ms, but a present empty field reads as 0 and pauses
  // nothing.
  if (fields.size() <= index) return kDefaultPauseMs;
  const int pause = Number(fields[index]);
  return pause < 0 ? 0 : pause;
}

Step ClickStep(const std::vector<std::string>& fields) {
  Step step;
  step.pauseMs = Pause(fields, 4);
  // The pause is read before this check, so a click lacking coordinates still waits: "a;1;5" sends
  // nothing and pauses 10 ms.
  if (fields.size() < 4) return step;
  const std::string& x = fields[2];
  const std::string& y = fields[3];
  // "a;1;20;30;100" gives "20x30a", "--c" and 100 ms; "a;1;20;30" gives "20x30a", "100x100c" and
  // 10 ms. A fifth field selects "--c" even when it is empty.
  step.commands = {MoveTo(x, y), std::string(fields.size() >= 5 ? kClickHere : kClickDefault)};
  step.logLines = {"click: " + x + " x " + y, "click d: " + std::to_string(step.pauseMs)};
  return step;
}

Step KeyStep(const std::vector<std::string>& fields, int value) {
  Step step;
  step.pauseMs = Pause(fields, 3);
  if (fields.size() < 3) return step;
  // The match is exact and case-sensitive; with value 42, "VALUE" sends "42k".
  const std::string keys = fields[2] == kValuePlaceholder ? std::to_string(value) : fields[2];
  step.commands = {TypeKeys(keys)};
  step.logLines = {"keyboard: " + keys, "keyboard d: " + std::to_string(step.pauseMs)};
  return step;
}

}  // namespace

std::string ScreenSize(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height) + "s";
}

std::string MoveTo(const std::string& x, const std::string& y) {
  return x + "x" + y + "a";
}

std::string TypeKeys(const std::string& keys) {
  return keys + "k";
}

std::string PressCombination(const std::string& combination) {
  return combination + "&k";
}

std::vector<Step> ActionSteps(std::string_view action, int value) {
  std::vector<Step> steps;
  for (const std::string& item : Split(action, '#')) {
    if (item.empty()) continue;
    const std::vector<std::string> fields = Split(item, ';');
    // An item with a single field has type 0 and becomes an empty step that still pauses 10 ms.
    const int type = fields.size() >= 2 ? Number(fields[1]) : 0;
    if (type == kTypeClick) {
      steps.push_back(ClickStep(fields));
    } else if (type == kTypeKey) {
      steps.push_back(KeyStep(fields, value));
    } else {
      steps.push_back(Step{});
    }
  }
  return steps;
}

std::vector<std::string> KeySequence(std::string_view sequence) {
  std::vector<std::string> parts;
  for (std::string& part : Split(sequence, '#')) {
    if (!part.empty()) parts.push_back(std::move(part));
  }
  return parts;
}

}  // namespace inkbridge::TouchscreenCommands
