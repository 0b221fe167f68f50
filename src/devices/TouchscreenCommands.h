#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace inkbridge {

// The text commands the receiver on the console computer understands, one per datagram, and the
// action strings of "CVTouchscreen_Sync2.ini" that they are built from.
//
// An action string is a list of items separated by "#"; an item is a list of fields separated by
// ";". The second field is the item's type: 1 a click (x, y, pause), 2 a key stroke (key text,
// pause). A pause is in milliseconds and 10 when the item gives none.
namespace TouchscreenCommands {

inline constexpr int kDefaultPauseMs = 10;
// The key text that stands for the value of the unit being processed.
inline constexpr std::string_view kValuePlaceholder = "VALUE";
// A click at the position just moved to, and the click the receiver places itself.
inline constexpr std::string_view kClickHere = "--c";
inline constexpr std::string_view kClickDefault = "100x100c";

// "%dx%ds": the remote screen size, sent once after connecting.
std::string ScreenSize(int width, int height);
// "%sx%sa": move to the position, coordinates as written in the action string.
std::string MoveTo(const std::string& x, const std::string& y);
// "%sk": type the keys.
std::string TypeKeys(const std::string& keys);
// "%s&k": press one key combination of the key sequence ("CTRL&ALT&w", "F10").
std::string PressCombination(const std::string& combination);

// What one item of an action string does: the commands in order, the log lines, and the pause
// after it.
struct Step {
  std::vector<std::string> commands;
  std::vector<std::string> logLines;
  int pauseMs = kDefaultPauseMs;
};

// The steps of an action string; value replaces a key text "VALUE". Empty items (an empty
// string, "##", a trailing "#") are no steps at all, so an action left empty neither sends nor
// waits.
//
// A click needs both coordinates: it moves there and clicks. A click item that names its pause
// (five fields) clicks where it moved to ("--c"); one without leaves the click to the receiver's
// own default ("100x100c"). An item of another type, or one lacking its coordinates or key text,
// sends nothing but still pauses.
std::vector<Step> ActionSteps(std::string_view action, int value);

// The parts of the key sequence (CVTouchscreen_Sync), separated by "#"; empty parts are dropped.
std::vector<std::string> KeySequence(std::string_view sequence);

}  // namespace TouchscreenCommands

}  // namespace inkbridge
