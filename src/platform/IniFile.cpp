/*
 * Holds an INI profile as a list of lines, each stored without its line end, and answers every
 * lookup and edit by scanning that list. Find returns the first matching section, where that
 * section ends and the first matching key inside it; reads, SetString and AddComment all go
 * through Find. Edits change lines_ only. Text joins the lines with the line end Parse chose, and
 * Flush writes that text through a temporary file.
 */
#include "platform/IniFile.h"

#include <cctype>
#include <cstdint>

#include "platform/CaselessCompare.h"
#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Only spaces and tabs are trimmed, so a stray carriage return or other white space stays part of
// the text.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// The section name of a header line, or nullopt when the line is no header.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  auto close = line.find(']');
  // With no ']' the rest of the line is the name, so "[ main" reads as section main; any text
  // after ']' is ignored.
  return Trim(line.substr(0, close));
}

// The key of a "key=value" line, or nullopt for blank lines, comments and lines without "=".
std::optional<std::string_view> KeyOf(std::string_view line) {
  std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  auto eq = trimmed.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(trimmed.substr(0, eq));
}

std::string_view ValueOf(std::string_view line) {
  auto eq = line.find('=');
  // This is only called on lines KeyOf accepted, so eq is always found. A lone quote character or
  // unmatched quotes are kept: "abc" in quotes gives abc, but a leading quote alone stays.
  std::string_view value = Trim(line.substr(eq + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

IniFile::IniFile(std::string path) : IniFile(std::move(path), true) {}

IniFile IniFile::Empty(std::string path) {
  return IniFile(std::move(path), false);
}

IniFile IniFile::FromText(std::string path, std::string_view text) {
  IniFile ini(std::move(path), false);
  ini.Parse(text);
  return ini;
}

IniFile::IniFile(std::string path, bool read) : path_(std::move(path)) {
  // A missing or unreadable file reads as empty text, which gives a profile with no lines.
  if (read) Parse(FileSystem::Current().ReadBytes(path_).value_or(std::string()));
}

void IniFile::Parse(std::string_view text) {
  lines_.clear();
  // A plain newline is chosen only when the text has a newline but no CRLF anywhere; mixed text
  // and text with no newline keep CRLF.
  lineEnd_ = "\r\n";
  if (text.find('\n') != std::string_view::npos && text.find("\r\n") == std::string_view::npos) {
    lineEnd_ = "\n";
  }
  std::size_t start = 0;
  // A final line end adds no empty line: for "a\nb\n" the loop stops once start reaches the size,
  // leaving the lines a and b.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

IniFile::Locator IniFile::Find(std::string_view section, std::string_view key) const {
  Locator where;
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (auto name = SectionOf(lines_[i])) {
      // The first header after the matched section ends it, so a later section with the same name
      // is never searched.
      if (inSection) {
        where.sectionEnd = i;
        return where;
      }
      if (CaselessCompare::Equal(*name, section)) {
        inSection = true;
        where.sectionLine = i;
      }
      continue;
    }
    // Lines before any header are never searched, and once a key is found any later duplicate is
    // skipped.
    if (!inSection || where.keyLine) continue;
    auto name = KeyOf(lines_[i]);
    if (name && CaselessCompare::Equal(*name, key)) where.keyLine = i;
  }
  where.sectionEnd = lines_.size();
  return where;
}

std::optional<std::string> IniFile::RawValue(std::string_view section, std::string_view key) const {
  Locator where = Find(section, key);
  if (!where.keyLine) return std::nullopt;
  std::string_view value = ValueOf(lines_[*where.keyLine]);
  // Only the returned copy is cut to kMaxValueLength; the stored line keeps the full value.
  return std::string(value.substr(0, kMaxValueLength));
}

bool IniFile::HasKey(std::string_view section, std::string_view key) const {
  return RawValue(section, key).has_value();
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view defaultValue) const {
  auto value = RawValue(section, key);
  if (!value) return std::string(defaultValue.substr(0, kMaxValueLength));
  return *value;
}

int IniFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
  auto value = RawValue(section, key);
  // An empty value gives the default, but non-numeric text goes on to ParseInteger and gives 0.
  if (!value || value->empty()) return defaultValue;
  return ParseInteger(*value);
}

int IniFile::ParseInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Digits accumulate in 32 bits and wrap as the Windows call does; no overflow is undefined here.
  std::uint32_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10u + static_cast<std::uint32_t>(text[i++] - '0');
  }
  // Negating in unsigned arithmetic wraps the same way the accumulation does: "4294967297"
  // accumulates to 1, and "-5" becomes 4294967291, which converts back to -5.
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

bool IniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) ||
      section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
      key.front() == ';' || key.front() == '[') {
    return false;
  }
  // The value is cut at its first line break, so "a\r\nb" is stored as a.
  value = value.substr(0, value.find_first_of("\r\n"));

  Locator where = Find(section, key);
  if (where.keyLine) {
    // The key keeps the spelling already in the file, and the rewritten line has no blanks around
    // "=".
    std::string name(*KeyOf(lines_[*where.keyLine]));
    lines_[*where.keyLine] = name + "=" + std::string(value);
    return true;
  }
  AppendToSection(section, where, std::string(key) + "=" + std::string(value));
  return true;
}

bool IniFile::AddComment(std::string_view section, std::string_view text) {
  section = Trim(section);
  if (section.empty() || HasLineBreak(section) || section.find(']') != std::string_view::npos ||
      HasLineBreak(text)) {
    return false;
  }
  // The empty key is passed only to locate the section; any key line it happens to match is
  // ignored.
  AppendToSection(section, Find(section, {}), "; " + std::string(text));
  return true;
}

void IniFile::AppendToSection(std::string_view section, const Locator& where, std::string line) {
  if (!where.sectionLine) {
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::move(line));
    return;
  }
  // After the section's last non-blank line, so blank lines between sections stay where they are.
  std::size_t at = where.sectionEnd;
  while (at > *where.sectionLine + 1 && Trim(lines_[at - 1]).empty()) --at;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  return SetString(section, key, value) && Flush();
}

std::string IniFile::Text() const {
  std::string text;
  for (const auto& line : lines_) {
    text += line;
    text += lineEnd_;
  }
  return text;
}

bool IniFile::Flush() const {
  std::string temporary = path_ + ".tmp";
  // If either writing the temporary or replacing the file fails, the temporary is deleted and
  // false is returned.
  if (FileSystem::Current().WriteBytes(temporary, Text(), true) &&
      FileSystem::Current().ReplaceFile(temporary, path_)) {
    return true;
  }
  FileSystem::Current().DeleteFile(temporary);
  return false;
}

}  // namespace inkbridge
