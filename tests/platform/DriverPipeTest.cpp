/*
 * Tests DriverPipe, which takes messages ended by '#' from a named pipe in a folder. TakeMessages
 * is checked on its own, with a pending string carried from one arrival to the next. The fixture
 * then starts real pipes whose callback stores each message under a mutex and wakes WaitFor. Such
 * a pipe must be a FIFO that only its owner can use. One of ours left behind is taken over, any
 * other object at the path is refused and left alone, and the pipe is removed at Stop.
 * RuntimeFolder::MakePrivate is also checked here.
 */
#include "platform/DriverPipe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempFolder.h"
#include "platform/RuntimeFolder.h"

namespace inkbridge {
namespace {

namespace fs = std::filesystem;
using Messages = std::vector<std::string>;

TEST(DriverPipeTest, TextIsSplitIntoMessagesAtHash) {
  struct Case {
    const char* what;
    std::vector<std::string> arrivals;
    Messages want;
    std::string left;
  };
  // 2500 bytes with no '#' come out as two 1024-byte messages, leaving 2500 - 2048 = 452 pending.
  const std::string longText(2500, 'x');
  const std::vector<Case> cases = {
      {"two in one write", {"Job loaded#Press ready#"}, {"Job loaded", "Press ready"}, ""},
      {"split across writes", {"Job lo", "aded#Pre", "ss#"}, {"Job loaded", "Press"}, ""},
      {"unfinished stays", {"one#tw"}, {"one"}, "tw"},
      {"empty ones skipped", {"##\n#"}, {}, ""},
      {"line breaks of shell tools", {"hello#\n", "world#\r\n"}, {"hello", "world"}, "\r\n"},
      {"blanks kept", {" spaced out #"}, {" spaced out "}, ""},
      {"long text in buffer-sized pieces",
       {longText},
       {std::string(1024, 'x'), std::string(1024, 'x')},
       std::string(452, 'x')},
  };
  // Line breaks around a message are dropped, so a lone "\n" between two '#' is an empty message,
  // while spaces are kept; a trailing "\r\n" with no '#' after it stays pending.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string pending;
    Messages got;
    for (const std::string& arrived : c.arrivals) {
      for (std::string& m : DriverPipe::TakeMessages(pending, arrived)) got.push_back(std::move(m));
    }
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(pending, c.left);
  }
}

class DriverPipeRunning : public ::testing::Test {
 protected:
  bool StartPipe(DriverPipe& pipe, std::string& reason, std::string& detail) {
    return pipe.Start(
        [this](const std::string& message) {
          std::lock_guard lock(mutex_);
          received_.push_back(message);
          arrived_.notify_all();
        },
        reason, &detail);
  }
  // The messages once n have arrived, or what there is after five seconds.
  Messages WaitFor(std::size_t n) {
    std::unique_lock lock(mutex_);
    // The predicate also covers messages that came before the wait; on timeout the short list is
    // returned, so the comparison fails instead of hanging.
    arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return received_.size() >= n; });
    return received_;
  }

  test::TempFolder dir;
  std::mutex mutex_;
  std::condition_variable arrived_;
  Messages received_;
};

TEST_F(DriverPipeRunning, PrivatePipeDeliversEachMessageAndIsRemovedAtStop) {
  DriverPipe pipe(dir.path());
  std::string reason, detail;
  ASSERT_TRUE(StartPipe(pipe, reason, detail)) << detail;
  EXPECT_EQ(pipe.Path(), dir / "Driver");

  struct stat st {};
  ASSERT_EQ(::lstat(pipe.Path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // 07777 also takes in the set-id and sticky bits, so any bit beyond the owner's read and write
  // fails.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());

  // Two writers, one after the other, as two programs would.
  for (const char* text : {"Keys sent#Sec", "ond one#"}) {
    // A non-blocking open of a FIFO for writing fails when no reader has it open, so this also
    // asserts that the pipe is being read.
    int fd = ::open(pipe.Path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, text, std::strlen(text)), static_cast<ssize_t>(std::strlen(text)));
    ::close(fd);
  }
  // The second writer's text completes the first one's unfinished "Sec", so pending text outlives
  // a writer closing the pipe.
  EXPECT_EQ(WaitFor(2), (Messages{"Keys sent", "Second one"}));

  pipe.Stop();  // a hang here fails the test by its time limit
  EXPECT_FALSE(pipe.IsRunning());
  // symlink_status does not follow links, so any object left at the path counts, even a dangling
  // link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "Driver")));
}

TEST_F(DriverPipeRunning, OwnPipeLeftBehindIsTakenOverAndMadePrivate) {
  ASSERT_EQ(::mkfifo((dir / "Driver").c_str(), 0644), 0);
  // mkfifo's mode is trimmed by the umask, so chmod is what makes the leftover pipe open to
  // everyone before Start.
  ASSERT_EQ(::chmod((dir / "Driver").c_str(), 0666), 0);
  DriverPipe pipe(dir.path());
  std::string reason, detail;
  ASSERT_TRUE(StartPipe(pipe, reason, detail)) << detail;
  struct stat st {};
  ASSERT_EQ(::stat(pipe.Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(DriverPipeRunning, AnythingButOurPipeAtThePathIsRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    void (*make)(const std::string& path, const std::string& dir);
  };
  const Case cases[] = {
      {"a file", [](const std::string& p, const std::string&) { std::ofstream(p) << "keep me"; }},
      {"a folder", [](const std::string& p, const std::string&) { fs::create_directory(p); }},
      {"a link to a pipe",
       [](const std::string& p, const std::string& d) {
         ::mkfifo((d + "/elsewhere").c_str(), 0600);
         fs::create_symlink(d + "/elsewhere", p);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder folder;
    std::string path = folder / "Driver";
    c.make(path, folder.path());
    auto before = fs::symlink_status(path).type();

    DriverPipe pipe(folder.path());
    std::string reason, detail;
    EXPECT_FALSE(StartPipe(pipe, reason, detail));
    EXPECT_EQ(reason, "INIT FAILED");
    EXPECT_NE(detail, "");
    EXPECT_FALSE(pipe.IsRunning());
    // Stop after a failed Start must return without harm.
    pipe.Stop();
    EXPECT_EQ(fs::symlink_status(path).type(), before);
    // For the file case the content is compared too, so Start must have neither rewritten nor
    // replaced it.
    if (fs::is_regular_file(fs::symlink_status(path))) {
      std::ifstream in(path);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text, "keep me");
    }
  }
}

TEST(RuntimeFolderTest, MakePrivateCreatesOrTightensOurFolderAndRefusesTheRest) {
  test::TempFolder dir;
  std::string reason;
  auto mode = [](const std::string& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
  };

  ASSERT_TRUE(RuntimeFolder::MakePrivate(dir / "fresh", reason)) << reason;
  EXPECT_EQ(mode(dir / "fresh"), 0700u);

  fs::create_directory(dir / "open");
  ::chmod((dir / "open").c_str(), 0755);
  ASSERT_TRUE(RuntimeFolder::MakePrivate(dir / "open", reason)) << reason;
  EXPECT_EQ(mode(dir / "open"), 0700u);

  fs::create_symlink(dir / "open", dir / "link");
  EXPECT_FALSE(RuntimeFolder::MakePrivate(dir / "link", reason));
  EXPECT_NE(reason, "");
  std::ofstream(dir / "file") << "x";
  EXPECT_FALSE(RuntimeFolder::MakePrivate(dir / "file", reason));
  // The mode lambda ignores lstat failure and then reads 0 from the zeroed stat. Owner bits of
  // 0600 rather than 0700 show that MakePrivate did not chmod the file.
  EXPECT_EQ(mode(dir / "file") & 0700, 0600u) << "a file in the way is not touched";
}

}  // namespace
}  // namespace inkbridge
