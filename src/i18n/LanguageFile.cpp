/*
 * Wraps one parsed XML language document. Parse and Read build the node tree with their own parse
 * options. The private constructor keeps the tree and reads the language name once, from the
 * "sclang" element, which may be the root itself or any element below it. Matches compares that
 * stored name, and Text looks keys up by exact element name in the same tree, which the object
 * owns for its whole life.
 */
#include "i18n/LanguageFile.h"

#include "documents/TextFile.h"
#include "documents/XmlNode.h"
#include "documents/XmlOptions.h"
#include "platform/CaselessCompare.h"

namespace inkbridge {

namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

// Empty when the text is all blanks; otherwise the text is cut from the first to the last
// non-blank, so "  Deutsch \n" gives "Deutsch".
std::string_view TrimBlanks(std::string_view text) {
  auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

LanguageFile::LanguageFile(std::unique_ptr<XmlNode> root) : root_(std::move(root)) {
  const XmlNode* header = root_->name == "sclang" ? root_.get() : root_->FindDescendant("sclang");
  if (header != nullptr) name_ = std::string(TrimBlanks(header->GetAttributeValue("name")));
}

LanguageFile::~LanguageFile() = default;

std::unique_ptr<LanguageFile> LanguageFile::Parse(std::string_view text) {
  // Own options: a broken language file must not take the one error record the shared default
  // options keep for the job files.
  XmlParseOptions options;
  auto root = std::make_unique<XmlNode>();
  if (!root->Load(text, options)) return nullptr;
  return std::unique_ptr<LanguageFile>(new LanguageFile(std::move(root)));
}

std::unique_ptr<LanguageFile> LanguageFile::Read(std::string_view path, Clock& clock) {
  return Parse(TextFile::ReadWholeFile(path, clock));
}

bool LanguageFile::Matches(std::string_view language) const {
  return !name_.empty() && CaselessCompare::Equal(name_, language);
}

std::optional<std::string> LanguageFile::Text(std::string_view key) const {
  const XmlNode* node = root_->name == key ? root_.get() : root_->FindDescendant(key);
  if (node == nullptr) return std::nullopt;
  return node->value;
}

}  // namespace inkbridge
