/*
 * Checks SelectJobFile, which picks the next job file for a console from its preset, new-keys and
 * sync folders, reports the file's path, name and kind, and deletes some older files on the way.
 * ExchangeFolders builds the three folders in a temporary directory and fills them with files
 * dated in minutes after ten o'clock. The table test runs each case for every console variant it
 * names, with a FakeClock. WritingClock stands for the suite still writing, to check that Komori
 * waits until a file's size holds still.
 */
#include "documents/SelectJobFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "documents/JobFolderFiles.h"

namespace inkbridge {
namespace {

using test::kMinute;
using test::kTenOClock;
using test::PutFile;
using test::TempFolder;

struct DatedFile {
  const char* path;  // below the test folder; a trailing "/" makes a sub-folder
  int minute = 0;    // last-write time, minutes after ten o'clock
};

// A fresh preset, new-keys and sync folder, filled with dated files.
struct ExchangeFolders {
  // The three folders exist even when a case puts nothing in them, and folders lists them in the
  // order presets, new keys, sync.
  ExchangeFolders() {
    for (const char* name : {"presets", "keys", "sync"})
      FileSystem::Current().CreateFolder(dir / name);
    folders = {dir / "presets", dir / "keys", dir / "sync"};
  }

  ::testing::AssertionResult Put(const std::vector<DatedFile>& files) const {
    // Stops at the first file that cannot be made and names it in the failure.
    for (const DatedFile& f : files) {
      std::string path = dir / f.path;
      // A trailing "/" makes a folder instead, so that a folder can carry a job file's name.
      bool made = path.back() == '/' ? FileSystem::Current().CreateFolder(path)
                                     : PutFile(path, kTenOClock + f.minute * kMinute);
      if (!made) return ::testing::AssertionFailure() << "cannot make " << f.path;
    }
    return ::testing::AssertionSuccess();
  }

  TempFolder dir;
  JobFolders folders;
};

TEST(SelectJobFileTest, EveryConsoleVariant) {
  using Factory = SelectionVariant (*)();
  struct Case {
    const char* label;
    std::vector<Factory> consoles;
    bool presetActive;
    std::vector<DatedFile> files;
    const char* chosen;  // path below the test folder as the loop gets it; empty for none
    int kind;
    std::vector<const char*> gone;
    // -1 leaves the expected sleep to be worked out during the run from the console and the chosen
    // kind.
    std::int64_t sleptMs;
  };
  // Consoles are grouped by the way they select: common takes the newest preset, firstFile the
  // first preset by name.
  const std::vector<Factory> common = {&SelectionVariant::ManLoopLink, &SelectionVariant::Kba,
                                       &SelectionVariant::ManLoopWebArcnet};
  const std::vector<Factory> firstFile = {&SelectionVariant::Shinohara, &SelectionVariant::Komori};
  const auto serial = &SelectionVariant::ManLoopWebSerial;
  const auto manWin = &SelectionVariant::ManWin;
  // In the first case the newest preset, at minute 5, wins over the older preset, a newer text
  // file and a folder. The older preset's .xml, .png and _back.png are deleted, and the update in
  // keys is kept. With presets off, a preset is never taken, and the update comes with kind 0
  // after a 1000 ms pause.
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
       -1},
      {"first-file form skips folders and other files",
       firstFile,
       true,
       {{"presets/a.xml/"}, {"presets/a.txt"}, {"keys/newinkkeys.xml"}},
       "keys\\newinkkeys.xml",
       0,
       {},
       -1},
      {"first-file form with presets off", firstFile, false, {{"presets/a.xml"}}, "", 0, {}, 0},
      {"first-file form: update in capitals",
       firstFile,
       false,
       {{"keys/NEWINKKEYS.XML"}},
       "keys\\NEWINKKEYS.XML",
       0,
       {},
       -1},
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
      // Komori shares the first-file cases with Shinohara, so its factory is what tells it apart
      // for the extra size check.
      const bool komori = console == &SelectionVariant::Komori;
      SCOPED_TRACE(std::string(c.label) + (komori ? " (Komori)" : ""));
      ExchangeFolders exchange;
      const TempFolder& dir = exchange.dir;
      ASSERT_TRUE(exchange.Put(c.files));
      FakeClock clock(kTenOClock);

      const JobFileChoice choice = SelectJobFile(variant, exchange.folders, c.presetActive, clock);

      const std::string chosen = c.chosen;
      EXPECT_EQ(choice.path, chosen.empty() ? "" : dir / chosen);
      EXPECT_EQ(choice.name, FileSystem::FileName(chosen));
      EXPECT_EQ(choice.kind, c.kind);
      // The first-file form waits one 200 ms size check only for Komori.
      std::int64_t slept = c.sleptMs;
      // For example, "first-file form skips folders and other files" takes the update with kind 0:
      // Komori sleeps 200 + 1000 = 1200 ms and Shinohara 1000 ms. A preset with kind 1 gives 200
      // ms for Komori and 0 for Shinohara.
      if (slept < 0) slept = (komori ? 200 : 0) + (choice.kind == 0 ? 1000 : 0);
      EXPECT_EQ(clock.SleptMs(), slept);
      for (const DatedFile& f : c.files) {
        bool gone = std::any_of(c.gone.begin(), c.gone.end(),
                                [&](const char* g) { return std::string_view(g) == f.path; });
        // Each file put must still exist unless the case lists it as gone, so deleting too much or
        // too little fails here.
        EXPECT_NE(FileSystem::Current().Exists(dir / f.path), gone) << f.path;
      }
    }
  }
}

// A clock whose sleeps stand for the suite still writing a file: each of the first `grows` sleeps
// appends to it, and the sleep numbered `vanishAt` deletes it.
class WritingClock final : public Clock {
 public:
  // grows and vanishAt count sleeps from 1, so a vanishAt of 0 never deletes.
  WritingClock(std::string path, int grows, int vanishAt)
      : path_(std::move(path)), grows_(grows), vanishAt_(vanishAt) {}

  // Time moves only by sleeping, so the wall clock and the steady clock both advance by exactly
  // the time slept.
  std::int64_t NowMs() const override { return kTenOClock + slept_; }
  std::int64_t SteadyMs() const override { return slept_; }
  void SleepMs(std::int64_t ms) override {
    // A zero or negative sleep is not counted and does not change the file.
    if (ms <= 0) return;
    slept_ += ms;
    ++sleeps_;
    // On a sleep where both apply, the file is deleted and not appended to.
    if (sleeps_ == vanishAt_) {
      FileSystem::Current().DeleteFile(path_);
    } else if (sleeps_ <= grows_) {
      std::ofstream(path_, std::ios::app) << "more";
    }
  }

  std::int64_t slept() const { return slept_; }

 private:
  std::string path_;
  int grows_;
  int vanishAt_;
  int sleeps_ = 0;
  std::int64_t slept_ = 0;
};

TEST(SelectJobFileTest, KomoriTakesAFileOnlyOnceItsSizeHoldsStill) {
  struct Case {
    const char* label;
    const char* growing;  // the file being written
    std::vector<DatedFile> others;
    int grows;
    int vanishAt;
    const char* chosen;
    std::int64_t sleptMs;
  };
  // Each size check sleeps 200 ms. With grows 3, the first three sleeps find a new size and the
  // fourth finds the same one, so 4 x 200 ms pass before the update's 1000 ms pause. After nine
  // sleeps that still see a change, nothing is chosen. When the preset never settles, its 9 x 200
  // ms are followed by one check and the pause for the update. A preset that disappears leaves
  // nothing chosen, even with later.xml present.
  const Case cases[] = {
      {"update already complete",
       "keys/newinkkeys.xml",
       {},
       0,
       0,
       "keys\\newinkkeys.xml",
       200 + 1000},
      {"update grows for three checks",
       "keys/newinkkeys.xml",
       {},
       3,
       0,
       "keys\\newinkkeys.xml",
       4 * 200 + 1000},
      {"update settles at the tenth check",
       "keys/newinkkeys.xml",
       {},
       8,
       0,
       "keys\\newinkkeys.xml",
       9 * 200 + 1000},
      {"update never settles", "keys/newinkkeys.xml", {}, 100, 0, "", 9 * 200},
      {"update disappears", "keys/newinkkeys.xml", {}, 100, 2, "", 2 * 200},
      {"preset grows for three checks", "presets/job.xml", {}, 3, 0, "presets/job.xml", 4 * 200},
      {"preset never settles, update taken",
       "presets/job.xml",
       {{"keys/newinkkeys.xml"}},
       100,
       0,
       "keys\\newinkkeys.xml",
       9 * 200 + 200 + 1000},
      {"preset disappears", "presets/job.xml", {{"presets/later.xml", 9}}, 100, 1, "", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExchangeFolders exchange;
    ASSERT_TRUE(exchange.Put({{c.growing}}));
    ASSERT_TRUE(exchange.Put(c.others));
    WritingClock clock(exchange.dir / c.growing, c.grows, c.vanishAt);

    const JobFileChoice choice =
        SelectJobFile(SelectionVariant::Komori(), exchange.folders, true, clock);

    const std::string chosen = c.chosen;
    EXPECT_EQ(choice.path, chosen.empty() ? "" : exchange.dir / chosen);
    EXPECT_EQ(clock.slept(), c.sleptMs);
    // Waiting never deletes: whatever the suite left is still there.
    for (const DatedFile& f : c.others)
      EXPECT_TRUE(FileSystem::Current().Exists(exchange.dir / f.path));
    // The growing file is still there exactly when the clock never deleted it.
    EXPECT_EQ(FileSystem::Current().Exists(exchange.dir / c.growing), c.vanishAt == 0);
  }
}

}  // namespace
}  // namespace inkbridge
