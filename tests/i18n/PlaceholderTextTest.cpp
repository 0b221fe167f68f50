/*
 * Tests PlaceholderText::Fill, which replaces each '%c' that has a value in the map, turns '%%'
 * into '%', and leaves any other conversion and a lone '%' as written. So '%%%' becomes '%%'. An
 * inserted value is never scanned again, so a value of '%d' survives as it is.
 */
#include "i18n/PlaceholderText.h"

#include <gtest/gtest.h>

namespace inkbridge {
namespace {

TEST(PlaceholderTextTest, FillsOnlyTheConversionsItHasValuesFor) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"Serial port %s not available.", "Serial port COM3 not available."},
      {"stop at unit %d.", "stop at unit 4."},
      {"%d/%s then %s/%d", "4/COM3 then COM3/4"},
      {"%n%x%p %i", "%n%x%p %i"},
      {"100%% sure, 50%", "100% sure, 50%"},
      {"%%d", "%d"},
      {"%", "%"},
      {"%%%", "%%"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaceholderText::Fill(c.text, {{'s', "COM3"}, {'d', "4"}}), c.expected) << c.text;
  }
  EXPECT_EQ(PlaceholderText::Fill("%s and %d", {}), "%s and %d");
  EXPECT_EQ(PlaceholderText::Fill("%s", {{'s', "%d"}, {'d', "1"}}), "%d")
      << "a value is never filled again";
}

}  // namespace
}  // namespace inkbridge
