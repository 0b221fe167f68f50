// inkbridge-gui's command line where there is no display: it says so at once with an exit status
// of its own, and its help and version need none.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "BridgeProcess.h"
#include "TempFolder.h"
#include "app/Version.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::Output;
using test::TempFolder;

const std::string kGui = std::string(INKBRIDGE_BIN_DIR) + "/inkbridge-gui";

struct Ran {
  int exitCode = -1;
  std::string out;
  std::string err;
  double seconds = 0;
};

// Runs inkbridge-gui with the arguments and no display of any kind; waits for it to end.
Ran GuiWithoutDisplay(const TempFolder& dir, const std::string& arguments,
                      const std::string& platform = "") {
  Ran run;
  const std::string err = dir / "stderr.txt";
  const std::string environment =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
      (platform.empty() ? std::string() : "QT_QPA_PLATFORM=" + platform + " ");
  const auto start = std::chrono::steady_clock::now();
  run.out = Output("cd '" + dir.path() + "' && " + environment + "'" + kGui + "' " + arguments +
                       " 2>'" + err + "'",
                   run.exitCode);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.err = FileSystem::Current().ReadBytes(err).value_or("");
  return run;
}

class GuiNoDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FileSystem::Current().Exists(kGui)) GTEST_SKIP() << "built without the window";
  }
  TempFolder dir_;
};

TEST_F(GuiNoDisplayTest, SaysSoAtOnceWithAnExitStatusOfItsOwn) {
  for (const std::string platform : {"", "xcb", "wayland"}) {
    Ran run = GuiWithoutDisplay(dir_, "--family man", platform);
    EXPECT_EQ(run.exitCode, 4) << platform << ": " << run.err;
    EXPECT_NE(run.err.find("inkbridge-gui: no display"), std::string::npos) << run.err;
    // Qt's own way is a wait of its own and then an abort; this one is immediate.
    EXPECT_LT(run.seconds, 5.0) << platform;
    EXPECT_EQ(run.out, "");
  }
  // Nothing of a bridge was started in the folder.
  EXPECT_FALSE(FileSystem::Current().Exists(dir_ / "Logs"));
}

TEST_F(GuiNoDisplayTest, VersionAndHelpNeedNoDisplay) {
  Ran version = GuiWithoutDisplay(dir_, "--version");
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(version.out, std::string("inkbridge-gui ") + kVersionText + "\n");

  Ran help = GuiWithoutDisplay(dir_, "--help");
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_NE(help.out.find("--family <F>"), std::string::npos) << help.out;
  EXPECT_EQ(help.err.find("no display"), std::string::npos) << help.err;

  // A usage error is said as such, not as a missing display.
  Ran wrong = GuiWithoutDisplay(dir_, "--no-such-option");
  EXPECT_NE(wrong.exitCode, 0);
  EXPECT_NE(wrong.err.find("no-such-option"), std::string::npos) << wrong.err;
}

}  // namespace
}  // namespace inkbridge
