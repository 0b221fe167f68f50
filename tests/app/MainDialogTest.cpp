/*
 * Exercises MainDialog end to end through test::Bench, which drops request files into the watched
 * folders, advances a fake clock and then either calls Tick directly or lets the message loop fire
 * timers and posted messages. Each test then checks several results: what the fake driver was
 * asked to write or read, which requests remain on disk, the result in the status file under
 * commands, the dated copies in Logs, the log lines and the window title. Disk faults come from a
 * FaultInjectingFileSystem installed with FileSystem::ScopedUse for the rest of a test, and Heal
 * lifts them again. The last tests build their own RelaySwitchBox and MainDialog from
 * MainDialogParts, with a clock that records switch-box commands and launchers that fake the
 * companion program.
 */
#include "app/MainDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/LoopMessages.h"
#include "app/MainDialogBench.h"
#include "platform/FaultInjectingFileSystem.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::Bench;

// Two requests wait at once, a preset and a key update; one tick handles only the preset, and the
// key update is taken on the following tick.
TEST(MainDialogTest, PresetIsArchivedSentReportedAndDeleted) {
  Bench b("MAN LoopLink");
  // Turns preset handling on; like every configuration value in these tests it is assigned before
  // Start.
  b.config.AssignInteger("PresetActive", 1, ConfigSource::Ini);
  ASSERT_TRUE(b.Dialog().Start());
  b.Drop("preset/job1.xml", "<JDF>job</JDF>");
  b.Drop("keyout/newinkkeys.xml");
  b.clock.Advance(1000);
  b.Dialog().Tick();

  ASSERT_EQ(b.driver->written, std::vector<std::string>{"job1.xml"}) << "the preset goes first";
  // The driver saw the dialog busy during its write, and the next check shows the flag is clear
  // again once the tick returns.
  EXPECT_TRUE(b.driver->busyWhileWriting);
  EXPECT_FALSE(b.Dialog().busy());
  EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "preset/job1.xml"));
  EXPECT_TRUE(FileSystem::Current().Exists(b.dir / "keyout/newinkkeys.xml")) << "the update waits";
  // The preset's bytes also land, unchanged, in the preset history file under Templates.
  EXPECT_EQ(FileSystem::Current().ReadBytes(b.dir / "Templates/CVL_PresetHistory.xml").value_or(""),
            "<JDF>job</JDF>");
  EXPECT_EQ(b.StatusResult("statusCVLoopMAN.xml"), "OK");
  bool archived = false;
  // The archived name carries a prefix before _job1.xml, so a glob finds it; any match sets the
  // flag.
  for (const auto& f : FileSystem::Current().List(b.dir / "Logs", "*_job1.xml"))
    archived = !f.name.empty();
  EXPECT_TRUE(archived);
  EXPECT_EQ(b.shell.title(), "inkbridge - v10.25.11.04");

  auto texts = b.LogTexts();
  // at gives the index of the first log line containing t, or texts.size() when none does, so a
  // missing line sorts last and fails the ordering checks below.
  auto at = [&](const std::string& t) {
    return std::find_if(texts.begin(), texts.end(),
                        [&](const std::string& s) { return s.find(t) != std::string::npos; }) -
           texts.begin();
  };
  EXPECT_LT(at("Start LOOP application:"),
            at("Start LOOP Writing preset file data to the console"));
  EXPECT_LT(at("Start LOOP Writing preset file data to the console"),
            at("Stop LOOP Writing preset file data to the console"));
  // Comparing with the size proves the stop line is present at all; the cast makes both sides
  // signed, since at returns an iterator difference.
  EXPECT_LT(at("Stop LOOP Writing preset file data to the console"),
            static_cast<long>(texts.size()));

  // The next tick takes the update.
  b.clock.Advance(1000);
  b.Dialog().Tick();
  EXPECT_EQ(b.driver->written.back(), "newinkkeys.xml");
  EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "keyout/newinkkeys.xml"));
}

TEST(MainDialogTest, AJobStillBeingWrittenComesFirstAndIsLookedAtAgainSoon) {
  Bench b("MAN LoopLink");
  ASSERT_TRUE(b.Dialog().Start());
  b.Drop("scan/tmp/Scan.xml", "<Scan/>");
  // With stillWritingMs at 300 the posted tick makes no read of the console; the loop is expected
  // to look again 300 ms later on kTimerJobRecheck.
  b.driver->stillWritingMs = 300;
  b.Post(kMsgRunTickNow);  // the folder changed
  EXPECT_EQ(b.driver->reads, 0) << "a job on its way comes before a read-back";

  // The job is complete by the time the loop looks again: well before the next timer tick.
  b.driver->stillWritingMs = 0;
  b.Drop("keyout/newinkkeys.xml");
  // At 299 ms nothing is written; the write comes at exactly 300 ms, from the recheck rather than
  // from the regular timer.
  b.loop.RunFor(299);
  EXPECT_TRUE(b.driver->written.empty());
  b.loop.RunFor(1);
  EXPECT_EQ(b.driver->written, std::vector<std::string>{"newinkkeys.xml"});
  // The recheck handles one job only, so the Scan request waits, and the recheck timer does not
  // rearm itself.
  EXPECT_EQ(b.driver->reads, 0) << "the read-back waits for the next tick";
  EXPECT_FALSE(b.loop.HasTimer(kTimerJobRecheck)) << "looked at again once, not every 300 ms";

  // Stop drops a pending look.
  b.driver->stillWritingMs = 300;
  // A direct Tick with the driver again reporting 300 ms arms the recheck, which Stop must then
  // remove.
  b.Dialog().Tick();
  ASSERT_TRUE(b.loop.HasTimer(kTimerJobRecheck));
  b.Dialog().Stop();
  EXPECT_FALSE(b.loop.HasTimer(kTimerJobRecheck));
}

TEST(MainDialogTest, AJobDoneOrFailedTakesItsPreviewsAlong) {
  // Runs once with a successful write (0) and once with a failing one (1); the previews go in both
  // cases.
  for (const int result : {0, 1}) {
    SCOPED_TRACE(result);
    Bench b("MAN LoopLink");
    b.config.AssignInteger("PresetActive", 1, ConfigSource::Ini);
    b.driver->writeResult = result;
    ASSERT_TRUE(b.Dialog().Start());
    // Previews belong to a job by stem: for job.xml the stem job matches job.png and job_back.png,
    // while other.png has another stem and job.xml.png has the stem job.xml, so both stay.
    for (const char* file : {"preset/job.xml", "preset/job.png", "preset/job_back.png",
                             "preset/other.png", "preset/job.xml.png"}) {
      b.Drop(file);
    }
    b.Dialog().Tick();
    ASSERT_EQ(b.driver->written, std::vector<std::string>{"job.xml"});
    for (const char* gone : {"preset/job.xml", "preset/job.png", "preset/job_back.png"}) {
      EXPECT_FALSE(FileSystem::Current().Exists(b.dir / gone)) << gone;
    }
    for (const char* kept : {"preset/other.png", "preset/job.xml.png"}) {
      EXPECT_TRUE(FileSystem::Current().Exists(b.dir / kept)) << kept;
    }
    // The previews are deleted but not copied to Logs.
    EXPECT_TRUE(FileSystem::Current().List(b.dir / "Logs", "*.png").empty())
        << "only the job is archived";
  }
}

TEST(MainDialogTest, FailedWritesAreNeverReportedOk) {
  struct Case {
    int result;
    const char* status;
  };
  // Each driver result maps to a status text: 2 gives Not Transfered, while 1 and another nonzero
  // value, here -7, give NOTOK.
  for (Case c : {Case{2, "Not Transfered"}, Case{1, "NOTOK"}, Case{-7, "NOTOK"}}) {
    Bench b("MAN LoopLink");
    b.driver->writeResult = c.result;
    ASSERT_TRUE(b.Dialog().Start());
    b.Drop("keyout/newinkkeys.xml");
    b.Dialog().Tick();
    EXPECT_EQ(b.StatusResult("statusCVLoopMAN.xml"), c.status) << c.result;
    // A failed key update is still removed from keyout, and no preset history is written for it.
    EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "keyout/newinkkeys.xml"));
    EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "Templates/CVL_PresetHistory.xml"));
    // Exactly one dated copy exists, made before the console was asked.
    EXPECT_EQ(FileSystem::Current().List(b.dir / "Logs", "*_newinkkeys.xml").size(), 1u)
        << "archived before the write";
    EXPECT_TRUE(b.Logged("console said no"));
  }
}

// A tick a second, as the loop's timer gives them.
void TickSeconds(Bench& b, int ticks) {
  // Each pass moves the fake clock by 1000 ms before ticking, so n passes span n seconds of bench
  // time.
  for (int tick = 0; tick < ticks; ++tick) {
    b.clock.Advance(1000);
    b.Dialog().Tick();
  }
}

// The dated copies of a job in Logs that hold it whole.
std::size_t WholeCopies(Bench& b, const std::string& name, const std::string& text) {
  std::size_t whole = 0;
  for (const auto& f : FileSystem::Current().List(b.dir / "Logs", "*_" + name)) {
    // ReadBytes yields an empty optional for a file it cannot read; that never equals text, so
    // such a copy adds 0.
    whole += FileSystem::Current().ReadBytes(b.dir / ("Logs/" + f.name)) == text ? 1 : 0;
  }
  return whole;
}

// A preset folder the bridge may not delete from: the job is written once, the log says once
// that it cannot be removed, and the requests behind it are still answered. The suite writing
// the file anew makes it a new job.
TEST(MainDialogTest, AJobThatCannotBeRemovedIsWrittenOnce) {
  // The delete rule is added only after Start, so Start's own clean-up runs on a healthy disk.
  test::FaultInjectingFileSystem readOnly;
  FileSystem::ScopedUse use(readOnly);
  Bench b("MAN LoopLink");
  b.config.AssignInteger("PresetActive", 1, ConfigSource::Ini);
  ASSERT_TRUE(b.Dialog().Start());
  readOnly.Add({test::FileOperation::Delete, "*/preset/*"});
  b.Drop("preset/job.xml", "<JDF>one</JDF>");
  // Three ticks see the same undeletable file, yet the driver writes it once, the status says OK,
  // the archive holds one whole copy and the log line appears once.
  TickSeconds(b, 3);
  EXPECT_EQ(b.driver->written, std::vector<std::string>{"job.xml"});
  EXPECT_EQ(b.StatusResult("statusCVLoopMAN.xml"), "OK");
  EXPECT_EQ(WholeCopies(b, "job.xml", "<JDF>one</JDF>"), 1u);
  EXPECT_EQ(b.Count("The job cannot be removed from its folder; it is not written again unless "
                    "it changes: " +
                    (b.dir / "preset/job.xml")),
            1);

  // A synchronise request behind the stuck job is read on the next tick.
  b.Drop("commands/Synchronize.xml");
  b.clock.Advance(1000);
  b.Dialog().Tick();
  EXPECT_EQ(b.driver->reads, 1) << "a job that stays does not hold up the requests";

  b.clock.Advance(1000);
  // New content under the same name counts as a new job: it is written once more, then left alone
  // on the following tick.
  b.Drop("preset/job.xml", "<JDF>second</JDF>");
  b.Dialog().Tick();
  EXPECT_EQ(b.driver->written, (std::vector<std::string>{"job.xml", "job.xml"}))
      << "a changed file is a new job";
  b.clock.Advance(1000);
  b.Dialog().Tick();
  EXPECT_EQ(b.driver->written.size(), 2u);

  // Once the fault is healed, the next tick deletes the file without writing it a third time.
  readOnly.Heal();
  b.clock.Advance(1000);
  b.Dialog().Tick();
  EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "preset/job.xml")) << "removed once it can be";
  EXPECT_EQ(b.driver->written.size(), 2u);
}

// The suite gets an answer for every job: one that cannot be written (a full disk, the commands
// folder missing) is logged, tried again at every tick, and the job stays until it is written;
// the console is not written a second time.
TEST(MainDialogTest, AStatusThatCannotBeWrittenIsTriedAgainAndTheJobKeptUntilThen) {
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "commands folder missing" : "commands folder full");
    test::FaultInjectingFileSystem disk;
    FileSystem::ScopedUse use(disk);
    Bench b("MAN LoopLink");
    ASSERT_TRUE(b.Dialog().Start());
    if (missing) {
      // The folder is removed with std::filesystem directly, outside the fault-injecting layer, so
      // the status write fails because the path is gone rather than because of a rule.
      std::filesystem::remove_all(b.dir / "commands");
    } else {
      // The full-disk case: every write under commands fails while this rule holds.
      disk.Add({test::FileOperation::Write, "*/commands/*"});
    }
    b.Drop("keyout/newinkkeys.xml");
    // Over three ticks the console is written only on the first; the job stays in keyout and the
    // failure is logged once, not on every retry.
    TickSeconds(b, 3);
    EXPECT_EQ(b.driver->written, std::vector<std::string>{"newinkkeys.xml"});
    EXPECT_TRUE(FileSystem::Current().Exists(b.dir / "keyout/newinkkeys.xml"));
    EXPECT_EQ(b.Count("The status file could not be written in " + (b.dir / "commands") +
                      "; the job is kept and its answer tried again: " +
                      (b.dir / "keyout/newinkkeys.xml")),
              1);

    if (missing) {
      ASSERT_TRUE(FileSystem::Current().CreateFolders(b.dir / "commands"));
    } else {
      disk.Heal();
    }
    // One tick after the repair writes the status, deletes the job and logs the recovery; the
    // driver count stays at 1, so the retry resends only the answer.
    TickSeconds(b, 1);
    EXPECT_EQ(b.StatusResult("statusCVLoopMAN.xml"), "OK");
    EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "keyout/newinkkeys.xml"));
    EXPECT_TRUE(b.Logged("The status file is written now: " + (b.dir / "keyout/newinkkeys.xml")));
    EXPECT_EQ(b.driver->written.size(), 1u);
  }
}

// Logs on a full disk: a job is deleted only once a whole copy of it is there.
TEST(MainDialogTest, AJobIsDeletedOnlyOnceItsCopyInLogsIsWhole) {
  test::FaultInjectingFileSystem disk;
  FileSystem::ScopedUse use(disk);
  Bench b("MAN LoopLink");
  // The console refuses, so the status is NOTOK at once even though the job cannot yet be
  // archived.
  b.driver->writeResult = 1;
  ASSERT_TRUE(b.Dialog().Start());
  // The pattern matches only the dated copy in Logs, so the status file under commands can still
  // be written.
  disk.Add({test::FileOperation::Write, "*_newinkkeys.xml"});
  b.Drop("keyout/newinkkeys.xml", "<JDF>keys</JDF>");
  TickSeconds(b, 3);
  EXPECT_EQ(b.driver->written, std::vector<std::string>{"newinkkeys.xml"});
  EXPECT_EQ(b.StatusResult("statusCVLoopMAN.xml"), "NOTOK") << "the suite hears at once";
  EXPECT_TRUE(FileSystem::Current().Exists(b.dir / "keyout/newinkkeys.xml"));
  // WholeCopies counts only copies with the full content; zero here goes with the job still being
  // in keyout.
  EXPECT_EQ(WholeCopies(b, "newinkkeys.xml", "<JDF>keys</JDF>"), 0u);
  EXPECT_EQ(b.Count("The job could not be archived in Logs; it is kept until it is: " +
                    (b.dir / "keyout/newinkkeys.xml")),
            1);

  disk.Heal();
  b.clock.Advance(1000);
  b.Dialog().Tick();
  // After healing, one tick makes the whole copy and deletes the job; the console is not written
  // again.
  EXPECT_EQ(WholeCopies(b, "newinkkeys.xml", "<JDF>keys</JDF>"), 1u);
  EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "keyout/newinkkeys.xml"));
  EXPECT_EQ(b.driver->written.size(), 1u);
}

// Every system's loop runs in DemoMode, on its own timer; only the console stands still.
TEST(MainDialogTest, DemoModeNeverTouchesTheConsole) {
  struct Case {
    const char* system;
    const char* statusFile;
  };
  const Case cases[] = {{"MAN LoopLink", "statusCVLoopMAN.xml"},
                        {"KBA Ethernet", "statusCVLoopKBANet.xml"},
                        {"KBA Arcnet", "statusCVLoopKBANet.xml"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    // Bench's third argument turns demo mode on.
    Bench b(c.system, 0, true);
    b.driver->writeResult = 1;  // would fail if it were asked
    ASSERT_TRUE(b.Dialog().Start());
    b.Drop("keyout/newinkkeys.xml");
    // 1100 ms lets each system's own timer tick at least once.
    b.loop.RunFor(1100);
    EXPECT_TRUE(b.driver->written.empty());
    EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "keyout/newinkkeys.xml"));
    // OK despite writeResult 1 shows the driver was never asked; the key file is still consumed
    // and the title gains the DEMO suffix.
    EXPECT_EQ(b.StatusResult(c.statusFile), "OK");
    EXPECT_EQ(b.shell.title(), "inkbridge - v10.25.11.04 - DEMO");
  }
}

// What an inactive preset does to the console is the driver's to decide (loaded for its colours
// and reported done, or left alone and reported not transferred); the loop never answers it.
TEST(MainDialogTest, AnInactivePresetIsNeitherDeletedNorAnswered) {
  // Results 0 and 2 both leave the preset in place and write no status file.
  for (const int result : {0, 2}) {
    Bench b("KBA Ethernet");
    // With offerInactivePresets set and PresetActive left unset, the preset is still handed to the
    // driver.
    b.driver->offerInactivePresets = true;
    b.driver->writeResult = result;
    ASSERT_TRUE(b.Dialog().Start());
    b.Drop("preset/p.xml");
    b.Dialog().Tick();
    EXPECT_EQ(b.driver->written, std::vector<std::string>{"p.xml"}) << result;
    EXPECT_TRUE(FileSystem::Current().Exists(b.dir / "preset/p.xml")) << result;
    EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "commands/statusCVLoopKBANet.xml")) << result;
  }
}

TEST(MainDialogTest, ScanTooSoonAfterATransferIsMovedOnWithoutReading) {
  Bench b("MAN LoopLink");
  ASSERT_TRUE(b.Dialog().Start());
  b.Drop("keyout/newinkkeys.xml");
  // No clock advance, so the transfer happens at the bench start time.
  b.Dialog().Tick();  // a transfer now
  b.clock.Advance(30000);
  // 30000 ms after the transfer is under the 45 s limit named in the log line, so this scan is not
  // read.
  b.Drop("scan/tmp/Scan.xml", "<Scan/>");
  b.Dialog().Tick();
  EXPECT_EQ(b.driver->reads, 0);
  EXPECT_TRUE(b.Logged("The action is to soon, less than 45 seconds!"));
  // A refused scan request is moved from scan/tmp up to scan with its content unchanged rather
  // than deleted.
  EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "scan/tmp/Scan.xml"));
  EXPECT_EQ(FileSystem::Current().ReadBytes(b.dir / "scan/Scan.xml").value_or(""), "<Scan/>");

  // 46 s after the transfer the console is read.
  b.clock.Advance(16000);
  // 30000 + 16000 = 46000 ms after the transfer, past the limit, so the console is read and a
  // read-back file is written to scan/Scan.xml.
  b.Drop("scan/tmp/Scan.xml", "<Scan/>");
  b.Dialog().Tick();
  EXPECT_EQ(b.driver->reads, 1);
  EXPECT_EQ(b.driver->readBackFiles, 1);
  EXPECT_TRUE(FileSystem::Current().Exists(b.dir / "scan/Scan.xml"));
  EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "scan/tmp/Scan.xml"));
}

TEST(MainDialogTest, FastSynchronisationAnswersFromStoredKeys) {
  Bench b("MAN LoopLink");
  // SyncDelay 10 sits between the two gaps tested below: a request 5000 ms after the transfer is
  // answered fast, and one 11000 ms after is read.
  b.config.AssignInteger("SyncDelay", 10, ConfigSource::Ini);
  ASSERT_TRUE(b.Dialog().Start());
  b.Drop("keyout/newinkkeys.xml");
  b.Dialog().Tick();
  b.clock.Advance(5000);
  b.Drop("commands/Synchronize.xml");
  b.Dialog().Tick();
  EXPECT_EQ(b.driver->reads, 0);
  // Fast Sync answers without reading the console and still removes the request.
  EXPECT_TRUE(b.Logged("Fast Sync!"));
  EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "commands/Synchronize.xml"));

  // Past the delay the console is read and the request deleted.
  b.clock.Advance(6000);
  // 5000 + 6000 = 11000 ms after the transfer.
  b.Drop("commands/Synchronize.xml");
  b.Dialog().Tick();
  EXPECT_EQ(b.driver->reads, 1);
  EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "commands/Synchronize.xml"));
}

TEST(MainDialogTest, FailedReadIsAnsweredSynchFailedAndNotPassedOnAsKeys) {
  struct Case {
    const char* label;
    bool read;      // the console gave its keys
    bool readBack;  // the read-back file was written
    bool templateUnusable;  // why it was not: the template, or else the keys folder (a full disk)
    bool synchronize;
  };
  // Five ways a read fails: the console refuses, the template is unusable, or the keys folder
  // cannot take the read-back file; scan and synchronise requests are both covered.
  const Case cases[] = {
      {"console, scan", false, true, false, false},
      {"console, synchronise", false, true, false, true},
      {"template, scan", true, false, true, false},
      {"template, synchronise", true, false, true, true},
      {"keys folder full, scan", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bench b("MAN LoopLink");
    b.driver->readResult = c.read;
    b.driver->readBackResult = c.readBack;
    if (c.templateUnusable) b.driver->templateProblem = "Template file problem! broken";
    ASSERT_TRUE(b.Dialog().Start());
    // other.xml is an unrelated request in scan/tmp that must be archived and cleared along with
    // the failed one.
    b.Drop("scan/tmp/other.xml");
    b.Drop(c.synchronize ? "commands/Synchronize.xml" : "scan/tmp/Scan.xml");
    b.Dialog().Tick();
    EXPECT_EQ(b.driver->reads, 1);
    EXPECT_EQ(b.StatusResult("statusCVLoopMAN.xml"), "Synch Failed") << "the suite is told";
    // No scan/Scan.xml means nothing from the failed read is passed on as keys.
    EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "scan/Scan.xml")) << "no answer as keys";
    EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "commands/Synchronize.xml"));
    EXPECT_TRUE(FileSystem::Current().List(b.dir / "scan/tmp", "*.xml").empty());
    for (const char* name : {"other.xml", "Scan.xml"}) {
      // A synchronise case drops no Scan.xml, so only other.xml is checked.
      if (c.synchronize && std::string(name) == "Scan.xml") continue;
      EXPECT_EQ(FileSystem::Current().List(b.dir / "Logs", std::string("*_") + name).size(), 1u)
          << name << " archived";
      EXPECT_TRUE(b.Logged("Request not answered: the read failed (archived in Logs): " +
                           (b.dir / "scan/tmp/") + name));
    }
    // lastTransferTime moves only when the console answered, even if the read-back file then
    // failed.
    EXPECT_EQ(b.Dialog().lastTransferTime() != 0, c.read) << "only a read of the console counts";
    // The template marker, two spaces then the text, appears only when the template was the
    // reason.
    EXPECT_EQ(b.shell.title(),
              b.Dialog().BaseTitle() + (c.templateUnusable ? "  Template file problem!" : ""));
    EXPECT_FALSE(b.Dialog().busy());
  }
}

TEST(MainDialogTest, ARestartTheConsoleAsksForOutranksSynchFailed) {
  Bench b("MAN LoopLink");
  // A restart asked for by the driver replaces Synch Failed, and its reason is appended after the
  // words Restart Driver.
  b.driver->readResult = false;
  b.driver->restart = "line lost";
  ASSERT_TRUE(b.Dialog().Start());
  b.Drop("commands/Synchronize.xml");
  b.Dialog().Tick();
  EXPECT_EQ(b.StatusResult("statusCVLoopMAN.xml"), "Restart Driver line lost");
}

TEST(MainDialogTest, ATemplateProblemIsToldAtStartAndStaysInTheTitleUntilAReadBackWorks) {
  Bench b("MAN LoopLink");
  const std::string problem =
      "Template file problem! " + (b.dir / "Templates/CVL_template.XML") + ": the file is missing";
  b.driver->templateProblem = problem;
  // Start still succeeds; the problem is logged and shown in the title.
  ASSERT_TRUE(b.Dialog().Start()) << "writing jobs needs no template";
  EXPECT_TRUE(b.Logged(problem));
  EXPECT_EQ(b.shell.title(), b.Dialog().BaseTitle() + "  Template file problem!");

  b.Drop("keyout/newinkkeys.xml");
  b.Dialog().Tick();
  EXPECT_EQ(b.StatusResult("statusCVLoopMAN.xml"), "OK");
  EXPECT_EQ(b.shell.title(), b.Dialog().BaseTitle() + "  Template file problem!")
      << "a transfer does not hide it";

  // The operator put the template back.
  b.Drop("commands/Synchronize.xml");
  // The driver's templateProblem is never cleared in this test; the title is restored because the
  // synchronise read-back succeeds with the driver's default results.
  b.Dialog().Tick();
  EXPECT_EQ(b.shell.title(), b.Dialog().BaseTitle());
}

TEST(MainDialogTest, PeriodicLinkReset) {
  struct Case {
    int hours;
    std::vector<std::int64_t> tickAfterMs;
    int resets;
  };
  // Tick times are gaps: with one hour they fall at 0, 600000, 3600000 and 4200000 ms after Start,
  // so resets come at 0 and at exactly 3600000, which counts as due, giving 2; with 0 hours none
  // come in two hours.
  const Case cases[] = {
      {0, {0, 3600000, 7200000}, 0},
      // The first tick resets (the last reset is at 0); then once an hour.
      {1, {0, 600000, 3000000, 600000}, 2},
  };
  for (const auto& c : cases) {
    Bench b("MAN LoopLink");
    b.config.AssignInteger("HoursForResetSerial", c.hours, ConfigSource::Ini);
    ASSERT_TRUE(b.Dialog().Start());
    for (auto ms : c.tickAfterMs) {
      b.clock.Advance(ms);
      b.Dialog().Tick();
    }
    EXPECT_EQ(b.driver->resets, c.resets) << c.hours;
    // The log line appears only when a reset happened.
    EXPECT_EQ(b.Logged("reset time set"), c.resets > 0);
  }
}

TEST(MainDialogTest, StartNeedsAnOpenLinkAndStopClosesIt) {
  Bench b("MAN LoopLink");
  b.driver->linkOpen = false;
  // With the link closed, Start fails, arms no timer and logs why.
  EXPECT_FALSE(b.Dialog().Start());
  EXPECT_FALSE(b.loop.HasTimer(kTimerManRci));
  EXPECT_TRUE(b.Logged("the console link is not open"));

  b.driver->linkOpen = true;
  // Requests dropped before Start are stale and are removed by it.
  b.Drop("preset/stale.xml");
  b.Drop("scan/tmp/Scan.xml");
  ASSERT_TRUE(b.Dialog().Start());
  EXPECT_TRUE(b.loop.HasTimer(kTimerManRci));
  EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "preset/stale.xml"))
      << "stale requests are discarded";
  EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "scan/tmp/Scan.xml"));
  b.Dialog().Stop();
  EXPECT_FALSE(b.loop.HasTimer(kTimerManRci));
  // Stop closes the driver exactly once and logs the stop line.
  EXPECT_EQ(b.driver->closes, 1);
  EXPECT_TRUE(b.Logged("Stop LOOP application:"));
}

TEST(MainDialogTest, StartArchivesAndNamesEachRequestItDeletes) {
  Bench b("MAN LoopLink");
  // Each waiting request holds its own name as content, so its archived copy can be matched to it
  // byte for byte.
  const std::vector<std::pair<std::string, std::string>> waiting = {
      {"preset", "job1.xml"}, {"keyout", "newinkkeys.xml"},
      {"scan/tmp", "Scan.xml"}, {"sync", "LoopSynch.xml"}};
  for (const auto& [folder, name] : waiting) b.Drop(folder + "/" + name, "<JDF>" + name + "</JDF>");
  // The preview shares the stem of job1.xml but is not a request.
  b.Drop("preset/job1.png", "preview");
  ASSERT_TRUE(b.Dialog().Start());

  for (const auto& [folder, name] : waiting) {
    SCOPED_TRACE(folder + "/" + name);
    EXPECT_FALSE(FileSystem::Current().Exists(b.dir / (folder + "/" + name)));
    const auto texts = b.LogTexts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
      return t.find("deleted at start") != std::string::npos &&
             t.find(folder + "/" + name) != std::string::npos;
    }));
    const auto copies = FileSystem::Current().List(b.dir / "Logs", "*_" + name);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(FileSystem::Current().ReadBytes(b.dir / ("Logs/" + copies.front().name)).value_or(""),
              "<JDF>" + name + "</JDF>");
  }
  // Unlike a written job, which takes its previews along, a request cleared at Start leaves its
  // preview, and the log does not name the preview.
  EXPECT_TRUE(FileSystem::Current().Exists(b.dir / "preset/job1.png")) << "only requests go";
  EXPECT_FALSE(b.Logged("job1.png"));
}

TEST(MainDialogTest, RefusedStartIsRetriedUntilTheLinkOpensAndSaysWhyOnce) {
  Bench b("MAN LoopLink");
  b.driver->linkOpen = false;
  // StartAndRetry fails like Start but keeps trying on kTimerStartRetry.
  EXPECT_FALSE(b.Dialog().StartAndRetry());
  EXPECT_TRUE(b.Dialog().retryingStart());
  // Three retry periods pass with the link still closed; the reason is logged only for the first
  // refusal.
  b.loop.RunFor(3 * MainDialog::kStartRetryMs);
  EXPECT_FALSE(b.Dialog().running());
  EXPECT_FALSE(b.loop.HasTimer(kTimerManRci));
  EXPECT_EQ(b.Count("Start refused: the console link is not open. console said no"), 1)
      << "the same reason is given once, not on every try";

  // A job dropped while retrying is named in the log by the start that finally succeeds.
  b.Drop("preset/early.xml");
  b.driver->linkOpen = true;
  b.loop.RunFor(MainDialog::kStartRetryMs);
  EXPECT_TRUE(b.Dialog().running());
  EXPECT_TRUE(b.loop.HasTimer(kTimerManRci));
  EXPECT_FALSE(b.Dialog().retryingStart());
  EXPECT_FALSE(b.loop.HasTimer(kTimerStartRetry));
  EXPECT_TRUE(b.Logged("Start LOOP application:"));
  EXPECT_TRUE(b.Logged("early.xml")) << "a job dropped while waiting is named, not lost silently";

  // Refused again after a stop: the reason is given anew, and Stop ends the retries.
  b.Dialog().Stop();
  b.driver->linkOpen = false;
  EXPECT_FALSE(b.Dialog().StartAndRetry());
  // The count matches by substring, so it includes the first, longer refusal; 2 means one new line
  // after the stop.
  EXPECT_EQ(b.Count("Start refused: the console link is not open."), 2);
  b.Dialog().Stop();
  EXPECT_FALSE(b.loop.HasTimer(kTimerStartRetry));
  b.driver->linkOpen = true;
  // After Stop, two retry periods with the link open do not start the bridge.
  b.loop.RunFor(2 * MainDialog::kStartRetryMs);
  EXPECT_FALSE(b.Dialog().running()) << "a stopped bridge does not start behind the operator";
}

TEST(MainDialogTest, OperatorStartIsNeitherRetriedNorQuiet) {
  Bench b("MAN LoopLink");
  b.driver->linkOpen = false;
  // Each manual Start logs its refusal and schedules no retry.
  EXPECT_FALSE(b.Dialog().Start());
  EXPECT_FALSE(b.Dialog().Start());
  EXPECT_EQ(b.Count("Start refused"), 2) << "each press of Start is answered";
  EXPECT_FALSE(b.loop.HasTimer(kTimerStartRetry));
}

TEST(MainDialogTest, StopLeavesTheManWinStationsTalkingThroughTheBridge) {
  // Bench's second argument is the press type, 1 here.
  Bench b("MAN LoopLink", 1);
  ASSERT_TRUE(b.Dialog().Start());
  b.Dialog().Stop();
  EXPECT_FALSE(b.loop.HasTimer(kTimerManWindows));
  // Stop removes the timer but leaves the driver open.
  EXPECT_EQ(b.driver->closes, 0) << "the relay between the stations must go on";
}

TEST(MainDialogTest, TimersOfEachSystem) {
  struct Case {
    const char* system;
    int pressType;
    bool demo;
    unsigned timer;
    bool started;
  };
  // Each system and press type maps to its own timer id, which Start arms and profile() reports.
  const Case cases[] = {
      {"MAN LoopLink", 0, false, kTimerManRci, true},
      {"MAN LoopLink", 1, false, kTimerManWindows, true},
      {"MAN LoopWeb", 0, false, kTimerWebSerial, true},
      {"MAN LoopWeb", 1, false, kTimerWebArcnet, true},
      {"KBA Arcnet", 0, false, kTimerKba, true},
      {"KBA Ethernet", 0, true, kTimerKba, true},
      {"Komori", 0, false, kTimerKomori, true},
      {"Shinohara", 0, false, kTimerShinohara, true},
  };
  for (const auto& c : cases) {
    Bench b(c.system, c.pressType, c.demo);
    ASSERT_TRUE(b.Dialog().Start()) << c.system;
    EXPECT_EQ(b.loop.HasTimer(c.timer), c.started) << c.system << " " << c.pressType;
    EXPECT_EQ(b.Dialog().profile().timerId, c.timer);
  }
}

TEST(MainDialogTest, TimerTicksRunTheJobCycle) {
  Bench b("Komori");
  ASSERT_TRUE(b.Dialog().Start());
  b.Drop("keyout/newinkkeys.xml");
  // 600 ms covers at least one firing of this system's timer.
  b.loop.RunFor(600);
  EXPECT_EQ(b.driver->written.size(), 1u);
  // The timer is armed again after the transfer.
  EXPECT_TRUE(b.loop.HasTimer(kTimerKomori)) << "set again after the transfer";
  EXPECT_EQ(b.StatusResult("statusCVLoopKomori.xml"), "OK");
}

TEST(MainDialogTest, ManWinSynchronisationFileIsUsedAndDeletedWhateverTheOutcome) {
  for (int result : {0, 1}) {
    Bench b("MAN LoopLink", 1);
    b.driver->writeResult = result;
    ASSERT_TRUE(b.Dialog().Start());
    b.Drop("sync/LoopSynch.xml");
    b.clock.Advance(1000);  // a log file set aside gets the time in its name
    const auto logFiles = [&] {
      return FileSystem::Current().List(b.dir / "Logs", "*logLOOP.html");
    };
    // Counted before the tick, so exactly one new log file can be seen after it.
    const std::size_t filesBefore = logFiles().size();
    b.Dialog().Tick();
    EXPECT_EQ(b.driver->written, std::vector<std::string>{"LoopSynch.xml"});
    EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "sync/LoopSynch.xml"));
    EXPECT_EQ(logFiles().size(), filesBefore + 1) << "the synchronisation starts a new log file";
    const auto texts = b.LogTexts();
    const auto sync = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
      return t.find("Synchronize LOOP MANW with file data from console") != std::string::npos;
    });
    ASSERT_NE(sync, texts.end());
    // The end writing line must come after the synchronise line, not merely somewhere in the log.
    EXPECT_NE(std::find(sync, texts.end(), "end writing"), texts.end());
    EXPECT_EQ(b.Logged("Synchronize successful!"), result == 0);
    EXPECT_EQ(b.Logged("console said no"), result != 0);
    // A synchronisation file gets no status file, whatever the result.
    EXPECT_FALSE(FileSystem::Current().Exists(b.dir / "commands/statusCVLoopMAN.xml"));
  }
}

TEST(MainDialogTest, SaveFileWritesTheReadBackFileOnTheManLoopLinkOnly) {
  struct Case {
    const char* system;
    int pressType;
    bool offered;
  };
  const Case cases[] = {{"MAN LoopLink", 0, true},
                        {"MAN LoopLink", 1, true},
                        {"Komori", 0, false},
                        {"KBA Ethernet", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + " " + std::to_string(c.pressType));
    Bench b(c.system, c.pressType);
    // SaveFile reports whether it is offered for this system and press type, and writes one
    // read-back file without reading the console.
    EXPECT_EQ(b.Dialog().SaveFile(), c.offered);
    EXPECT_EQ(b.driver->readBackFiles, c.offered ? 1 : 0);
    EXPECT_EQ(b.driver->reads, 0) << "the console is not asked";
  }
  // A failing read-back with a template problem returns false and marks the title.
  Bench b("MAN LoopLink");
  b.driver->readBackResult = false;
  b.driver->templateProblem = "Template file problem! broken";
  EXPECT_FALSE(b.Dialog().SaveFile());
  EXPECT_EQ(b.shell.title(), b.Dialog().BaseTitle() + "  Template file problem!");
}

// Records the switch-box command the companion holds each time the box pauses after a command.
class CommandRecordingClock final : public Clock {
 public:
  explicit CommandRecordingClock(std::string commandFile) : file_(std::move(commandFile)) {}
  std::int64_t NowMs() const override { return inner_.NowMs(); }
  std::int64_t SteadyMs() const override { return inner_.SteadyMs(); }
  void SleepMs(std::int64_t ms) override {
    // Only sleeps of exactly kSendPauseMs are recorded; the command is cut to the 15 characters
    // from setrelay, the length of setrelaypos,0,0, and a file without setrelay is recorded whole.
    if (ms == RelaySwitchBox::kSendPauseMs) {
      auto text = FileSystem::Current().ReadBytes(file_).value_or("");
      auto at = text.find("setrelay");
      commands.push_back(at == std::string::npos ? text : text.substr(at, 15));
    }
    // Every sleep is still passed on, so the fake time moves as it would without recording.
    inner_.SleepMs(ms);
  }
  void Advance(std::int64_t ms) { inner_.Advance(ms); }
  std::vector<std::string> commands;

 private:
  std::string file_;
  // Starts at the bench start time.
  FakeClock inner_{test::kBenchStart};
};

// A companion that is already running.
class RunningCompanion final : public ProcessLauncher {
 public:
  // Reports one process for any name, and any process as running.
  std::vector<int> FindByName(std::string_view) override { return {4242}; }
  bool IsRunning(int) override { return true; }
};

// A companion that cannot be started.
class MissingCompanion final : public ProcessLauncher {
 public:
  // Every launch fails with a reason and is counted; no process is ever found or running.
  int Launch(std::string_view, const std::vector<std::string>&, std::string& reason) override {
    ++launches;
    reason = "no such program";
    return -1;
  }
  std::vector<int> FindByName(std::string_view) override { return {}; }
  bool IsRunning(int) override { return false; }
  int launches = 0;
};

TEST(MainDialogTest, AMissingCompanionCostsAKomoriMeasurementOneLookAndOneLine) {
  Bench b("Komori");
  // The timeout is assigned before the dialog is built.
  b.config.AssignInteger("Switchbox_Timeout", 1, ConfigSource::Ini);
  MissingCompanion companion;
  SwitchBoxSettings settings;
  settings.control = true;
  settings.ip = "192.0.2.10";
  settings.companionPath = b.dir / "box/VIZorevuVuzUdedori.exe";
  settings.commandFolder = b.dir / "box";
  // The box logs through the bench's log, so its lines can be counted with b.Count.
  RelaySwitchBox box(settings, companion, b.clock,
                     [&](int colour, const std::string& text) { b.log.LogText(text, colour); });
  // The dialog is built by hand so that it uses this box rather than the bench's own.
  MainDialog dialog(MainDialogParts{b.config, b.log, b.shell, b.loop, b.clock, *b.driver, box,
                                    b.languages, b.Folders(), " - v10.25.11.04", b.LoopProfile()});
  ASSERT_TRUE(dialog.Start());

  const std::int64_t before = b.clock.SleptMs();
  b.Post(kMsgScanSystemLog);  // a measurement: connect, read, and the timer gives the line back
  EXPECT_EQ(b.driver->reads, 1);
  // 1010 ms lets the timer run that gives the line back.
  b.loop.RunFor(1000 + 10);
  EXPECT_TRUE(b.Logged("pos off")) << "the line was given back";
  // The sleep added by the measurement stays within 3000 ms for the launch attempts plus 1010 ms
  // for the timer.
  EXPECT_LE(b.clock.SleptMs() - before, 3000 + 1000 + 10) << "the launch attempts, the timer";
  // Four launch attempts for one measurement, and a single log line about them.
  EXPECT_EQ(companion.launches, 4);
  EXPECT_EQ(b.Count("Switch box program not started"), 1);
}

TEST(MainDialogTest, RelaysGoToTheConsoleAroundEachAccessAndNeverInDemoMode) {
  struct Case {
    const char* system;
    bool demo;
    std::vector<std::string> aroundEachExchange;
  };
  const Case cases[] = {
      {"MAN LoopLink",
       false,
       {"setrelaypos,0,0", "setrelaypos,1,0", "setrelaypos,0,1", "setrelaypos,1,1"}},
      // The Komori line has one relay.
      {"Komori", false, {"setrelaypos,0,0", "setrelaypos,0,1"}},
      {"MAN LoopLink", true, {}},
  };
  for (const auto& c : cases) {
    Bench b(c.system, 0, c.demo);
    const std::string boxFolder = b.dir / "box";
    ASSERT_TRUE(FileSystem::Current().CreateFolders(boxFolder));
    // Dialog and box share this clock, so every pause the box makes after a command is recorded.
    CommandRecordingClock clock(boxFolder + "/command.sbcmd");
    RunningCompanion companion;
    SwitchBoxSettings settings;
    settings.control = true;
    settings.demoMode = c.demo;
    settings.ip = "192.0.2.10";
    settings.companionPath = b.dir / "box/VIZorevuVuzUdedori.exe";
    settings.commandFolder = boxFolder;
    RelaySwitchBox box(settings, companion, clock, {});
    MainDialog dialog(
        MainDialogParts{b.config, b.log, b.shell, b.loop, clock, *b.driver, box, b.languages,
                        AppFolders{b.dir.path(), b.dir / "appdata", "/NR/x/"}, " - v10.25.11.04",
                        b.LoopProfile()});
    ASSERT_TRUE(dialog.Start());
    b.Drop("keyout/newinkkeys.xml");
    dialog.Tick();
    // 60000 ms clears the 45 s pause after a transfer, so the scan is read.
    clock.Advance(60000);  // past the pause after a transfer
    b.Drop("scan/tmp/Scan.xml");
    dialog.Tick();
    std::vector<std::string> expected = c.aroundEachExchange;
    // The relay commands are expected twice: once around the write and once around the read.
    expected.insert(expected.end(), c.aroundEachExchange.begin(), c.aroundEachExchange.end());
    EXPECT_EQ(clock.commands, expected) << c.system << ": write, then read, each between switches";
    // In demo mode no command file is made and nothing is written, yet the console is still read
    // once.
    EXPECT_EQ(FileSystem::Current().Exists(boxFolder + "/command.sbcmd"), !c.demo);
    EXPECT_EQ(b.driver->written.size(), c.demo ? 0u : 1u);
    EXPECT_EQ(b.driver->reads, 1);
    if (std::string(c.system) == "Komori") {
      EXPECT_TRUE(b.Logged("pos on 1"));
      EXPECT_TRUE(b.Logged("pos res 1"));
    }
  }
}

}  // namespace
}  // namespace inkbridge
