#include "bridge/ConsoleFamilies.h"

#include <gtest/gtest.h>

#include <string>

#include "app/LoopMessages.h"

namespace inkbridge {
namespace {

TEST(ConsoleFamiliesTest, ASystemAndItsPressTypeFindOneRow) {
  struct Case {
    const char* system;
    int pressType;
    int pqcType;
    int komoriType;
    const char* console;  // null: no row
    const char* job;
  };
  const Case cases[] = {
      {"MAN LoopLink", 0, 0, 0, "MAN LoopLink RCI console", "MAN LoopLink"},
      {"MAN LoopLink", 2, 0, 0, "MAN LoopLink RCI console", "MAN LoopLink"},
      {"MAN LoopLink", 1, 0, 0, "MAN LoopLink MAN WIN console", "MAN WIN"},
      {"MAN LoopWeb", 1, 0, 0, "MAN LoopWeb System 95 console", "MAN LoopWeb ARCNET"},
      {"man loopweb", 0, 0, 0, "MAN LoopWeb System 90 console", "MAN LoopWeb serial"},
      {"KBA Ethernet", 0, 0, 0, "KBA Ethernet", "KBA"},
      {"KBA Arcnet", 1, 0, 0, "KBA Arcnet", "KBA"},
      {"komori", 1, 3, 2, "Komori console, protocol 10", "Komori protocol 10"},
      {"Shinohara", 1, 0, 0, "Shinohara", "Shinohara"},
      {"Heidelberg", 0, 0, 0, nullptr, ""},
      {"", 0, 0, 0, nullptr, ""},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.system) + " " + std::to_string(c.pressType);
    const ConsoleFamily* family = ConsoleFamilies::Find(c.system, c.pressType);
    if (c.console == nullptr) {
      EXPECT_EQ(family, nullptr) << label;
      continue;
    }
    ASSERT_NE(family, nullptr) << label;
    const ConsoleProfile profile = family->Profile(c.pqcType, c.komoriType);
    EXPECT_EQ(profile.console, c.console) << label;
    EXPECT_EQ(profile.job.name, c.job) << label;
  }
}

TEST(ConsoleFamiliesTest, TheLoopTakesTheSystemAsWritten) {
  struct Case {
    const char* system;
    int pressType;
    unsigned timerId;
    const char* writePresetStart;
  };
  const Case cases[] = {
      {"MAN LoopLink", 0, kTimerManRci, "Start LOOP Writing preset file data to the console"},
      {"MAN LoopLink", 1, kTimerManWindows,
       "Start LOOP MANW Writing preset file data to the console"},
      {"KBA Ethernet", 0, kTimerKba, "Start LOOP KBA Writing preset file data to the console"},
      // The driver is built for this text, but the loop compares it exactly.
      {"kba ethernet", 0, 0, ""},
      {"Heidelberg", 0, 0, ""},
  };
  for (const Case& c : cases) {
    const SystemProfile profile = ConsoleFamilies::LoopProfileFor(c.system, c.pressType);
    EXPECT_EQ(profile.system, c.system);
    EXPECT_EQ(profile.timerId, c.timerId) << c.system;
    EXPECT_EQ(profile.writePresetStart, c.writePresetStart) << c.system;
  }
}

// The suite reads each family's transfers from a file of its own name; both MAN systems share one.
TEST(ConsoleFamiliesTest, EachLoopReportsInItsFamilysStatusFile) {
  struct Case {
    const char* system;
    int pressType;
    const char* statusFile;
  };
  const Case cases[] = {
      {"MAN LoopLink", 0, "statusCVLoopMAN.xml"},
      {"MAN LoopLink", 1, "statusCVLoopMAN.xml"},
      {"MAN LoopWeb", 0, "statusCVLoopMAN.xml"},
      {"MAN LoopWeb", 1, "statusCVLoopMAN.xml"},
      {"KBA Arcnet", 0, "statusCVLoopKBANet.xml"},
      {"KBA Ethernet", 0, "statusCVLoopKBANet.xml"},
      {"Komori", 0, "statusCVLoopKomori.xml"},
      {"Shinohara", 0, "statusCVLoopShinohara.xml"},
      // A system no row names has no loop, and so no status file.
      {"komori", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConsoleFamilies::LoopProfileFor(c.system, c.pressType).statusFileName, c.statusFile)
        << c.system << " " << c.pressType;
  }
}

TEST(ConsoleFamiliesTest, EachSystemAndPressTypeHasOneRowAtMost) {
  const auto all = ConsoleFamilies::All();
  for (const ConsoleFamily& family : all) {
    for (const int pressType : {0, 1}) {
      if (!family.Matches(family.system, pressType)) continue;
      EXPECT_EQ(ConsoleFamilies::Find(family.system, pressType), &family)
          << family.system << " " << pressType << " is claimed by an earlier row";
    }
  }
}

}  // namespace
}  // namespace inkbridge
