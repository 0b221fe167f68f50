#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "documents/XmlNode.h"

namespace inkbridge {

// The single-pass parser behind XmlNode::Load. It reads the text where it lies and copies only the
// names and values it stores.
class XmlParser {
 public:
  XmlParser(std::string_view text, XmlParseOptions& options);

  // Loads one element starting at pos into node; see XmlNode::Load.
  std::optional<std::size_t> LoadNode(XmlNode& node, std::size_t pos);

 private:
  enum class Prolog { Continue, ReturnNow };

  std::size_t SkipWhite(std::size_t p) const;
  bool StartsWith(std::size_t p, std::string_view s) const;
  // The next position of any of chars at or after p that is not escaped (the text's end if none),
  // and whether an escape character was passed on the way.
  struct Scan {
    std::size_t end;
    bool escaped;
  };
  Scan FindUnescaped(std::size_t p, std::string_view chars) const;
  // The first position at or after p whose character is in the class, or the text's end.
  template <typename Class>
  std::size_t FindFirstOf(std::size_t p, const Class& chars) const;
  std::size_t FindOrEnd(std::size_t p, std::string_view s) const;

  // Stores text_[begin, end) into target: trimmed (values only, when asked), unescaped, and for
  // values decoded. Leaves target unchanged when nothing remains.
  // mayHaveEscapes is false when a scan already found none in the range.
  void Store(std::string& target, std::size_t begin, std::size_t end, bool isValue,
             bool mayHaveEscapes = true) const;
  void RecordError(XmlParseError code, std::size_t pos, std::string text);

  std::optional<std::size_t> ParseAttributes(XmlNode& node, std::size_t p, bool recordErrors);
  std::size_t ParseProcessingInstruction(XmlNode& node, std::size_t p);
  std::size_t ParseSection(XmlNode& node, std::size_t p, std::string_view open,
                           std::string_view close, XmlNodeKind kind, const char* name,
                           Prolog& next);

  std::string_view text_;
  XmlParseOptions& options_;
  // Whether the options name the default entity table (looked up once per parse, not per value).
  bool defaultEntities_;
  std::size_t depth_ = 0;     // elements open around the one being loaded
  std::size_t elements_ = 0;  // elements loaded so far
};

bool IsXmlWhite(char c);
bool IsXmlBlank(std::string_view text);

}  // namespace inkbridge
