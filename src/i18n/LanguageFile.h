#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace inkbridge {

class XmlNode;

// One language file: an XML document whose element "sclang" names the language in its attribute
// "name" and whose elements named after the keys hold the texts.
class LanguageFile {
 public:
  ~LanguageFile();
  LanguageFile(const LanguageFile&) = delete;
  LanguageFile& operator=(const LanguageFile&) = delete;

  // Null when the text does not parse as XML.
  static std::unique_ptr<LanguageFile> Parse(std::string_view text);
  // Reads the whole file (see TextFile::ReadWholeFile) and parses it; null when it cannot be read
  // or does not parse.
  static std::unique_ptr<LanguageFile> Read(std::string_view path, Clock& clock);

  // The language name with the blanks around it removed; empty when the file names no language.
  const std::string& name() const { return name_; }

  // Whether this file is the language a configured name asks for. The comparison ignores case,
  // and a file that names no language is never chosen.
  bool Matches(std::string_view language) const;

  // The content of the first element named key (exactly, case included) as the parser left it;
  // nullopt when there is no such element.
  std::optional<std::string> Text(std::string_view key) const;

 private:
  explicit LanguageFile(std::unique_ptr<XmlNode> root);

  std::unique_ptr<XmlNode> root_;
  std::string name_;
};

}  // namespace inkbridge
