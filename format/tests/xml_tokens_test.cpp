#include "format/xml/tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tests/tool_run.h"
#include "format/tests/xml_kit.h"

namespace vt::format::xml {
namespace {

using test::hex_of;
using test::nested;

// The tokens of a whole input as one line each: kind, name, data, attributes as name=raw.
std::vector<std::string> tokens_of(std::string_view input, Limits limits = {}) {
  static constexpr const char* k_kinds[] = {"start", "end",  "empty",       "text",    "cdata", "comment",
                                            "pi",    "decl", "doctype", "ref", "eoi"};
  Tokenizer t(input, limits);
  std::vector<std::string> out;
  for (;;) {
    auto token = t.next();
    if (!token) {
      out.push_back("error " + std::to_string(static_cast<int>(token.error().kind)) + " at " +
                    std::to_string(token.error().offset) + ": " + token.error().message);
      return out;
    }
    std::string line = k_kinds[static_cast<int>(token->kind)];
    if (!token->name.empty()) line += " " + std::string(token->name);
    if (!token->data.empty()) line += " [" + std::string(token->data) + "]";
    for (const Attribute& a : t.attributes()) line += " " + std::string(a.name) + "=" + std::string(a.raw);
    out.push_back(line);
    if (token->kind == TokenKind::end_of_input) {
      if (t.depth() != 0) out.push_back("open " + std::to_string(t.depth()));
      return out;
    }
  }
}

struct TokenCase {
  std::string_view input;
  std::vector<std::string> tokens;
};

TEST(XmlTokens, ReadsEveryKindAsWritten) {
  const TokenCase cases[] = {
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>", {"decl xml [ version=\"1.0\"]", "empty a", "eoi"}},
      {"<a>\n  <b/>\n</a>", {"start a", "text [\n  ]", "empty b", "text [\n]", "end a", "eoi"}},
      // Duplicate attributes are all kept, in order; raw values are not normalised here.
      {"<a b=\"1\" b='2' c = \"x&amp;\ty\"/>", {"empty a b=1 b=2 c=x&amp;\ty", "eoi"}},
      // Any named reference comes out for the caller; the upper-case X is taken.
      {"<a>x&nbsp;&#X41;&#10;y</a>", {"start a", "text [x]", "ref nbsp", "ref #X41", "ref #10", "text [y]", "end a", "eoi"}},
      // Carriage returns stay in text.
      {"<a>1\r\n2\r3</a>", {"start a", "text [1\r\n2\r3]", "end a", "eoi"}},
      {"<a><![CDATA[<b>]]&]]><!-- c -- d --><?aid style=\"1\"?></a>",
       {"start a", "cdata [<b>]]&]", "comment [ c -- d ]", "pi aid [ style=\"1\"]", "end a", "eoi"}},
      // The internal subset is skipped whole, entity declarations, quoted ">" and "]" and comments included.
      {"<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\"><!-- ]> --><!ENTITY f \"]>\">]><a>&e;</a>",
       {"doctype [ a [<!ENTITY e SYSTEM \"file:///etc/passwd\"><!-- ]> --><!ENTITY f \"]>\">]]", "start a", "ref e",
        "end a", "eoi"}},
      {"<x:Story  x:Self=\"u1\" >t</x:Story >", {"start x:Story x:Self=u1", "text [t]", "end x:Story", "eoi"}},
      // Unclosed elements are left for the caller to report.
      {"<a><b>", {"start a", "start b", "eoi", "open 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(tokens_of(c.input), c.tokens);
  }
}

TEST(XmlTokens, RefusesMalformedMarkupWithItsOffset) {
  // Kinds: 0 syntax, 1 attribute, 2 mismatched end.
  const TokenCase cases[] = {
      {"<a></b>", {"start a", "error 2 at 3: end tag </b> does not close <a>"}},
      {"</a>", {"error 2 at 0: end tag </a> with no element open"}},
      {"<a b/>", {"error 1 at 4: attribute b has no value"}},
      {"<a b=1/>", {"error 1 at 5: the value of attribute b is not quoted"}},
      {"<a b=\"1/>", {"error 1 at 9: the value of attribute b is not closed"}},
      {"<a b=\"<\"/>", {"error 1 at 6: \"<\" in the value of attribute b"}},
      {"<a b=\"1\"c=\"2\"/>", {"error 0 at 8: no space before an attribute in <a>"}},
      {"<a>x & y</a>", {"start a", "text [x ]", "error 0 at 5: \"&\" does not start a reference ending in \";\""}},
      {"<a>&;</a>", {"start a", "error 0 at 3: \"&\" does not start a reference ending in \";\""}},
      {"<a><!-- x</a>", {"start a", "error 0 at 13: unterminated comment"}},
      {"<a><![CDATA[x</a>", {"start a", "error 0 at 17: unterminated CDATA section"}},
      {"<?pi x", {"error 0 at 6: unterminated processing instruction"}},
      {"<!DOCTYPE a [<!ENTITY x \"y\">", {"error 0 at 28: unterminated document type declaration"}},
      {"<!ELEMENT a>", {"error 0 at 0: unknown markup after \"<!\""}},
      {"< a/>", {"error 0 at 1: \"<\" not followed by a name"}},
      {"<a", {"error 0 at 2: unterminated tag <a>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(tokens_of(c.input), c.tokens);
  }
  // An error sticks: the next call answers it again instead of reading on.
  Tokenizer t("</a><b/>");
  ASSERT_FALSE(t.next());
  const auto again = t.next();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, ErrorKind::mismatched_end);
}

TEST(XmlTokens, DepthLimitCountsOpenElementsOnly) {
  const auto last = [](std::string_view input, Limits limits) { return tokens_of(input, limits).back(); };
  EXPECT_EQ(last(nested(256), {}), "eoi");
  // An empty element below the 256th open one is not opened.
  EXPECT_EQ(last(nested(256, "<x/>"), {}), "eoi");
  // The 257th start tag is refused once read: the offset is the end of that tag.
  EXPECT_EQ(last(nested(257), {}), "error 3 at 771: more than 256 open elements");
  EXPECT_EQ(last(nested(3), {.depth = 3}), "eoi");
  EXPECT_EQ(last(nested(4), {.depth = 3}), "error 3 at 12: more than 3 open elements");
}

TEST(XmlTokens, NodeBudgetCountsEveryTokenButEndTags) {
  // Six counted tokens: start a, text, empty b, reference, comment, start c (end tags are free).
  const std::string input = "<a>t<b/>&amp;<!--c--><c></c></a>";
  Tokenizer counting(input);
  while (counting.next()->kind != TokenKind::end_of_input) {
  }
  EXPECT_EQ(counting.nodes(), 6u);
  EXPECT_EQ(tokens_of(input, {.nodes = 6}).back(), "eoi");
  EXPECT_EQ(tokens_of(input, {.nodes = 5}).back(), "error 4 at 21: more than 5 XML nodes");
}

TEST(XmlTokens, ReferenceBodiesAreBounded) {
  // A stray "&" is refused within 64 bytes of it, not after a scan of the rest of the input.
  const std::string longest(64, 'a'), longer(65, 'a');
  EXPECT_EQ(tokens_of("<a>&" + longest + ";</a>")[1], "ref " + longest);
  EXPECT_EQ(tokens_of("<a>&" + longer + ";</a>")[1], "error 0 at 3: \"&\" does not start a reference ending in \";\"");
}

TEST(XmlTokens, CharacterReferencesAreXmlCharacters) {
  struct RefCase {
    std::string_view body;
    char32_t expected;  // 0: refused
  };
  constexpr RefCase cases[] = {{"#65", U'A'},        {"#x41", U'A'},       {"#X41", U'A'},     {"#x0000041", U'A'},
                               {"#9", U'\t'},        {"#13", U'\r'},       {"#x10FFFF", 0x10FFFF}, {"#xFFFD", 0xFFFD},
                               {"#0", 0},            {"#1", 0},            {"#xD800", 0},      {"#xFFFE", 0},
                               {"#x110000", 0},      {"#99999999999999", 0}, {"#x", 0},        {"#", 0},
                               {"#12a", 0},          {"#xG", 0},           {"amp", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto got = character_reference(c.body);
    if (c.expected == 0) EXPECT_FALSE(got);
    else EXPECT_EQ(got.value_or(0), c.expected);
  }
}

TEST(XmlTokens, AttributeNormalisationMatchesAnXmlReader) {
  // Raw values every XML reader takes; lxml gives the normalised value of each.
  const std::vector<std::string> raws = {"1&#10;2",     "x\ty",        "x\ny",      "a\r\nb",   "a\rb",
                                         "a&#13;b",     "&lt;&gt;&amp;&quot;&apos;", "  two  spaces ", "&#x20AC;&#8364;",
                                         "caf\xC3\xA9", "\r\n\r\n",    ""};
  std::string program = "import sys\nfrom lxml import etree\n";
  for (const std::string& raw : raws) {
    program += "v = etree.fromstring(b'<a v=\"' + bytes.fromhex('" + hex_of(raw) + "') + b'\"/>').get('v')\n";
    program += "print(v.encode('utf-8').hex())\n";
  }
  const auto lines = test_tools::python_lines(program);
  ASSERT_EQ(lines.size(), raws.size());
  for (std::size_t i = 0; i < raws.size(); ++i) {
    SCOPED_TRACE(raws[i]);
    const auto ours = normalize_attribute(raws[i]);
    ASSERT_TRUE(ours) << ours.error();
    EXPECT_EQ(hex_of(*ours), lines[i]);
  }
}

TEST(XmlTokens, AttributeNormalisationRefusesWhatItCannotResolve) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"&nbsp;", "undeclared entity &nbsp; in an attribute value"},
      {"a&b", "\"&\" without \";\" in an attribute value"},
      {"&#0;", "character reference &#0; is not a character"},
      {"&#xZ;", "malformed character reference &#xZ;"},
      {"a\xFF", "invalid UTF-8 at byte 1 of an attribute value"},
  };
  for (const auto& [raw, message] : cases) {
    SCOPED_TRACE(raw);
    const auto got = normalize_attribute(raw);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), message);
  }
}

}  // namespace
}  // namespace vt::format::xml
