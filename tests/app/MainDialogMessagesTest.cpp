// What the job loop does with the messages of its watchers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ScopedEnvironment.h"
#include "app/LoopMessages.h"
#include "app/MainDialogBench.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::Bench;

// Each test builds a Bench, which is a job loop with a fake console, a fake clock and its exchange
// folders in a temporary folder. It drops a file or posts a watcher message, runs the loop until
// idle, and then checks three things: what the fake driver recorded, which status and transfer
// files are left in the commands folder, and what the activity log holds. The tests cover Komori
// transfer commands, the current-job and press-connection-status files, reloads of config.cfg and
// pressconnection.xml, synchronisation on measurement logs for each console, and Tessera cleanup.
// A message sent with loop.Post is handled only once RunUntilIdle runs, and several tests use that
// gap to show that nothing changes before the loop thread acts. CommandFile builds a one-attribute
// JMF command, and TransferFileResult reads back the answer to it.
std::string CommandFile(const std::string& attribute, const std::string& value) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><JMF xmlns:nr=\"http://example.com/nr\">"
         "<Command ID=\"cmd.1\" Type=\"Resource\"><nr:command " +
         attribute + "=\"" + value + "\"/></Command></JMF>";
}

// The value of the attribute "CVM" in "transfertoCVM.xml"; empty when there is no such file.
std::string TransferFileResult(Bench& b) {
  // A missing file gives "", so a case can expect no answer at all. That differs from a file
  // without the attribute, which returns a marker holding the whole text.
  auto text = FileSystem::Current().ReadBytes(b.dir / "commands/transfertoCVM.xml");
  if (!text) return "";
  auto at = text->find("CVM=\"");
  if (at == std::string::npos) return "<no CVM: " + *text + ">";
  // Five is the length of the opening CVM=" text, so the index lands on the value's first
  // character. For example, CVM="KeysUpdated_Upper" yields KeysUpdated_Upper.
  at += 5;
  return text->substr(at, text->find('"', at) - at);
}

// A Komori bridge whose cockpit asks for the optimised-transfer files given, running.
struct KomoriBench : Bench {
  explicit KomoriBench(int optimisedTransfer) : Bench("Komori") {
    // The program folder is moved into app, so the cockpit settings are looked for beside it in
    // dir, and the written update's copy lands in app/Logs.
    applicationFolder = dir / "app";
    FileSystem::Current().CreateFolders(dir / "app/Logs");
    Drop("RIDadaduv/riDadaduv.ini",
         "<OPTIMIZED_TRANSFER>" + std::to_string(optimisedTransfer) + "</OPTIMIZED_TRANSFER>");
    // This is the pending update that a Komori command writes to the console; every case expects
    // it to survive the write.
    Drop("keyout/tmp/newInkKeys.xml", "<JDF>update</JDF>");
  }
};

TEST(MainDialogMessagesTest, KomoriCommandWritesThePendingUpdateForItsSide) {
  struct Case {
    const char* value;
    int optimisedTransfer;
    int writeResult;
    int side;
    const char* status;    // statusCVLoopKomori.xml
    const char* transfer;  // transfertoCVM.xml, "" when none is written
  };
  // The side follows the value, ignoring case: upper gives 1, lower gives 2 and plain transfer
  // gives 3. The cockpit's OPTIMIZED_TRANSFER picks the answer: 2 writes both a status file and a
  // transfertoCVM.xml naming the result and side, 0 writes only the status, and 1 writes neither.
  const Case cases[] = {
      {"transfer_upper", 2, 0, 1, "OK", "KeysUpdated_Upper"},
      {"TRANSFER_UPPER", 2, 0, 1, "OK", "KeysUpdated_Upper"},
      {"Transfer_Lower", 2, 1, 2, "NOTOK", "KeysNotUpdated_Lower"},
      {"transfer", 0, 0, 3, "OK", ""},
      {"transfer", 1, 0, 3, "<no status: >", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " optimised " + std::to_string(c.optimisedTransfer));
    KomoriBench b(c.optimisedTransfer);
    b.driver->writeResult = c.writeResult;
    ASSERT_TRUE(b.Dialog().Start());
    b.Drop("commands/transfertoCVKomori.xml", CommandFile("CVKomori", c.value));
    b.Post(kMsgKomoriTransferChanged);

    EXPECT_EQ(b.driver->written, std::vector<std::string>{"newInkKeys.xml"});
    EXPECT_EQ(b.driver->sides, std::vector<int>{c.side});
    // The driver saw the dialog busy during the write, and the next check shows the flag is
    // cleared afterwards, even when the write fails.
    EXPECT_TRUE(b.driver->busyWhileWriting);
    EXPECT_FALSE(b.Dialog().busy());
    EXPECT_EQ(b.StatusResult("statusCVLoopKomori.xml"), c.status);
    EXPECT_EQ(TransferFileResult(b), c.transfer);
    EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "commands/transfertoCVKomori.xml"));
    EXPECT_TRUE(FileSystem::Current().Exists(b.dir / "keyout/tmp/newInkKeys.xml"))
        << "the suite may ask for the other side next";
    EXPECT_EQ(FileSystem::Current().List(b.dir / "app/Logs", "*_newInkKeys.xml").size(), 1u);
    EXPECT_TRUE(b.Logged("Start LOOP Komori Writing update file data to the console"));
    EXPECT_TRUE(b.loop.HasTimer(kTimerKomori)) << "the job timer runs again";
    // The last transfer time is set only when the console accepted the write, that is when
    // writeResult is 0.
    EXPECT_EQ(b.Dialog().lastTransferTime() != 0, c.writeResult == 0);
  }
}

TEST(MainDialogMessagesTest, KomoriCommandThatAsksForNothingWritesNothing) {
  struct Case {
    const char* system;
    std::optional<std::string> command;  // nullopt: no file at all
    bool deleted;
    const char* logged;
  };
  // A file with an unknown side, another attribute or unparseable text is consumed without an
  // answer. An empty file and a missing file are both logged as empty.
  const Case cases[] = {
      {"Komori", CommandFile("CVKomori", "transfer_middle"), true, ""},
      {"Komori", CommandFile("Transfer", "transfer"), true, ""},
      {"Komori", "<JMF><nr:command CVKomori=", true, ""},
      {"Komori", std::string(), true, "status emptyfile"},
      {"Komori", std::nullopt, false, "status emptyfile"},
      // Another console's bridge leaves the file alone.
      {"MAN LoopLink", CommandFile("CVKomori", "transfer"), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + " " + c.command.value_or("<none>"));
    Bench b(c.system);
    ASSERT_TRUE(b.Dialog().Start());
    if (c.command) b.Drop("commands/transfertoCVKomori.xml", *c.command);
    b.Post(kMsgKomoriTransferChanged);
    EXPECT_TRUE(b.driver->written.empty());
    // The file survives only when it was dropped and this bridge does not handle Komori commands.
    EXPECT_EQ(FileSystem::Current().Exists(b.dir / "commands/transfertoCVKomori.xml"),
              c.command && !c.deleted);
    EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "commands/statusCVLoopKomori.xml"));
    // An empty expected text means the case checks nothing in the log.
    if (*c.logged != '\0') {
      EXPECT_TRUE(b.Logged(c.logged));
    }
  }
}

TEST(MainDialogMessagesTest, KomoriCommandWhileStoppedIsAnsweredNotTransferred) {
  KomoriBench b(2);
  b.Dialog();
  b.Drop("commands/transfertoCVKomori.xml", CommandFile("CVKomori", "transfer_lower"));
  // Start reads the cockpit settings; stopping again leaves them read.
  ASSERT_TRUE(b.Dialog().Start());
  b.Dialog().Stop();
  // Although stopped, the dialog still answers with a not-updated result for the asked side, taken
  // from the cockpit settings that Start read, and it does not rearm the job timer.
  b.Post(kMsgKomoriTransferChanged);
  EXPECT_TRUE(b.driver->written.empty());
  EXPECT_EQ(TransferFileResult(b), "KeysNotUpdated_Lower");
  EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "commands/transfertoCVKomori.xml"));
  EXPECT_FALSE(b.loop.HasTimer(kTimerKomori));
}

TEST(MainDialogMessagesTest, CurrentJobFileIsReloadedByTheDriver) {
  Bench b("MAN LoopWeb", 1);
  b.Dialog();
  b.Post(kMsgCurrentJobChanged);
  // The path is the appdata folder joined with the subpath named in Folders(), then
  // currentjob/currentjob.xml.
  EXPECT_EQ(b.driver->reloadedJobs,
            std::vector<std::string>{b.dir / "appdata/NR/x/currentjob/currentjob.xml"});
}

TEST(MainDialogMessagesTest, PressConnectionStatusFile) {
  struct Case {
    const char* system;
    int pressType;
    std::string content;
    bool loadsKeys;
    bool emptyLogged;
  };
  // Keys are loaded only for MAN LoopLink with press type 1 and synch_ok in any case. An empty
  // file is logged as such, and a broken file does neither.
  const Case cases[] = {
      {"MAN LoopLink", 1, CommandFile("Transfer", "synch_ok"), true, false},
      {"MAN LoopLink", 1, CommandFile("Transfer", "SYNCH_OK"), true, false},
      {"MAN LoopLink", 1, CommandFile("Transfer", "synch_failed"), false, false},
      {"MAN LoopLink", 1, "", false, true},
      {"MAN LoopLink", 1, "<JMF>not closed", false, false},
      // Only the MAN WIN console keeps a synchronised state.
      {"MAN LoopLink", 0, CommandFile("Transfer", "synch_ok"), false, false},
      {"Komori", 0, CommandFile("Transfer", "synch_ok"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + " " + std::to_string(c.pressType) + " " + c.content);
    Bench b(c.system, c.pressType);
    b.Dialog();
    b.Drop("commands/statusCVPToPressConnection.xml", c.content);
    b.Post(kMsgPressConnectionStatusChanged);
    // The status file is consumed in every case, whether or not it led to anything.
    EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "commands/statusCVPToPressConnection.xml"));
    std::vector<std::string> expected;
    if (c.loadsKeys) expected.push_back(b.dir / "appdata/NR/x/currentjob/currentkeys.xml");
    EXPECT_EQ(b.driver->synchronisedKeys, expected);
    EXPECT_EQ(b.Logged("cvp status emptyfile"), c.emptyLogged);
  }
}

// The suite's own files, in the documents folder the environment names.
struct SuiteBench : Bench {
  // The INI name makes the configuration save to a file in the temporary folder, which Ini() reads
  // back.
  explicit SuiteBench(int scanSystem = 0) : Bench("MAN LoopLink", 0, false, "CVLoopMAN.ini") {
    environment.Set("INKBRIDGE_DOCUMENTS", dir / "documents");
    environment.Set("INKBRIDGE_COMMONAPPDATA", dir / "common");
    config.SetScanSystem(scanSystem);
    // This captures every watch-pattern list that the dialog hands to the scan-system watchers,
    // one entry per refresh.
    Dialog().SetScanSystemRefresh(
        [this](std::vector<WatchPattern> patterns) { refreshed.push_back(std::move(patterns)); });
  }
  void DropSuiteFile(const std::string& name, const std::string& text) {
    // Suite files sit under the documents folder that INKBRIDGE_DOCUMENTS names, in the suite's
    // own subpath.
    Drop("documents/NR/x/" + name, text);
  }
  std::string Ini() { return FileSystem::Current().ReadBytes(dir / "CVLoopMAN.ini").value_or(""); }

  test::ScopedEnvironment environment;
  std::vector<std::vector<WatchPattern>> refreshed;
};

TEST(MainDialogMessagesTest, ConfigCfgIsReadAgainOnTheLoopThread) {
  SuiteBench b(3);
  ASSERT_TRUE(b.Dialog().Start());
  // Entries end with $;. The scan path given here becomes the send folder, and its tmp subfolder
  // becomes the receive folder.
  b.DropSuiteFile("config.cfg", "CVL PRESET PATH=" + (b.dir / "preset2") + "$;CVL SCAN PATH=" +
                                    (b.dir / "density") + "$;");
  // The message is only queued here; it is handled by the RunUntilIdle call below.
  b.loop.Post(kMsgConfigCfgChanged);
  EXPECT_EQ(b.config.GetPathPresetRCV(), b.dir / "preset") << "nothing changes before the loop";
  b.loop.RunUntilIdle();

  EXPECT_EQ(b.config.GetPathPresetRCV(), b.dir / "preset2");
  EXPECT_EQ(b.config.GetPathScanRCV(), b.dir / "density/tmp");
  // The Tessera files are looked for in the new scan folders.
  const std::vector<WatchPattern> tessera = {{b.dir / "density/tmp", "*.tdf"},
                                             {b.dir / "density", "*.tdf"}};
  // Exactly one refresh is expected, with the tmp folder listed before the scan folder itself.
  ASSERT_EQ(b.refreshed.size(), 1u);
  EXPECT_EQ(b.refreshed[0], tessera);
  EXPECT_TRUE(b.Dialog().running()) << "config.cfg alone does not restart the loop";
  // A single start record shows that the loop was not restarted.
  EXPECT_EQ(b.Count("Start LOOP application:"), 1);
}

TEST(MainDialogMessagesTest, PressConnectionIsAppliedAsAcceptDoes) {
  for (bool runningBefore : {true, false}) {
    SCOPED_TRACE(runningBefore ? "running" : "stopped");
    SuiteBench b(3);
    ASSERT_TRUE(b.Dialog().Start());
    if (!runningBefore) b.Dialog().Stop();
    // The settings take their last date from this measurement file's modification time. The date
    // is recorded as year, month, day, hour, minute and second with no zero padding.
    b.Drop("scan/tmp/sheet.tdf", "measured");
    // 2026-03-15 14:00:00 UTC; the bench's clock keeps local time as UTC.
    std::filesystem::last_write_time(
        b.dir / "scan/tmp/sheet.tdf",
        std::chrono::file_clock::from_sys(std::chrono::sys_time<std::chrono::milliseconds>(
            std::chrono::milliseconds(1773583200000))));
    b.DropSuiteFile("pressconnection.xml",
                    "<PressConnection><Press><Units>5</Units></Press></PressConnection>");
    b.loop.Post(kMsgPressConnectionChanged);
    EXPECT_NE(b.config.GetUnits(), 5) << "nothing changes before the loop";
    b.loop.RunUntilIdle();

    EXPECT_EQ(b.config.GetUnits(), 5);
    // A loop the operator stopped stays stopped; a running one starts again with a fresh link.
    EXPECT_EQ(b.Dialog().running(), runningBefore);
    // The link is closed once whether the loop was running or stopped, but only a running loop is
    // started again.
    EXPECT_EQ(b.driver->closes, 1);
    EXPECT_EQ(b.Count("Start LOOP application:"), runningBefore ? 2 : 1);
    EXPECT_EQ(b.config.GetLastDate(), "2026,3,15,14,0,0");
    EXPECT_NE(b.Ini().find("Units=5"), std::string::npos) << b.Ini();
    EXPECT_EQ(b.refreshed.size(), 1u);
  }
}

TEST(MainDialogMessagesTest, MeasurementLogSynchronisesUnlessATransferWasJustMade) {
  struct Case {
    int syncDelay;
    std::int64_t afterTransferMs;  // -1: no transfer since the start
    bool synchronises;
  };
  // SyncDelay is in seconds, and a sync happens only when more than SyncDelay*1000 ms have passed
  // since the last transfer. With a delay of 10, 10000 ms does not sync but 11000 ms does; with a
  // delay of 0, 0 ms does not but 1000 ms does. With no transfer it always syncs, and otherwise
  // measure fast is logged.
  const Case cases[] = {
      {10, 5000, false},
      {10, 10000, false},  // "more than" SyncDelay seconds
      {10, 11000, true},
      {0, 0, false},
      {0, 1000, true},
      {10, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("SyncDelay " + std::to_string(c.syncDelay) + " after " +
                 std::to_string(c.afterTransferMs));
    Bench b("MAN LoopLink");
    b.config.AssignInteger("SyncDelay", c.syncDelay, ConfigSource::Ini);
    ASSERT_TRUE(b.Dialog().Start());
    if (c.afterTransferMs >= 0) {
      b.Drop("keyout/newinkkeys.xml");
      b.Dialog().Tick();
      // The tick's successful write set the last transfer time, and the fake clock moves only by
      // this amount.
      b.clock.Advance(c.afterTransferMs);
    }
    b.Post(kMsgScanSystemLog);
    EXPECT_EQ(b.Logged("synch start"), c.synchronises);
    EXPECT_EQ(b.Logged("measure fast"), !c.synchronises);
    EXPECT_EQ(b.driver->reads, c.synchronises ? 1 : 0);
    EXPECT_EQ(b.driver->readBackFiles, 0) << "the suite did not ask for an ink-key file";
  }
}

TEST(MainDialogMessagesTest, SynchroniseNowForEachSystem) {
  struct Case {
    const char* system;
    int pressType;
    int reads;
    bool requestFile;  // "Synchronize.xml" with "my" left for the next tick
    bool switchboxTimer;
    const char* logged;
  };
  // Consoles with a read-back read once; Komori also arms the switch-box return timer. MAN LoopWeb
  // with press type 1 leaves a request file for the next tick instead of reading, and the other
  // systems only log the start of the sync.
  const Case cases[] = {
      {"MAN LoopLink", 0, 1, false, false, "Start LOOP Getting data from the console"},
      {"MAN LoopLink", 1, 1, false, false, "Start LOOP MANW Getting data from the console"},
      {"KBA Arcnet", 0, 1, false, false, "Start LOOP KBA Getting data from the console"},
      {"Komori", 0, 1, false, true, "Stop LOOP Komori Getting data from the console"},
      {"MAN LoopWeb", 1, 0, true, false, "synch start"},
      {"MAN LoopWeb", 0, 0, false, false, "synch start"},
      {"Shinohara", 0, 0, false, false, "synch start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + " " + std::to_string(c.pressType));
    Bench b(c.system, c.pressType);
    ASSERT_TRUE(b.Dialog().Start());
    b.Post(kMsgScanSystemLog);
    EXPECT_EQ(b.driver->reads, c.reads);
    // This shows the dialog was busy during the read only when a read happened; the next check
    // shows it is idle again.
    EXPECT_EQ(b.driver->busyWhileReading, c.reads > 0);
    EXPECT_FALSE(b.Dialog().busy());
    EXPECT_EQ(b.Dialog().lastTransferTime() != 0, c.reads > 0);
    EXPECT_EQ(FileSystem::Current().ReadBytes(b.dir / "commands/Synchronize.xml"),
              c.requestFile ? std::optional<std::string>("my") : std::nullopt);
    EXPECT_EQ(b.loop.HasTimer(kTimerSwitchboxReturn), c.switchboxTimer);
    EXPECT_TRUE(b.Logged(c.logged));
  }
}

TEST(MainDialogMessagesTest, SynchroniseRequestOfTheWebConsoleIsAnsweredByTheNextTick) {
  Bench b("MAN LoopWeb", 1);
  ASSERT_TRUE(b.Dialog().Start());
  b.Post(kMsgScanSystemLog);
  ASSERT_TRUE(FileSystem::Current().Exists(b.dir / "commands/Synchronize.xml"));
  b.Dialog().Tick();
  // The tick finds the request through FindReadBackRequest, reads once and removes the request
  // file.
  EXPECT_EQ(b.driver->reads, 1);
  EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "commands/Synchronize.xml"));
}

TEST(MainDialogMessagesTest, FailedSynchronisingReadIsLoggedAndKeepsTheLastTransferTime) {
  Bench b("MAN LoopLink");
  b.driver->readResult = false;
  ASSERT_TRUE(b.Dialog().Start());
  b.Post(kMsgScanSystemLog);
  EXPECT_EQ(b.driver->reads, 1);
  EXPECT_TRUE(b.Logged("console said no"));
  // A failed read keeps the last transfer time at 0 and restores the window title after the busy
  // state.
  EXPECT_EQ(b.Dialog().lastTransferTime(), 0);
  EXPECT_FALSE(b.Dialog().busy());
  EXPECT_EQ(b.shell.title(), "inkbridge - v10.25.11.04");
}

TEST(MainDialogMessagesTest, TesseraFilesAreDeletedOnlyForTessera) {
  // Scan system 3 is Tessera; the other values must leave every file alone.
  for (int scanSystem : {3, 0, 1}) {
    SCOPED_TRACE(scanSystem);
    Bench b("MAN LoopLink");
    b.config.SetScanSystem(scanSystem);
    ASSERT_TRUE(b.Dialog().Start());
    // Among the .tdf files, only those directly in scan or scan/tmp are removed, whatever the case
    // of the extension. Files in subfolders and other extensions stay.
    for (const char* name : {"scan/tmp/a.tdf", "scan/b.TDF", "scan/c.tdf", "scan/keep.xml",
                             "scan/tmp/keep.csv", "scan/sub/d.tdf"}) {
      b.Drop(name);
    }
    b.Post(kMsgScanSystemLog);
    const bool tessera = scanSystem == 3;
    for (const char* name : {"scan/tmp/a.tdf", "scan/b.TDF", "scan/c.tdf"}) {
      EXPECT_EQ(FileSystem::Current().Exists(b.dir / name), !tessera) << name;
    }
    for (const char* name : {"scan/keep.xml", "scan/tmp/keep.csv", "scan/sub/d.tdf"}) {
      EXPECT_TRUE(FileSystem::Current().Exists(b.dir / name)) << name;
    }
    // Tessera cleanup does not replace the sync; the sync runs in every case.
    EXPECT_TRUE(b.Logged("synch start"));
  }
}

TEST(MainDialogMessagesTest, StoppedLoopIgnoresMeasurementLogs) {
  Bench b("MAN LoopWeb", 1);
  b.config.SetScanSystem(3);
  b.Dialog();
  b.Drop("scan/tmp/a.tdf");
  // Start was never called, so the message must cause no read, no request file and no log record.
  b.Post(kMsgScanSystemLog);
  EXPECT_EQ(b.driver->reads, 0);
  EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "commands/Synchronize.xml"));
  EXPECT_FALSE(b.Logged("synch start"));
}

TEST(MainDialogMessagesTest, HandlersLeaveWithTheDialog) {
  Bench b("MAN LoopLink");
  ASSERT_TRUE(b.Dialog().Start());
  // Destroying the dialog must remove its message handlers; the driver, owned by the bench, stays
  // alive to show that nothing reached it.
  b.dialog.reset();
  b.Drop("commands/statusCVPToPressConnection.xml", CommandFile("Transfer", "synch_ok"));
  b.Post(kMsgPressConnectionStatusChanged);
  b.Post(kMsgScanSystemLog);
  // No handler ran, so the status file is not consumed and no read happens.
  EXPECT_TRUE(FileSystem::Current().Exists(b.dir / "commands/statusCVPToPressConnection.xml"));
  EXPECT_EQ(b.driver->reads, 0);
}

}  // namespace
}  // namespace inkbridge
