#include "documents/XmlNode.h"

#include <gtest/gtest.h>

#include <string>

namespace inkbridge {
namespace {

std::unique_ptr<XmlNode> Parse(std::string_view text, bool* ok = nullptr,
                               XmlParseOptions& options = XmlParseOptions::Default()) {
  auto node = std::make_unique<XmlNode>();
  bool loaded = node->Load(text, options).has_value();
  if (ok != nullptr) *ok = loaded;
  return node;
}

std::string Print(const XmlNode& node) {
  XmlWriteOptions& options = XmlWriteOptions::Default();
  return node.GetXml(&options);
}

TEST(XmlNodeTest, LoadsAndPrintsLikeTheSuiteExpects) {
  struct Case {
    const char* markup;
    const char* printed;
  };
  const Case cases[] = {
      // Every attribute is followed by a blank, the first line is empty.
      {"<a x='1' y='2'/>", "\r\n<a x=\"1\" y=\"2\" />"},
      {"<a/>", "\r\n<a/>"},
      {"<a></a>", "\r\n<a/>"},
      {"<a>1 &amp; 2</a>", "\r\n<a>1 &amp; 2</a>"},
      {"<a x=\"&lt;&amp;&quot;\">v</a>", "\r\n<a x=\"&lt;&amp;&quot;\" >v</a>"},
      // A numeric reference is not known and stays as written; its '&' is escaped on print.
      {"<a>&#65;</a>", "\r\n<a>&amp;#65;</a>"},
      {"<a><b k=\"1\"><c>v</c></b></a>",
       "\r\n<a>\r\n\t<b k=\"1\" >\r\n\t\t<c>v</c>\r\n\t</b>\r\n</a>"},
      // Indentation-only text is the element's value and is printed after the children.
      {"<a>\n  <b/>\n</a>", "\r\n<a>\r\n\t<b/>\r\n\t\n\r\n</a>"},
      // Declaration and comments before the root are dropped without a document.
      {"<?xml version=\"1.0\"?>\r\n<!-- made by hand -->\r\n<r>x</r>", "\r\n<r>x</r>"},
      // A comment inside an element stays in place, as a child.
      {"<a><!--c--><b/></a>", "\r\n<a>\r\n\t<!--c-->\r\n\t<b/>\r\n</a>"},
      {"<a><![CDATA[raw <x> & y]]></a>", "\r\n<a>\r\n\t<![CDATA[raw <x> & y]]>\r\n</a>"},
      {"<a x=1 y=two>t</a>", "\r\n<a x=\"1\" y=\"two\" >t</a>"},
      {"<a x=\"say \\\"hi\\\"\"/>", "\r\n<a x=\"say &quot;hi&quot;\" />"},
      // Parsing stops at a NUL byte: the text ends there, as a C string does.
      {std::string_view("<a>x\0<b/></a>", 13).data(), "\r\n<a>x</a>"},
  };
  for (const auto& c : cases) {
    bool ok = false;
    auto node = Parse(c.markup, &ok);
    EXPECT_TRUE(ok) << c.markup;
    EXPECT_EQ(Print(*node), c.printed) << c.markup;
  }
}

TEST(XmlNodeTest, StoreRuleForValues) {
  struct Case {
    const char* markup;
    const char* value;
  };
  const Case cases[] = {
      {"<a>D:\\temp</a>", "D:temp"},
      {"<a>D:\\\\temp</a>", "D:\\temp"},
      {"<a>1 &amp; 2</a>", "1 & 2"},
      {"<a>&amp;lt;</a>", "&lt;"},
      {"<a>&#65;&unknown;</a>", "&#65;&unknown;"},
      {"<a>\\<b/></a>", "<b/>"},
      {"<a>  x  </a>", "  x  "},
  };
  for (const auto& c : cases) {
    bool ok = false;
    auto node = Parse(c.markup, &ok);
    EXPECT_TRUE(ok) << c.markup;
    EXPECT_EQ(node->value, c.value) << c.markup;
  }

  XmlParseOptions trimming;
  trimming.trimValues = true;
  trimming.decodeEntities = false;
  auto trimmed = Parse("<a k=' v '>  x &amp; y  </a>", nullptr, trimming);
  EXPECT_EQ(trimmed->value, "x &amp; y");
  EXPECT_EQ(trimmed->GetAttributeValue("k"), "v");
}

TEST(XmlNodeTest, ParseErrorsCarryCodeAndText) {
  struct Case {
    const char* markup;
    XmlParseError code;
    const char* text;
  };
  const Case cases[] = {
      {"<p><q>x</r></p>", XmlParseError::NotNested, "'<q> ... </r>' is not wel-formed."},
      {"<a/ >", XmlParseError::AloneNotClosed, "Element must be closed."},
      {"<a x>", XmlParseError::AttributeNoValue, "<a> attribute has error "},
      {"<a x", XmlParseError::AttributeNoValue, "<a> attribute has error "},
      {"<a><b/></a", XmlParseError::NotClosed, "it must be closed with </a>"},
  };
  for (const auto& c : cases) {
    XmlParseOptions options;
    bool ok = true;
    Parse(c.markup, &ok, options);
    EXPECT_FALSE(ok) << c.markup;
    EXPECT_TRUE(options.errorOccurred) << c.markup;
    EXPECT_EQ(options.errorCode, c.code) << c.markup;
    EXPECT_EQ(options.errorText, c.text) << c.markup;
  }

  // No element at all fails without an error record.
  XmlParseOptions options;
  bool ok = true;
  Parse("just text", &ok, options);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(options.errorOccurred);
}

// A text nested or repeated without end is refused before it exhausts the stack or memory;
// within the bounds it loads as before.
TEST(XmlNodeTest, NestingAndSizeAreBounded) {
  auto nested = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "<a>";
    for (std::size_t i = 0; i < depth; ++i) text += "</a>";
    return text;
  };
  auto repeated = [](std::size_t count) {
    std::string text = "<r>";
    for (std::size_t i = 1; i < count; ++i) text += "<e/>";
    return text + "</r>";
  };
  struct Case {
    std::string markup;
    XmlParseError code;  // None: loads
  };
  const XmlParseOptions bounds;
  const Case cases[] = {
      {nested(bounds.maxDepth), XmlParseError::None},
      {nested(bounds.maxDepth + 1), XmlParseError::TooDeep},
      {nested(100000), XmlParseError::TooDeep},
      // Cut off inside the nesting, as a half-written file is.
      {nested(100000).substr(0, 300000), XmlParseError::TooDeep},
      {repeated(bounds.maxElements), XmlParseError::None},
      {repeated(bounds.maxElements + 1), XmlParseError::TooManyElements},
  };
  for (const Case& c : cases) {
    XmlParseOptions options;
    bool ok = false;
    Parse(c.markup, &ok, options);
    EXPECT_EQ(ok, c.code == XmlParseError::None) << c.markup.size();
    EXPECT_EQ(options.errorCode, c.code) << c.markup.size();
  }

  // Each load counts afresh: a parse after a refused one is not refused for it.
  XmlParseOptions options;
  Parse(repeated(bounds.maxElements + 1), nullptr, options);
  bool ok = false;
  Parse(repeated(10), &ok, options);
  EXPECT_TRUE(ok);
  EXPECT_EQ(options.errorCode, XmlParseError::None);
}

TEST(XmlNodeTest, TolerantCases) {
  bool ok = false;
  // An attribute name followed by a blank has an empty value.
  auto a = Parse("<a x >t</a>", &ok);
  EXPECT_TRUE(ok);
  ASSERT_NE(a->FindAttribute("x"), nullptr);
  EXPECT_EQ(a->GetAttributeValue("x"), "");

  // A text cut off inside the content loads without error.
  auto cut = Parse("<a><b>text", &ok);
  EXPECT_TRUE(ok);
  ASSERT_NE(cut->GetChild("b"), nullptr);
  EXPECT_EQ(cut->GetChild("b")->value, "text");

  // With forceParse a stray closing tag is skipped.
  XmlParseOptions forcing;
  forcing.forceParse = true;
  auto forced = Parse("<a><b>x</c></b><d/></a>", &ok, forcing);
  EXPECT_TRUE(ok);
  EXPECT_EQ(forced->GetChildCount(), 2u);
  EXPECT_FALSE(forcing.errorOccurred);
}

TEST(XmlNodeTest, FailedLoadKeepsWhatWasBuilt) {
  XmlParseOptions options;
  bool ok = true;
  auto node = Parse("<a x=\"1\"><b/><c></d></a>", &ok, options);
  EXPECT_FALSE(ok);
  EXPECT_EQ(node->name, "a");
  EXPECT_EQ(node->GetAttributeValue("x"), "1");
  ASSERT_EQ(node->GetChildCount(), 2u);
  EXPECT_EQ(node->GetChildAt(0)->name, "b");
  EXPECT_EQ(node->GetChildAt(1)->name, "c");
  EXPECT_EQ(options.errorText, "'<c> ... </d>' is not wel-formed.");
}

TEST(XmlNodeTest, DocumentReceivesDeclarationsAndComments) {
  XmlNode document;
  document.kind = XmlNodeKind::Document;
  XmlNode* root = document.AppendChild(std::make_unique<XmlNode>());
  root->SetDocument(&document);
  // The root is already the document's first child; the prolog lands after it.
  ASSERT_TRUE(root->Load("<?xml version=\"1.0\" encoding=\"utf-8\"?><!--c--><r a=\"1\"/>"));
  ASSERT_EQ(document.GetChildCount(), 3u);
  EXPECT_EQ(document.GetChildAt(1)->kind, XmlNodeKind::ProcessingInstruction);
  EXPECT_EQ(document.GetChildAt(1)->name, "xml");
  EXPECT_EQ(document.GetChildAt(1)->GetAttributeValue("encoding"), "utf-8");
  EXPECT_EQ(document.GetChildAt(2)->kind, XmlNodeKind::Comment);
  EXPECT_EQ(document.GetChildAt(2)->value, "c");
  EXPECT_EQ(Print(*document.GetChildAt(1)), "\r\n<?xml version=\"1.0\" encoding=\"utf-8\" ?>");
  EXPECT_EQ(root->GetAttributeValue("a"), "1");
}

TEST(XmlNodeTest, Lookups) {
  auto root = Parse("<root><x id='1'/><y><z n='deep'>v</z></y><x id='2'>w</x><!--note--></root>");
  EXPECT_EQ(root->GetChildCount(), 4u) << "comments count as children";
  EXPECT_EQ(root->GetChild("x")->GetAttributeValue("id"), "1");
  EXPECT_EQ(root->GetChild("z"), nullptr) << "GetChild looks at direct children only";
  EXPECT_EQ(root->GetChildValue("x").value_or("?"), "");
  EXPECT_FALSE(root->GetChildValue("none").has_value());
  EXPECT_EQ(root->GetChildAttributeValue("x", "id").value_or("?"), "1");
  EXPECT_FALSE(root->GetChildAttributeValue("x", "none").has_value());
  EXPECT_EQ(root->GetChildAt(3)->name, "#COMMENT");
  EXPECT_EQ(root->GetChildAt(4), nullptr);
  ASSERT_NE(root->FindDescendant("z"), nullptr);
  EXPECT_EQ(root->FindDescendant("z")->value, "v");
  EXPECT_EQ(root->FindDescendant("root"), nullptr) << "the node itself is not tested";
  EXPECT_EQ(root->GetAttributeValue("missing"), "");
}

TEST(XmlNodeTest, FindDescendantWithAttributeCountsPerSiblingList) {
  auto tree = Parse(
      "<JDF><ResourcePool>"
      "<InkZoneProfile ID='r'>"
      "<InkZoneProfile Side='Front'><InkZoneProfile Side='Inner' "
      "Separation='Cyan'/></InkZoneProfile>"
      "<InkZoneProfile Side='Back'><InkZoneProfile Separation='Black'/></InkZoneProfile>"
      "</InkZoneProfile></ResourcePool></JDF>");
  struct Case {
    const char* attribute;
    std::optional<std::string_view> value;
    int index;
    const char* wantAttribute;  // attribute that identifies the expected node
    const char* wantValue;      // nullptr: no match
  };
  const Case cases[] = {
      {"Side", "Back", 0, "Side", "Back"},
      {"Side", "Front", 0, "Side", "Front"},
      {"Side", std::nullopt, 0, "Side", "Front"},
      // A global counter would give "Inner" here; the count restarts in every subtree.
      {"Side", std::nullopt, 1, "Side", "Back"},
      {"Side", "Inner", 0, "Side", "Inner"},
      {"Side", "Back", 1, "Side", "Back"},
      // A value mismatch at the index neither matches nor advances the count.
      {"Side", "Front", 1, "Side", nullptr},
      {"Separation", "Black", 0, "Separation", "Black"},
      {"Missing", std::nullopt, 0, "Side", nullptr},
  };
  for (const auto& c : cases) {
    XmlNode* found =
        tree->FindDescendantWithAttribute("InkZoneProfile", c.attribute, c.value, c.index);
    if (c.wantValue == nullptr) {
      EXPECT_EQ(found, nullptr) << c.attribute << " " << c.index;
    } else {
      ASSERT_NE(found, nullptr) << c.attribute << " " << c.index;
      EXPECT_EQ(found->GetAttributeValue(c.wantAttribute), c.wantValue)
          << c.attribute << " " << c.index;
    }
  }
}

TEST(XmlNodeTest, BuildingTrees) {
  XmlNode root("Root");
  XmlAttribute* first = root.AppendAttribute("Side", "Front");
  root.AppendAttribute("Side", "Back");
  EXPECT_EQ(root.attributes().size(), 2u);
  EXPECT_EQ(root.GetAttributeValue("Side"), "Front");
  EXPECT_EQ(first->parent, &root);

  XmlNode* child = root.AppendChild(std::make_unique<XmlNode>("Unit", "0.5 0.25"));
  EXPECT_EQ(child->parent(), &root);
  EXPECT_EQ(Print(root),
            "\r\n<Root Side=\"Front\" Side=\"Back\" >\r\n\t<Unit>0.5 0.25</Unit>\r\n</Root>");
  EXPECT_EQ(root.GetXml(), "<Root Side=\"Front\" Side=\"Back\" ><Unit>0.5 0.25</Unit></Root>");

  XmlNode copy;
  copy.CopyBranch(root);
  EXPECT_EQ(Print(copy), Print(root));
  copy.GetChildAt(0)->value = "changed";
  EXPECT_EQ(root.GetChildAt(0)->value, "0.5 0.25") << "the copy is deep";
  EXPECT_EQ(copy.GetChildAt(0)->parent(), &copy);

  root.Clear();
  EXPECT_EQ(root.GetChildCount(), 0u);
  EXPECT_TRUE(root.attributes().empty());
  EXPECT_EQ(copy.GetChildCount(), 1u);
}

TEST(XmlNodeTest, TextContent) {
  auto node = Parse("<a>x<b>1 &lt; 2</b><![CDATA[<raw>]]><!--no--></a>");
  // Children first (escaped as the default writer would), then the element's own value.
  EXPECT_EQ(node->GetText(), "1 &lt; 2<raw>x");
  EXPECT_EQ(node->GetChild("b")->GetText(), "1 < 2");
  EXPECT_EQ(node->GetChild("b")->GetText(&XmlWriteOptions::Default()), "1 &lt; 2");
  EXPECT_EQ(Parse("<e/>")->GetText(), "");
}

TEST(XmlNodeTest, IndentLevelIsRestoredAfterPrinting) {
  auto node = Parse("<a><b><c/></b></a>");
  XmlWriteOptions options;
  std::string first = node->GetXml(&options);
  EXPECT_EQ(options.indentLevel, 0);
  EXPECT_EQ(node->GetXml(&options), first);
}

}  // namespace
}  // namespace inkbridge
