/*
 * Pins IniFile's reading rules: sections and keys match ignoring case, blanks are trimmed, the
 * first key and the first section of a name win, comments and lines without "=" are skipped, and
 * one pair of enclosing quotes is dropped. Integers are read as leading decimal digits, and
 * strings are cut at 999 characters. Writing replaces a key in place, adds a new key at the end of
 * its section and a new section at the end of the file, writes a new file with CRLF line ends, and
 * refuses names that would break the format. AddComment places a comment where the next key of
 * that section would go.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

TEST(IniFileTest, ReadsByThePrivateProfileRules) {
  TempFolder dir;
  // Mixes CRLF line ends, a key before any section, a commented-out key, a second "units" in a
  // different case, a line without "=" and a second section named GENERAL, each giving one rule
  // below.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "a.ini",
                                               "Orphan=before any section\r\n"
                                               "[General]\r\n"
                                               "  Units =  8  \r\n"
                                               "; Units=99\r\n"
                                               "units=9\r\n"
                                               "Path=\"C:\\with blanks \"\r\n"
                                               "Single='x'\r\n"
                                               "Lonely\"=\"quote\r\n"
                                               "Empty=\r\n"
                                               "NoEquals\r\n"
                                               "[Other]\r\n"
                                               "Units=1\r\n"
                                               "[GENERAL]\r\n"
                                               "Late=in a second section of the same name\r\n"));
  IniFile ini(dir / "a.ini");
  struct Case {
    const char* section;
    const char* key;
    const char* want;
  };
  const Case cases[] = {
      {"GENERAL", "UNITS", "8"},  // blanks trimmed, the first of two keys wins, comments skipped
      {"general", "Path", "C:\\with blanks "},  // enclosing quotes go, the blank inside stays
      {"GENERAL", "Single", "x"},
      {"GENERAL", "Lonely\"", "\"quote"},  // only a matching pair of quotes is dropped
      {"GENERAL", "Empty", ""},
      {"Other", "Units", "1"},
      {"GENERAL", "Orphan", "<default>"},  // keys before the first section belong to none
      {"GENERAL", "NoEquals", "<default>"},
      {"GENERAL", "Late", "<default>"},  // the first section of a name is the one read
      {"Missing", "Units", "<default>"},
  };
  // Every missing or skipped entry must give the default passed in, not an empty string.
  for (const auto& c : cases) {
    EXPECT_EQ(ini.GetString(c.section, c.key, "<default>"), c.want) << c.section << "/" << c.key;
  }
  // An empty value still counts as a key; a line without "=" does not.
  EXPECT_TRUE(ini.HasKey("general", "empty"));
  EXPECT_FALSE(ini.HasKey("general", "NoEquals"));
}

// Worked cases: "12abc" stops at the first non-digit and gives 12. "0x10" reads only the "0", and
// "1.9" gives 1. A lone "-" gives 0, not the default. "4294967295" wraps to -1 in 32 bits.
TEST(IniFileTest, IntegersAreReadAsDecimalLikeGetPrivateProfileInt) {
  struct Case {
    const char* stored;
    int want;
  };
  const Case cases[] = {
      {"12", 12},  {"  -5", -5}, {"+7", 7}, {"12abc", 12}, {"abc", 0},
      {"0x10", 0}, {"1.9", 1},   {"-", 0},  {"007", 7},    {"4294967295", -1},
  };
  TempFolder dir;
  std::string text = "[S]\n";
  // Keys k0, k1 and so on each hold one stored case in section S, with LF-only line ends, which
  // reading accepts as well as CRLF.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    text += "k" + std::to_string(i) + "=" + cases[i].stored + "\n";
  }
  text += "empty=\n";
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "n.ini", text));
  IniFile ini(dir / "n.ini");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ini.GetInt("S", "k" + std::to_string(i), 42), cases[i].want) << cases[i].stored;
  }
  // An empty value gives the default, unlike "abc", which has a value with no digits and gives 0.
  EXPECT_EQ(ini.GetInt("S", "empty", 42), 42) << "an empty value gives the default";
  EXPECT_EQ(ini.GetInt("S", "missing", 42), 42);
  EXPECT_EQ(IniFile(dir / "none.ini").GetInt("S", "k0", -3), -3) << "a missing file gives defaults";
}

TEST(IniFileTest, StringsAreCutAt999Characters) {
  TempFolder dir;
  std::string longValue(1500, 'p');
  IniFile ini(dir / "long.ini");
  // The full 1500 characters are written; the cut happens only on reading, and it also applies to
  // a default that is returned unchanged.
  ASSERT_TRUE(ini.WriteString("S", "Long", longValue));
  EXPECT_EQ(IniFile(dir / "long.ini").GetString("S", "Long", "").size(), 999u);
  EXPECT_EQ(ini.GetString("S", "Missing", longValue).size(), 999u);
}

TEST(IniFileTest, WritingReplacesInPlaceAndAddsWhereTheSystemDoes) {
  TempFolder dir;
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "w.ini",
                                               "; installer's note\n"
                                               "[GENERAL]\n"
                                               "units=6\n"
                                               "Keys=34\n"
                                               "\n"
                                               "[Other]\n"
                                               "x=1\n"));
  IniFile ini(dir / "w.ini");
  // The key is found ignoring case and replaced on its own line, keeping the file's spelling
  // "units".
  ASSERT_TRUE(ini.WriteString("general", "UNITS", "8"));      // in place, spelling of the file kept
  // A new key goes after the section's last key, before its trailing blank line. A new section
  // goes at the end of the file.
  ASSERT_TRUE(ini.WriteString("GENERAL", "Perfector", "4"));  // end of its section
  // The value is cut at its first line break, so "Injected=1" never becomes a key of its own.
  ASSERT_TRUE(ini.WriteString("New", "Key", "v\r\nInjected=1"));  // new section, line cut
  // The existing file's LF line ends are kept for the added lines.
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "w.ini").value_or(""),
            "; installer's note\n"
            "[GENERAL]\n"
            "units=8\n"
            "Keys=34\n"
            "Perfector=4\n"
            "\n"
            "[Other]\n"
            "x=1\n"
            "[New]\n"
            "Key=v\n");
  EXPECT_FALSE(IniFile(dir / "w.ini").HasKey("New", "Injected"));
  // No temporary file is left beside the ini after a write.
  EXPECT_FALSE(FileSystem::Current().Exists(dir / "w.ini.tmp"));

  // A key holding "=", an empty key, and a section name holding "]" or a line break are refused.
  EXPECT_FALSE(ini.WriteString("GENERAL", "a=b", "1"));
  EXPECT_FALSE(ini.WriteString("GENERAL", "", "1"));
  EXPECT_FALSE(ini.WriteString("Bad]", "k", "1"));
  EXPECT_FALSE(ini.WriteString("Two\nLines", "k", "1"));
}

TEST(IniFileTest, CommentsGoWhereTheNextKeyGoesAndAreNeverRead) {
  // FromText builds an IniFile from text in memory, and Text() returns its current contents, so no
  // disk is involved.
  IniFile ini = IniFile::FromText("c.ini", "[GENERAL]\nUnits=6\n\n[Other]\nx=1\n");
  // The comment lands where the next key of GENERAL would go, so the key set next comes after it.
  // A comment for a missing section creates that section.
  ASSERT_TRUE(ini.AddComment("general", "Keys=34 is what a new file holds"));
  ASSERT_TRUE(ini.SetString("GENERAL", "InkKeys", "34"));
  ASSERT_TRUE(ini.AddComment("New", "a section of its own"));
  EXPECT_EQ(ini.Text(),
            "[GENERAL]\nUnits=6\n; Keys=34 is what a new file holds\nInkKeys=34\n\n[Other]\nx=1\n"
            "[New]\n; a section of its own\n");
  // Comment lines are never read back as keys, either with their "; " or without it.
  EXPECT_FALSE(ini.HasKey("GENERAL", "; Keys"));
  EXPECT_FALSE(ini.HasKey("GENERAL", "Keys"));
  EXPECT_FALSE(ini.AddComment("GENERAL", "two\nlines"));
  EXPECT_FALSE(ini.AddComment("Bad]", "text"));
}

TEST(IniFileTest, WritingCreatesTheFileWithWindowsLineEnds) {
  TempFolder dir;
  IniFile ini(dir / "new.ini");
  ASSERT_TRUE(ini.WriteString("GENERAL", "DemoMode", "0"));
  ASSERT_TRUE(ini.WriteString("GENERAL", "Lang", "English"));
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "new.ini").value_or(""),
            "[GENERAL]\r\nDemoMode=0\r\nLang=English\r\n");
  EXPECT_FALSE(IniFile(dir / "missing-folder/x.ini").WriteString("S", "k", "v"));
}

}  // namespace
}  // namespace inkbridge
