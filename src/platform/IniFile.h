#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inkbridge {

// An INI file read and written by the rules of the Windows private-profile calls, which the
// installations' files were made with:
// - sections and keys compare without regard to case; the first occurrence of a section or key
// wins;
// - a value is the text after the first "=", trimmed of blanks, and one pair of enclosing single or
//   double quotes is dropped; it is cut to 999 characters;
// - an integer is read as decimal the way GetPrivateProfileInt reads it: leading blanks, an
// optional
//   sign, then digits up to the first other character ("12abc" is 12, "abc" is 0); a missing key or
//   an empty value gives the default;
// - writing a key replaces its line where it stands, adds it at the end of its section, or adds the
//   section at the end of the file; the file is created when missing.
// Lines beginning with ";" are comments. Line ends of an existing file are kept; a new file gets
// "\r\n", as the Windows calls write it.
class IniFile {
 public:
  static constexpr std::size_t kMaxValueLength = 999;

  // Reads path now; a missing or unreadable file is an empty profile.
  explicit IniFile(std::string path);
  // An empty profile for path, ignoring what the file holds now (for writing a file anew).
  static IniFile Empty(std::string path);
  // A profile for path holding text instead of what the file holds.
  static IniFile FromText(std::string path, std::string_view text);

  const std::string& path() const { return path_; }

  bool HasKey(std::string_view section, std::string_view key) const;
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view defaultValue) const;
  int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

  // Sets the key in memory and writes the whole file (through a temporary beside it, so a failed
  // write leaves the old file). A value is cut at its first line break, since the file format has
  // no way to hold one. False when the section or key cannot be written (empty, or with a line
  // break, "]" in a section, "=" in a key) or the file cannot be written.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  // As WriteString, without writing the file; Flush writes it.
  bool SetString(std::string_view section, std::string_view key, std::string_view value);
  bool Flush() const;
  // Adds the comment line "; text" at the end of section (made when missing), where the next key
  // written to it would go, so a file written key by key can say what each key is. False for a
  // section that cannot be written or a text with a line break.
  bool AddComment(std::string_view section, std::string_view text);

  // The text the file would hold.
  std::string Text() const;

  // The decimal reading of GetInt, on a bare text.
  static int ParseInteger(std::string_view text);

 private:
  struct Locator {
    std::optional<std::size_t> sectionLine;  // header line of the first matching section
    std::size_t sectionEnd = 0;              // first line after that section
    std::optional<std::size_t> keyLine;
  };

  IniFile(std::string path, bool read);
  void Parse(std::string_view text);
  Locator Find(std::string_view section, std::string_view key) const;
  // Adds line after the last non-blank line of the section where locates it, or as a new section.
  void AppendToSection(std::string_view section, const Locator& where, std::string line);
  std::optional<std::string> RawValue(std::string_view section, std::string_view key) const;

  std::string path_;
  std::vector<std::string> lines_;
  std::string lineEnd_ = "\r\n";
};

}  // namespace inkbridge
