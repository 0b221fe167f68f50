#include "platform/ConfiguredPath.h"

#include <gtest/gtest.h>

namespace inkbridge {
namespace {

TEST(ConfiguredPathTest, DriveRelativePathsGetTheApplicationDataFolder) {
  const std::string appData = "/home/op/.local/share";
  struct Case {
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      // "\" at the start is always the suite's drive-relative form.
      {"\\NR\\Commands", "/home/op/.local/share\\NR\\Commands"},
      {"\\tmp\\x", "/home/op/.local/share\\tmp\\x"},
      // "/" at the start stands when its first component exists on this machine...
      {"/tmp/exchange", "/tmp/exchange"},
      {"/tmp\\exchange", "/tmp\\exchange"},
      // ...and is drive-relative when it does not.
      {"/NR-not-here/ColvanePerfect8/currentjob",
       "/home/op/.local/share/NR-not-here/ColvanePerfect8/currentjob"},
      {"/", "/"},
      {"..\\press1\\xml\\preset", "..\\press1\\xml\\preset"},
      {"C:\\Data", "C:\\Data"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConfiguredPath::Resolve(c.path, appData), c.want) << c.path;
  }
}

}  // namespace
}  // namespace inkbridge
