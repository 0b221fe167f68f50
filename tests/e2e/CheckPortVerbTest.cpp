// `inkbridge check-port` as an operator runs it: it names the device the port leads to, and a
// link left by an unplugged adapter is reported as such, never replaced by another device.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "BridgeProcess.h"
#include "PseudoTerminal.h"
#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

TEST(CheckPortVerbTest, NamesTheDeviceAndRefusesALinkThatLeadsNowhere) {
  test::TempFolder dir;
  ASSERT_TRUE(FileSystem::Current().CreateFolders(dir / "dev"));
  std::error_code ec;
  std::filesystem::create_symlink("/dev/ttyUSB-unplugged", dir / "dev/COM1", ec);
  ASSERT_FALSE(ec) << ec.message();
  test::PseudoTerminal line;
  ASSERT_TRUE(line.ok());
  ASSERT_TRUE(line.LinkAs(dir / "dev/COM2"));

  int code = 0;
  const std::string cd = "cd '" + dir.path() + "' && '" + test::kProgram + "' check-port ";
  const std::string unplugged = test::Output(cd + "1 2>&1", code);
  EXPECT_EQ(code, 1) << unplugged;
  EXPECT_NE(unplugged.find(std::string(dir / "dev/COM1") +
                           " -> /dev/ttyUSB-unplugged, which does not exist"),
            std::string::npos)
      << unplugged;

  const std::string plugged = test::Output(cd + "2 2>&1", code);
  EXPECT_EQ(code, 0) << plugged;
  EXPECT_NE(plugged.find("COM2 (" + std::string(dir / "dev/COM2") + " -> /dev/"), std::string::npos)
      << plugged;
  EXPECT_NE(plugged.find("the port opens"), std::string::npos) << plugged;
}

}  // namespace
}  // namespace inkbridge
