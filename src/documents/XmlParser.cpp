#include "documents/XmlParser.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace inkbridge {

namespace {

// Character classes as tables: the scans below run over every byte of a job file.
struct CharClass {
  bool member[256] = {};
  constexpr explicit CharClass(std::string_view chars) {
    for (char c : chars) member[static_cast<unsigned char>(c)] = true;
  }
  constexpr bool operator()(char c) const { return member[static_cast<unsigned char>(c)]; }
};

constexpr CharClass kWhite(" \t\n\v\f\r");
constexpr CharClass kElementNameEnd(" />\t\r\n");
constexpr CharClass kAttributeNameEnd(" =");
constexpr CharClass kClosingNameEnd(" >");

struct Not {
  const CharClass& chars;
  bool operator()(char c) const { return !chars(c); }
};

std::string Format1(std::string_view pattern, std::string_view a) {
  std::string out;
  auto pos = pattern.find("%s");
  out.append(pattern.substr(0, pos));
  out.append(a);
  out.append(pattern.substr(pos + 2));
  return out;
}

}  // namespace

bool IsXmlWhite(char c) {
  return kWhite(c);
}

bool IsXmlBlank(std::string_view text) {
  for (char c : text) {
    if (!IsXmlWhite(c)) return false;
  }
  return true;
}

XmlParser::XmlParser(std::string_view text, XmlParseOptions& options)
    : text_(text.substr(0, text.find('\0'))),
      options_(options),
      defaultEntities_(options.entityTable == &XmlEntityTable::Default()) {}

std::size_t XmlParser::SkipWhite(std::size_t p) const {
  return FindFirstOf(p, Not{kWhite});
}

bool XmlParser::StartsWith(std::size_t p, std::string_view s) const {
  // The markers looked for are a few bytes long and all begin with '<', which is where they are
  // looked for: a plain loop, not a call to memcmp for each of them at every element.
  if (p > text_.size() || s.size() > text_.size() - p) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (text_[p + i] != s[i]) return false;
  }
  return true;
}

XmlParser::Scan XmlParser::FindUnescaped(std::size_t p, std::string_view chars) const {
  const char escape = options_.escapeChar;
  const char* const begin = text_.data();
  const char* const end = begin + text_.size();
  const char* at = begin + std::min(p, text_.size());
  bool escaped = false;
  // Values are long (a hundred zone fractions) and escapes are rare: find the nearest wanted
  // character with memchr, then look for an escape only before it.
  while (at < end) {
    const char* hit = end;
    for (char c : chars) {
      const void* found = std::memchr(at, c, static_cast<std::size_t>(hit - at));
      if (found != nullptr) hit = static_cast<const char*>(found);
    }
    if (escape == '\0') return {static_cast<std::size_t>(hit - begin), false};
    const void* found = std::memchr(at, escape, static_cast<std::size_t>(hit - at));
    if (found == nullptr) return {static_cast<std::size_t>(hit - begin), escaped};
    // The escaped character is skipped; an escape at the very end ends the scan there.
    escaped = true;
    at = std::min(end, static_cast<const char*>(found) + 2);
  }
  return {text_.size(), escaped};
}

template <typename Class>
std::size_t XmlParser::FindFirstOf(std::size_t p, const Class& chars) const {
  while (p < text_.size() && !chars(text_[p])) ++p;
  return p;
}

std::size_t XmlParser::FindOrEnd(std::size_t p, std::string_view s) const {
  auto found = text_.find(s, p);
  return found == std::string_view::npos ? text_.size() : found;
}

void XmlParser::Store(std::string& target, std::size_t begin, std::size_t end, bool isValue,
                      bool mayHaveEscapes) const {
  std::string_view piece = text_.substr(begin, end > begin ? end - begin : 0);
  if (isValue && options_.trimValues) {
    while (!piece.empty() && IsXmlWhite(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && IsXmlWhite(piece.back())) piece.remove_suffix(1);
  }
  if (piece.empty()) return;

  const char escape = options_.escapeChar;
  std::string unescaped;
  if (escape != '\0' && mayHaveEscapes && piece.find(escape) != std::string_view::npos) {
    unescaped.reserve(piece.size());
    for (std::size_t i = 0; i < piece.size(); ++i) {
      if (piece[i] == escape) {
        if (++i >= piece.size()) break;
      }
      unescaped += piece[i];
    }
    piece = unescaped;
  }

  const XmlEntityTable* table = options_.entityTable;
  // The default table's references all begin with '&'; a text without one has nothing to decode.
  bool decode = isValue && options_.decodeEntities && table != nullptr &&
                (!defaultEntities_ || piece.find('&') != std::string_view::npos);
  if (decode) {
    target = table->Decode(piece);
  } else {
    target.assign(piece);
  }
}

void XmlParser::RecordError(XmlParseError code, std::size_t pos, std::string text) {
  if (options_.errorOccurred) return;
  options_.errorOccurred = true;
  options_.errorPosition = pos;
  options_.errorCode = code;
  options_.errorText = std::move(text);
}

std::optional<std::size_t> XmlParser::ParseAttributes(XmlNode& node, std::size_t p,
                                                      bool recordErrors) {
  for (;;) {
    p = SkipWhite(p);
    if (p >= text_.size() || text_[p] == '>' || text_[p] == '/') return p;
    if (node.kind == XmlNodeKind::ProcessingInstruction && text_[p] == '?') return p;

    std::size_t end = FindFirstOf(p, kAttributeNameEnd);
    if (end == text_.size()) {
      if (recordErrors) {
        RecordError(XmlParseError::AttributeNoValue, p,
                    Format1("<%s> attribute has error ", node.name));
      }
      return std::nullopt;
    }
    XmlAttribute* attribute = node.AppendAttribute({}, {});
    Store(attribute->name, p, end, false);

    p = SkipWhite(end);
    if (p < text_.size() && text_[p] == '=') {
      p = SkipWhite(p + 1);
      if (p < text_.size() && (text_[p] == '"' || text_[p] == '\'')) {
        Scan close = FindUnescaped(p + 1, text_.substr(p, 1));
        Store(attribute->value, p + 1, close.end, true, close.escaped);
        p = close.end < text_.size() ? close.end + 1 : close.end;
      } else {
        Scan close = FindUnescaped(p, " >");
        Store(attribute->value, p, close.end, true, close.escaped);
        p = close.end;
      }
    }
  }
}

std::size_t XmlParser::ParseProcessingInstruction(XmlNode& node, std::size_t p) {
  XmlNode* const document = node.document();
  if (document == nullptr) {
    // Only a document keeps its declarations: without one there is nothing to build, only the
    // declaration to pass over.
    const std::size_t close = FindOrEnd(p + 2, "?>");
    return close < text_.size() ? close + 2 : close;
  }
  // Made where it will be kept: in the document's arena.
  auto pi = XmlNode::MakeIn(document->ChildArena());
  pi->kind = XmlNodeKind::ProcessingInstruction;
  std::size_t nameStart = p + 2;
  std::size_t nameEnd = nameStart;
  while (nameEnd < text_.size() && !IsXmlWhite(text_[nameEnd]) && text_[nameEnd] != '?' &&
         text_[nameEnd] != '>') {
    ++nameEnd;
  }
  Store(pi->name, nameStart, nameEnd, false);
  std::size_t close = FindOrEnd(nameEnd, "?>");
  // The attributes are parsed from the declaration alone, so a broken one cannot run past it.
  XmlParser inner(text_.substr(0, close), options_);
  inner.ParseAttributes(*pi, nameEnd, false);
  std::size_t after = close < text_.size() ? close + 2 : close;
  document->AppendChild(std::move(pi));
  return after;
}

std::size_t XmlParser::ParseSection(XmlNode& node, std::size_t p, std::string_view open,
                                    std::string_view close, XmlNodeKind kind, const char* name,
                                    Prolog& next) {
  std::size_t bodyStart = p + open.size();
  std::size_t bodyEnd = FindOrEnd(bodyStart, close);
  std::size_t after = bodyEnd < text_.size() ? bodyEnd + close.size() : bodyEnd;

  XmlNode* owner = node.parent() != nullptr ? node.parent() : node.document();
  auto section = XmlNode::MakeIn(owner != nullptr ? owner->ChildArena() : nullptr);
  section->name = name;
  section->kind = kind;
  Store(section->value, bodyStart, bodyEnd, false);
  if (owner != nullptr) owner->AppendChild(std::move(section));

  // Inside an element the section is the caller's, and this node stays nameless.
  next = node.parent() != nullptr && node.parent()->kind != XmlNodeKind::Document
             ? Prolog::ReturnNow
             : Prolog::Continue;
  return after;
}

std::optional<std::size_t> XmlParser::LoadNode(XmlNode& node, std::size_t pos) {
  node.Clear();
  node.name.clear();
  node.value.clear();

  std::size_t p = text_.find('<', pos);
  if (p == std::string_view::npos) return std::nullopt;
  if (StartsWith(p, "</")) return p;

  // Declarations, comments and CDATA sections before the element.
  for (;;) {
    const std::size_t start = p;
    p = SkipWhite(p);
    if (StartsWith(p, "<?")) p = ParseProcessingInstruction(node, p);
    p = SkipWhite(p);
    Prolog next = Prolog::Continue;
    if (StartsWith(p, "<!--")) {
      p = ParseSection(node, p, "<!--", "-->", XmlNodeKind::Comment, "#COMMENT", next);
      if (next == Prolog::ReturnNow) return p;
    }
    p = SkipWhite(p);
    if (StartsWith(p, "<![CDATA[")) {
      p = ParseSection(node, p, "<![CDATA[", "]]>", XmlNodeKind::CData, "#CDATA", next);
      if (next == Prolog::ReturnNow) return p;
    }
    if (p == start) break;
  }
  if (p >= text_.size() || text_[p] != '<') {
    p = text_.find('<', p);
    if (p == std::string_view::npos) return std::nullopt;
  }
  if (StartsWith(p, "</")) return p;

  // Element name.
  std::size_t nameEnd = FindFirstOf(p + 1, kElementNameEnd);
  Store(node.name, p + 1, nameEnd, false);
  if (depth_ >= options_.maxDepth) {
    RecordError(XmlParseError::TooDeep, p,
                "<" + node.name + "> is nested more than " + std::to_string(options_.maxDepth) +
                    " elements deep.");
    return std::nullopt;
  }
  if (++elements_ > options_.maxElements) {
    RecordError(XmlParseError::TooManyElements, p,
                "The text holds more than " + std::to_string(options_.maxElements) + " elements.");
    return std::nullopt;
  }

  auto afterAttributes = ParseAttributes(node, nameEnd, true);
  if (!afterAttributes) return std::nullopt;
  p = *afterAttributes;
  if (p >= text_.size()) return p;

  if (text_[p] == '/') {
    if (p + 1 < text_.size() && text_[p + 1] == '>') return p + 2;
    RecordError(XmlParseError::AloneNotClosed, p, "Element must be closed.");
    return std::nullopt;
  }
  ++p;  // '>'

  if (IsXmlBlank(node.value)) {
    Scan text = FindUnescaped(p, "<");
    Store(node.value, p, text.end, true, text.escaped);
    p = text.end;
  }

  // A load that ends at a closing tag leaves its node nameless; that node is used for the next
  // child rather than left in the arena.
  std::unique_ptr<XmlNode> child;
  while (p < text_.size()) {
    if (!child) child = XmlNode::MakeIn(node.ChildArena());
    child->kind = node.kind;
    child->parent_ = &node;
    child->document_ = node.document_;
    ++depth_;
    auto result = LoadNode(*child, p);
    --depth_;
    if (!child->name.empty()) node.AppendChild(std::move(child));
    if (!result) return std::nullopt;
    p = *result;

    if (StartsWith(p, "</")) {
      std::size_t closeName = SkipWhite(p + 2);
      std::size_t delimiter = FindFirstOf(closeName, kClosingNameEnd);
      if (delimiter == text_.size()) {
        RecordError(XmlParseError::NotClosed, closeName,
                    Format1("it must be closed with </%s>", node.name));
        return std::nullopt;
      }
      std::string_view closing = text_.substr(closeName, delimiter - closeName);
      if (closing == node.name) return delimiter + 1;
      if (!options_.forceParse) {
        RecordError(XmlParseError::NotNested, closeName,
                    "'<" + node.name + "> ... </" + std::string(closing) + ">' is not wel-formed.");
        return std::nullopt;
      }
      p = delimiter + 1;
    } else if (IsXmlBlank(node.value) && p < text_.size() && text_[p] != '<') {
      Scan text = FindUnescaped(p, "<");
      Store(node.value, p, text.end, true, text.escaped);
      p = text.end;
    }
  }
  // Closing tags missing at the end of the text are not an error.
  return p;
}

}  // namespace inkbridge
