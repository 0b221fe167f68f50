/*
 * Checks the table of console families: how a system name and a press type pick one row, and which
 * console and job each row gives. It also checks the system profile the job loop receives, and
 * that no row is hidden behind an earlier one. Find ignores letter case, while LoopProfileFor
 * compares the name exactly. So a lower-case name that finds a family still gets an empty loop
 * profile: timer 0, no start text and no status file.
 */
#include "bridge/ConsoleFamilies.h"

#include <gtest/gtest.h>

#include <string>

#include "app/LoopMessages.h"

namespace inkbridge {
namespace {

// For the first system, press type 2 gives the same console as 0, and only 1 picks the other
// console. pqcType and komoriType go to Profile, not to Find. A null console means Find must
// return null, and an empty system name is one such case.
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
    // The label joins system and press type, so a failed check names its row.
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

// LoopProfileFor returns a profile even when no row matches. The system comes back as given, with
// timer 0 and an empty start text.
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
TEST(ConsoleFamiliesTest, EachLoopReportsInItsFamilysStatusFileAndRestsItsRelaysAtShutdown) {
  // secondRelayAtShutdown is true only for the first system, under both press types. The status
  // file name depends on the family, not on the press type.
  struct Case {
    const char* system;
    int pressType;
    const char* statusFile;
    bool secondRelayAtShutdown;  // both MAN LoopLink consoles share two lines through the box
  };
  const Case cases[] = {
      {"MAN LoopLink", 0, "statusCVLoopMAN.xml", true},
      {"MAN LoopLink", 1, "statusCVLoopMAN.xml", true},
      {"MAN LoopWeb", 0, "statusCVLoopMAN.xml", false},
      {"MAN LoopWeb", 1, "statusCVLoopMAN.xml", false},
      {"KBA Arcnet", 0, "statusCVLoopKBANet.xml", false},
      {"KBA Ethernet", 0, "statusCVLoopKBANet.xml", false},
      {"Komori", 0, "statusCVLoopKomori.xml", false},
      {"Shinohara", 0, "statusCVLoopShinohara.xml", false},
      // A system no row names has no loop, and so no status file.
      {"komori", 0, "", false},
  };
  for (const Case& c : cases) {
    const SystemProfile profile = ConsoleFamilies::LoopProfileFor(c.system, c.pressType);
    EXPECT_EQ(profile.statusFileName, c.statusFile) << c.system << " " << c.pressType;
    EXPECT_EQ(profile.secondRelayAtShutdown, c.secondRelayAtShutdown)
        << c.system << " " << c.pressType;
  }
}

// Each row is looked up by its own name under press types 0 and 1, and Find must return that very
// row by address. A row that repeats an earlier pair makes Find return the earlier one. The
// address check holds only if All() hands out the rows that Find points into.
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
