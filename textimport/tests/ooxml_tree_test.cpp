// The element tree of Office XML parts: entities, attributes, local names, nesting and the budget.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "textimport/ooxml/tree.h"

namespace vt::textimport::ooxml {
namespace {

// Takes El's fill-a-string form and hands the text back as a value, so it can stand inside a
// comparison.
std::string text_of(El el) {
  std::string out;
  el.text(out);
  return out;
}

// The streamed message is evaluated only when the check fails, so error() is asked for only when
// there is an error.
El root_of(const std::expected<Tree, std::string>& tree) {
  EXPECT_TRUE(tree) << tree.error();
  return tree->root();
}

TEST(OoxmlTree, EntitiesAndCdataReadAsWordDoes) {
  struct Case {
    std::string_view body;
    std::string_view text;
  };
  // The brackets show that a dropped reference leaves nothing behind while the text beside it
  // stays. The CDATA case ends at the first "]]>", so the earlier "]]" and the angle brackets are
  // plain text. The last case keeps its carriage return, line feed, tab and outer spaces as
  // written.
  for (const Case c : {
           Case{"&#x41;&#65;", "AA"},
           Case{"&#+65;&#x+41;", "AA"},
           Case{"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
           Case{"&#x1F600;", "\U0001F600"},
           // Read as decimal, and so nothing; likewise what is no character and every other name.
           Case{"[&#X41;]", "[]"},
           Case{"[&#xD800;&#xDFFF;]", "[]"},
           Case{"[&#x110000;&#99999999999;]", "[]"},
           Case{"[&nbsp;&copy;]", "[]"},
           Case{"[&#0;]", "[]"},
           Case{"<![CDATA[x]]y<z>]]>", "x]]y<z>"},
           Case{"  a \r\n b\t", "  a \r\n b\t"},
       }) {
    SCOPED_TRACE(c.body);
    // The wrapping element is needed, as text outside the document element is not kept.
    const auto tree = parse("<a>" + std::string(c.body) + "</a>");
    EXPECT_EQ(text_of(root_of(tree)), c.text);
  }
}

TEST(OoxmlTree, NamesAreLocalAndValuesNormalised) {
  // The second literal is not a raw string, so its \t puts a real tab into the attribute, next to
  // the referenced one, &#9;.
  const auto tree =
      parse(R"(<?xml version="1.0"?><!-- c --><w:document xmlns:w="urn:w">)"
            "<w:body w:x=\"a&amp;b&#9;c\td\" bad=\"&nbsp;\" w:k=\"1\" w:k=\"2\">t<?pi x?></w:body>"
            "<w:p/></w:document>");
  const El root = root_of(tree);
  EXPECT_EQ(root.name(), "document");
  // A namespace declaration reads as an ordinary attribute: what follows the colon of xmlns:w is
  // its name.
  EXPECT_EQ(root.attr("w"), "urn:w");
  const auto body = root.child("body");
  ASSERT_TRUE(body);
  EXPECT_EQ(body->attr("x"), "a&b\tc d") << "a referenced tab stays, a written one is a space";
  EXPECT_EQ(body->attr("bad"), "") << "a value that does not normalise is empty";
  EXPECT_EQ(body->attr("k"), "1") << "the first of a name";
  // The one child is the text "t".
  EXPECT_EQ(body->child_count(), 1U) << "the processing instruction is skipped";
  int elements = 0;
  // The two elements are body and p.
  root.els([&](El) { ++elements; });
  EXPECT_EQ(elements, 2);
  EXPECT_FALSE(root.child("missing"));
  EXPECT_EQ(local("w:rPr"), "rPr");
  // The cut is at the last colon, not the first.
  EXPECT_EQ(local("a:b:c"), "c");
  EXPECT_EQ(local("plain"), "plain");
  // A byte that is not valid UTF-8 comes back as the replacement character.
  EXPECT_EQ(local("x:\xFF"), "\uFFFD");
}

TEST(OoxmlTree, SwitchesReadByTheirValue) {
  // Only 0, off, none and false in lower case switch off. An element with no val reads as "true",
  // and other values, the empty one included, are on.
  const auto tree = parse(
      R"(<rPr><b/><i val="0"/><u val="False"/><s val="off"/><n val="none"/><f val="false"/><e val=""/></rPr>)");
  const El r = root_of(tree);
  EXPECT_EQ(r.val("b"), "true");
  EXPECT_EQ(r.on("b"), true);
  EXPECT_EQ(r.on("i"), false);
  EXPECT_EQ(r.on("u"), true) << "the test is case-sensitive";
  EXPECT_EQ(r.on("s"), false);
  EXPECT_EQ(r.on("n"), false);
  EXPECT_EQ(r.on("f"), false);
  EXPECT_EQ(r.on("e"), true);
  // An absent element is neither on nor off, so a caller can tell "not said" from "switched off".
  EXPECT_EQ(r.on("absent"), std::nullopt);
}

TEST(OoxmlTree, MalformedPartsAreRefusedWithTheirCause) {
  struct Case {
    std::string_view xml;
    std::string_view error;
  };
  for (const Case c : {
           Case{"<a></b>", "does not close <a>"},
           Case{"<a><b/>", "<a> is not closed at the end of the part"},
           Case{"<a>&amp</a>", "does not start a reference"},
           Case{"<a x=1/>", "is not quoted"},
       }) {
    SCOPED_TRACE(c.xml);
    const auto tree = parse(std::string(c.xml));
    // Stops the test here on a wrong success, since error() may be read only when there is no
    // value.
    ASSERT_FALSE(tree);
    // Matches a part of the message, so the wording around the cause may change.
    EXPECT_NE(tree.error().find(c.error), std::string::npos) << tree.error();
  }
  // A part without a document element gives an empty one.
  const auto empty = parse("<?xml version=\"1.0\"?> text");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->root().name(), "");
  EXPECT_EQ(empty->root().child_count(), 0U);
}

TEST(OoxmlTree, NestingStopsPastTwoHundredFiftySixLevels) {
  // Builds depth open tags, the given innermost text, then as many close tags: depth 2 with "x"
  // gives <e><e>x</e></e>.
  const auto nested = [](std::size_t depth, std::string_view deepest) {
    std::string s;
    for (std::size_t i = 0; i < depth; ++i) s += "<e>";
    s += deepest;
    for (std::size_t i = 0; i < depth; ++i) s += "</e>";
    return s;
  };
  EXPECT_TRUE(parse(nested(256, "")));
  EXPECT_TRUE(parse(nested(256, "<leaf/>"))) << "an empty element at the deepest level is no further level";
  const auto deeper = parse(nested(257, ""));
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error(), "XML elements nested deeper than 256 levels");
}

TEST(OoxmlTree, ADocumentTypeDeclaresNothing) {
  // The declarations hold ">" themselves, so the document type must be skipped to its own end for
  // the root to be found. Neither declared name is then known, and both references read as
  // nothing.
  const auto tree =
      parse(R"(<!DOCTYPE a [<!ENTITY x SYSTEM "file:///etc/hostname"><!ENTITY y "boom">]><a>[&x;&y;]</a>)");
  const El a = root_of(tree);
  EXPECT_EQ(a.name(), "a");
  EXPECT_EQ(text_of(a), "[]");
}

TEST(OoxmlTree, TheElementBudgetHoldsOnBothSidesAndNodesStaySmall) {
  // The root counts as one element, so the loop starts at 1: flat(3) is <r><a/><a/></r>.
  const auto flat = [](std::size_t elements) {
    std::string s = "<r>";
    s.reserve(elements * 4 + 8);
    for (std::size_t i = 1; i < elements; ++i) s += "<a/>";
    return s + "</r>";
  };
  // The second argument names the part, and the refusal below begins with it.
  const auto full = parse(flat(k_max_elements), "word/document.xml");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->element_count(), k_max_elements);
  // The arena's vectors grow by doubling, so a node's share may reach twice its size.
  EXPECT_LE(full->arena_bytes(), std::size_t{2} * (24 + 4) * k_max_elements);
  const auto over = parse(flat(k_max_elements + 1), "word/document.xml");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "word/document.xml has too many XML elements");
  // Text nodes have a budget of their own: references give one each.
  std::string refs = "<r>";
  // Each reference becomes a text node reading "A". There is one element in all, so the refusal of
  // one more reference can come only from the text budget.
  for (std::size_t i = 0; i < k_max_texts; ++i) refs += "&#65;";
  EXPECT_TRUE(parse(refs + "</r>"));
  EXPECT_FALSE(parse(refs + "&#65;</r>"));
}

}  // namespace
}  // namespace vt::textimport::ooxml
