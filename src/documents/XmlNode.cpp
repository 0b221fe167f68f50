#include "documents/XmlNode.h"

#include "documents/XmlParser.h"

namespace inkbridge {

namespace {

void AppendLineStart(std::string& out, int level) {
  out += "\r\n";
  if (level > 0) out.append(static_cast<std::size_t>(level), '\t');
}

void AppendEncoded(std::string& out, std::string_view text, const XmlWriteOptions& options) {
  if (options.escapeValues && options.entityTable != nullptr) {
    out += options.entityTable->Encode(text);
  } else {
    out += text;
  }
}

void AppendAttributes(std::string& out, const XmlNode& node, const XmlWriteOptions& options) {
  if (node.attributes().empty()) return;
  out += ' ';
  for (const auto& attribute : node.attributes()) {
    out += attribute->name;
    out += '=';
    out += options.quoteChar;
    AppendEncoded(out, attribute->value, options);
    out += options.quoteChar;
    // Every attribute, the last one too, is followed by a blank: readers of our files expect it.
    out += ' ';
  }
}

void AppendXml(std::string& out, const XmlNode& node, XmlWriteOptions& options) {
  if (options.newline) AppendLineStart(out, options.indentLevel);

  switch (node.kind) {
    case XmlNodeKind::Document:
      for (const auto& child : node.children()) AppendXml(out, *child, options);
      return;
    case XmlNodeKind::ProcessingInstruction:
      out += "<?";
      out += node.name;
      AppendAttributes(out, node, options);
      out += "?>";
      return;
    case XmlNodeKind::Comment:
      out += "<!--";
      out += node.value;
      out += "-->";
      return;
    case XmlNodeKind::CData:
      out += "<![CDATA[";
      out += node.value;
      out += "]]>";
      return;
    case XmlNodeKind::Element:
      break;
  }

  out += '<';
  out += node.name;
  AppendAttributes(out, node, options);
  const bool hasChildren = !node.children().empty();
  if (!hasChildren && node.value.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  const bool indent = options.newline && hasChildren;
  if (indent) ++options.indentLevel;
  for (const auto& child : node.children()) AppendXml(out, *child, options);
  if (!node.value.empty()) {
    if (indent) AppendLineStart(out, options.indentLevel);
    AppendEncoded(out, node.value, options);
  }
  if (indent) AppendLineStart(out, options.indentLevel - 1);
  out += "</";
  out += node.name;
  out += '>';
  if (indent) --options.indentLevel;
}

XmlWriteOptions PlainWriteOptions() {
  XmlWriteOptions plain;
  plain.newline = false;
  plain.escapeValues = false;
  return plain;
}

}  // namespace

XmlNode::XmlNode(std::string nodeName, std::string nodeValue)
    : name(std::move(nodeName)), value(std::move(nodeValue)) {}

XmlNode::XmlNode(std::pmr::memory_resource* arena)
    : arena_(arena),
      children_(arena != nullptr ? arena : std::pmr::get_default_resource()),
      attributes_(arena != nullptr ? arena : std::pmr::get_default_resource()) {}

std::unique_ptr<XmlNode> XmlNode::MakeIn(std::pmr::memory_resource* arena) {
  return std::unique_ptr<XmlNode>(new (arena) XmlNode(arena));
}

std::pmr::memory_resource* XmlNode::ChildArena() {
  if (arena_ != nullptr) return arena_;
  // The first block holds a job file of a few hundred keys; larger ones add blocks.
  constexpr std::size_t kFirstBlock = 16 * 1024;
  if (!ownArena_) {
    ownArena_ = std::make_unique<std::pmr::monotonic_buffer_resource>(kFirstBlock, BlockPool());
  }
  return ownArena_.get();
}

std::pmr::memory_resource* XmlNode::BlockPool() {
  // The arenas' blocks are kept here when an arena gives them back, so the next load takes a
  // block from the pool instead of asking the heap for 16 KB and more each time. Blocks beyond
  // kLargestKept (a job of many thousand keys) come from the heap and go back to it. Made once
  // and never destroyed: a node that lives until the program ends still gives its blocks back.
  constexpr std::size_t kLargestKept = 64 * 1024;
  static auto* const pool =
      new std::pmr::synchronized_pool_resource(std::pmr::pool_options{0, kLargestKept});
  return pool;
}

XmlNode::~XmlNode() = default;

template <typename T>
void XmlNode::ReserveInArena(List<T>& list) const {
  // A list grown one step at a time in a monotonic arena leaves every smaller copy behind and
  // moves its items at each step; a job's elements have a handful of attributes and children.
  constexpr std::size_t kFirstCapacity = 8;
  if (arena_ != nullptr && list.capacity() == 0) list.reserve(kFirstCapacity);
}

XmlNode* XmlNode::AppendChild(std::unique_ptr<XmlNode> node) {
  if (!node) return nullptr;
  ReserveInArena(children_);
  node->parent_ = this;
  node->document_ = document_;
  children_.push_back(std::move(node));
  return children_.back().get();
}

XmlAttribute* XmlNode::AppendAttribute(std::string attributeName, std::string attributeValue) {
  ReserveInArena(attributes_);
  attributes_.push_back(std::unique_ptr<XmlAttribute>(
      new (arena_) XmlAttribute{{}, std::move(attributeName), std::move(attributeValue), this}));
  return attributes_.back().get();
}

void XmlNode::CopyBranch(const XmlNode& source) {
  if (&source == this) return;
  Clear();
  name = source.name;
  value = source.value;
  kind = source.kind;
  // The parent link stays this node's own: the node is owned where it is, and taking the source's
  // parent would leave a link to a tree that does not own it.
  document_ = source.document_;
  for (const auto& attribute : source.attributes_)
    AppendAttribute(attribute->name, attribute->value);
  for (const auto& child : source.children_) {
    auto copy = MakeIn(arena_);
    copy->parent_ = this;
    copy->CopyBranch(*child);
    AppendChild(std::move(copy));
  }
}

void XmlNode::Clear() {
  children_.clear();
  attributes_.clear();
  // Everything in the own arena was below this node, and is gone now.
  if (ownArena_) ownArena_->release();
}

const XmlAttribute* XmlNode::FindAttribute(std::string_view attributeName) const {
  for (const auto& attribute : attributes_) {
    if (attribute->name == attributeName) return attribute.get();
  }
  return nullptr;
}

std::string XmlNode::GetAttributeValue(std::string_view attributeName) const {
  const XmlAttribute* attribute = FindAttribute(attributeName);
  return attribute != nullptr ? attribute->value : std::string();
}

XmlNode* XmlNode::GetChild(std::string_view childName) const {
  for (const auto& child : children_) {
    if (child->name == childName) return child.get();
  }
  return nullptr;
}

std::optional<std::string> XmlNode::GetChildValue(std::string_view childName) const {
  const XmlNode* child = GetChild(childName);
  if (child == nullptr) return std::nullopt;
  return child->value;
}

std::optional<std::string> XmlNode::GetChildAttributeValue(std::string_view childName,
                                                           std::string_view attributeName) const {
  const XmlNode* child = GetChild(childName);
  if (child == nullptr) return std::nullopt;
  const XmlAttribute* attribute = child->FindAttribute(attributeName);
  if (attribute == nullptr) return std::nullopt;
  return attribute->value;
}

XmlNode* XmlNode::GetChildAt(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

XmlNode* XmlNode::FindDescendant(std::string_view nodeName) const {
  for (const auto& child : children_) {
    if (child->name == nodeName) return child.get();
    if (XmlNode* found = child->FindDescendant(nodeName)) return found;
  }
  return nullptr;
}

XmlNode* XmlNode::FindDescendantWithAttribute(std::string_view nodeName,
                                              std::string_view attributeName,
                                              std::optional<std::string_view> attributeValue,
                                              int index) const {
  // The counter runs over this list of siblings only; every subtree starts its own count.
  int counter = 0;
  for (const auto& child : children_) {
    if (child->name == nodeName) {
      if (const XmlAttribute* attribute = child->FindAttribute(attributeName)) {
        if (counter == index) {
          if (!attributeValue || attribute->value == *attributeValue) return child.get();
        } else {
          ++counter;
        }
      }
    }
    if (XmlNode* found =
            child->FindDescendantWithAttribute(nodeName, attributeName, attributeValue, index)) {
      return found;
    }
  }
  return nullptr;
}

std::optional<std::size_t> XmlNode::Load(std::string_view text, XmlParseOptions& options) {
  // Each load keeps its own error record: the first error of this text is the one kept.
  options.ResetError();
  XmlParser parser(text, options);
  return parser.LoadNode(*this, 0);
}

std::string XmlNode::GetXml(XmlWriteOptions* options) const {
  std::string out;
  if (options != nullptr) {
    AppendXml(out, *this, *options);
  } else {
    XmlWriteOptions plain = PlainWriteOptions();
    AppendXml(out, *this, plain);
  }
  return out;
}

std::string XmlNode::GetText(XmlWriteOptions* options) const {
  XmlWriteOptions plain = PlainWriteOptions();
  const XmlWriteOptions& used = options != nullptr ? *options : plain;
  switch (kind) {
    case XmlNodeKind::Document: {
      std::string out;
      for (const auto& child : children_) out += child->GetText(options);
      return out;
    }
    case XmlNodeKind::ProcessingInstruction:
    case XmlNodeKind::Comment:
      return {};
    case XmlNodeKind::CData:
      return value;
    case XmlNodeKind::Element:
      break;
  }
  if (children_.empty() && value.empty()) return {};
  std::string out;
  for (const auto& child : children_) out += child->GetText(&XmlWriteOptions::Default());
  AppendEncoded(out, value, used);
  return out;
}

}  // namespace inkbridge
