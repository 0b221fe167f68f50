// A DemoMode bridge against exchange folders that misbehave: a job file that is a link to a file
// elsewhere on the machine, a commands folder that is not there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "DemoBridgeTest.h"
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

class ExchangeFaultsEndToEndTest : public test::DemoBridgeTest {};

TEST_F(ExchangeFaultsEndToEndTest, APresetLinkedToAFileOutsideIsRefusedAndOnlyTheLinkGoes) {
  // Someone else's file, readable by the bridge's user: a job in every way but where it lies.
  const std::string secret = dir / "private/secret.xml";
  ASSERT_TRUE(FileSystem::Current().CreateFolders(dir / "private"));
  const std::string secretText = preset + "<!-- private -->";
  ASSERT_TRUE(FileSystem::Current().WriteBytes(secret, secretText));
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);

  StartBridge();
  const std::string link = demo.PresetFolder() + "/linked.xml";
  std::filesystem::create_symlink(secret, link);
  EXPECT_TRUE(
      LogHasWithin(Logs(), "linked.xml -> " + std::filesystem::canonical(secret).string(), 20));
  EXPECT_TRUE(LogHasWithin(Logs(),
                           "Job file refused, a link out of the exchange folders (the link is "
                           "deleted, the file it leads to is left alone): ",
                           1));
  EXPECT_TRUE(WaitSeconds([&] { return !FileSystem::Current().IsLink(link); }, 10));

  // A job dropped after it goes through as usual: the loop was not held up.
  FileSystem::Current().DeleteFile(Status());
  ASSERT_TRUE(test::Drop(demo.PresetFolder() + "/next.xml", preset));
  ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(Status()); }, 30));
  EXPECT_EQ(TransferResult(Status()), "OK");
  EXPECT_EQ(bridge.Stop(), 0);

  EXPECT_EQ(FileSystem::Current().ReadBytes(secret).value_or(""), secretText)
      << "the file the link led to is untouched";
  EXPECT_EQ(TextsEndingIn(Logs(), ".xml").find("<!-- private -->"), std::string::npos)
      << "no copy of it in Logs";
  EXPECT_EQ(FileSystem::Current()
                .ReadBytes(demo.Path("Templates/CVL_PresetHistory.xml"))
                .value_or("")
                .find("<!-- private -->"),
            std::string::npos)
      << "nor as the preset history";
  EXPECT_TRUE(FileSystem::Current().List(Logs(), "*_linked.xml").empty());
}

// The suite's commands folder is gone: the job is written once and kept, the missing answer is
// logged, and once the folder is back the answer is written and only then the job deleted.
TEST_F(ExchangeFaultsEndToEndTest, AJobWhoseStatusCannotBeWrittenWaitsForItsAnswer) {
  StartBridge();
  std::filesystem::remove_all(demo.CommandsFolder());
  const std::string job = demo.PresetFolder() + "/job.xml";
  ASSERT_TRUE(test::Drop(job, preset));
  ASSERT_TRUE(LogHasWithin(Logs(), "The status file could not be written in ", 20));
  // A few ticks later the job is still there, archived and written once.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_TRUE(FileSystem::Current().Exists(job));
  EXPECT_EQ(FileSystem::Current().List(Logs(), "*_job.xml").size(), 1u);

  ASSERT_TRUE(FileSystem::Current().CreateFolders(demo.CommandsFolder()));
  ASSERT_TRUE(WaitSeconds([&] { return FileSystem::Current().Exists(Status()); }, 20));
  EXPECT_EQ(TransferResult(Status()), "OK");
  EXPECT_TRUE(WaitSeconds([&] { return !FileSystem::Current().Exists(job); }, 10));
  EXPECT_TRUE(LogHasWithin(Logs(), "The status file is written now: ", 5));
  EXPECT_EQ(FileSystem::Current().List(Logs(), "*_job.xml").size(), 1u) << "written once";
  EXPECT_EQ(bridge.Stop(), 0);
}

}  // namespace
}  // namespace inkbridge
