#include "devices/TouchscreenCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inkbridge {
namespace {

namespace tc = TouchscreenCommands;

// Each step as "commands|pause", commands joined by blanks.
std::vector<std::string> Flat(const std::string& action, int value) {
  std::vector<std::string> out;
  for (const tc::Step& step : tc::ActionSteps(action, value)) {
    std::string text;
    for (const std::string& command : step.commands) text += (text.empty() ? "" : " ") + command;
    out.push_back(text + "|" + std::to_string(step.pauseMs));
  }
  return out;
}

TEST(TouchscreenCommandsTest, ActionStringsBecomeCommandsAndPauses) {
  struct Case {
    const char* action;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      // A click without coordinates sends nothing, and still waits the default pause.
      {"a;1", {"|10"}},
      {"a;1;200", {"|10"}},
      // Without its own pause the receiver places the click; with one, it clicks where it moved.
      {"a;1;200;300", {"200x300a 100x100c|10"}},
      {"a;1;200;300;50", {"200x300a --c|50"}},
      {"a;1;200;300;50;extra", {"200x300a --c|50"}},
      // Coordinates go on as written.
      {"a;1; 12 ;0x;7", {" 12 x0xa --c|7"}},
      {"a;2;VALUE", {"42k|10"}},
      {"a;2;VALUE;30", {"42k|30"}},
      {"a;2;VALUEX;30", {"VALUEXk|30"}},
      {"a;2;value", {"valuek|10"}},
      {"a;2;CTRL&s;0", {"CTRL&sk|0"}},
      {"a;2", {"|10"}},
      // Other types send nothing but pause as any item.
      {"a;3;1;2;99", {"|10"}},
      {"a", {"|10"}},
      {"a;1;5;6;-4", {"5x6a --c|0"}},
      {"a;1;5;6;nonsense", {"5x6a --c|0"}},
      {"a;2;k; +25ms", {"kk|25"}},
      {"a;2;k;99999999999", {"kk|0"}},
      // Empty items are no steps: an empty action neither sends nor waits.
      {"", {}},
      {"#", {}},
      {"a;2;x;1##a;1;3;4;5#", {"xk|1", "3x4a --c|5"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Flat(c.action, 42), c.steps) << c.action;
  }
}

TEST(TouchscreenCommandsTest, StepsCarryTheirLogLines) {
  const auto steps = tc::ActionSteps("a;1;200;300;50#a;2;VALUE", 7);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].logLines, (std::vector<std::string>{"click: 200 x 300", "click d: 50"}));
  EXPECT_EQ(steps[1].logLines, (std::vector<std::string>{"keyboard: 7", "keyboard d: 10"}));
  EXPECT_TRUE(tc::ActionSteps("a;1", 7)[0].logLines.empty());
}

TEST(TouchscreenCommandsTest, FixedCommandsAndTheKeySequence) {
  EXPECT_EQ(tc::ScreenSize(1024, 768), "1024x768s");
  EXPECT_EQ(tc::MoveTo("5", "6"), "5x6a");
  EXPECT_EQ(tc::TypeKeys("abc"), "abck");
  EXPECT_EQ(tc::PressCombination("CTRL&ALT&w"), "CTRL&ALT&w&k");
  EXPECT_EQ(tc::KeySequence("CTRL&ALT&w#F10#DOWN#DOWN#SPACE#RETURN"),
            (std::vector<std::string>{"CTRL&ALT&w", "F10", "DOWN", "DOWN", "SPACE", "RETURN"}));
  EXPECT_EQ(tc::KeySequence("#F10##"), (std::vector<std::string>{"F10"}));
  EXPECT_TRUE(tc::KeySequence("").empty());
}

}  // namespace
}  // namespace inkbridge
