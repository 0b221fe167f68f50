/*
 * Checks that JobHistory::Read rebuilds the list of console writes from the loop's log. Each
 * preset or update the bench's dialog writes becomes one entry, newest first, with the job name,
 * the result text the status file got, the unit count and the path of the dated copy kept. The
 * tests also cover the day window Read applies, and check that ParseRecord takes only lines made
 * by RecordText behind a time stamp.
 */
#include "app/JobHistory.h"

#include <gtest/gtest.h>

#include "MainDialogBench.h"

namespace inkbridge::test {

namespace {

// The bench's loop after one preset and one update, 90 s apart, each written with result.
void WritePresetThenUpdate(Bench& b, int presetResult, int updateResult) {
  // Presets must be active for the preset write to be answered with a status; unitsWritten is the
  // count the entries later report for a successful write.
  b.config.AssignInteger("PresetActive", 1, ConfigSource::Ini);
  b.driver->unitsWritten = 6;
  ASSERT_TRUE(b.Dialog().Start());
  b.driver->writeResult = presetResult;
  b.Drop("preset/Job 1, final.xml");
  b.Dialog().Tick();
  // The clock moves between the two writes so the records carry different times and the time
  // ordering checked later holds.
  b.clock.Advance(90'000);
  b.driver->writeResult = updateResult;
  b.Drop("keyout/newinkkeys.xml");
  b.Dialog().Tick();
}

}  // namespace

TEST(JobHistoryTest, ListsEveryWriteNewestFirstWithTheAnswerTheSuiteGot) {
  struct Case {
    int updateResult;
    const char* status;
  };
  // Write results 0, 1 and 2 map to the three status words; the preset always succeeds, so only
  // the update's answer varies between cases.
  for (Case c : {Case{0, "OK"}, Case{1, "NOTOK"}, Case{2, "Not Transfered"}}) {
    Bench b("MAN LoopLink");
    WritePresetThenUpdate(b, 0, c.updateResult);
    ASSERT_EQ(b.StatusResult("statusCVLoopMAN.xml"), c.status);

    const auto jobs = JobHistory::Read(b.log.LogPath(), JobHistory::kDays, b.clock);
    ASSERT_EQ(jobs.size(), 2u) << c.status;
    EXPECT_EQ(jobs[0].kind, TransferReport::Kind::kUpdate);
    EXPECT_EQ(jobs[0].job, "newinkkeys.xml");
    EXPECT_EQ(jobs[0].result, c.status) << "the words of the status file";
    // A failed update reports zero units even though the driver would write six.
    EXPECT_EQ(jobs[0].units, c.updateResult == 0 ? 6 : 0);
    EXPECT_EQ(jobs[1].kind, TransferReport::Kind::kPreset);
    EXPECT_EQ(jobs[1].job, "Job 1, final.xml");
    EXPECT_EQ(jobs[1].result, "OK");
    EXPECT_EQ(jobs[1].units, 6);
    EXPECT_LT(jobs[1].time, jobs[0].time);
    // Each names the dated copy the loop kept, which is the job as it was sent.
    for (const JobHistoryEntry& job : jobs) {
      // The dated copy's file name has a 16-character time-stamp prefix in front of the job name,
      // which substr strips.
      EXPECT_EQ(FileSystem::FileName(job.copyPath).substr(16), job.job);
      EXPECT_EQ(FileSystem::Current().ReadBytes(job.copyPath).value_or(""), "<JDF/>");
    }
  }
}

TEST(JobHistoryTest, APresetNotAnsweredSaysSoAndOldDaysAreLeftOut) {
  Bench b("MAN LoopLink");
  b.driver->offerInactivePresets = true;  // presets are off: written, but the suite is not told
  ASSERT_TRUE(b.Dialog().Start());
  b.Drop("preset/old.xml");
  b.Dialog().Tick();
  auto jobs = JobHistory::Read(b.log.LogPath(), JobHistory::kDays, b.clock);
  ASSERT_EQ(jobs.size(), 1u);
  // With presets inactive the entry carries this text in place of a status word, and the job file
  // stays in the preset folder.
  EXPECT_EQ(jobs[0].result, "written, no status: presets are not active");
  EXPECT_TRUE(FileSystem::Current().Exists(b.dir / "preset/old.xml"))
      << "a preset nobody answers is left for the suite";
  ASSERT_TRUE(FileSystem::Current().DeleteFile(b.dir / "preset/old.xml"));

  // Eleven days on the same log goes on (the job's record is in a dated copy of it by then).
  b.clock.Advance(11LL * 86400 * 1000);
  b.Drop("keyout/newinkkeys.xml");
  b.Dialog().Tick();
  jobs = JobHistory::Read(b.log.LogPath(), JobHistory::kDays, b.clock);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].job, "newinkkeys.xml");
  // Widening the window to 12 days brings the eleven-day-old preset back, so Read reaches records
  // held in dated copies of the log as well.
  EXPECT_EQ(JobHistory::Read(b.log.LogPath(), 12, b.clock).size(), 2u);
}

TEST(JobHistoryTest, RecordsReadBackAsWrittenAndNothingElseIsTaken) {
  TransferReport report;
  report.kind = TransferReport::Kind::kUpdate;
  report.job = "a, b (1).xml";
  report.result = "Restart Driver: the console asks";
  JobHistoryEntry entry;
  const std::string stamp = "2026-12-13 14:15:00 ";
  // RecordText output gets a time stamp and a space in front, the shape of a log line, before
  // ParseRecord reads it back; units 0 and an empty copy path give a record with no copy.
  ASSERT_TRUE(JobHistory::ParseRecord(stamp + JobHistory::RecordText(report, 0, ""), entry));
  EXPECT_EQ(entry.job, "a, b (1).xml") << "a job never copied is named in brackets";
  EXPECT_EQ(entry.result, "Restart Driver: the console asks");
  EXPECT_TRUE(entry.copyPath.empty());
  EXPECT_EQ(entry.time, "2026-12-13 14:15:00");

  report.kind = TransferReport::Kind::kPreset;
  report.job = "p.xml";
  report.result = "OK";
  ASSERT_TRUE(JobHistory::ParseRecord(
      stamp + JobHistory::RecordText(report, 4, "20261213_141500_p.xml"), entry));
  EXPECT_EQ(entry.kind, TransferReport::Kind::kPreset);
  EXPECT_EQ(entry.units, 4);
  EXPECT_EQ(entry.copyPath, "20261213_141500_p.xml");

  // Each line here must be rejected: a log line that is no transfer record, an unknown kind, a
  // unit count that is not a number, a copy name without the time-stamp prefix, and text standing
  // before the stamp.
  for (const char* other :
       {"2026-12-13 14:15:00 Start LOOP Writing preset file data to the console",
        "2026-12-13 14:15:00 Transfer of a read-back, 4 units, kept in Logs as "
        "20261213_141500_p.xml: OK",
        "2026-12-13 14:15:00 Transfer of a preset, many units, kept in Logs as "
        "20261213_141500_p.xml: OK",
        "2026-12-13 14:15:00 Transfer of a preset, 4 units, kept in Logs as p.xml: OK",
        "Log end at 2026-12-13 14:15:00 Transfer of a preset, 4 units, kept in Logs as "
        "20261213_141500_p.xml: OK"}) {
    EXPECT_FALSE(JobHistory::ParseRecord(other, entry)) << other;
  }
}

}  // namespace inkbridge::test
