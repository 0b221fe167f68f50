/*
 * Checks the JMF documents StatusFile writes by comparing them byte for byte with strings built
 * here from kStatusHead or kTransferHead, the expected result value and kTail. It covers
 * JmfDocument::TimeStamp formatting, the order in which ResultText weighs a StatusOutcome, the
 * file name each system's status goes to through WriteNamed, the Komori files chosen by the
 * optimised transfer value, and escaping of restart text. Every document is written with a
 * FakeClock set to kMarch4, so the Time attribute is fixed.
 */
#include "exchange/StatusFile.h"

#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "documents/XmlNode.h"
#include "exchange/JmfDocument.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

// 2024-03-04 09:05:07.250 UTC: month, day, hour, minute and second all single digits.
constexpr std::int64_t kMarch4 = 1709543107250;

// The documents as the suite expects them, written out independently of the code's templates.
const std::string kStatusHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?> <JMF SenderID=\"Color Measurement System\" "
    "Version=\"1.3\" xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" xmlns:nr=\"urn:inkbridge:nr\"> "
    "<Command ID=\"cmd.1\" Type=\"Resource\" Time=\"2024-03-04T9:5:7GMT\"> <nr:command Transfer=\"";
// Same as kStatusHead except that the attribute is CVM instead of Transfer.
const std::string kTransferHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?> <JMF SenderID=\"Color Measurement System\" "
    "Version=\"1.3\" xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" xmlns:nr=\"urn:inkbridge:nr\"> "
    "<Command ID=\"cmd.1\" Type=\"Resource\" Time=\"2024-03-04T9:5:7GMT\"> <nr:command CVM=\"";
// Closes the attribute value, the nr:command element and the Command and JMF elements.
const std::string kTail = "\"/> </Command> </JMF>";

// An unreadable file reads as "<missing>", so a failed comparison shows that text instead of an
// empty string.
std::string Read(const std::string& path) {
  return FileSystem::Current().ReadBytes(path).value_or("<missing>");
}

TEST(JmfDocumentTest, TimeStampHasNoLeadingZerosInTheTime) {
  struct Case {
    std::int64_t ms;
    const char* want;
  };
  // Hour, minute and second are printed without padding, while month and day keep two digits.
  // Milliseconds are dropped, so 999 ms past a second still prints that second.
  const Case cases[] = {
      {kMarch4, "2024-03-04T9:5:7GMT"},
      {1704067199999, "2023-12-31T23:59:59GMT"},
      {1704067200000, "2024-01-01T0:0:0GMT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JmfDocument::TimeStamp(Clock::ToUtc(c.ms)), c.want) << c.ms;
  }
}

TEST(StatusFileTest, ResultValuesInTheirOrderOfPrecedence) {
  struct Case {
    StatusOutcome outcome;
    const char* want;
  };
  // Rows run from highest precedence down. A non-empty restart text overrides every flag and is
  // prefixed with "Restart Driver ". With only the first flag set the result is OK, and with none
  // set it is NOTOK.
  const Case cases[] = {
      {{true, true, true, true, "COM1 lost"}, "Restart Driver COM1 lost"},
      {{true, false, true, true, ""}, "SwitchBox Failed"},
      {{true, true, true, false, ""}, "Synch Failed"},
      {{true, true, false, false, ""}, "Transfered"},
      {{false, true, false, false, ""}, "Not Transfered"},
      {{true, false, false, false, ""}, "OK"},
      {{false, false, false, false, ""}, "NOTOK"},
  };
  for (const auto& c : cases) EXPECT_EQ(StatusFile::ResultText(c.outcome), c.want);
}

TEST(StatusFileTest, EverySystemsStatusFileByteForByte) {
  struct Case {
    const char* system;
    int writeResult;
    const char* fileName;
    const char* result;
  };
  // The file name comes from the system. OfWriteResult turns 0 into OK and 2 into Not Transfered,
  // while 1 and -7 both become NOTOK.
  const Case cases[] = {
      {"MAN LoopLink", 0, "statusCVLoopMAN.xml", "OK"},
      {"MAN LoopWeb", 1, "statusCVLoopMAN.xml", "NOTOK"},
      {"KBA Arcnet", 2, "statusCVLoopKBANet.xml", "Not Transfered"},
      {"KBA Ethernet", -7, "statusCVLoopKBANet.xml", "NOTOK"},
      {"Komori", 0, "statusCVLoopKomori.xml", "OK"},
      {"Shinohara", 2, "statusCVLoopShinohara.xml", "Not Transfered"},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    FakeClock clock(kMarch4);
    // A file from the last transfer is replaced, not appended to.
    ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / c.fileName,
                                                 "old status, much longer than the new one"));
    // WriteNamed returns 1 on success, and the longer old content must be fully replaced, not left
    // trailing after the new document.
    EXPECT_EQ(StatusFile::WriteNamed(dir.path(), c.fileName,
                                     StatusFile::OfWriteResult(c.writeResult), clock),
              1)
        << c.system;
    EXPECT_EQ(Read(dir / c.fileName), kStatusHead + c.result + kTail) << c.system;
    // Exactly one file in the folder means no temporary copy was left next to the status file.
    EXPECT_EQ(FileSystem::Current().List(dir.path()).size(), 1u)
        << "no temporary left: " << c.system;
  }
}

TEST(StatusFileTest, NoStatusNameOrUnwritableFolderWritesNothing) {
  TempFolder dir;
  FakeClock clock(kMarch4);
  // An empty file name returns 0 and creates nothing. Write into a subfolder that does not exist
  // also returns 0.
  EXPECT_EQ(StatusFile::WriteNamed(dir.path(), "", {}, clock), 0);
  EXPECT_TRUE(FileSystem::Current().List(dir.path()).empty());
  EXPECT_EQ(StatusFile::Write(dir / "missing/statusCVLoopMAN.xml", {}, clock), 0);
}

TEST(StatusFileTest, KomoriFilesFollowTheOptimisedTransferValue) {
  struct Case {
    int optimisedTransfer;
    bool written;
    int side;
    const char* status;    // nullptr: no status file
    const char* transfer;  // nullptr: no transfer file
  };
  // With optimised transfer 0 only the status file is written. With 2 a transfertoCVM.xml is
  // written as well, reading KeysUpdated or KeysNotUpdated with _Upper for side 1, _Lower for side
  // 2 and no suffix for sides 3 and 0. With 1 or -1 neither file appears, yet the call still
  // returns 1.
  const Case cases[] = {
      {0, true, 1, "OK", nullptr},
      {0, false, 3, "NOTOK", nullptr},
      {2, true, 1, "OK", "KeysUpdated_Upper"},
      {2, false, 1, "NOTOK", "KeysNotUpdated_Upper"},
      {2, true, 2, "OK", "KeysUpdated_Lower"},
      {2, false, 2, "NOTOK", "KeysNotUpdated_Lower"},
      {2, true, 3, "OK", "KeysUpdated"},
      {2, false, 0, "NOTOK", "KeysNotUpdated"},
      {1, true, 1, nullptr, nullptr},
      {-1, false, 2, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    FakeClock clock(kMarch4);
    EXPECT_EQ(StatusFile::WriteKomori(dir.path(), "statusCVLoopKomori.xml", c.optimisedTransfer,
                                      c.written, c.side, clock),
              1);
    const std::string status = dir / "statusCVLoopKomori.xml";
    const std::string transfer = dir / "transfertoCVM.xml";
    if (c.status != nullptr) {
      EXPECT_EQ(Read(status), kStatusHead + c.status + kTail) << c.optimisedTransfer;
    } else {
      EXPECT_FALSE(FileSystem::Current().Exists(status)) << c.optimisedTransfer;
    }
    if (c.transfer != nullptr) {
      EXPECT_EQ(Read(transfer), kTransferHead + c.transfer + kTail) << c.side;
    } else {
      EXPECT_FALSE(FileSystem::Current().Exists(transfer)) << c.optimisedTransfer;
    }
  }
}

TEST(StatusFileTest, ARestartTextCannotBreakTheDocument) {
  TempFolder dir;
  FakeClock clock(kMarch4);
  StatusOutcome outcome;
  // The text mixes quotes, angle brackets, an ampersand and the word GMT, each of which must
  // survive inside an attribute value.
  outcome.restartText = "port \"COM2\" <closed> & replace_GMT";
  ASSERT_EQ(StatusFile::Write(dir / "statusCVLoopMAN.xml", outcome, clock), 1);
  const std::string text = Read(dir / "statusCVLoopMAN.xml");
  // The Time attribute still carries the expected stamp even though the restart text also contains
  // GMT.
  EXPECT_NE(text.find("Time=\"2024-03-04T9:5:7GMT\""), std::string::npos) << text;

  XmlNode root;
  XmlParseOptions options;
  // Parsing the file back proves it is well-formed XML, and the attribute value read back must
  // equal the original text after the "Restart Driver " prefix.
  ASSERT_TRUE(root.Load(text, options)) << text;
  const XmlNode* command = root.FindDescendant("nr:command");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetAttributeValue("Transfer"),
            "Restart Driver port \"COM2\" <closed> & replace_GMT");
}

}  // namespace
}  // namespace inkbridge
