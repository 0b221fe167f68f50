#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SamplesFolder.h"
#include "documents/XmlNode.h"
#include "documents/XmlParser.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::SamplesFolder;

// Same names, kinds, attributes and children in order; values equal unless both are only white
// space (printing puts indentation around children, which reloads as different white space).
::testing::AssertionResult SameTree(const XmlNode& a, const XmlNode& b, const std::string& where) {
  if (a.name != b.name || a.kind != b.kind) {
    return ::testing::AssertionFailure() << where << ": " << a.name << " vs " << b.name;
  }
  if (a.value != b.value && !(IsXmlBlank(a.value) && IsXmlBlank(b.value))) {
    return ::testing::AssertionFailure() << where << "/" << a.name << ": value differs";
  }
  if (a.attributes().size() != b.attributes().size()) {
    return ::testing::AssertionFailure() << where << "/" << a.name << ": attribute count";
  }
  for (std::size_t i = 0; i < a.attributes().size(); ++i) {
    if (a.attributes()[i]->name != b.attributes()[i]->name ||
        a.attributes()[i]->value != b.attributes()[i]->value) {
      return ::testing::AssertionFailure() << where << "/" << a.name << ": attribute " << i;
    }
  }
  if (a.GetChildCount() != b.GetChildCount()) {
    return ::testing::AssertionFailure() << where << "/" << a.name << ": child count "
                                         << a.GetChildCount() << " vs " << b.GetChildCount();
  }
  for (std::size_t i = 0; i < a.GetChildCount(); ++i) {
    auto r = SameTree(*a.GetChildAt(i), *b.GetChildAt(i), where + "/" + a.name);
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

TEST(XmlSamplesTest, EverySampleLoadsPrintsAndLoadsAgainToTheSameTree) {
  const std::string folder = SamplesFolder();
  auto entries = FileSystem::Current().List(folder, "*.j?f");
  if (entries.empty()) GTEST_SKIP() << "no sample files in " << folder;

  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.name);
    auto text = FileSystem::Current().ReadBytes(folder + "/" + entry.name);
    ASSERT_TRUE(text.has_value());

    // As the bridge reads them.
    XmlNode asRead;
    ASSERT_TRUE(asRead.Load(*text).has_value()) << XmlParseOptions::Default().errorText;
    EXPECT_GT(asRead.GetChildCount(), 0u);
    EXPECT_EQ(asRead.GetXml(&XmlWriteOptions::Default()).rfind("\r\n<", 0), 0u)
        << "an empty first line, then the root";

    // The round trip, without the escape character: a backslash is an escape on every load and
    // is not written back, so paths such as \\host\share lose one level per trip by design.
    XmlParseOptions options;
    options.escapeChar = '\0';
    XmlNode first;
    ASSERT_TRUE(first.Load(*text, options).has_value()) << options.errorText;
    EXPECT_FALSE(options.errorOccurred);

    XmlWriteOptions writeOptions;
    std::string printed = first.GetXml(&writeOptions);

    XmlNode second;
    ASSERT_TRUE(second.Load(printed, options).has_value()) << options.errorText;
    EXPECT_TRUE(SameTree(first, second, ""));
  }
}

TEST(XmlSamplesTest, ZoneValuesOfTheRichestSampleAreReachable) {
  const std::string path = SamplesFolder() + "/ResourceCommandTest.jdf";
  auto text = FileSystem::Current().ReadBytes(path);
  if (!text) GTEST_SKIP() << "sample missing: " << path;
  XmlNode root;
  ASSERT_TRUE(root.Load(*text).has_value());
  XmlNode* back = root.FindDescendantWithAttribute("InkZoneProfile", "Side", "Back", 0);
  ASSERT_NE(back, nullptr);
  XmlNode* black = back->FindDescendantWithAttribute("InkZoneProfile", "Separation", "Black", 0);
  ASSERT_NE(black, nullptr);
  std::string zones = black->GetAttributeValue("ZoneSettingsX");
  EXPECT_FALSE(zones.empty());
}

}  // namespace
}  // namespace inkbridge
