#include "platform/SerialDeviceName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PseudoTerminal.h"
#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

TEST(SerialDeviceNameTest, PortNumbersBecomeDeviceNamesAndBack) {
  struct Case {
    int port;
    const char* name;
  };
  for (const Case& c : {Case{1, "COM1"}, Case{3, "COM3"}, Case{9, "COM9"},
                        Case{10, "\\\\.\\COM10"}, Case{12, "\\\\.\\COM12"}}) {
    EXPECT_EQ(SerialDeviceName::ForPort(c.port), c.name);
    EXPECT_EQ(SerialDeviceName::PortNumber(c.name), c.port) << c.name;
  }
  for (const char* notAPort : {"", "COM", "COMx", "COM1a", "/dev/ttyS0", "tcp:127.0.0.1:4001"}) {
    EXPECT_EQ(SerialDeviceName::PortNumber(notAPort), 0) << notAPort;
  }
  EXPECT_EQ(SerialDeviceName::PortNumber("com4"), 4);
}

TEST(SerialDeviceNameTest, ResolvesTheApplicationLinkThenTheSystemNames) {
  test::TempFolder folder;
  test::PseudoTerminal line;
  ASSERT_TRUE(line.ok());
  ASSERT_TRUE(line.LinkAs(folder / "dev/COM3"));
  ASSERT_TRUE(line.LinkAs(folder / "dev/COM12"));

  struct Case {
    const char* name;
    std::string expected;
  };
  const Case cases[] = {
      {"COM3", folder / "dev/COM3"},
      {"\\\\.\\COM12", folder / "dev/COM12"},
      // No link in the application folder and no /dev/COMn on a test machine: the n-1th UART.
      {"COM77", "/dev/ttyS76"},
      {"\\\\.\\COM78", "/dev/ttyS77"},
      // Anything else is taken as it stands.
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"tcp:127.0.0.1:4001", "tcp:127.0.0.1:4001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SerialDeviceName::Resolve(c.name, folder.path()), c.expected) << c.name;
  }
  EXPECT_EQ(SerialDeviceName::Resolve("COM3", ""), "/dev/ttyS2");
}

// An unplugged adapter leaves its link pointing nowhere: the port is still that link (opening
// fails and says so), never a system port that happens to exist.
TEST(SerialDeviceNameTest, ALinkThatLeadsNowhereIsStillThePort) {
  test::TempFolder folder;
  ASSERT_TRUE(FileSystem::Current().CreateFolders(folder / "dev"));
  std::error_code ec;
  std::filesystem::create_symlink("/dev/ttyUSB-unplugged", folder / "dev/COM1", ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_EQ(SerialDeviceName::Resolve("COM1", folder.path()), folder / "dev/COM1");
  EXPECT_EQ(SerialDeviceName::Describe("COM1", folder.path()),
            std::string(folder / "dev/COM1") + " -> /dev/ttyUSB-unplugged, which does not exist");

  test::PseudoTerminal line;
  ASSERT_TRUE(line.ok());
  ASSERT_TRUE(line.LinkAs(folder / "dev/COM2"));
  const std::string described = SerialDeviceName::Describe("COM2", folder.path());
  EXPECT_EQ(described.rfind(std::string(folder / "dev/COM2") + " -> /dev/", 0), 0u) << described;
  EXPECT_EQ(described.find("does not exist"), std::string::npos);
  EXPECT_EQ(SerialDeviceName::Describe("COM77", folder.path()), "/dev/ttyS76");
}

}  // namespace
}  // namespace inkbridge
