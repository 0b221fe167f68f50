/*
 * Tests how JobFileSelector picks the next job file from the preset, new-keys and sync folders for
 * each console form. Each test builds fresh exchange folders with dated files and a FakeClock at
 * ten o'clock, then calls Select through a lambda. A file is only taken once it has been seen to
 * hold still, so LookUntilSettled repeats the look and moves the clock on by each choice's
 * recheckMs. The checks cover the chosen path, name and kind, the files deleted or kept, the pause
 * slept, and links that were refused.
 */
#include "documents/JobFileSelector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "documents/JobFolderFiles.h"

namespace inkbridge {
namespace {

using test::kMinute;
using test::kTenOClock;
using test::LookUntilSettled;
using test::PutFile;
using test::TempFolder;

// One file or folder for ExchangeFolders::Put to make. An entry without a minute is dated exactly
// ten o'clock.
struct DatedFile {
  const char* path;  // below the test folder; a trailing "/" makes a sub-folder
  int minute = 0;    // last-write time, minutes after ten o'clock
};

// A fresh preset, new-keys and sync folder, filled with dated files.
struct ExchangeFolders {
  // Makes the three sub-folders of the temporary folder, then points both the single folder fields
  // and the exchange list at them.
  ExchangeFolders() {
    for (const char* name : {"presets", "keys", "sync"})
      FileSystem::Current().CreateFolder(dir / name);
    folders = {dir / "presets", dir / "keys", dir / "sync", {}};
    // exchange repeats the same three folders. In the link test, a link whose target lies in keys
    // is accepted.
    folders.exchange = {folders.preset, folders.newKeys, folders.sync};
  }

  ::testing::AssertionResult Put(const std::vector<DatedFile>& files) const {
    for (const DatedFile& f : files) {
      std::string path = dir / f.path;
      // A trailing "/" makes an undated folder. Anything else becomes a file dated kTenOClock +
      // minute * kMinute, so minute 5 gives 10:05.
      bool made = path.back() == '/' ? FileSystem::Current().CreateFolder(path)
                                     : PutFile(path, kTenOClock + f.minute * kMinute);
      if (!made) return ::testing::AssertionFailure() << "cannot make " << f.path;
    }
    return ::testing::AssertionSuccess();
  }

  TempFolder dir;
  JobFolders folders;
};

// Runs every row of the table once for each console in its list, each time with new folders and a
// new clock.
TEST(JobFileSelectorTest, EveryConsoleVariant) {
  using Factory = SelectionVariant (*)();
  struct Case {
    const char* label;
    std::vector<Factory> consoles;
    bool presetActive;
    std::vector<DatedFile> files;
    const char* chosen;  // path below the test folder as the loop gets it; empty for none
    // The expected kind. In these rows a preset gives 1 and an update gives 0, except for MAN WIN,
    // where the sync file gives 1, the newest preset 2 and the newest update 3.
    int kind;
    // Paths expected to be deleted after the choice. Every other entry of files must still exist.
    std::vector<const char*> gone;
    // The total pause the clock is expected to have slept. It is 1000 where newinkkeys.xml is
    // taken by a non-System-90 form, and 0 everywhere else.
    std::int64_t sleptMs;
  };
  const std::vector<Factory> common = {&SelectionVariant::ManLoopLink, &SelectionVariant::Kba,
                                       &SelectionVariant::ManLoopWebArcnet};
  const std::vector<Factory> firstFile = {&SelectionVariant::Shinohara, &SelectionVariant::Komori};
  const auto serial = &SelectionVariant::ManLoopWebSerial;
  const auto manWin = &SelectionVariant::ManWin;
  // In the first row, new.XML (10:05) beats old.xml (10:00). notes.txt is newer but is not .xml,
  // and later.xml/ is a folder. old.xml goes together with its .png and _back.png, while the
  // update waits behind the preset.
  const Case cases[] = {
      {"newest preset before an update",
       common,
       true,
       {{"presets/old.xml", 0},
        {"presets/old.png", 0},
        {"presets/old_back.png", 0},
        {"presets/new.XML", 5},
        {"presets/notes.txt", 9},
        {"presets/later.xml/", 0},
        {"keys/newinkkeys.xml", 9}},
       "presets/new.XML",
       1,
       {"presets/old.xml", "presets/old.png", "presets/old_back.png"},
       0},
      {"no preset: newinkkeys.xml after its pause",
       common,
       true,
       {{"keys/newinkkeys.xml", 0}, {"keys/other.xml", 5}},
       "keys\\newinkkeys.xml",
       0,
       {},
       1000},
      {"presets off: the preset stays and the update is taken",
       common,
       false,
       {{"presets/a.xml", 0}, {"presets/b.xml", 1}, {"keys/newinkkeys.xml", 0}},
       "keys\\newinkkeys.xml",
       0,
       {},
       1000},
      {"presets off, no update", common, false, {{"presets/a.xml", 0}}, "", 0, {}, 0},
      {"update in another case, taken under its own name",
       common,
       true,
       {{"keys/NewInkKeys.xml"}, {"keys/newinkkeys.xml.tmp"}},
       "keys\\NewInkKeys.xml",
       0,
       {},
       1000},
      {"folders named like the files are not files",
       common,
       true,
       {{"presets/job.xml/"}, {"keys/newinkkeys.xml/"}},
       "",
       0,
       {},
       0},
      {"first preset by name, newer ones and updates stay",
       firstFile,
       true,
       {{"presets/b.xml", 0}, {"presets/a.xml", 5}, {"presets/a.png", 0}, {"keys/newinkkeys.xml"}},
       "presets/a.xml",
       1,
       {},
       0},
      {"first-file form skips folders and other files",
       firstFile,
       true,
       {{"presets/a.xml/"}, {"presets/a.txt"}, {"keys/newinkkeys.xml"}},
       "keys\\newinkkeys.xml",
       0,
       {},
       1000},
      {"first-file form with presets off", firstFile, false, {{"presets/a.xml"}}, "", 0, {}, 0},
      {"first-file form: update in capitals",
       firstFile,
       false,
       {{"keys/NEWINKKEYS.XML"}},
       "keys\\NEWINKKEYS.XML",
       0,
       {},
       1000},
      {"System 90: preset first",
       {serial},
       true,
       {{"presets/p.xml", 0}, {"keys/a.xml", 0}},
       "presets/p.xml",
       1,
       {},
       0},
      {"System 90: newest update of any name, without pause",
       {serial},
       true,
       {{"keys/a.xml", 0}, {"keys/a.png", 0}, {"keys/b.xml", 1}, {"keys/b.png", 0}},
       "keys/b.xml",
       0,
       {"keys/a.xml", "keys/a.png"},
       0},
      {"System 90: presets off", {serial}, false, {{"presets/p.xml"}}, "", 0, {}, 0},
      {"MAN WIN: the sync file before everything",
       {manWin},
       true,
       {{"sync/LoopSynch.xml"}, {"presets/p.xml"}, {"keys/u.xml"}},
       "sync\\LoopSynch.xml",
       1,
       {},
       0},
      {"MAN WIN: the sync file in small letters",
       {manWin},
       true,
       {{"sync/loopsynch.xml"}, {"presets/p.xml"}},
       "sync\\loopsynch.xml",
       1,
       {},
       0},
      {"MAN WIN: newest preset is kind 2",
       {manWin},
       true,
       {{"presets/old.xml", 0}, {"presets/new.xml", 1}, {"keys/u.xml"}, {"sync/other.xml"}},
       "presets/new.xml",
       2,
       {"presets/old.xml"},
       0},
      {"MAN WIN: newest update is kind 3",
       {manWin},
       false,
       {{"presets/p.xml"}, {"keys/old.xml", 0}, {"keys/newinkkeys.xml", 1}},
       "keys/newinkkeys.xml",
       3,
       {"keys/old.xml"},
       0},
      {"MAN WIN: nothing", {manWin}, true, {{"sync/loopsynch.txt"}}, "", 0, {}, 0},
  };
  for (const Case& c : cases) {
    for (Factory console : c.consoles) {
      const SelectionVariant variant = console();
      // Komori shares the first-file rows with Shinohara, so the trace marks it to tell the two
      // runs apart.
      SCOPED_TRACE(std::string(c.label) +
                   (console == &SelectionVariant::Komori ? " (Komori)" : ""));
      // Fresh folders for every console, because a run may delete files the next one would need.
      ExchangeFolders exchange;
      const TempFolder& dir = exchange.dir;
      ASSERT_TRUE(exchange.Put(c.files));
      FakeClock clock(kTenOClock);
      JobFileSelector selector(clock);
      const auto select = [&] {
        return selector.Select(variant, exchange.folders, c.presetActive);
      };

      // No file is taken at the first look: it has not been seen to hold still yet.
      const JobFileChoice first = select();
      EXPECT_FALSE(first.Found());
      // The first look reports Waiting exactly when the row expects a file, and it reports nothing
      // to wait for when no file qualifies.
      EXPECT_EQ(first.Waiting(), *c.chosen != '\0');
      const JobFileChoice choice = LookUntilSettled(clock, select);

      const std::string chosen = c.chosen;
      // The comparison is exact, so the separator matters. Rows that take a fixed-name file
      // (newinkkeys.xml, LoopSynch.xml) spell the path with a backslash, and the rest use "/".
      EXPECT_EQ(choice.path, chosen.empty() ? "" : dir / chosen);
      // Only the last part of the chosen path is expected as the name, for example "new.XML" for
      // "presets/new.XML".
      EXPECT_EQ(choice.name, FileSystem::FileName(chosen));
      EXPECT_EQ(choice.kind, c.kind);
      EXPECT_EQ(clock.SleptMs(), c.sleptMs);
      for (const DatedFile& f : c.files) {
        bool gone = std::any_of(c.gone.begin(), c.gone.end(),
                                [&](const char* g) { return std::string_view(g) == f.path; });
        // Expects existence to be the opposite of being listed in gone. Folder entries are checked
        // the same way.
        EXPECT_NE(FileSystem::Current().Exists(dir / f.path), gone) << f.path;
      }
    }
  }
}

// A higher-ranked file that keeps growing must block a complete, lower-ranked one. Nothing may be
// taken or deleted until it stops changing.
TEST(JobFileSelectorTest, AJobStillBeingWrittenHoldsBackWhatComesAfterIt) {
  using Factory = SelectionVariant (*)();
  struct Case {
    const char* label;
    Factory console;
    const char* writing;  // the file the suite is still writing
    const char* waiting;  // a file that is complete, of lower rank
  };
  const Case cases[] = {
      {"a preset before an update", &SelectionVariant::ManLoopLink, "presets/job.xml",
       "keys/newinkkeys.xml"},
      {"first-file form", &SelectionVariant::Komori, "presets/job.xml", "keys/newinkkeys.xml"},
      {"MAN WIN: the sync file before a preset", &SelectionVariant::ManWin, "sync/LoopSynch.xml",
       "presets/job.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExchangeFolders exchange;
    FakeClock clock(kTenOClock);
    JobFileSelector selector(clock);
    const auto select = [&] { return selector.Select(c.console(), exchange.folders, true); };
    const std::string writing = exchange.dir / c.writing;
    ASSERT_TRUE(PutFile(exchange.dir / c.waiting, kTenOClock));
    ASSERT_TRUE(FileSystem::Current().WriteBytes(writing, "<JDF><ResourcePool>"));
    // Before the growth begins, the selector has already seen both files and is still waiting.
    ASSERT_TRUE(LookUntilSettled(clock, select).Waiting());

    // A piece every 250 ms: nothing is taken, and nothing deleted.
    for (int piece = 0; piece < 4; ++piece) {
      // Each piece lands 250 ms after the last one.
      clock.Advance(250);
      std::ofstream(writing, std::ios::app) << "<Part/>";
      const JobFileChoice choice = select();
      EXPECT_FALSE(choice.Found()) << piece;
      // Every change starts the settle period again in full, so recheckMs stays at kSettleMs and
      // never counts down.
      EXPECT_EQ(choice.recheckMs, StableFileWatch::kSettleMs) << piece;
    }
    std::ofstream(writing, std::ios::app) << "</ResourcePool></JDF>";
    // NativePath makes the selector's path comparable with the path built with "/".
    EXPECT_EQ(FileSystem::NativePath(LookUntilSettled(clock, select).path), writing);
    // Taking the grown job must not delete the lower-ranked file, even in the newest-file form.
    EXPECT_TRUE(FileSystem::Current().Exists(exchange.dir / c.waiting));

    // Once the job is done with, the other file is next.
    ASSERT_TRUE(FileSystem::Current().DeleteFile(writing));
    EXPECT_EQ(FileSystem::NativePath(LookUntilSettled(clock, select).path),
              exchange.dir / c.waiting);
  }
}

// A job the loop has written and could not remove stays in its folder: the selection goes past it
// to what comes after it, and never sends an older file of a newest-file folder in its place.
TEST(JobFileSelectorTest, AJobWrittenAlreadyIsGonePast) {
  using Factory = SelectionVariant (*)();
  struct Case {
    const char* label;
    Factory console;
    std::vector<DatedFile> files;
    const char* written;  // the file the loop holds
    const char* chosen;   // what the selection gives instead; empty for nothing
  };
  const Case cases[] = {
      {"newest form: the update behind it",
       &SelectionVariant::ManLoopLink,
       {{"presets/job.xml", 2}, {"keys/newinkkeys.xml", 3}},
       "presets/job.xml",
       "keys/newinkkeys.xml"},
      {"newest form: not the older preset beside it",
       &SelectionVariant::ManLoopLink,
       {{"presets/old.xml", 1}, {"presets/job.xml", 2}},
       "presets/job.xml",
       ""},
      {"first-file form: the next preset",
       &SelectionVariant::Komori,
       {{"presets/a.xml", 2}, {"presets/b.xml", 1}, {"keys/newinkkeys.xml", 3}},
       "presets/a.xml",
       "presets/b.xml"},
      {"a named update",
       &SelectionVariant::Komori,
       {{"keys/newinkkeys.xml", 3}},
       "keys/newinkkeys.xml",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExchangeFolders exchange;
    ASSERT_TRUE(exchange.Put(c.files));
    FakeClock clock(kTenOClock);
    JobFileSelector selector(clock);
    const std::string written = exchange.dir / c.written;
    // The predicate marks the file the loop still holds. It compares native paths because the
    // selector may join paths with a backslash.
    selector.SetPassOver(
        [&](const std::string& path) { return FileSystem::NativePath(path) == written; });
    const JobFileChoice choice = LookUntilSettled(
        clock, [&] { return selector.Select(c.console(), exchange.folders, true); });
    const std::string chosen = c.chosen;
    EXPECT_EQ(FileSystem::NativePath(choice.path), chosen.empty() ? "" : exchange.dir / chosen);
    // A passed-over file is left in place and never deleted.
    EXPECT_TRUE(FileSystem::Current().Exists(written));
  }
}

// A file that vanishes between the first look and settling is treated as never having been there.
TEST(JobFileSelectorTest, AJobTakenBackWhileItSettlesCountsAsAbsent) {
  ExchangeFolders exchange;
  FakeClock clock(kTenOClock);
  JobFileSelector selector(clock);
  const auto select = [&] {
    return selector.Select(SelectionVariant::Komori(), exchange.folders, true);
  };
  ASSERT_TRUE(exchange.Put({{"presets/job.xml"}}));
  // The first look sees the job and asks to look again.
  EXPECT_TRUE(select().Waiting());
  ASSERT_TRUE(FileSystem::Current().DeleteFile(exchange.dir / "presets/job.xml"));
  const JobFileChoice choice = select();
  EXPECT_FALSE(choice.Found());
  // Once the file is gone there is nothing left to wait for, so no further look is asked for.
  EXPECT_FALSE(choice.Waiting());
}

// A job file that is a link is taken only when it leads into the exchange folders: one that leads
// out (to any file the bridge can read) is refused, and the link itself, never its target, goes.
TEST(JobFileSelectorTest, ALinkOutOfTheExchangeFoldersIsRefusedAndOnlyTheLinkDeleted) {
  struct Case {
    const char* label;
    const char* link;    // below the test folder
    const char* target;  // below the test folder; made unless it ends in "missing.xml"
    const char* chosen;  // what the loop gets; empty for nothing
    bool refused;
  };
  const Case cases[] = {
      {"a preset leading out", "presets/link.xml", "outside/secret.xml", "presets/old.xml", true},
      {"a link leading nowhere is no job file: never read, left alone", "presets/link.xml",
       "outside/missing.xml", "presets/old.xml", false},
      {"an update leading out", "keys/newinkkeys.xml", "outside/secret.xml", "", true},
      {"a preset leading into another exchange folder", "presets/link.xml", "keys/job.xml",
       "presets/link.xml", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExchangeFolders exchange;
    const TempFolder& dir = exchange.dir;
    ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "outside"));
    // A preset beside the link, older than it; an update is looked at only without one.
    const bool preset = std::string_view(c.link).starts_with("presets/");
    if (preset) {
      // old.xml is dated 10:00 and the target 10:05, so a link that is followed looks newer than
      // old.xml.
      ASSERT_TRUE(PutFile(dir / "presets/old.xml", kTenOClock));
    }
    const std::string target = dir / c.target;
    const bool made = !std::string_view(c.target).ends_with("missing.xml");
    if (made) {
      ASSERT_TRUE(PutFile(target, kTenOClock + 5 * kMinute, "<secret/>"));
    }
    // The link is made after the target, so a missing target leaves a dangling link.
    std::filesystem::create_symlink(target, dir / c.link);

    // The clock starts at 10:10, later than every date given, so the dated files are already older
    // than now.
    FakeClock clock(kTenOClock + 10 * kMinute);
    JobFileSelector selector(clock);
    std::vector<std::string> refused;
    const JobFileChoice choice = LookUntilSettled(clock, [&] {
      JobFileChoice look =
          selector.Select(SelectionVariant::ManLoopLink(), exchange.folders, preset);
      // Refused links are gathered over every look. A refused link must appear only once, because
      // it is deleted after the first refusal.
      refused.insert(refused.end(), look.refusedLinks.begin(), look.refusedLinks.end());
      return look;
    });

    EXPECT_EQ(FileSystem::NativePath(choice.path), *c.chosen ? dir / c.chosen : "");
    // Refused links are removed and all others stay links. In the third row nothing is chosen,
    // because the refused update was the only file.
    EXPECT_EQ(FileSystem::Current().IsLink(dir / c.link), !c.refused);
    if (c.refused) {
      ASSERT_EQ(refused.size(), 1u) << "refused once, then gone";
      // rfind(..., 0) == 0 tests that the report starts with the link path followed by " -> ".
      EXPECT_EQ(refused[0].rfind(dir / c.link + " -> ", 0), 0u) << refused[0];
    } else {
      EXPECT_TRUE(refused.empty());
    }
    if (made) {
      // The target's content must still be "<secret/>", so neither the refusal nor the deletion
      // reached through the link.
      EXPECT_EQ(FileSystem::Current().ReadBytes(target).value_or(""), "<secret/>")
          << "the file a link leads to is never touched";
    }
  }
}

}  // namespace
}  // namespace inkbridge
