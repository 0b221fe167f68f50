// The bridge as a program against the simulated Komori console of each framing: `inkbridge run
// --family komori` writes a preset, writes one side on the suite's command, reads the keys back
// for the suite, and `inkbridge detect` names the console's protocol.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BridgeProcess.h"
#include "PseudoTerminal.h"
#include "TempFolder.h"
#include "documents/JobFiles.h"
#include "documents/XmlNode.h"
#include "platform/FileSystem.h"

// Declared so that Child can hand the test's own environment on to each spawned program, after the
// two suite variables.
extern char** environ;

namespace inkbridge {
namespace {

// Full path of the built program: posix_spawn does not search PATH, so argv[0] must name the file
// itself.
const std::string kProgram = std::string(INKBRIDGE_BIN_DIR) + "/inkbridge";

// A child process, ended by its id when the test is done.
class Child {
 public:
  // Spawns args[0] with args as its argv and folder as its working directory, so the relative
  // exchange paths of the INI file resolve below folder. Stderr always goes to /dev/null. Stdout
  // goes to a pipe that Line reads when readStdout is set, and to /dev/null otherwise. If the pipe
  // or the spawn fails, pid_ stays -1 and Stop and the destructor signal nothing.
  Child(const std::vector<std::string>& args, const std::string& folder, bool readStdout) {
    std::vector<char*> argv;
    // posix_spawn needs non-const char*, so argv points into this copy, which outlives the spawn
    // call.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The suite's documents and app-data folders are placed ahead of every inherited variable.
    std::vector<std::string> env = {"INKBRIDGE_DOCUMENTS=" + folder + "/suite/documents",
                                    "INKBRIDGE_APPDATA=" + folder + "/suite/appdata"};
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2] = {-1, -1};
    if (readStdout && ::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (readStdout) {
      // The child writes into the pipe and closes its own copy of the read end, so only the test
      // holds that end.
      posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
      posix_spawn_file_actions_addclose(&actions, out[0]);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end; without that, Line would never see end of file after the
    // child exits.
    if (readStdout) {
      ::close(out[1]);
      out_ = out[0];
    }
  }
  // Ends the process before closing the pipe it writes to.
  ~Child() {
    Stop();
    if (out_ >= 0) ::close(out_);
  }

  // One line of its output, waiting at most timeoutMs.
  std::string Line(int timeoutMs) {
    // Reads one byte per call so nothing past the newline is taken from the pipe. The newline is
    // dropped. Whatever was gathered is returned on time-out, end of file or read error, so an
    // empty string means no output in time.
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      // The poll wait shrinks as time passes, so the whole line rather than each byte is bounded
      // by timeoutMs; e.g. 10000 ms with 4000 already spent leaves 6000 for the rest.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return line;
      char c = 0;
      if (::read(out_, &c, 1) != 1 || c == '\n') return line;
      line += c;
    }
  }

  // Polls waitpid without blocking until the child is reaped or timeoutMs passes. Returns the exit
  // code, or -1 on time-out or when a signal ended the child. Once the child is reaped, pid_ is
  // -1, so it is never signalled or waited for again.
  int Wait(int timeoutMs) {
    int status = 0;
    if (!test::WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, timeoutMs)) {
      return -1;
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Asks for an end with SIGTERM and allows 10 s, then sends SIGKILL and reaps with a blocking
  // waitpid. The pid_ > 0 check tells a time-out (child still running) from a child that Wait
  // reaped after a signal ended it; both return -1.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (Wait(10000) == -1 && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// One installation. protocol goes to the simulator and must be named back by detect. pqc and type
// become PQC_Type and Komori_Type. front is both Perfector and the simulator's --front.
struct Case {
  int protocol;
  int pqc;
  int type;
  int front;  // 0: no perfecting device
};

// Eight zone values rising by 0.05 from base, separated by blanks in default stream format: base
// 0.10 gives 0.1 0.15 0.2 up to 0.45. Eight matches InkKeys=8 and the simulator's --keys 8.
std::string Zones(double base) {
  std::ostringstream text;
  for (int k = 0; k < 8; ++k) text << (k ? " " : "") << base + 0.05 * k;
  return text.str();
}

// A job of Cyan, Magenta, Yellow and Black. The first frontUnits separations go to the front side
// with zones from front, the rest to the back side with zones from back. E.g. frontUnits 2 puts
// Cyan and Magenta from 0.10 and Yellow and Black from 0.40. With frontUnits 4 no back side is
// written at all.
std::string Xml(double front, double back, int frontUnits) {
  std::vector<test::JobSeparation> f;
  std::vector<test::JobSeparation> b;
  const char* names[] = {"Cyan", "Magenta", "Yellow", "Black"};
  for (int u = 0; u < 4; ++u) {
    (u < frontUnits ? f : b).emplace_back(names[u], Zones(u < frontUnits ? front : back), "10");
  }
  return test::JobXml(test::JobSide(f), b.empty() ? std::nullopt : std::optional(test::JobSide(b)));
}

// Zones of the first InkZoneProfile whose Separation is name. Empty when the file does not parse
// or holds no such separation, which ExpectZones then reports as too few zones. Parsing stops at
// the first word that is not a number.
std::vector<double> ReadBackZones(const std::string& file, const char* name) {
  XmlNode root;
  if (!root.Load(FileSystem::Current().ReadBytes(file).value_or(""))) return {};
  XmlNode* separation = root.FindDescendantWithAttribute("InkZoneProfile", "Separation", name, 0);
  if (separation == nullptr) return {};
  std::vector<double> zones;
  std::istringstream in(separation->GetAttributeValue("ZoneSettingsX"));
  for (double z = 0; in >> z;) zones.push_back(z);
  return zones;
}

// Checks the first eight zones against base + 0.05 k within 0.011; e.g. base 0.30, key 3 must lie
// between 0.439 and 0.461.
void ExpectZones(const std::string& file, const char* name, double base) {
  const std::vector<double> zones = ReadBackZones(file, name);
  ASSERT_GE(zones.size(), 8u) << name;
  for (int k = 0; k < 8; ++k)
    EXPECT_NEAR(zones[static_cast<std::size_t>(k)], base + 0.05 * k, 0.011) << name << " key " << k;
}

// Returns the Transfer attribute of the first nr:command element. The bracketed texts keep an
// unreadable file and a missing element apart from any real answer in failure messages.
std::string Transfer(const std::string& statusFile) {
  XmlNode root;
  if (!root.Load(FileSystem::Current().ReadBytes(statusFile).value_or(""))) return "<unreadable>";
  XmlNode* command = root.FindDescendant("nr:command");
  return command != nullptr ? command->GetAttributeValue("Transfer") : "<none>";
}

// Creates the parent folder, writes the text as path.part, and only after the full write renames
// it onto path. Returns false if either step fails; no rename is tried after a failed write.
bool Drop(const std::string& path, const std::string& text) {
  FileSystem::Current().CreateFolders(FileSystem::Parent(path));
  return FileSystem::Current().WriteBytes(path + ".part", text) &&
         FileSystem::Current().ReplaceFile(path + ".part", path);
}

// A Komori installation in app: the INI file of the case, the template and the exchange folders.
bool WriteInstallation(const std::string& app, const Case& c) {
  FileSystem::Current().CreateFolders(app + "/Templates");
  FileSystem::Current().CopyFile(std::string(INKBRIDGE_SOURCE_DIR) + "/Templates/CVL_template.XML",
                                 app + "/Templates/CVL_template.XML");
  // Units=4 and InkKeys=8 must agree with the simulator's --units 4 and --keys 8, and COM2=2 pairs
  // with its link at app/dev/COM2. A failure test below rewrites the exact text \r\nCOM2=2\r\n, so
  // that part of the layout has to stay as it is.
  const bool written = FileSystem::Current().WriteBytes(
      app + "/CVLoopKomori.ini",
      "[GENERAL]\r\nSystem=Komori\r\nPQC_Type=" + std::to_string(c.pqc) +
          "\r\nKomori_Type=" + std::to_string(c.type) +
          "\r\nCOM1=1\r\nCOM2=2\r\nUnits=4\r\nInkKeys=8\r\nPerfector=" + std::to_string(c.front) +
          "\r\nMaxRange=100\r\nWaitAnswerSync=1\r\nSyncDelay=0\r\nPresetActive=1\r\n"
          "AvailableLogs=1\r\nSwitchbox_Control=0\r\n"
          "PathPresetRCV=exchange\\preset\r\nPathLoopKeysRCV=exchange\\keyout\r\n"
          "PathLoopKeysSND=exchange\\keyin\r\nPathScanRCV=exchange\\density\\tmp\r\n"
          "PathScanSND=exchange\\density\r\nPathCommands=exchange\\commands\r\n"
          "PathCurrentJob=exchange\\currentjob\r\n");
  // keyout/tmp is where the side-transfer step drops newInkKeys.xml before sending its command.
  for (const char* f : {"preset", "keyout/tmp", "keyin", "density/tmp", "commands", "currentjob"}) {
    FileSystem::Current().CreateFolders(app + "/exchange/" + f);
  }

  return written;
}

class KomoriEndToEndTest : public ::testing::TestWithParam<Case> {};

TEST_P(KomoriEndToEndTest, PresetSideTransferReadBackAndDetection) {
  const Case c = GetParam();
  test::TempFolder dir;
  const std::string app = dir / "app";
  // A case without a perfecting device (front 0) prints all four units on the front side.
  const int frontUnits = c.front == 0 ? 4 : c.front;
  ASSERT_TRUE(WriteInstallation(app, c));

  // The simulator must print a line starting with ready before the bridge is started, so the
  // console already answers when the loop opens its line.
  Child sim({kProgram, "sim", "komori", "--protocol", std::to_string(c.protocol), "--link",
             app + "/dev/COM2", "--units", "4", "--front", std::to_string(c.front), "--keys", "8"},
            app, true);
  ASSERT_EQ(sim.Line(10000).rfind("ready ", 0), 0u);

  const std::string status = app + "/exchange/commands/statusCVLoopKomori.xml";
  const std::string readBack = app + "/exchange/keyin/InkKeys.xml";
  {
    // The bridge lives only in this block, so its destructor ends it before detect starts below.
    Child bridge({kProgram, "run", "--family", "komori"}, app, false);
    // Requests left from before the start are discarded at the start: wait until the loop runs.
    ASSERT_TRUE(test::WaitUntil(
        [&] { return FileSystem::Current().Exists(app + "/Logs/logLOOP.html"); }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));

    // A preset lands in the console.
    ASSERT_TRUE(Drop(app + "/exchange/preset/job.xml", Xml(0.10, 0.40, frontUnits)));
    ASSERT_TRUE(test::WaitUntil([&] { return FileSystem::Current().Exists(status); }, 15000));
    EXPECT_EQ(Transfer(status), "OK");
    // Deleted so the next wait sees the transfer's own status file, not the preset's.
    FileSystem::Current().DeleteFile(status);

    // The suite asks for the upper side of an update: only the front units change.
    ASSERT_TRUE(Drop(app + "/exchange/keyout/tmp/newInkKeys.xml", Xml(0.30, 0.60, frontUnits)));
    ASSERT_TRUE(Drop(app + "/exchange/commands/transfertoCVKomori.xml",
                     "<?xml version=\"1.0\"?><JMF xmlns:nr=\"urn:x\"><Command>"
                     "<nr:command CVKomori=\"transfer_upper\"/></Command></JMF>"));
    ASSERT_TRUE(test::WaitUntil([&] { return FileSystem::Current().Exists(status); }, 15000));
    EXPECT_EQ(Transfer(status), "OK");

    // The keys read back are the console's: the new front side, the preset's back side.
    FileSystem::Current().DeleteFile(readBack);
    // The old read-back file was deleted first, so the wait below ends only on the file that this
    // Synchronize request writes.
    ASSERT_TRUE(Drop(app + "/exchange/commands/Synchronize.xml", "my"));
    ASSERT_TRUE(test::WaitUntil([&] { return FileSystem::Current().Exists(readBack); }, 20000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ExpectZones(readBack, "Cyan", 0.30);
    // With front 2, Black is the fourth unit and so a back unit, which the upper-side transfer
    // left at the preset's 0.40. With front 0 every unit is a front unit, so Black shows the
    // transfer's 0.30.
    if (frontUnits < 4) {
      ExpectZones(readBack, "Black", 0.40);
    } else {
      ExpectZones(readBack, "Black", 0.30);
    }
  }

  // Runs after the bridge has ended. Its first output line, waited for up to 60 s, must start with
  // pqc=.
  Child detect({kProgram, "detect", "--poll-ms", "2"}, app, true);
  const std::string found = detect.Line(60000);
  EXPECT_EQ(found.rfind("pqc=", 0), 0u) << found;
  // The text after Kom= gets a leading ; and must contain ;protocol; so that one number is not
  // matched inside another. E.g. with protocol 1, a tail of 0;1;6; becomes ;0;1;6; and matches,
  // while 10;6; would not.
  EXPECT_NE(
      (";" + found.substr(found.find("Kom=") + 4)).find(";" + std::to_string(c.protocol) + ";"),
      std::string::npos)
      << found;
}

// Each test name is Protocol plus the case's protocol, so the five cases need distinct protocols.
// Case{3,4,3,0} is the only case with no perfecting device.
INSTANTIATE_TEST_SUITE_P(EachFraming, KomoriEndToEndTest,
                         ::testing::Values(Case{1, 4, 1, 2}, Case{3, 4, 3, 0}, Case{9, 4, 9, 2},
                                           Case{0, 4, 0, 2}, Case{6, 3, 1, 2}),
                         [](const auto& p) {
                           return "Protocol" + std::to_string(p.param.protocol);
                         });

}  // namespace
}  // namespace inkbridge

namespace inkbridge {
namespace {

TEST(KomoriEndToEndFailureTest, ASilentConsoleGivesNotOkKeepsTheJobAndTheLoopGoesOn) {
  const Case c{1, 4, 1, 2};
  test::TempFolder dir;
  const std::string app = dir / "app";
  ASSERT_TRUE(WriteInstallation(app, c));
  // --silent keeps the simulator from answering the bridge, though it still prints its ready line.
  Child sim({kProgram, "sim", "komori", "--protocol", "1", "--link", app + "/dev/COM2", "--units",
             "4", "--front", "2", "--keys", "8", "--silent"},
            app, true);
  ASSERT_EQ(sim.Line(10000).rfind("ready ", 0), 0u);

  test::BridgeProcess bridge;
  ASSERT_TRUE(bridge.Start(app, {"run", "--family", "komori"},
                           {"INKBRIDGE_DOCUMENTS=" + app + "/suite/documents",
                            "INKBRIDGE_APPDATA=" + app + "/suite/appdata"}));
  ASSERT_TRUE(test::LogHasWithin(app + "/Logs", "Start LOOP application:", 20));
  const std::string status = app + "/exchange/commands/statusCVLoopKomori.xml";
  ASSERT_TRUE(Drop(app + "/exchange/preset/silent.xml", Xml(0.10, 0.40, 2)));
  ASSERT_TRUE(test::WaitSeconds([&] { return FileSystem::Current().Exists(status); }, 60));
  EXPECT_EQ(Transfer(status), "NOTOK");
  // The job has left the preset folder, and exactly one file named after it, *_silent.xml, is in
  // Logs.
  EXPECT_FALSE(FileSystem::Current().Exists(app + "/exchange/preset/silent.xml"));
  EXPECT_EQ(FileSystem::Current().List(app + "/Logs", "*_silent.xml").size(), 1u);
  EXPECT_TRUE(bridge.Running());
  EXPECT_EQ(bridge.Stop(), 0);
}

// A console whose line is not there when the bridge starts: `inkbridge run` says why, keeps
// running, and starts the loop by itself once the line appears, as a person pressing Start would.
TEST(KomoriEndToEndFailureTest, ARefusedStartIsTriedAgainUntilTheConsoleLineIsThere) {
  const Case c{1, 4, 1, 2};
  test::TempFolder dir;
  const std::string app = dir / "app";
  ASSERT_TRUE(WriteInstallation(app, c));
  // A port number no machine has a device for, so nothing but the simulator can answer on it.
  const std::string ini = app + "/CVLoopKomori.ini";
  std::string settings = FileSystem::Current().ReadBytes(ini).value_or("");
  // The match includes both CR LF pairs, so COM2=2 is not found inside a longer line. Replacing
  // its 10 characters with the 11 of \r\nCOM2=42\r\n changes only the port number.
  const std::size_t com2 = settings.find("\r\nCOM2=2\r\n");
  ASSERT_NE(com2, std::string::npos);
  settings.replace(com2, 10, "\r\nCOM2=42\r\n");
  ASSERT_TRUE(FileSystem::Current().WriteBytes(ini, settings));

  test::BridgeProcess bridge;
  ASSERT_TRUE(bridge.Start(app, {"run", "--family", "komori"},
                           {"INKBRIDGE_DOCUMENTS=" + app + "/suite/documents",
                            "INKBRIDGE_APPDATA=" + app + "/suite/appdata"}));
  // The refused open is logged, the bridge keeps running, and the loop has not started.
  ASSERT_TRUE(test::LogHasWithin(app + "/Logs", "Unable to open COM-port: 42", 20));
  EXPECT_TRUE(bridge.Running());
  EXPECT_FALSE(test::LogHas(app + "/Logs", "Start LOOP application:"));

  // The line appears only now, at app/dev/COM42 for port 42. The loop must then start without any
  // request from the test.
  Child sim({kProgram, "sim", "komori", "--protocol", "1", "--link", app + "/dev/COM42", "--units",
             "4", "--front", "2", "--keys", "8"},
            app, true);
  ASSERT_EQ(sim.Line(10000).rfind("ready ", 0), 0u);
  ASSERT_TRUE(test::LogHasWithin(app + "/Logs", "Start LOOP application:", 30));

  const std::string status = app + "/exchange/commands/statusCVLoopKomori.xml";
  // A preset sent after the late start must land normally and be answered OK.
  ASSERT_TRUE(Drop(app + "/exchange/preset/late.xml", Xml(0.10, 0.40, 2)));
  ASSERT_TRUE(test::WaitSeconds([&] { return FileSystem::Current().Exists(status); }, 60));
  EXPECT_EQ(Transfer(status), "OK");
  EXPECT_TRUE(bridge.Running());
  EXPECT_EQ(bridge.Stop(), 0);
}

}  // namespace
}  // namespace inkbridge
