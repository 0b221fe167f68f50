// The language files the program ships in its "Language" folder.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "documents/TextFile.h"
#include "documents/XmlNode.h"
#include "i18n/DefaultTexts.h"
#include "i18n/LanguageFolder.h"
#include "i18n/LanguageTable.h"

namespace inkbridge {
namespace {

// INKBRIDGE_SOURCE_DIR must be defined by the build. The source tree serves as the application
// folder, so its Language folder is the one that ships.
constexpr const char* kApplicationFolder = INKBRIDGE_SOURCE_DIR;

// The "%s" and "%d" of a text in order: the callers fill them, so a translation must keep them.
std::vector<std::string> Placeholders(std::string_view text) {
  // The regex is static, so it is compiled once. The view is copied into a std::string because
  // sregex_iterator needs std::string iterators.
  static const std::regex kPlaceholder("%[sd]");
  std::vector<std::string> found;
  std::string copy(text);
  for (auto it = std::sregex_iterator(copy.begin(), copy.end(), kPlaceholder);
       it != std::sregex_iterator(); ++it) {
    found.push_back(it->str());
  }
  // Example: 'unit %d on %s' yields {'%d', '%s'}. '%%d' still yields '%d', because the regex does
  // not look at the '%' before the match.
  return found;
}

// The configured name is 'deutsch', but ActiveLanguage is the file's own 'Deutsch'.
TEST(ShippedLanguageFilesTest, GermanIsChosenAndServesItsTexts) {
  FakeClock clock;
  LanguageTable table;
  ASSERT_TRUE(table.Load(kApplicationFolder, "deutsch", clock));
  EXPECT_EQ(table.ActiveLanguage(), "Deutsch");

  EXPECT_EQ(table.Lookup("MSG_9"), "Daten werden zum Leitstand übertragen!");
  EXPECT_EQ(table.Lookup("BT_ACCEPT"), "Speichern");
  EXPECT_EQ(table.Lookup("MSG_28"),
            "ACHTUNG\nFür alle Druckwerke fehlen die Farbzonenwerte!\n \n Bitte am Leitstand den "
            "Auftrag auf der Auftragskarte speichern.");
  EXPECT_NE(table.Lookup("MSG_29").find("'Calibration'"), std::string::npos);
  EXPECT_EQ(table.Lookup("MSG_32"), "");
  // The unit lines of MSG_31 are translated, but the varnish word the table inserts stays English
  // ('active').
  table.SetUnitConfiguration(7, true);
  EXPECT_EQ(table.Lookup("MSG_31"),
            "Achtung:\nDie Anzahl der Druckwerke einschließlich Lackwerk stimmt nicht überein.\n"
            "Aktuelle Konfiguration:\nDruckwerke = 7\nLackwerk = active.\n");
}

// Every built-in key must be present, must be non-empty wherever the English text is non-empty,
// and must keep the same order of '%s' and '%d', because callers fill them by position.
TEST(ShippedLanguageFilesTest, GermanCoversEveryKeyOfTheBuiltInTable) {
  FakeClock clock;
  auto german =
      LanguageFile::Read(LanguageFolder::Path(kApplicationFolder) + "/Deutsch.xml", clock);
  ASSERT_NE(german, nullptr);
  for (const auto& entry : DefaultTexts::All()) {
    auto text = german->Text(entry.key);
    ASSERT_TRUE(text.has_value()) << entry.key << " is missing";
    if (!entry.text.empty()) {
      EXPECT_FALSE(text->empty()) << entry.key << " is empty";
    }
    EXPECT_EQ(Placeholders(*text), Placeholders(entry.text)) << entry.key;
  }
}

// Element names match keys exactly and only the first of two equal elements is ever read, so a
// misspelt, miscased or repeated key would be a text nobody sees.
TEST(ShippedLanguageFilesTest, ShippedFilesHoldEachKnownKeyOnce) {
  FakeClock clock;
  std::set<std::string_view> keys;
  for (const auto& entry : DefaultTexts::All()) keys.insert(entry.key);

  auto files = LanguageFolder::Files(kApplicationFolder);
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    XmlNode root;
    // Each file is read as a raw XmlNode tree rather than through LanguageTable, so repeated and
    // unknown elements stay visible.
    ASSERT_TRUE(root.Load(TextFile::ReadWholeFile(path, clock))) << path;
    EXPECT_EQ(root.name, "sclang") << path;
    std::set<std::string> seen;
    for (const auto& child : root.children()) {
      if (child->kind != XmlNodeKind::Element) continue;
      EXPECT_TRUE(keys.contains(child->name)) << path << ": unknown key " << child->name;
      EXPECT_TRUE(seen.insert(child->name).second) << path << ": repeated key " << child->name;
      EXPECT_EQ(child->GetChildCount(), 0u) << path << ": " << child->name;
    }
  }
}

// The shipped folder offers exactly two names. English must load, and each key must give the same
// text as a table that was never loaded.
TEST(ShippedLanguageFilesTest, EnglishIsOfferedAndUsesTheBuiltInTexts) {
  FakeClock clock;
  EXPECT_EQ(LanguageFolder::LanguageNames(kApplicationFolder, clock),
            (std::vector<std::string>{"Deutsch", "English"}));

  LanguageTable english;
  ASSERT_TRUE(english.Load(kApplicationFolder, "ENGLISH", clock));
  LanguageTable builtIn;
  for (const auto& entry : DefaultTexts::All()) {
    EXPECT_EQ(english.Lookup(entry.key), builtIn.Lookup(entry.key)) << entry.key;
  }
}

}  // namespace
}  // namespace inkbridge
