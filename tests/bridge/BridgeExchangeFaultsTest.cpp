// A whole bridge against a simulated MAN RCI console, with the exchange folders failing as a
// shop floor makes them fail: a preset folder it may not delete from, a commands folder, Logs or
// the key output folder on a full disk. Nothing is lost, the suite always gets an answer, and the
// console is written once per job.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SimulatedRciBridge.h"
#include "e2e/ProgramRun.h"
#include "platform/FaultInjectingFileSystem.h"

namespace inkbridge {
namespace {

class BridgeExchangeFaultsTest : public test::SimulatedRciBridge {
 protected:
  // Every file operation of the test and the bridge goes through it; a test adds its faults.
  test::FaultInjectingFileSystem disk;
  FileSystem::ScopedUse use{disk};

  std::string StatusFile() const {
    return FileSystem::Join(demo.CommandsFolder(), "statusCVLoopMAN.xml");
  }
  std::string UpdateFile() const {
    return FileSystem::Join(demo.Path("exchange/keyout"), "newinkkeys.xml");
  }
  bool Logged(const std::string& text) const {
    const auto records = test::LogTexts(demo.Path("Logs"));
    return std::any_of(records.begin(), records.end(), [&](const std::string& record) {
      return record.find(text) != std::string::npos;
    });
  }
  // The dated copies of a job in Logs that hold it whole.
  int WholeCopies(const std::string& name, const std::string& text) const {
    int whole = 0;
    for (const auto& f : FileSystem::Current().List(demo.Path("Logs"), "*_" + name)) {
      whole += FileSystem::Current().ReadBytes(demo.Path("Logs/" + f.name)) == text ? 1 : 0;
    }
    return whole;
  }
  // Ends the bridge and the console; what the console took can be read then.
  int UnitsTheConsoleTook() {
    bridge().Close();
    simulator.Stop();
    return console.UnitsWritten();
  }
};

TEST_F(BridgeExchangeFaultsTest, APresetThatCannotBeRemovedDoesNotHoldUpTheUpdateBehindIt) {
  disk.Add({test::FileOperation::Delete, "*/exchange/preset/*"});
  ASSERT_TRUE(StartBridge());

  const std::string preset = FileSystem::Join(demo.PresetFolder(), "job.xml");
  ASSERT_TRUE(FileSystem::Current().WriteBytes(preset, test::Source("demo/preset.xml")));
  ASSERT_TRUE(TickUntil([&] { return FileSystem::Current().Exists(StatusFile()); }));
  ASSERT_TRUE(FileSystem::Current().DeleteFile(StatusFile()));
  ASSERT_TRUE(FileSystem::Current().Exists(preset)) << "the folder is read-only";

  ASSERT_TRUE(FileSystem::Current().WriteBytes(UpdateFile(), test::Source("demo/inkkeys.xml")));
  EXPECT_TRUE(TickUntilTaken(UpdateFile())) << "the update waits behind the preset";
  EXPECT_EQ(test::TransferResult(StatusFile()), "OK");
  EXPECT_EQ(UnitsTheConsoleTook(), 12) << "the preset once, then the update";
}

// The commands folder full: the job is written once and kept until its answer is written.
TEST_F(BridgeExchangeFaultsTest, AnAnswerThatCannotBeWrittenKeepsTheJobUntilItIs) {
  ASSERT_TRUE(StartBridge());

  disk.Add({test::FileOperation::Write, "*/exchange/commands/*"});
  const std::string preset = FileSystem::Join(demo.PresetFolder(), "job.xml");
  ASSERT_TRUE(FileSystem::Current().WriteBytes(preset, test::Source("demo/preset.xml")));
  ASSERT_TRUE(TickUntil([&] { return Logged("The status file could not be written in "); }));
  // A few more ticks: the job stays, unanswered, and is not written again.
  const std::int64_t until = Clock::System().SteadyMs() + 2500;
  TickUntil([&] { return Clock::System().SteadyMs() >= until; });
  EXPECT_TRUE(FileSystem::Current().Exists(preset));
  EXPECT_FALSE(FileSystem::Current().Exists(StatusFile()));

  disk.Heal();
  EXPECT_TRUE(TickUntilTaken(preset));
  EXPECT_EQ(test::TransferResult(StatusFile()), "OK");
  EXPECT_EQ(UnitsTheConsoleTook(), 6) << "written once";
}

// Logs full and a job that fails: the suite hears at once, the job stays until Logs has a whole
// copy of it.
TEST_F(BridgeExchangeFaultsTest, AJobIsDeletedOnlyOnceLogsHasAWholeCopy) {
  ASSERT_TRUE(StartBridge());

  disk.Add({test::FileOperation::Write, "*/Logs/*_newinkkeys.xml"});
  const std::string noKeys = "<JDF/>";
  ASSERT_TRUE(FileSystem::Current().WriteBytes(UpdateFile(), noKeys));
  ASSERT_TRUE(TickUntil([&] { return FileSystem::Current().Exists(StatusFile()); }));
  EXPECT_NE(test::TransferResult(StatusFile()), "OK");
  EXPECT_TRUE(FileSystem::Current().Exists(UpdateFile()));
  EXPECT_EQ(WholeCopies("newinkkeys.xml", noKeys), 0);

  disk.Heal();
  EXPECT_TRUE(TickUntilTaken(UpdateFile()));
  EXPECT_EQ(WholeCopies("newinkkeys.xml", noKeys), 1);
}

// The key output folder full: the keys of an earlier read are not left as the answer, the
// failure is logged and the suite is answered "Synch Failed".
TEST_F(BridgeExchangeFaultsTest, AReadBackThatCannotBeWrittenIsAnsweredAsFailed) {
  ASSERT_TRUE(StartBridge());

  const std::string inkKeys = FileSystem::Join(demo.KeysOutFolder(), "InkKeys.xml");
  ASSERT_TRUE(FileSystem::Current().WriteBytes(inkKeys, test::Source("demo/inkkeys.xml")));
  disk.Add({test::FileOperation::Write, "*/exchange/keyin/*"});
  Synchronise();
  EXPECT_FALSE(FileSystem::Current().Exists(inkKeys)) << "the earlier read's keys are gone";
  EXPECT_EQ(test::TransferResult(StatusFile()), "Synch Failed");
  // The folder as the INI file writes it, then the file.
  EXPECT_TRUE(Logged("could not write " + demo.Path("exchange\\keyin/InkKeys.xml")));
  bridge().Close();
}

}  // namespace
}  // namespace inkbridge
