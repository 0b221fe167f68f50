// The command line as an operator meets it: what it prints on stdout and stderr, and its exit
// status, for usage errors, a folder with no configuration, a configuration with wrong values
// and a job file looked at before it is sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeProcess.h"
#include "TempFolder.h"
#include "app/Version.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::CommandResult;
using test::RunInkbridge;

// Each test gets its own temporary folder: the program runs in its "app" subfolder, and the
// suite's Documents and AppData folders are pointed inside the same temporary folder.
class CommandLineTest : public ::testing::Test {
 protected:
  // The app folder must exist before any Run, because Run starts the program in it; if it cannot
  // be made, the test stops at setup.
  void SetUp() override { ASSERT_TRUE(FileSystem::Current().CreateFolders(App())); }

  std::string App() const { return dir / "app"; }
  // The suite's folders inside the test's folder, so no run reads this machine's.
  std::vector<std::string> Environment() const {
    return {"INKBRIDGE_DOCUMENTS=" + (dir / "Documents"), "INKBRIDGE_APPDATA=" + (dir / "AppData")};
  }
  // The result keeps the exit code, stdout and stderr apart, so the cases below can check each
  // stream on its own.
  CommandResult Run(const std::string& arguments) {
    return RunInkbridge(App(), arguments, Environment());
  }
  // Each write replaces the whole INI file, so a case in a loop starts from its own text and
  // carries no values over from the one before.
  void WriteIni(const std::string& text) {
    ASSERT_TRUE(FileSystem::Current().WriteBytes(App() + "/CVLoopMAN.ini", text));
  }

  test::TempFolder dir;
};

// Each case runs one command. out and err are substrings sought in stdout and stderr, and an empty
// expectation demands an empty stream, not just a missing text. E.g. "lgo" must exit 2, print
// nothing on stdout and offer "log" on stderr.
TEST_F(CommandLineTest, UsageErrorsExitTwoOnStderrAndHelpAndVersionZeroOnStdout) {
  struct Case {
    const char* arguments;
    int code;
    const char* out;  // in stdout; "" for an empty stdout
    const char* err;  // in stderr; "" for an empty stderr
  };
  // The newline is part of the text, so --version must print this whole line, ended, somewhere in
  // stdout.
  const std::string version = std::string("inkbridge ") + kVersionText + "\n";
  // version outlives cases, so the pointer from version.c_str() stays valid through the loop.
  const Case cases[] = {
      {"--version", 0, version.c_str(), ""},
      {"--help", 0, "config", ""},
      {"config --help", 0, "--family", ""},
      {"lgo", 2, "", "unknown verb \"lgo\"; did you mean \"log\"?"},
      {"confg --family man", 2, "", "unknown verb \"confg\"; did you mean \"config\"?"},
      {"check-prot 1", 2, "", "did you mean \"check-port\"?"},
      {"wxyzzy", 2, "", "unknown verb \"wxyzzy\"\n"},
      {"config --no-such-option", 2, "", "--no-such-option"},
      {"check-port", 2, "", "N is required"},
      {"check-port one", 2, "", "one"},
      {"config --family roland", 2, "", "roland"},
  };
  for (const Case& c : cases) {
    // All cases share the same assertions, so the trace names the arguments of whichever case
    // failed.
    SCOPED_TRACE(c.arguments);
    const CommandResult result = Run(c.arguments);
    EXPECT_EQ(result.code, c.code) << result.err;
    // An empty expectation is a demand for an empty stdout, not a case with nothing to check.
    if (*c.out == '\0') {
      EXPECT_EQ(result.out, "");
    } else {
      EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
    }
    if (*c.err == '\0') {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
  }
  // The "wxyzzy" case only checks that a newline follows the verb; this checks that no hint
  // appears anywhere on stderr.
  EXPECT_EQ(Run("wxyzzy").err.find("did you mean"), std::string::npos)
      << "no verb is near enough to offer";
}

// notes.ini is the only file written. After each command the folder must still hold just that
// file, and neither suite folder may exist, so a command that made a default INI, a log or a suite
// folder fails here.
TEST_F(CommandLineTest, NoVerbAndRunRefuseAFolderWithoutAFamilyIniAndWriteNothing) {
  // A file of another program is no family INI file either.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(App() + "/notes.ini", "[GENERAL]\r\nUnits=4\r\n"));
  // The empty argument list runs the program with no verb at all.
  for (const char* arguments : {"", "run", "config"}) {
    SCOPED_TRACE(arguments);
    const CommandResult result = Run(arguments);
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find("no CVLoop*.ini here; `inkbridge init` makes one"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
    // The folder is listed after every command, so a file left by the first command also fails the
    // checks of the later ones.
    const auto left = FileSystem::Current().List(App());
    ASSERT_EQ(left.size(), 1u) << "the run wrote into the folder";
    EXPECT_EQ(left[0].name, "notes.ini");
    EXPECT_FALSE(FileSystem::Current().Exists(dir / "Documents"));
    EXPECT_FALSE(FileSystem::Current().Exists(dir / "AppData"));
  }
}

// Each case replaces the INI and runs config. Every listed line must be on stderr, and the count
// of newlines on stderr must equal the listed lines plus one when the exit code is not 0, so an
// unlisted warning also fails. E.g. "numbers out of range" exits 0, lists five lines and so allows
// exactly five newlines.
TEST_F(CommandLineTest, ConfigNamesEveryValueNotTakenAsWrittenAndFailsWhenTheBridgeCannotStart) {
  struct Case {
    const char* name;
    std::string ini;
    int code;
    std::vector<std::string> lines;  // each on stderr, after "inkbridge config: "
  };
  // Sized by the array, so the NUL in the middle is kept and nothing past the end is read.
  constexpr char kRandomBytes[] = "\x8f\x01Z\xff\xfe=\x13\x00[q\r\n\x7f\xc3";
  // sizeof counts the literal's terminating NUL as well, hence the minus one.
  const std::string random(kRandomBytes, sizeof kRandomBytes - 1);
  const Case cases[] = {
      {"random bytes",
       random,
       2,
       {"CVLoopMAN.ini: no key of the bridge in a [GENERAL] section; the file is not a "
        "configuration of this program"}},
      {"a console port that is no number",
       "[GENERAL]\r\nSystem=MAN LoopLink\r\nPressType=0\r\nCOM1=x\r\n",
       2,
       {"CVLoopMAN.ini: COM1=x is not a number; 0 is used instead, which names no console line"}},
      {"a console port beyond the last",
       "[GENERAL]\r\nSystem=MAN LoopLink\r\nCOM1=300\r\n",
       2,
       {"CVLoopMAN.ini: COM1=300 is not a serial port (0 to 255)"}},
      {"no system",
       "[GENERAL]\r\nCOM1=1\r\n",
       2,
       {"CVLoopMAN.ini: System= is no press system of this installation (MAN LoopLink, MAN "
        "LoopWeb); there is no console to drive"}},
      {"numbers out of range and not numbers",
       "[GENERAL]\r\nSystem=MAN LoopLink\r\nPressType=0\r\nUnits=abc\r\nInkKeys=500\r\n"
       "PresetActive=7\r\nDemoMode=2\r\nCOM2=y\r\n",
       0,
       {"CVLoopMAN.ini: Units=abc is not a number; 6 is used instead",
        "CVLoopMAN.ini: InkKeys=500 is out of range; 100 is used instead",
        "CVLoopMAN.ini: PresetActive=7 is out of range; 0 is used instead",
        "CVLoopMAN.ini: DemoMode=2 is neither 0 nor 1; 0 (off) is used instead",
        // The RCI console has no second port: a warning, no refusal.
        "CVLoopMAN.ini: COM2=y is not a number; 0 is used instead"}},
      {"a system of another family still drives its console",
       "[GENERAL]\r\nSystem=Komori\r\nCOM1=1\r\n",
       0,
       {"CVLoopMAN.ini: System=Komori is no press system of this installation (MAN LoopLink, MAN "
        "LoopWeb)\n"}},
      {"a good file", "[GENERAL]\r\nSystem=MAN LoopLink\r\nCOM1=1\r\nUnits=4\r\n", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(c.ini);
    const CommandResult result = Run("config");
    EXPECT_EQ(result.code, c.code) << result.err;
    // The table of values is on stdout even when config exits 2.
    EXPECT_NE(result.out.find("Installation family   man"), std::string::npos)
        << "the values are shown either way";
    std::size_t lines = 0;
    for (const std::string& line : c.lines) {
      EXPECT_NE(result.err.find("inkbridge config: " + line), std::string::npos) << result.err;
    }
    // Each message is taken to be one line, so counting newlines counts messages.
    for (char ch : result.err) lines += ch == '\n' ? 1 : 0;
    // One line a value, and one more that says the bridge cannot start.
    EXPECT_EQ(lines, c.lines.size() + (c.code != 0 ? 1 : 0)) << result.err;
  }
}

// The same job and INI are read twice. Without options the header names ./CVLoopMAN.ini and the
// press type comes from it; with --press-type 1 the header says options and the value comes from
// the option.
TEST_F(CommandLineTest, InspectReadsTheFolderConfigurationUnlessOptionsNameAConsole) {
  const std::string job = App() + "/job.xml";
  ASSERT_TRUE(FileSystem::Current().WriteBytes(job, test::SourceFile("demo/preset.xml")));
  WriteIni("[GENERAL]\r\nSystem=MAN LoopLink\r\nPressType=0\r\nUnits=6\r\nCOM1=1\r\n");

  CommandResult folder = Run("inspect job.xml");
  EXPECT_EQ(folder.code, 0) << folder.err;
  // rfind from position 0 returning 0 means stdout starts with the text.
  EXPECT_EQ(folder.out.rfind("configuration: ./CVLoopMAN.ini\n", 0), 0u) << folder.out;
  EXPECT_NE(folder.out.find("PressType 0)"), std::string::npos) << folder.out;
  EXPECT_EQ(folder.err, "");

  CommandResult options = Run("inspect job.xml --press-type 1");
  EXPECT_EQ(options.code, 0) << options.err;
  EXPECT_EQ(options.out.rfind("configuration: options\n", 0), 0u) << options.out;
  EXPECT_NE(options.out.find("PressType 1)"), std::string::npos) << options.out;

  struct Case {
    const char* name;
    const char* arguments;
    std::string ini;
    const char* err;
  };
  // A case with an empty ini keeps whatever INI the previous case left. So "no key values" runs
  // with the two-unit INI, which its single separation still fits.
  const Case failures[] = {
      {"no such file", "inspect missing.xml", "", "inkbridge inspect: no such file: missing.xml"},
      {"more separations than the press's units", "inspect job.xml",
       "[GENERAL]\r\nSystem=MAN LoopLink\r\nPressType=0\r\nUnits=2\r\nCOM1=1\r\n",
       "the job has 6 separations, more than the press's 2 units"},
      {"no key values", "inspect empty.xml", "", "the job holds no key values"},
  };
  // One Black separation and no zone values, so the job is read but holds no key values.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(
      App() + "/empty.xml",
      "<JDF><ResourcePool><InkZoneProfile Side=\"Front\"><InkZoneProfile Separation=\"Black\"/>"
      "</InkZoneProfile></ResourcePool></JDF>"));
  for (const Case& c : failures) {
    SCOPED_TRACE(c.name);
    if (!c.ini.empty()) WriteIni(c.ini);
    const CommandResult result = Run(c.arguments);
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    // A failed inspect must print no part of the values section.
    EXPECT_EQ(result.out.find("values:"), std::string::npos) << result.out;
  }
}

}  // namespace
}  // namespace inkbridge
