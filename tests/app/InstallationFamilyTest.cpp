/*
 * Tests for how InstallationFamily chooses a press family and its ini file name, from a
 * command-line option or from the ini files in a folder. No file or several known ini files give
 * the MAN family. Exactly one known file picks its family, and a given option overrides the
 * folder.
 */
#include "app/InstallationFamily.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;
using Kind = InstallationFamily::Kind;

TEST(InstallationFamilyTest, TheOptionOrTheOneIniFilePresentDecides) {
  struct Case {
    std::vector<const char*> files;
    const char* option;
    Kind want;
    const char* ini;
  };
  // Unknown files such as other.ini do not count. Names must match exactly: a lower-case file is
  // not found.
  const Case cases[] = {
      {{}, "", Kind::Man, "CVLoopMAN.ini"},
      {{"CVLoopKomori.ini"}, "", Kind::Komori, "CVLoopKomori.ini"},
      {{"CVLoopKBANet.ini"}, "", Kind::KbaNetwork, "CVLoopKBANet.ini"},
      {{"CVLoopShinohara.ini"}, "", Kind::Shinohara, "CVLoopShinohara.ini"},
      {{"CVLoopMAN.ini", "other.ini"}, "", Kind::Man, "CVLoopMAN.ini"},
      {{"CVLoopKomori.ini", "CVLoopShinohara.ini"}, "", Kind::Man, "CVLoopMAN.ini"},
      {{"cvloopkomori.ini"},
       "",
       Kind::Man,
       "CVLoopMAN.ini"},  // the file is opened by its exact name
      {{"CVLoopKomori.ini"}, "shinohara", Kind::Shinohara, "CVLoopShinohara.ini"},
      {{}, "KBA", Kind::KbaNetwork, "CVLoopKBANet.ini"},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    for (const char* file : c.files)
      ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / file, "[GENERAL]\r\n"));
    // The family starts as Komori so the cases that expect Man prove that Choose set it. Every
    // successful choice gives a non-empty reason.
    InstallationFamily family(Kind::Komori);
    std::string reason;
    ASSERT_TRUE(InstallationFamily::Choose(c.option, dir.path(), family, reason));
    EXPECT_EQ(family.kind(), c.want) << c.option << " " << c.files.size();
    EXPECT_STREQ(family.IniFileName(), c.ini);
    EXPECT_FALSE(reason.empty());
  }
}

TEST(InstallationFamilyTest, UnknownOptionsAndAmbiguousFoldersAreExplained) {
  TempFolder dir;
  InstallationFamily family;
  std::string reason;
  // An unknown option fails, and the reason names it.
  EXPECT_FALSE(InstallationFamily::Choose("heidelberg", dir.path(), family, reason));
  EXPECT_NE(reason.find("heidelberg"), std::string::npos);

  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "CVLoopKomori.ini", ""));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "CVLoopKBANet.ini", ""));
  // With two known ini files present, the reason points to the --family option.
  InstallationFamily::Detect(dir.path(), reason);
  EXPECT_NE(reason.find("--family"), std::string::npos) << reason;
}

TEST(InstallationFamilyTest, SystemsOfEachFamily) {
  EXPECT_EQ(InstallationFamily(Kind::Man).Systems(),
            (std::vector<std::string>{"MAN LoopLink", "MAN LoopWeb"}));
  EXPECT_EQ(InstallationFamily(Kind::KbaNetwork).Systems(),
            (std::vector<std::string>{"KBA Arcnet", "KBA Ethernet"}));
  EXPECT_EQ(InstallationFamily(Kind::Komori).Systems(), (std::vector<std::string>{"Komori"}));
  EXPECT_EQ(InstallationFamily(Kind::Shinohara).Systems(), (std::vector<std::string>{"Shinohara"}));
}

}  // namespace
}  // namespace inkbridge
