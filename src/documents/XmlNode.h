#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/XmlArena.h"
#include "documents/XmlOptions.h"

namespace inkbridge {

class XmlNode;

enum class XmlNodeKind {
  Element = 0,
  ProcessingInstruction = 1,
  Comment = 2,
  CData = 3,
  Document = 4,
};

struct XmlAttribute : ArenaAllocated {
  std::string name;
  std::string value;
  XmlNode* parent = nullptr;
};

// One element, comment, CDATA section or processing instruction of the bridge's own small XML
// model. It does not validate, resolves no namespaces ("mr:InkSweep" is just a name), knows no DTD
// and decodes only the five predefined entities. Text is opaque bytes. A node owns its children and
// attributes. Names compare exactly, case included.
//
// What Load builds below a node made by the program comes from an arena that node owns
// (XmlArena.h); clearing or loading that node again empties the arena at once.
class XmlNode : public ArenaAllocated {
 public:
  template <typename T>
  using List = std::pmr::vector<std::unique_ptr<T>>;

  explicit XmlNode(std::string name = {}, std::string value = {});
  ~XmlNode();
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;

  // Element name as written; "#COMMENT", "#CDATA", or the target of a processing instruction.
  std::string name;
  // Text of an element; the body of a comment or CDATA section.
  std::string value;
  XmlNodeKind kind = XmlNodeKind::Element;

  XmlNode* parent() const { return parent_; }
  XmlNode* document() const { return document_; }
  void SetDocument(XmlNode* document) { document_ = document; }
  const List<XmlNode>& children() const { return children_; }
  const List<XmlAttribute>& attributes() const { return attributes_; }

  // Takes ownership; the child gets this node as parent and this node's document. Returns it.
  XmlNode* AppendChild(std::unique_ptr<XmlNode> node);
  // Always appends, also when an attribute of that name exists already.
  XmlAttribute* AppendAttribute(std::string name, std::string value);
  // Makes this node a deep copy of source (name, value, kind, parent and document links,
  // attributes, then copies of the children in order).
  void CopyBranch(const XmlNode& source);
  // Destroys every child and attribute.
  void Clear();

  const XmlAttribute* FindAttribute(std::string_view name) const;
  // Empty text when the attribute is missing.
  std::string GetAttributeValue(std::string_view name) const;
  XmlNode* GetChild(std::string_view name) const;
  std::optional<std::string> GetChildValue(std::string_view name) const;
  std::optional<std::string> GetChildAttributeValue(std::string_view childName,
                                                    std::string_view attributeName) const;
  std::size_t GetChildCount() const { return children_.size(); }
  XmlNode* GetChildAt(std::size_t index) const;
  // Depth-first, pre-order, below this node (the node itself is not tested).
  XmlNode* FindDescendant(std::string_view name) const;
  // The index-th element named name that has attribute attributeName (with the given value when
  // one is given). Matches are counted per list of siblings, not over the whole tree.
  XmlNode* FindDescendantWithAttribute(std::string_view name, std::string_view attributeName,
                                       std::optional<std::string_view> attributeValue,
                                       int index) const;

  // Parses one element, with whatever comes before it that is not an element, replacing this
  // node's content. Returns the offset in text just after the element, or nullopt on failure (what
  // was built until then stays in the node). Parsing stops at a NUL byte.
  std::optional<std::size_t> Load(std::string_view text,
                                  XmlParseOptions& options = XmlParseOptions::Default());

  // The markup of this node and its subtree. Without options: no line breaks, no escaping.
  std::string GetXml(XmlWriteOptions* options = nullptr) const;
  // The text content of this node and its subtree.
  std::string GetText(XmlWriteOptions* options = nullptr) const;

 private:
  // A node of the arena arena (null: of the heap); its lists live there too.
  explicit XmlNode(std::pmr::memory_resource* arena);
  // A new node from the arena (null: the heap).
  static std::unique_ptr<XmlNode> MakeIn(std::pmr::memory_resource* arena);
  // Where the nodes below this one are made while loading: the arena this node lives in, else
  // its own, made on first use.
  std::pmr::memory_resource* ChildArena();
  // Where the arenas take their blocks from, shared by all nodes and threads.
  static std::pmr::memory_resource* BlockPool();
  // Gives an empty list of a node in an arena room for several items at once.
  template <typename T>
  void ReserveInArena(List<T>& list) const;

  XmlNode* parent_ = nullptr;
  XmlNode* document_ = nullptr;
  std::pmr::memory_resource* arena_ = nullptr;
  // Declared before the lists, so that it outlives the nodes it holds.
  std::unique_ptr<std::pmr::monotonic_buffer_resource> ownArena_;
  List<XmlNode> children_;
  List<XmlAttribute> attributes_;

  friend class XmlParser;
};

}  // namespace inkbridge
