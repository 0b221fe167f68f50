#include "platform/FileWatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/ScanSystemWatcher.h"

namespace inkbridge {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kChanged = 0x8452;
constexpr unsigned kTickNow = 0x8500;
constexpr unsigned kNewLog = 0x84d3;
// Long enough that a file written in a few quick pieces settles once even on a busy machine.
constexpr std::int64_t kSettleMs = 100;
// A second post, if there were one, would have arrived by then.
constexpr std::int64_t kLingerMs = 3 * kSettleMs;

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class FileWatcherTest : public ::testing::Test {
 protected:
  void Listen(unsigned message) {
    loop.SetHandler(message, [this, message](MessageParam) { posts.push_back(message); });
  }
  // Runs the loop until n posts have arrived, for five seconds at the most.
  bool WaitForPosts(std::size_t n) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (posts.size() < n && std::chrono::steady_clock::now() < deadline) loop.RunFor(10);
    return posts.size() >= n;
  }
  void Linger() { loop.RunFor(kLingerMs); }
  // Waits for the n-th post, then long enough that one more would have come too.
  bool PostedExactly(std::size_t n) {
    bool arrived = WaitForPosts(n);
    Linger();
    return arrived && posts.size() == n;
  }
  void Start(std::vector<WatchEntry> entries) {
    std::string note;
    ASSERT_TRUE(watcher.Start(std::move(entries), note));
    EXPECT_EQ(note, "");
  }

  test::TempFolder dir;
  MessageLoop loop;
  FileWatcher watcher{loop};
  std::vector<unsigned> posts;
};

TEST_F(FileWatcherTest, FileChangedInAnyWayPostsOnceAfterSettling) {
  struct Case {
    const char* what;
    bool existsBefore;
    std::function<void(const std::string& folder)> change;
  };
  const std::vector<Case> cases = {
      {"created", false, [](const std::string& f) { Write(f + "/state.xml", "<a/>"); }},
      {"rewritten", true, [](const std::string& f) { Write(f + "/state.xml", "<b>new</b>"); }},
      {"written in pieces", false,
       [](const std::string& f) {
         std::ofstream out(f + "/state.xml", std::ios::binary);
         for (int i = 0; i < 5; ++i) out << "<piece/>" << std::flush;
       }},
      {"replaced by rename", true,
       [](const std::string& f) {
         Write(f + "/state.sil", "<b>new</b>");
         fs::rename(f + "/state.sil", f + "/state.xml");
       }},
      {"moved in from another folder", false,
       [](const std::string& f) {
         Write(f + "/../state.xml", "<a/>");
         fs::rename(f + "/../state.xml", f + "/state.xml");
       }},
      {"touched", true,
       [](const std::string& f) {
         fs::last_write_time(f + "/state.xml",
                             fs::file_time_type::clock::now() + std::chrono::hours(1));
       }},
      {"spelled in another case", false,
       [](const std::string& f) { Write(f + "/STATE.XML", "<a/>"); }},
  };
  Listen(kChanged);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder root;
    std::string folder = root / "commands";
    fs::create_directory(folder);
    if (c.existsBefore) Write(folder + "/state.xml", "<old/>");
    Start({WatchEntry::File(folder + "\\state.xml", kChanged, kSettleMs, 0)});
    Write(folder + "/other.xml", "<unrelated/>");
    c.change(folder);
    EXPECT_TRUE(PostedExactly(1));
    watcher.Stop();
    posts.clear();
  }
}

TEST_F(FileWatcherTest, FileInFolderCreatedLaterIsSeenAlsoAfterTheFolderIsReplaced) {
  std::string folder = dir / "suite/currentjob";
  Listen(kChanged);
  Start({WatchEntry::File(folder + "/currentjob.xml", kChanged, kSettleMs, 0)});

  fs::create_directories(folder);
  Write(folder + "/currentjob.xml", "<job/>");  // at once, before the watch can follow
  ASSERT_TRUE(WaitForPosts(1));

  fs::remove_all(dir / "suite");
  Linger();
  EXPECT_EQ(posts.size(), 1u) << "a file that went away is no news";
  fs::create_directories(folder);
  Write(folder + "/currentjob.xml", "<job>2</job>");
  EXPECT_TRUE(PostedExactly(2));
}

TEST_F(FileWatcherTest, ActionBeforePostRunsFirstAndHoldoffSpacesPosts) {
  std::string path = dir / "config.cfg";
  std::atomic<int> imports{0};
  std::vector<int> importsAtPost;
  loop.SetHandler(0x8454, [&](MessageParam) {
    importsAtPost.push_back(imports.load());
    posts.push_back(0x8454);
  });
  Start({WatchEntry::File(path, 0x8454, 20, 400, [&] { ++imports; })});

  Write(path, "Lang=1$;");
  ASSERT_TRUE(WaitForPosts(1));
  // Written again during the hold-off: posted once more when it ends, not lost.
  Write(path, "Lang=2$;");
  ASSERT_TRUE(WaitForPosts(2));
  EXPECT_EQ(importsAtPost, (std::vector<int>{1, 2}));
}

TEST_F(FileWatcherTest, JobFolderPostsForMatchingFilesOnly) {
  std::string presets = dir / "presets";
  fs::create_directory(presets);
  Write(presets + "/waiting.xml", "<job/>");  // there before the start: the timer finds it
  Listen(kTickNow);
  Start({WatchEntry::Folder(presets, "*.xml", kTickNow, 20)});

  Write(presets + "/notes.txt", "x");
  Linger();
  EXPECT_TRUE(posts.empty());
  Write(presets + "/Job 1.XML", "<job/>");
  EXPECT_TRUE(PostedExactly(1));
}

TEST_F(FileWatcherTest, NewestPostsOnlyForANewerFile) {
  std::string logs1 = dir / "logs1";
  std::string logs2 = dir / "logs2";  // created later
  fs::create_directory(logs1);
  Write(logs1 + "/old.csv", "1");
  // File times move in steps of a few milliseconds; a log written in the same step as the one
  // before would not be newer.
  fs::last_write_time(logs1 + "/old.csv", fs::file_time_type::clock::now() - std::chrono::hours(2));
  Listen(kNewLog);
  Start({WatchEntry::Newest({{logs1, "*.csv"}, {logs2, "*.csv"}}, kNewLog, kSettleMs, 0)});

  fs::create_directory(logs2);
  Write(logs2 + "/new.csv", "2");
  ASSERT_TRUE(WaitForPosts(1));

  fs::remove(logs2 + "/new.csv");  // the newest is older now: no measurement
  Write(logs1 + "/notes.txt", "x");
  Linger();
  Write(dir / "late.csv", "3");  // copied in with an old time
  fs::last_write_time(dir / "late.csv", fs::file_time_type::clock::now() - std::chrono::hours(1));
  fs::rename(dir / "late.csv", logs1 + "/late.csv");
  Linger();
  EXPECT_EQ(posts.size(), 1u);

  Write(logs1 + "/fresh.csv", "4");
  EXPECT_TRUE(PostedExactly(2));
}

TEST_F(FileWatcherTest, ScanSystemWatcherReportsALogNewerThanTheOneTakenOver) {
  std::string logs = dir / "LogFiles";
  fs::create_directory(logs);
  Write(logs + "/CBRLog.csv", "1");
  std::int64_t written = *WatchEntry::NewestWriteMs({{logs, "cbrlog.csv"}});
  std::int64_t takenOver = written / 1000 * 1000;  // LastDate keeps whole seconds
  Listen(kNewLog);

  ScanSystemWatcher scan(loop);
  std::string note;
  ASSERT_TRUE(scan.Start({}, kNewLog, std::nullopt, note));
  EXPECT_FALSE(scan.IsRunning()) << "no scan system, nothing to watch";

  // Taken over already: nothing to report.
  ASSERT_TRUE(scan.Start({{logs, "CBRLog.csv"}}, kNewLog, takenOver, note));
  Linger();
  EXPECT_TRUE(posts.empty());
  // Measured while the bridge was not running: reported at once.
  ASSERT_TRUE(scan.Start({{logs, "CBRLog.csv"}}, kNewLog, takenOver - 1000, note));
  EXPECT_TRUE(WaitForPosts(1));
  scan.Stop();
  EXPECT_EQ(posts, std::vector<unsigned>{kNewLog});
}

TEST_F(FileWatcherTest, StopReturnsPromptlyAndDropsPendingChanges) {
  std::string path = dir / "newInkKeys.xml";
  Listen(0x8450);
  std::string note;
  ASSERT_TRUE(watcher.Start({}, note));
  watcher.Stop();
  EXPECT_FALSE(watcher.IsRunning());

  Start({WatchEntry::File(path, 0x8450, 60000, 0)});  // would post only after a minute
  Write(path, "<keys/>");
  loop.RunFor(50);
  watcher.Stop();  // a hang here fails the test by its time limit
  loop.RunUntilIdle();
  EXPECT_TRUE(posts.empty());

  // Started again, it watches afresh.
  Start({WatchEntry::File(path, 0x8450, 20, 0)});
  Write(path, "<keys>2</keys>");
  EXPECT_TRUE(WaitForPosts(1));
}

}  // namespace
}  // namespace inkbridge
