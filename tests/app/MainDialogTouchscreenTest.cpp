// The MAN WIN synchronisation file and the touch-screen synchronisation that may follow it.
#include <gtest/gtest.h>

#include "app/LoopMessages.h"
#include "app/MainDialog.h"
#include "app/MainDialogBench.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::Bench;

// A MAN WIN loop that has just taken a synchronisation file in the given touch-screen mode.
std::unique_ptr<Bench> Synchronise(int mode, int writeResult = 0, bool workerStarts = true) {
  auto b = std::make_unique<Bench>("MAN LoopLink", 1);
  b->config.AssignInteger("CVTouchscreen_Control", mode, ConfigSource::Ini);
  b->driver->writeResult = writeResult;
  b->driver->touchscreenStartResult = workerStarts;
  EXPECT_TRUE(b->Dialog().Start());
  b->Drop("sync/LoopSynch.xml");
  b->Dialog().Tick();
  EXPECT_FALSE(FileSystem::Current().Exists(b->dir / "sync/LoopSynch.xml"));
  EXPECT_FALSE(b->Dialog().busy()) << "the loop never waits for the touch screen";
  return b;
}

TEST(MainDialogTouchscreenTest, EachModeSynchronisesAsItShould) {
  struct Case {
    int mode;
    int starts;                // touch-screen workers started
    const char* notification;  // shown while the worker runs
    bool successAtOnce;        // "Synchronize successful!" before the worker is through
  };
  const Case cases[] = {
      {0, 0, "", true},
      {1, 1, "F10: Save color data to the jobcard!", true},
      {2, 1, "Press connection active!", false},
  };
  for (const Case& c : cases) {
    auto b = Synchronise(c.mode);
    EXPECT_EQ(b->driver->touchscreenStarts, c.starts) << c.mode;
    EXPECT_EQ(b->shell.notification(), c.notification) << c.mode;
    EXPECT_EQ(b->Logged("Synchronize successful!"), c.successAtOnce) << c.mode;
    EXPECT_EQ(b->driver->marked, c.successAtOnce ? 1 : 0) << c.mode;
    if (c.starts == 0) continue;

    // The worker is through: it only posts, and the loop closes the window and, after the
    // scripted run, marks the console synchronised.
    ASSERT_TRUE(b->driver->touchscreenDone) << c.mode;
    b->driver->touchscreenDone(c.mode);
    EXPECT_EQ(b->shell.notification(), c.notification) << "nothing happens off the loop thread";
    b->loop.RunUntilIdle();
    EXPECT_EQ(b->shell.notification(), "") << c.mode;
    EXPECT_EQ(b->driver->marked, 1) << c.mode;
    EXPECT_EQ(b->Count("Synchronize successful!"), 1) << c.mode;
  }
}

TEST(MainDialogTouchscreenTest, NoWorkerAfterAFailedSynchronisationNorAWindowLeftOpen) {
  for (int mode : {1, 2}) {
    auto failed = Synchronise(mode, 1);
    EXPECT_EQ(failed->driver->touchscreenStarts, 0) << mode;
    EXPECT_EQ(failed->driver->marked, 0) << mode;
    EXPECT_EQ(failed->shell.notification(), "") << mode;
    EXPECT_TRUE(failed->Logged("console said no")) << mode;

    // A run still going, or no touch screen here: the write itself is the synchronisation.
    auto refused = Synchronise(mode, 0, false);
    EXPECT_EQ(refused->driver->touchscreenStarts, 1) << mode;
    EXPECT_EQ(refused->shell.notification(), "") << mode;
    EXPECT_EQ(refused->driver->marked, 1) << mode;
    EXPECT_TRUE(refused->Logged("Synchronize successful!")) << mode;
  }
}

TEST(MainDialogTouchscreenTest, AClosedLoopIsToldNothingMore) {
  auto b = Synchronise(2);
  ASSERT_TRUE(b->driver->touchscreenDone);
  b->dialog.reset();
  EXPECT_FALSE(b->driver->touchscreenDone) << "the dialog took its callback back";
}

}  // namespace
}  // namespace inkbridge
