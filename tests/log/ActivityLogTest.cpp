/*
 * Checks what ActivityLog writes into Logs/logLOOP.html under a fake clock, by comparing the
 * file's bytes with records scrambled one by one. Most tests use a scripted random source, so each
 * record's shift is known in advance. The expected bytes can then be built with the Scrambled
 * helper, or read back with LogDecoder. The tests cover colour spans and line breaks, timestamp
 * text across time boundaries, rotation into a dated copy, the enabled switch, an unwritable
 * folder, random call sequences and calls from several threads.
 */
#include "log/ActivityLog.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "log/LogDecoder.h"
#include "log/LogScrambler.h"
#include "log/ScriptedRandom.h"
#include "log/TestLogSettings.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::ScriptedRandom;
using test::TempFolder;

// 2025-03-04 05:06:07.089 UTC; local time an hour ahead.
constexpr std::int64_t kNowMs = 1741064767089;

// Lets a test write a frame inline as a brace list; an empty list gives an empty frame.
std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> b) {
  return b;
}

class ActivityLogTest : public ::testing::Test {
 protected:
  // The Logs folder must exist before logging, because the logger writes nothing when it is
  // missing (see the unwritable-folder test).
  ActivityLogTest() : clock_(kNowMs, 60) { FileSystem::Current().CreateFolder(dir_ / "Logs"); }

  // A logger whose shifts run through 1, 3, 5, ... 19 and then again.
  std::unique_ptr<ActivityLog> MakeLog(bool enabled = true) {
    // The scripted values 0, 2, ... 18 become the shifts 1, 3, ... 19, so each shift is one more
    // than the value drawn.
    auto log = std::make_unique<ActivityLog>(
        clock_, std::make_unique<ScriptedRandom>(
                    std::vector<std::uint32_t>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18}));
    ActivityLogSettings settings = test::TestLogSettings(dir_.path());
    settings.enabled = enabled;
    log->Configure(settings);
    return log;
  }

  // What the file must hold for these records, scrambled with the shifts 1, 3, 5, ... in turn.
  static std::string Scrambled(const std::vector<std::string>& records, int firstShift = 1) {
    std::string bytes;
    // firstShift lets a test start partway through the cycle; for example, 3 gives 3, 5, 7 when
    // earlier records already used shift 1.
    int shift = firstShift;
    for (const std::string& r : records) {
      bytes += LogScrambler::Scramble(r, shift);
      // After 19 the cycle wraps to 1, matching the ten scripted values of MakeLog.
      shift = shift == 19 ? 1 : shift + 2;
    }
    return bytes;
  }

  std::string LogBytes() const {
    // A missing file reads as an empty string, so a test that expects nothing written can compare
    // with "".
    return FileSystem::Current().ReadBytes(dir_ / "Logs/logLOOP.html").value_or("");
  }

  std::vector<std::string> Records() const {
    std::vector<std::string> out;
    // The decoder is called as at end of file, so a cut-short last record is not held back as
    // pending.
    for (const LogRecord& r : LogDecoder::Decode(LogBytes(), true).records) out.push_back(r.html);
    return out;
  }

  TempFolder dir_;
  FakeClock clock_;
};

TEST_F(ActivityLogTest, TextRecordsOpenASpanOnlyWhenTheColourChanges) {
  auto log = MakeLog();
  // Colour 3 opens a green span. The stamp is local time, one hour ahead of the UTC clock, with
  // whole seconds only.
  log->LogText("Start LOOP application:", 3);
  // The same colour continues without a new span, but still gets its own stamp and line end.
  log->LogText("KA", 3);
  clock_.Advance(1000);
  // A colour change first closes the open span with "</span></BR>", then opens the red one.
  log->LogText("Load file failed!", 1);
  // With the last argument false the record ends without "</BR>", and the next text follows on the
  // same line.
  log->LogText("Start r ", 1, false, false);
  log->LogText("unit 3", 1);
  // Colour 7 is shown as black.
  log->LogText("shown black", 7);

  EXPECT_EQ(LogBytes(),
            Scrambled({
                "2025-03-04 06:06:07<span style='color:green'>Start LOOP application:</BR>",
                "2025-03-04 06:06:07KA</BR>",
                "</span></BR>2025-03-04 06:06:08<span style='color:red'>Load file failed!</BR>",
                "2025-03-04 06:06:08Start r ",
                "2025-03-04 06:06:08unit 3</BR>",
                "</span></BR>2025-03-04 06:06:08<span style='color:black'>shown black</BR>",
            }));
}

TEST_F(ActivityLogTest, FrameRecordsContinueTheLineOnlyWithTheSameColour) {
  auto log = MakeLog();
  // Frame stamps add four-digit milliseconds (":0089"), and each byte becomes a space and two
  // uppercase hex digits.
  log->LogFrame(Bytes({0x01, 0xAB, 0x0F}), 2);
  // Same colour with the last argument false: the bytes continue the line, with no stamp and no
  // span.
  log->LogFrame(Bytes({0xFF}), 2, false, false);
  // The colour changes, so a new line starts even though the last argument is false.
  log->LogFrame(Bytes({0x00, 0x4B}), 1, false, false);
  // An empty frame that continues the line still counts as a record, with empty text.
  log->LogFrame(Bytes({}), 1, false, false);
  // The last argument true starts a fresh stamped line and span even though the colour is
  // unchanged.
  log->LogFrame(Bytes({0x10}), 1, false, true);
  log->LogText("end writing", 3);

  EXPECT_EQ(LogBytes(),
            Scrambled({
                "2025-03-04 06:06:07:0089<span style='color:blue'> 01 AB 0F",
                " FF",
                "</span></BR>2025-03-04 06:06:07:0089<span style='color:red'> 00 4B",
                "",
                "</span></BR>2025-03-04 06:06:07:0089<span style='color:red'> 10",
                "</span></BR>2025-03-04 06:06:07<span style='color:green'>end writing</BR>",
            }));
}

// The hex and the time stamps are made without printf now; the records must read exactly as
// printf made them: every byte value, and stamps on both sides of a second, a minute and a year.
TEST_F(ActivityLogTest, FrameTextMatchesPrintfForEveryByteAndAcrossSecondBoundaries) {
  const auto printfStamp = [](std::int64_t epochMs, bool withMs) {
    // Adds 3600000 ms, one hour, to match the local offset the fixture's clock reports.
    const BrokenDownTime t = Clock::ToUtc(epochMs + 3600000);  // the fixture's local time
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    std::string stamp = text;
    if (withMs) {
      // "%.4d" pads the milliseconds to four digits, so 89 becomes "0089".
      std::snprintf(text, sizeof text, ":%.4d", t.millisecond);
      stamp += text;
    }
    return stamp;
  };
  std::vector<std::uint8_t> all(256);
  std::string allHex;
  for (unsigned b = 0; b < 256; ++b) {
    all[b] = static_cast<std::uint8_t>(b);
    char digits[4];
    // The expected hex has three characters per byte, 768 for all 256 values.
    std::snprintf(digits, sizeof digits, " %02X", b);
    allHex += digits;
  }

  // 2025-12-31 22:59:59.998 UTC, 23:59:59.998 local: the next steps cross a second, then a
  // minute, an hour, a day and a year at once, and go back within one second.
  const std::int64_t start = 1767221999998;
  // The running offsets from start are 0, 1, 2, 3, 1001, 1002, 2, 63002. The step to offset 2
  // rolls every field at once, -1000 goes back across a second already passed, and 61000 crosses a
  // minute.
  const std::int64_t steps[] = {0, 1, 1, 1, 998, 1, -1000, 61000};
  auto log = MakeLog();
  std::vector<std::string> expected;
  std::int64_t now = start;
  bool first = true;
  for (const std::int64_t step : steps) {
    now += step;
    clock_.SetNowMs(now);
    log->LogFrame(all, 2);
    log->LogText("t", 2);
    // Every frame after the first opens with "</span></BR>", because the previous record was a
    // text with its own line end, even in the same colour.
    expected.push_back((first ? "" : "</span></BR>") + printfStamp(now, true) +
                       "<span style='color:blue'>" + allHex);
    expected.push_back(printfStamp(now, false) + "t</BR>");
    first = false;
  }
  const std::vector<std::string> records = Records();
  ASSERT_EQ(records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(records[i], expected[i]) << i;
  // Proves that offset 2 really landed on the year boundary with zero milliseconds.
  EXPECT_EQ(printfStamp(start + 2, true), "2026-01-01 00:00:00:0000");
}

TEST_F(ActivityLogTest, NewFileKeepsTheOldOneAsADatedCopyAndStartsWithTheHeader) {
  auto log = MakeLog();
  log->LogText("before", 3);
  const std::string before = LogBytes();
  ASSERT_FALSE(before.empty());

  // Moves the clock two seconds, to 06:06:09 local. The dated copy takes its name from that time.
  clock_.Advance(2000);
  // The third argument true starts a new file: the old bytes are kept under the dated name and the
  // new file begins with the header.
  log->LogText("Start LOOP application:", 3, true);
  EXPECT_EQ(
      FileSystem::Current().ReadBytes(dir_ / "Logs/20250304_060609_logLOOP.html").value_or(""),
      before);
  // 50 ms for the dated copy, 50 ms after deleting the old file.
  EXPECT_EQ(clock_.SleptMs(), 100);
  log->LogText("KA", 3);
  EXPECT_EQ(LogBytes(),
            Scrambled({"Log end at 2025-03-04 06:06:09     - v10.25.11.04</BR>LT - 15; Port1 - 1; "
                       "Port2 - 2</BR><span style='color:green'>Start LOOP application:</BR>",
                       "2025-03-04 06:06:09KA</BR>"},
                      3));

  // The frame logger starts a new file too, without a dated copy and without waiting.
  const auto filesBefore = FileSystem::Current().List(dir_ / "Logs").size();
  // The frame's new file replaces the current one, so only its header record remains.
  log->LogFrame(Bytes({0x02}), 2, true, false);
  EXPECT_EQ(FileSystem::Current().List(dir_ / "Logs").size(), filesBefore);
  EXPECT_EQ(clock_.SleptMs(), 100);
  // The millisecond stamp reads 0189: 089 at the start, plus the 2000 ms advance, plus the 100 ms
  // slept. So the fake clock's sleeps move its time forward.
  EXPECT_EQ(Records(), std::vector<std::string>{
                           "Log end at 2025-03-04 06:06:09:0189     - v10.25.11.04</BR>"
                           "LT - 15; Port1 - 1; Port2 - 2</BR><span style='color:blue'> 02"});
}

TEST_F(ActivityLogTest, SwitchedOffItWritesNothingAtAll) {
  auto log = MakeLog(false);
  log->LogText("Start LOOP application:", 3, true);
  log->LogText("KA", 3);
  log->LogFrame(Bytes({0x01}), 2, true);
  // Not even the file or a dated copy is created while logging is off.
  EXPECT_TRUE(FileSystem::Current().List(dir_ / "Logs").empty());

  // An old log stays as it is, not deleted, not copied.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir_ / "Logs/logLOOP.html", "old"));
  log->LogText("Start LOOP application:", 3, true);
  EXPECT_EQ(FileSystem::Current().List(dir_ / "Logs").size(), 1u);
  EXPECT_EQ(LogBytes(), "old");
  EXPECT_EQ(clock_.SleptMs(), 0);

  // Switched on later, it appends to that file.
  ActivityLogSettings on = log->Settings();
  on.enabled = true;
  log->Configure(on);
  log->LogText("on", 3);
  // The expected record uses shift 1, so the calls made while switched off drew no shifts.
  EXPECT_EQ(LogBytes(),
            "old" + Scrambled({"2025-03-04 06:06:07<span style='color:green'>on</BR>"}));
}

TEST_F(ActivityLogTest, TextsKeepTheirMarkerWithoutEndingTheRecord) {
  auto log = MakeLog();
  log->LogText("file ZVOWH.xml", 2);
  log->LogText("next", 2);
  // Two records means the text's escaped content did not end the first record early.
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  // PlainText drops the span and puts a space between the stamp and the text.
  EXPECT_EQ(LogDecoder::PlainText(records[0]), "2025-03-04 06:06:07 file ZVOWH.xml");
}

TEST_F(ActivityLogTest, AFolderThatCannotBeWrittenDropsRecordsUntilItCan) {
  auto log = MakeLog();
  ActivityLogSettings settings = log->Settings();
  settings.applicationFolder = dir_ / "elsewhere";
  log->Configure(settings);
  log->LogText("lost", 3);
  log->LogText("Start LOOP application:", 3, true);
  // Even the rotation request does not create the missing folder.
  EXPECT_FALSE(FileSystem::Current().Exists(dir_ / "elsewhere"));

  ASSERT_TRUE(FileSystem::Current().CreateFolders(dir_ / "elsewhere/Logs"));
  log->LogText("kept", 3);
  // Once the folder exists, records are written again. The expected bytes begin at shift 1.
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir_ / "elsewhere/Logs/logLOOP.html").value_or(""),
            Scrambled({"2025-03-04 06:06:07kept</BR>"}));
}

TEST_F(ActivityLogTest, EveryCallBecomesOneRecordTheReaderGetsBack) {
  // A seeded LogRandom replaces the scripted source, so shifts follow a sequence the test does not
  // predict. Only decodability is checked.
  auto log = std::make_unique<ActivityLog>(clock_, std::make_unique<LogRandom>(5));
  ActivityLogSettings settings = test::TestLogSettings(dir_.path());
  settings.titleSuffix = " - vZVOW";
  log->Configure(settings);

  std::mt19937 rng(3);
  std::vector<std::string> tails;  // what each record must end with
  for (int i = 0; i < 3000; ++i) {
    // rng() % 7 draws colours 0 to 6, so both span changes and continued lines occur.
    const int colour = static_cast<int>(rng() % 7);
    const bool flag = rng() % 2 == 0;
    clock_.Advance(rng() % 3000);
    if (rng() % 2 == 0) {
      // Most frames are 0 to 11 bytes; about one in ten draws a length up to 399. Empty frames are
      // included.
      std::vector<std::uint8_t> frame(rng() % (rng() % 10 == 0 ? 400 : 12));
      for (auto& b : frame) b = static_cast<std::uint8_t>(rng());
      log->LogFrame(frame, colour, false, flag);
      std::string hex;
      for (auto b : frame) {
        char d[4];
        std::snprintf(d, sizeof d, " %02X", b);
        hex += d;
      }
      tails.push_back(hex);
    } else {
      // Texts are mostly under 40 characters, and about one in ten is up to 2999.
      std::string text(rng() % (rng() % 10 == 0 ? 3000 : 40), ' ');
      for (auto& c : text)
        c = "ZVOWH<>/ \n\xE4"
            "abc"[rng() % 14];
      log->LogText(text, colour, false, flag);
      // Only the tail is compared, because the start of a record depends on stamps and colour
      // changes the test does not track.
      tails.push_back(LogScrambler::EscapeMarker(text) + (flag ? "</BR>" : ""));
    }
  }
  const LogDecodeResult result = LogDecoder::Decode(LogBytes(), true);
  EXPECT_EQ(result.skipped, 0u);
  ASSERT_EQ(result.records.size(), tails.size());
  for (std::size_t i = 0; i < tails.size(); ++i) {
    ASSERT_TRUE(result.records[i].html.ends_with(tails[i])) << i << ": " << result.records[i].html;
  }
}

TEST_F(ActivityLogTest, CallsFromSeveralThreadsGiveWholeRecords) {
  // The constructor without a random source is used here, so shifts are unknown and the records
  // are checked through the decoder.
  auto log = std::make_unique<ActivityLog>(clock_);
  log->Configure(test::TestLogSettings(dir_.path()));

  constexpr int kThreads = 4;
  constexpr int kRecords = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kRecords; ++i) {
        if (i % 2 == 0) {
          log->LogText("thread " + std::to_string(t) + " record " + std::to_string(i), t + 1);
        } else {
          // Each frame carries its thread in every byte after the first (t * 16) and its index in
          // the first byte.
          const std::uint8_t tag = static_cast<std::uint8_t>(t * 16);
          std::vector<std::uint8_t> frame(40, tag);
          // The index wraps: record 257 stores 1, which is why the order check below compares
          // modulo 256.
          frame[0] = static_cast<std::uint8_t>(i);
          log->LogFrame(frame, t + 1);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();

  const LogDecodeResult result = LogDecoder::Decode(LogBytes(), true);
  EXPECT_EQ(result.skipped, 0u);
  ASSERT_EQ(result.records.size(), static_cast<std::size_t>(kThreads * kRecords));
  std::vector<int> nextOfThread(kThreads, 0);
  for (const LogRecord& r : result.records) {
    int t = -1;
    int i = -1;
    // Odd records are frames and even ones texts, so a record without "thread " must be a frame.
    const std::size_t text = r.html.find("thread ");
    if (text != std::string::npos) {
      ASSERT_EQ(std::sscanf(r.html.c_str() + text, "thread %d record %d", &t, &i), 2) << r.html;
    } else {
      unsigned first = 0;
      unsigned tag = 0;
      // "'> " is where the span ends and the hex begins. Every frame here opens a span, because
      // the thread's previous call was a text.
      const std::size_t hex = r.html.find("'> ");
      ASSERT_NE(hex, std::string::npos) << r.html;
      ASSERT_EQ(std::sscanf(r.html.c_str() + hex, "'> %X %X", &first, &tag), 2) << r.html;
      t = static_cast<int>(tag / 16);
      i = static_cast<int>(first);
      // The hex from the first space to the end must be exactly 120 characters; a shorter record
      // would mean another call broke into the frame.
      EXPECT_EQ(r.html.size() - (hex + 2), 40u * 3u) << "a frame cut short: " << r.html;
    }
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    // Each thread's records must appear in the order the thread made them, however the threads
    // interleave.
    EXPECT_EQ(i % 256, nextOfThread[t] % 256) << "thread " << t << " out of order";
    ++nextOfThread[t];
  }
}

}  // namespace
}  // namespace inkbridge
