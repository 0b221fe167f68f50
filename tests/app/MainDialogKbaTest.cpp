// What the job loop does for the KBA consoles beyond the common cycle: the status file of a
// console that asks for a restart, and the Colortronic poll.
#include <gtest/gtest.h>

#include "MainDialogBench.h"
#include "app/LoopMessages.h"

namespace inkbridge {
namespace {

using test::Bench;

TEST(MainDialogKbaTest, AConsoleThatAsksForARestartSaysSoInTheStatusFile) {
  struct Case {
    int writeResult;
    std::string restart;
    std::string status;
  };
  const Case cases[] = {{1, "KBANet", "Restart Driver KBANet"}, {1, "", "NOTOK"}, {0, "", "OK"}};
  for (const Case& c : cases) {
    Bench b("KBA Ethernet");
    b.driver->writeResult = c.writeResult;
    b.driver->restart = c.restart;
    ASSERT_TRUE(b.Dialog().Start());
    b.Drop("keyout/newinkkeys.xml");
    b.Dialog().Tick();
    EXPECT_EQ(b.StatusResult("statusCVLoopKBANet.xml"), c.status) << c.restart;
  }
}

TEST(MainDialogKbaTest, AFailedReadOfAGoneConsoleLeavesARestartStatusAndTheLoopRuns) {
  Bench b("KBA Arcnet");
  b.driver->readResult = false;
  b.driver->restart = "KBANet";
  ASSERT_TRUE(b.Dialog().Start());
  b.Drop("commands/Synchronize.xml", "my");
  b.Dialog().Tick();
  EXPECT_EQ(b.StatusResult("statusCVLoopKBANet.xml"), "Restart Driver KBANet");
  EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "commands/Synchronize.xml"));
  EXPECT_TRUE(b.Dialog().running());

  // A read that fails for another reason is answered as a failed synchronisation.
  Bench other("KBA Arcnet");
  other.driver->readResult = false;
  ASSERT_TRUE(other.Dialog().Start());
  other.Drop("commands/Synchronize.xml", "my");
  other.Dialog().Tick();
  EXPECT_EQ(other.StatusResult("statusCVLoopKBANet.xml"), "Synch Failed");
}

TEST(MainDialogKbaTest, ThePollReachesTheConsoleOnlyWhileTheLoopRunsAndNoTransferDoes) {
  Bench b("KBA Arcnet");
  b.config.AssignInteger("KBA_ConsoleType", 1, ConfigSource::Ini);
  b.Dialog();
  b.Post(kMsgKbaPoll);
  EXPECT_EQ(b.driver->polls, 0);
  // Start also starts the poll thread, whose posts may add to the count.
  ASSERT_TRUE(b.Dialog().Start());
  b.Post(kMsgKbaPoll);
  EXPECT_GE(b.driver->polls, 1);
  b.loop.Send(kMsgTransferBusy, 1);
  const int beforeTransfer = b.driver->polls;
  b.Post(kMsgKbaPoll);
  EXPECT_EQ(b.driver->polls, beforeTransfer);
  b.loop.Send(kMsgTransferBusy, 0);
  b.Dialog().Stop();
  const int afterStop = b.driver->polls;
  b.Post(kMsgKbaPoll);
  EXPECT_EQ(b.driver->polls, afterStop);
}

}  // namespace
}  // namespace inkbridge
