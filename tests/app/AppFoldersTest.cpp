#include "app/AppFolders.h"

#include <gtest/gtest.h>

namespace inkbridge {
namespace {

TEST(AppFoldersTest, ConfiguredFolders) {
  const AppFolders folders{"/opt/inkbridge", "/home/op/.local/share", "/NR/Suite/"};
  struct Case {
    const char* configured;
    const char* want;
  };
  const Case cases[] = {
      {"", ""},
      {"/tmp/exchange", "/tmp/exchange"},
      // The suite's drive-relative forms.
      {"\\Exchange\\Preset", "/home/op/.local/share\\Exchange\\Preset"},
      {"/NoSuchTopFolder/Preset", "/home/op/.local/share/NoSuchTopFolder/Preset"},
      // Relative paths belong to the program's folder, not to wherever it was started.
      {"..\\currentjob", "/opt/inkbridge/..\\currentjob"},
      {"exchange/preset", "/opt/inkbridge/exchange/preset"},
  };
  for (const Case& c : cases) EXPECT_EQ(folders.Configured(c.configured), c.want) << c.configured;
}

}  // namespace
}  // namespace inkbridge
