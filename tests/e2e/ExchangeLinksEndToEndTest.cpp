// A job file in an exchange folder that is a link to a file elsewhere on the machine: the bridge
// must not read it, send it to the press or copy it into Logs and Templates.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "BridgeProcess.h"
#include "TempFolder.h"
#include "bridge/DemoFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::LogHasWithin;
using test::SourceFile;
using test::TransferResult;
using test::WaitSeconds;

// The text of every file below folder whose name ends in suffix.
std::string TextsEndingIn(const std::string& folder, const std::string& suffix) {
  std::string texts;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().ends_with(suffix)) {
      texts += FileSystem::Current().ReadBytes(entry.path().string()).value_or("");
    }
  }
  return texts;
}

TEST(ExchangeLinksEndToEndTest, APresetLinkedToAFileOutsideIsRefusedAndOnlyTheLinkGoes) {
  test::TempFolder dir;
  DemoFolder demo(dir / "press", DemoPress::kDemoMode);
  const std::string preset = SourceFile("demo/preset.xml");
  std::string reason;
  ASSERT_TRUE(demo.Create(
      {SourceFile("Templates/CVL_template.XML"), SourceFile("demo/inkkeys.xml"), preset}, reason))
      << reason;
  // Someone else's file, readable by the bridge's user: a job in every way but where it lies.
  const std::string secret = dir / "private/secret.xml";
  ASSERT_TRUE(FileSystem::Current().CreateFolders(dir / "private"));
  const std::string secretText = preset + "<!-- private -->";
  ASSERT_TRUE(FileSystem::Current().WriteBytes(secret, secretText));
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);

  test::BridgeProcess bridge;
  ASSERT_TRUE(bridge.Start(demo.folder(), {"run"}, test::SuiteEnvironment(demo)));
  ASSERT_TRUE(LogHasWithin(demo.Path("Logs"), "Start LOOP application:", 20));
  const std::string link = demo.PresetFolder() + "/linked.xml";
  std::filesystem::create_symlink(secret, link);
  EXPECT_TRUE(LogHasWithin(demo.Path("Logs"),
                           "linked.xml -> " + std::filesystem::canonical(secret).string(), 20));
  EXPECT_TRUE(LogHasWithin(demo.Path("Logs"),
                           "Job file refused, a link out of the exchange folders (the link is "
                           "deleted, the file it leads to is left alone): ",
                           1));
  EXPECT_TRUE(WaitSeconds([&] { return !FileSystem::Current().IsLink(link); }, 10));

  // A job dropped after it goes through as usual: the loop was not held up.
  const std::string status = demo.CommandsFolder() + "/statusCVLoopMAN.xml";
  FileSystem::Current().DeleteFile(status);
  ASSERT_TRUE(test::Drop(demo.PresetFolder() + "/next.xml", preset));
  ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(status); }, 30));
  EXPECT_EQ(TransferResult(status), "OK");
  EXPECT_EQ(bridge.Stop(), 0);

  EXPECT_EQ(FileSystem::Current().ReadBytes(secret).value_or(""), secretText)
      << "the file the link led to is untouched";
  EXPECT_EQ(TextsEndingIn(demo.Path("Logs"), ".xml").find("<!-- private -->"), std::string::npos)
      << "no copy of it in Logs";
  EXPECT_EQ(FileSystem::Current()
                .ReadBytes(demo.Path("Templates/CVL_PresetHistory.xml"))
                .value_or("")
                .find("<!-- private -->"),
            std::string::npos)
      << "nor as the preset history";
  EXPECT_TRUE(FileSystem::Current().List(demo.Path("Logs"), "*_linked.xml").empty());
}

}  // namespace
}  // namespace inkbridge
