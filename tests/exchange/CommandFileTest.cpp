/*
 * Tests the exchange-folder helpers against real files in temporary folders.
 * KomoriCommandFile::Take and PressConnectionStatusFile::Take read a request file the suite
 * dropped and delete it. KeepAliveFile::WriteIfDue rewrites a heartbeat file on a fixed interval.
 * A FakeClock records the sleeps these calls make and lets the tests advance time. Each case
 * checks the returned value, whether the file is gone afterwards, and the exact log lines captured
 * by a LogRecorder.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "exchange/KeepAliveFile.h"
#include "exchange/KomoriCommandFile.h"
#include "exchange/PressConnectionStatusFile.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

// Keeps every colour and text pair handed to its sink, in order. Texts drops the colours so tests
// can compare the words alone.
struct LogRecorder {
  std::vector<std::pair<int, std::string>> lines;
  LogSink Sink() {
    // The lambda captures this, so the recorder must outlive every call made through the returned
    // sink.
    return [this](int colour, const std::string& text) { lines.emplace_back(colour, text); };
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& line : lines) texts.push_back(line.second);
    return texts;
  }
};

// A commands folder into which the suite has just dropped one request file.
struct DroppedRequest {
  // dir is declared before path, so it is constructed first, which the initialiser of path depends
  // on.
  DroppedRequest(const std::string& name, const std::string& content) : path(dir / name) {
    // The outcome is kept rather than asserted here, so each test can ASSERT on it before calling
    // Take.
    written = FileSystem::Current().WriteBytes(path, content);
  }
  TempFolder dir;
  std::string path;
  bool written = false;
  FakeClock clock;
  LogRecorder log;
};

// Builds a one-line JMF command whose nr:command element carries the single attribute given.
// Attribute and value are pasted in without escaping, so callers must pass plain text.
std::string Jmf(const std::string& attribute, const std::string& value) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?> <JMF SenderID=\"Color Measurement System\" "
         "Version=\"1.3\" xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" xmlns:nr=\"urn:x\"> "
         "<Command ID=\"cmd.1\" Type=\"Resource\" Time=\"2024-03-04T9:5:7GMT\"> <nr:command " +
         attribute + "=\"" + value + "\"/> </Command> </JMF>";
}

TEST(KomoriCommandFileTest, CommandSelectsTheSideAndIsAlwaysDeleted) {
  struct Case {
    std::string content;
    int side;
    bool logsEmpty;
  };
  // A value matched without regard to case gives the side: 1 for transfer_upper, 2 for
  // transfer_lower, 3 for plain transfer, and 0 for any other value. A bare nr:command with no JMF
  // around it still counts, while another element name, another attribute or malformed XML gives
  // 0. Only the empty file logs "status emptyfile".
  const Case cases[] = {
      {Jmf("CVKomori", "transfer_upper"), 1, false},
      {Jmf("CVKomori", "TRANSFER_UPPER"), 1, false},
      {Jmf("CVKomori", "Transfer_Lower"), 2, false},
      {Jmf("CVKomori", "transfer"), 3, false},
      {"<nr:command CVKomori=\"transfer\"/>", 3, false},
      {Jmf("CVKomori", "transfer_both"), 0, false},
      {Jmf("CVKomori", "../../etc/passwd"), 0, false},
      {Jmf("CVKomori", "transfer; rm -rf /"), 0, false},
      {Jmf("Transfer", "transfer"), 0, false},
      {"<JMF><Command><other CVKomori=\"transfer\"/></Command></JMF>", 0, false},
      // Malformed: wrongly nested, an element not closed, a value cut off.
      {"<JMF><nr:command CVKomori=\"transfer\"></Command></JMF>", 0, false},
      {"<JMF><nr:command CVKomori=\"transfer\"/ ></JMF>", 0, false},
      {"<JMF><Command><nr:command CVKomori=\"transf", 0, false},
      {"not xml at all", 0, false},
      {"", 0, true},
  };
  for (const auto& c : cases) {
    DroppedRequest request("transfertoCVKomori.xml", c.content);
    ASSERT_TRUE(request.written);
    KomoriCommand command = KomoriCommandFile::Take(request.dir.path(), "/data/keys",
                                                    request.clock, request.log.Sink());
    EXPECT_EQ(command.side, c.side) << c.content;
    // The update file is named only when a side was chosen, and it lies under the keys folder's
    // tmp subfolder.
    EXPECT_EQ(command.updateFile, c.side != 0 ? "/data/keys/tmp/newInkKeys.xml" : "") << c.content;
    EXPECT_FALSE(FileSystem::Current().Exists(request.path)) << "handled once: " << c.content;
    EXPECT_EQ(request.log.Texts(), c.logsEmpty ? std::vector<std::string>{"status emptyfile"}
                                       : std::vector<std::string>{})
        << c.content;
    // Every Take sleeps 200 ms on the clock before reading, whatever the content turns out to be.
    EXPECT_EQ(request.clock.SleptMs(), 200) << "the suite may still be writing";
  }
}

TEST(KomoriCommandFileTest, MissingFileIsLoggedAsEmpty) {
  TempFolder dir;
  FakeClock clock;
  LogRecorder log;
  // No request file at all gives side 0 and the same log line as an empty file.
  EXPECT_EQ(KomoriCommandFile::Take(dir.path(), dir.path(), clock, log.Sink()).side, 0);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"status emptyfile"});
}

// While another descriptor holds the file open for writing, Take returns side 0, logs it as empty
// and leaves the file alone. The next call after the writer closes takes the file normally.
TEST(KomoriCommandFileTest, FileStillBeingWrittenIsLeftForItsNextChange) {
  TempFolder dir;
  FakeClock clock;
  LogRecorder log;
  const std::string path = dir / "transfertoCVKomori.xml";
  ASSERT_TRUE(FileSystem::Current().WriteBytes(path, Jmf("CVKomori", "transfer_lower")));
  {
    // The suite still holds the file open for writing.
    int writer = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(KomoriCommandFile::Take(dir.path(), dir.path(), clock, log.Sink()).side, 0);
    ::close(writer);
  }
  EXPECT_TRUE(FileSystem::Current().Exists(path)) << "a half-written request must not be lost";
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"status emptyfile"});

  // transfer_lower gives side 2, and this time the file is deleted.
  EXPECT_EQ(KomoriCommandFile::Take(dir.path(), dir.path(), clock, log.Sink()).side, 2);
  EXPECT_FALSE(FileSystem::Current().Exists(path));
}

TEST(PressConnectionStatusFileTest, SynchOkInAnyCaseAndNothingElse) {
  struct Case {
    std::string content;
    bool synchronised;
    bool logsEmpty;
  };
  // Only the Transfer attribute with the value synch_ok, in any case, reports true. An element
  // left unclosed does not. The file is deleted in every case, and only the empty one logs "cvp
  // status emptyfile".
  const Case cases[] = {
      {Jmf("Transfer", "synch_ok"), true, false},
      {Jmf("Transfer", "SYNCH_OK"), true, false},
      {Jmf("Transfer", "synch_failed"), false, false},
      {Jmf("Transfer", "OK"), false, false},
      {Jmf("CVKomori", "synch_ok"), false, false},
      {"<JMF><nr:command Transfer=\"synch_ok\"></JMF>", false, false},
      {"", false, true},
  };
  for (const auto& c : cases) {
    DroppedRequest request("statusCVPToPressConnection.xml", c.content);
    ASSERT_TRUE(request.written);
    EXPECT_EQ(PressConnectionStatusFile::Take(request.dir.path(), request.clock, request.log.Sink()),
              c.synchronised)
        << c.content;
    EXPECT_FALSE(FileSystem::Current().Exists(request.path)) << c.content;
    EXPECT_EQ(request.log.Texts(), c.logsEmpty ? std::vector<std::string>{"cvp status emptyfile"}
                                       : std::vector<std::string>{})
        << c.content;
  }
}

TEST(CommandFileTest, RequestsAreTakenInAnySpellingOfTheirName) {
  struct Case {
    const char* name;  // as the suite wrote it
    bool komori;       // a transfer request, else a synchronisation report
    bool taken;
  };
  // Names are matched without regard to case but as whole names, so a ".tmp" suffix or an extra
  // leading letter leaves the file untouched.
  const Case cases[] = {
      {"transfertoCVKomori.xml", true, true},
      {"TransferToCVKomori.xml", true, true},
      {"TRANSFERTOCVKOMORI.XML", true, true},
      {"transfertoCVKomori.xml.tmp", true, false},
      {"statusCVPToPressConnection.xml", false, true},
      {"StatusCvpToPressConnection.XML", false, true},
      {"xstatusCVPToPressConnection.xml", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DroppedRequest request(
        c.name, c.komori ? Jmf("CVKomori", "transfer_upper") : Jmf("Transfer", "synch_ok"));
    ASSERT_TRUE(request.written);
    // For Komori rows "taken" means side 1, which is what transfer_upper yields when the file is
    // read.
    const bool taken = c.komori ? KomoriCommandFile::Take(request.dir.path(), "/data/keys",
                                                          request.clock, request.log.Sink())
                                          .side == 1
                                : PressConnectionStatusFile::Take(request.dir.path(), request.clock,
                                                                  request.log.Sink());
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(FileSystem::Current().Exists(request.path), !c.taken)
        << "deleted under its own name when taken, else left alone";
  }
}

// When a differently cased update file already lies in keys/tmp, the command names it as spelled
// on disk, not with the default spelling.
TEST(KomoriCommandFileTest, TheUpdateFileIsNamedAsItLiesInTheFolder) {
  TempFolder dir;
  ASSERT_TRUE(FileSystem::Current().CreateFolders(dir / "keys/tmp"));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "keys/tmp/NEWINKKEYS.xml", "<job/>"));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "transfertoCVKomori.xml",
                                               Jmf("CVKomori", "transfer_lower")));
  FakeClock clock;
  LogRecorder log;
  const KomoriCommand command =
      KomoriCommandFile::Take(dir.path(), dir / "keys", clock, log.Sink());
  EXPECT_EQ(command.side, 2);
  EXPECT_EQ(command.updateFile, dir / "keys/tmp/NEWINKKEYS.xml");
}

TEST(KeepAliveFileTest, SingleBlankRewrittenEveryThreeSeconds) {
  TempFolder dir;
  FakeClock clock(1709543107000);
  LogRecorder log;
  KeepAliveFile keepAlive;
  const std::string path = dir / "KeepAlive.xml";

  // The first call always writes; the file holds a single space.
  EXPECT_TRUE(keepAlive.WriteIfDue(dir.path(), clock, log.Sink())) << "due at the first tick";
  EXPECT_EQ(FileSystem::Current().ReadBytes(path).value_or("<missing>"), " ");
  ASSERT_TRUE(FileSystem::Current().DeleteFile(path));

  // 2999 ms after the first write nothing is due, even though the file was deleted in between. The
  // interval is counted from the last write, not from the file's presence.
  clock.Advance(2999);
  EXPECT_FALSE(keepAlive.WriteIfDue(dir.path(), clock, log.Sink()));
  EXPECT_FALSE(FileSystem::Current().Exists(path));

  // One more millisecond makes 3000 ms, so the file is written again.
  clock.Advance(1);
  EXPECT_TRUE(keepAlive.WriteIfDue(dir.path(), clock, log.Sink()));
  EXPECT_EQ(FileSystem::Current().ReadBytes(path).value_or("<missing>"), " ");
  // Each write logs "KA", and the call that was not due logs nothing.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"KA", "KA"}));
  // Only KeepAlive.xml remains, so whatever the write goes through leaves no other file behind.
  EXPECT_EQ(FileSystem::Current().List(dir.path()).size(), 1u) << "no temporary left";
}

}  // namespace
}  // namespace inkbridge
