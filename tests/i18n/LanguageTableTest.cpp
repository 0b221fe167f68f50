/*
 * Tests LanguageTable, which answers text keys from the built-in English table unless Load has put
 * one XML file from the application's Language folder in front of it. Load picks the first file in
 * name order that parses and whose sclang name equals the configured language, ignoring case and
 * surrounding whitespace. A failed Load returns the table to the built-in texts. Lookup prefers a
 * non-empty file text and otherwise falls back to the built-in one. MSG_31 is filled from the
 * stored unit configuration, and ControlTexts adds a second fallback for control captions.
 */
#include "i18n/LanguageTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "i18n/ControlTexts.h"
#include "i18n/DefaultTexts.h"
#include "i18n/LanguageFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;
using namespace std::string_literals;

// The name is inserted unescaped, so a test can pass leading or trailing spaces, tabs and CRLF
// through to the name attribute; lines end in CRLF as in a file saved on Windows.
std::string LanguageXml(const std::string& name, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<sclang name=\"" + name + "\">\r\n" + body +
         "\r\n</sclang>\r\n";
}

void WriteLanguageFile(const TempFolder& app, const std::string& fileName,
                       const std::string& text) {
  // The Language folder is created first because a fresh TempFolder has none; an ASSERT_TRUE
  // failing here returns only from this helper, not from the calling test.
  std::string folder = LanguageFolder::Path(app.path());
  ASSERT_TRUE(FileSystem::Current().CreateFolders(folder));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(FileSystem::Join(folder, fileName), text));
}

// An application folder whose "Language" folder holds the files a test writes.
class LanguageFolderFixture : public ::testing::Test {
 protected:
  void Write(const std::string& fileName, const std::string& text) {
    WriteLanguageFile(app_, fileName, text);
  }

  // Each test gets a fresh application folder, and a table that serves the built-in texts until a
  // Load succeeds.
  TempFolder app_;
  FakeClock clock_;
  LanguageTable table_;
};

// A table that was never loaded answers from the built-in table and ignores the case of the key,
// so 'msg_9' and 'MSG_9' give the same text. Keys with no built-in text, such as MSG_32, MSG_23
// and the empty key, give an empty string, and ActiveLanguage is empty.
TEST(LanguageTableBuiltInTest, ServesTheEnglishTableWithLineBreaks) {
  LanguageTable table;
  struct Case {
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"MSG_9", "Writing data to the console!"},
      {"msg_9", "Writing data to the console!"},
      {"BT_SETTINGS", "Setting"},
      {"MSG_21", "File could not be readed."},
      {"INI_LANG", "\nLanguage selector"},
      {"MSG_28",
       "ATTENTION\nMissing ink key values for all units!\n \n At the press console, store the job "
       "to the Job Card."},
      {"MSG_32", ""},
      {"MSG_23", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(table.Lookup(c.key), c.expected) << c.key;
  EXPECT_EQ(table.ActiveLanguage(), "");
}

TEST(LanguageTableBuiltInTest, KeysAreUnique) {
  auto texts = DefaultTexts::All();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      EXPECT_NE(texts[i].key, texts[j].key);
    }
  }
}

// File texts go through two decodings. The XML parser turns '&amp;lt;' into '&lt;', and the table
// then turns that into '<'. The table replaces '&quot;' before '&amp;' and '&amp;' before '&lt;',
// so '&amp;amp;lt;' ends as '<' while '&amp;amp;quot;' stops at '&quot;'. A '//' in a file text
// becomes a line break.
TEST_F(LanguageFolderFixture, FileTextsWinAndEmptyOnesFallBack) {
  Write("Test.xml", LanguageXml("Test", R"(
    <MSG_9></MSG_9>
    <MSG_10/>
    <BT_OK>Jawohl</BT_OK>
    <ST_SEND>Zwei//Zeilen</ST_SEND>
    <MSG_3>&amp;lt;</MSG_3>
    <MSG_4>&amp;amp;lt;</MSG_4>
    <MSG_5>&amp;amp;quot;</MSG_5>
    <MSG_6>a &amp; b &apos;c&apos; &lt;d&gt;</MSG_6>
    <MSG_40>Extra</MSG_40>
    <msg_11>Klein</msg_11>)"));
  // The file's name is 'Test' and the configured language is 'test', so the match ignores case.
  ASSERT_TRUE(table_.Load(app_.path(), "test", clock_));

  struct Case {
    const char* key;
    const char* expected;
  };
  // The file's msg_11 element does not answer MSG_11, because element names must match exactly;
  // MSG_11 therefore keeps its built-in text.
  const Case cases[] = {
      {"MSG_9", "Writing data to the console!"},      // empty element
      {"MSG_10", "Getting data from the console!"},   // empty element, short form
      {"MSG_12", "Ready for console communication"},  // no element
      {"BT_OK", "Jawohl"},
      {"bt_ok", "Ok"},  // elements match exactly, the built-in table ignores case
      {"MSG_11", "Unknown command!"},
      {"ST_SEND", "Zwei\nZeilen"},
      {"MSG_3", "<"},
      {"MSG_4", "<"},       // "&amp;" is replaced before "&lt;"
      {"MSG_5", "&quot;"},  // ... but after "&quot;"
      {"MSG_6", "a & b 'c' <d>"},
      {"MSG_40", "Extra"},  // a file may give keys the built-in table does not know
      {"MSG_41", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(table_.Lookup(c.key), c.expected) << c.key;
}

// Every case gets its own folder and table, so no file from an earlier case can be chosen. A name
// must match whole after trimming, so 'Deutsc' and 'Deutschland' fail. An empty name never
// matches, not even an empty configured language. Only names ending in '.xml' count, in any case.
TEST_F(LanguageFolderFixture, LanguageIsChosenByNameWithoutRegardToCase) {
  struct Case {
    const char* fileName;
    const char* languageName;
    const char* configured;
    bool chosen;
  };
  const Case cases[] = {
      {"a.xml", "  DeuTsch  ", "deutsch", true},   {"a.xml", "Deutsch", "DEUTSCH", true},
      {"a.xml", "\tDeutsch\r\n", "Deutsch", true}, {"a.xml", "Deutsch", "Deutschland", false},
      {"a.xml", "Deutsch", "Deutsc", false},       {"a.xml", "", "", false},
      {"a.XML", "Deutsch", "Deutsch", true},       {"a.xml.bak", "Deutsch", "Deutsch", false},
      {"a.txt", "Deutsch", "Deutsch", false},
  };
  for (const auto& c : cases) {
    TempFolder app;
    WriteLanguageFile(app, c.fileName, LanguageXml(c.languageName, "<MSG_9>Schreiben</MSG_9>"));
    LanguageTable table;
    EXPECT_EQ(table.Load(app.path(), c.configured, clock_), c.chosen)
        << c.fileName << " '" << c.languageName << "' for '" << c.configured << "'";
    // When no file is chosen, the built-in English text is what remains.
    EXPECT_EQ(table.Lookup("MSG_9"), c.chosen ? "Schreiben" : "Writing data to the console!");
  }
}

TEST_F(LanguageFolderFixture, FilesThatCannotServeLeaveTheBuiltInTable) {
  struct Case {
    const char* what;
    std::string text;
  };
  // The NUL case needs the s suffix: a plain literal would end at its first '\0' and drop the
  // markup after it.
  const Case cases[] = {
      {"mismatched tags", "<sclang name=\"Deutsch\"><MSG_9>Schreiben</MSG_10></sclang>"},
      {"attribute without value", "<sclang name><MSG_9>Schreiben</MSG_9></sclang>"},
      {"no markup", "Deutsch"},
      {"empty file", ""},
      {"no sclang element", "<language name=\"Deutsch\"><MSG_9>Schreiben</MSG_9></language>"},
      {"other language", "<sclang name=\"Italiano\"><MSG_9>Scrittura</MSG_9></sclang>"},
      {"stops at a NUL byte", "\0<sclang name=\"Deutsch\"><MSG_9>Schreiben</MSG_9></sclang>"s},
  };
  for (const auto& c : cases) {
    TempFolder app;
    WriteLanguageFile(app, "Deutsch.xml", c.text);
    LanguageTable table;
    // A different language is activated before each Load. The checks therefore show that a failed
    // Load falls back to the built-in table rather than keeping the file that was active before.
    table.Activate(LanguageFile::Parse(LanguageXml("Alt", "<MSG_9>Alt</MSG_9>")));
    EXPECT_FALSE(table.Load(app.path(), "Deutsch", clock_)) << c.what;
    EXPECT_EQ(table.ActiveLanguage(), "") << c.what;
    EXPECT_EQ(table.Lookup("MSG_9"), "Writing data to the console!") << c.what;
  }
}

// Both a folder without a Language subfolder and a path that does not exist make Load fail and
// leave LanguageNames empty.
TEST_F(LanguageFolderFixture, MissingFolderLeavesTheBuiltInTable) {
  TempFolder empty;
  EXPECT_FALSE(table_.Load(empty.path(), "English", clock_));
  EXPECT_FALSE(table_.Load(empty / "does-not-exist", "English", clock_));
  EXPECT_TRUE(LanguageFolder::LanguageNames(empty.path(), clock_).empty());
  EXPECT_EQ(table_.Lookup("BT_QUIT"), "Quit");
}

// a-broken.xml comes first in name order but does not parse, so b.xml is taken before c.xml.
// ActiveLanguage reports b.xml's own trimmed name 'deutsch', not the configured 'DEUTSCH'.
TEST_F(LanguageFolderFixture, FirstMatchingFileInNameOrderIsChosen) {
  Write("a-broken.xml", "<sclang name=\"Deutsch\"><MSG_9>kaputt</MSG_8></sclang>");
  Write("b.xml", LanguageXml("deutsch ", "<MSG_9>zweite</MSG_9>"));
  Write("c.xml", LanguageXml("Deutsch", "<MSG_9>dritte</MSG_9>"));
  // A folder with a '.xml' name in the Language folder must not be taken as a language file.
  ASSERT_TRUE(
      FileSystem::Current().CreateFolders(LanguageFolder::Path(app_.path()) + "/Deutsch.xml"));

  ASSERT_TRUE(table_.Load(app_.path(), "DEUTSCH", clock_));
  EXPECT_EQ(table_.ActiveLanguage(), "deutsch");
  EXPECT_EQ(table_.Lookup("MSG_9"), "zweite");
}

// Only files that parse and carry a name are listed, with their names trimmed and in file name
// order. The broken file, the nameless file and the .txt file are left out.
TEST_F(LanguageFolderFixture, LanguageListNamesEveryUsableFile) {
  Write("Deutsch.xml", LanguageXml("  Deutsch ", ""));
  Write("English.XML", LanguageXml("English", ""));
  Write("broken.xml", "<sclang name=\"Broken\"><a></b></sclang>");
  Write("nameless.xml", "<sclang><MSG_9>x</MSG_9></sclang>");
  Write("Italiano.txt", LanguageXml("Italiano", ""));
  Write("Svenska.xml", LanguageXml("Svenska", ""));

  EXPECT_EQ(LanguageFolder::LanguageNames(app_.path(), clock_),
            (std::vector<std::string>{"Deutsch", "English", "Svenska"}));
}

// A failed Load after successful ones also drops the earlier language, so BT_QUIT is back to the
// built-in 'Quit'.
TEST_F(LanguageFolderFixture, LoadingAnotherLanguageReplacesTheActiveOne) {
  Write("Deutsch.xml", LanguageXml("Deutsch", "<BT_QUIT>Beenden</BT_QUIT>"));
  Write("Svenska.xml", LanguageXml("Svenska", "<BT_QUIT>Avsluta</BT_QUIT>"));

  ASSERT_TRUE(table_.Load(app_.path(), "Deutsch", clock_));
  EXPECT_EQ(table_.Lookup("BT_QUIT"), "Beenden");
  ASSERT_TRUE(table_.Load(app_.path(), "Svenska", clock_));
  EXPECT_EQ(table_.Lookup("BT_QUIT"), "Avsluta");
  EXPECT_FALSE(table_.Load(app_.path(), "English", clock_));
  EXPECT_EQ(table_.Lookup("BT_QUIT"), "Quit");
}

// Lookup returns MSG_31 with its placeholders already filled from the stored configuration. Before
// any SetUnitConfiguration call that configuration is 6 units with no varnish unit.
TEST(LanguageTableUnitsMessageTest, MessageIsFilledWithTheUnitConfiguration) {
  const std::string head =
      "Attention:\nNumber of units, including varnish unit, do not match.\nCurrent "
      "configuration:\n";
  LanguageTable table;
  EXPECT_EQ(table.Lookup("MSG_31"), head + "Units = 6\nVarnish units = not active.\n");

  struct Case {
    int units;
    bool varnish;
    const char* tail;
  };
  const Case cases[] = {
      {5, true, "Units = 5\nVarnish units = active.\n"},
      {12, false, "Units = 12\nVarnish units = not active.\n"},
      {0, true, "Units = 0\nVarnish units = active.\n"},
  };
  for (const auto& c : cases) {
    table.SetUnitConfiguration(c.units, c.varnish);
    EXPECT_EQ(table.Lookup("MSG_31"), head + c.tail) << c.units;
    EXPECT_EQ(table.Lookup("msg_31"), head + c.tail) << c.units;
  }
  // MSG_25 comes back with its '%d' unfilled.
  EXPECT_EQ(table.Lookup("MSG_25"), "Writing problem. The process stop at unit %d.")
      << "other messages are filled by their callers";
}

// UnitMismatchText fills MSG_31 only from its own arguments. With a translated MSG_31, '%d' takes
// the unit count and '%s' takes the varnish word, which stays English ('not active').
TEST(LanguageTableUnitsMessageTest, MismatchTextTakesTheConfigurationItIsGiven) {
  LanguageTable table;
  table.SetUnitConfiguration(6, false);
  const std::string text = table.UnitMismatchText(8, true);
  EXPECT_TRUE(text.ends_with("Units = 8\nVarnish units = active.\n")) << text;
  EXPECT_TRUE(table.Lookup("MSG_31").ends_with("Units = 6\nVarnish units = not active.\n"))
      << "the stored configuration is not touched";

  table.Activate(LanguageFile::Parse(
      "<sclang name=\"Deutsch\"><MSG_31>Einheiten: %d, Lack %s</MSG_31></sclang>"));
  EXPECT_EQ(table.UnitMismatchText(4, false), "Einheiten: 4, Lack not active");
}

// Trace: each '%s' becomes 'active' and each '%d' becomes 8, and '//' becomes a newline. '%n' and
// '%x' stay as written, '%%' becomes '%', and the lone trailing '%' stays, which gives "active vor
// 8\n%n %x % active8 %".
TEST(LanguageTableUnitsMessageTest, TranslatedMessageCannotMisuseItsPlaceholders) {
  LanguageTable table;
  table.Activate(LanguageFile::Parse(
      "<sclang name=\"X\"><MSG_31>%s vor %d//%n %x %% %s%d %</MSG_31></sclang>"));
  table.SetUnitConfiguration(8, true);
  EXPECT_EQ(table.Lookup("MSG_31"), "active vor 8\n%n %x % active8 %");
}

// Resolve keeps a non-empty looked-up caption and otherwise falls back to the control's own
// caption. MSG_9 has no such caption and stays empty.
TEST(ControlTextsTest, EmptyCaptionsTakeTheControlsOwnFallback) {
  struct Case {
    const char* key;
    const char* lookedUp;
    const char* expected;
  };
  const Case cases[] = {
      {"BT_ACCEPT", "", "Accept"},
      {"BT_ACCEPT", "Speichern", "Speichern"},
      {"BT_SETTINGS", "", "Settings"},
      {"ST_PRESET_LOOP", "", "Preset File"},
      {"ST_SENDSCAN_LOOP", "", "Send Scan"},
      {"ST_SYNCHRONIZE", "", "Synchronize"},
      {"MSG_9", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ControlTexts::Resolve(c.key, c.lookedUp), c.expected) << c.key;
  }

  // The built-in table answers before the second fallback is needed.
  LanguageTable table;
  // ControlCaption asks the table first, so BT_ACCEPT gives the built-in 'Save' rather than
  // Resolve's fallback 'Accept'.
  EXPECT_EQ(table.ControlCaption("BT_ACCEPT"), "Save");
  EXPECT_EQ(table.ControlCaption("ST_PRESET_LOOP"), "ColvaneJobXML Preset");
}

}  // namespace
}  // namespace inkbridge
