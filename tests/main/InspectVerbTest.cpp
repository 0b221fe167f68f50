// The inspect verb of the program, run as an operator runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

struct VerbRun {
  int exitCode = -1;
  std::string output;
};

// Runs the built program through the shell with stderr folded into stdout and collects all output.
// exitCode stays -1 if the pipe cannot be opened or the program did not exit normally.
VerbRun Inspect(const std::string& arguments) {
  const std::string command = std::string(INKBRIDGE_BIN_DIR) + "/inkbridge inspect " + arguments + " 2>&1";
  VerbRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// One sheet with two front separations. Cyan's zone values include one above 1 and one just under
// 1, which the expected outputs use to show clamping and truncation.
constexpr const char* kJob =
    "<JDF><InkZoneProfile SheetName=\"S1\"><InkZoneProfile Side=\"Front\">"
    "<InkZoneProfile Separation=\"Cyan\" ZoneSettingsX=\"0.1 0.5 1.05 0.999\" mr:InkSweep=\"12\"/>"
    "<InkZoneProfile Separation=\"Black\" ZoneSettingsX=\"0.25\" mr:InkSweep=\"3\"/>"
    "</InkZoneProfile></InkZoneProfile></JDF>";

class InspectVerbTest : public ::testing::Test {
 protected:
  // Each test starts from a freshly written job. job_ can use folder_ because folder_ is declared,
  // and so built, first.
  void SetUp() override { ASSERT_TRUE(FileSystem::Current().WriteBytes(job_, kJob)); }
  TempFolder folder_;
  std::string job_ = folder_ / "job.xml";
};

TEST_F(InspectVerbTest, ShowsWhatEachConsoleWouldReceive) {
  VerbRun kba = Inspect("--system 'KBA Arcnet' --units 2 --keys 4 " + job_);
  EXPECT_EQ(kba.exitCode, 0) << kba.output;
  EXPECT_NE(kba.output.find("MaxRange 100, key values 0..100"), std::string::npos) << kba.output;
  EXPECT_NE(kba.output.find("Cyan"), std::string::npos) << kba.output;
  // Zones scale to the 0..100 range: 0.1 gives 10, 0.5 gives 50, 1.05 clamps to 100, and 0.999
  // gives 99, so the fraction is cut, not rounded.
  EXPECT_NE(kba.output.find("values: 10 50 100 99\n"), std::string::npos) << kba.output;

  VerbRun reversed = Inspect("--system 'MAN LoopLink' --press-type 0 --units 2 --keys 4 "
                         "--reverse-front-send " + job_);
  EXPECT_EQ(reversed.exitCode, 0) << reversed.output;
  // Sent reversed and scaled by 250, the same zones come out last to first: 0.999 gives 249, 1.05
  // clamps to 250, 0.5 gives 125, and 0.1 gives 25.
  EXPECT_NE(reversed.output.find("values: 249 250 125 25\n"), std::string::npos) << reversed.output;

  VerbRun all = Inspect("--all --units 2 --keys 4 " + job_);
  EXPECT_EQ(all.exitCode, 0) << all.output;
  for (const char* console : {"console: MAN LoopLink", "console: MAN WIN", "console: MAN LoopWeb serial",
                              "console: MAN LoopWeb ARCNET", "console: KBA", "console: Komori protocol 1",
                              "console: Shinohara"}) {
    EXPECT_NE(all.output.find(console), std::string::npos) << console;
  }
  EXPECT_NE(all.output.find("values: 14 64 C6 C6\n"), std::string::npos) << all.output;
}

TEST_F(InspectVerbTest, AKomoriJobForOtherUnitsIsShownAndKept) {
  VerbRun run = Inspect("--system Komori --units 6 " + job_);
  // The job has two front separations but the press has six units, so inspect exits 1 and says why
  // while leaving the file in place.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("2 front and 0 back separations, the press 6 units"), std::string::npos)
      << run.output;
  EXPECT_TRUE(FileSystem::Current().Exists(job_)) << "looking must not delete the job";
}

TEST_F(InspectVerbTest, PrintsTheFileAsTheBridgeReadsIt) {
  VerbRun run = Inspect("--xml " + job_);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("\r\n\t<InkZoneProfile SheetName=\"S1\" >\r\n"), std::string::npos)
      << run.output;
}

TEST_F(InspectVerbTest, RefusesWhatItCannotShow) {
  // An unknown system is refused with exit 2, apart from a missing or unreadable job, which gives
  // exit 1.
  EXPECT_EQ(Inspect("--system Heidelberg " + job_).exitCode, 2);
  VerbRun missing = Inspect(folder_ / "missing.xml");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.output.find("inkbridge inspect: no such file: " + (folder_ / "missing.xml")),
            std::string::npos)
      << missing.output;
  // Mismatched tags make the file unparseable, so even the plain --xml dump fails with exit 1.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(job_, "<JDF><a></b></JDF>"));
  EXPECT_EQ(Inspect("--xml " + job_).exitCode, 1);
}

}  // namespace
}  // namespace inkbridge
