/*
 * Checks the XML parser, the element tree it builds and the writer that turns a tree back into
 * text. Fixed cases flatten a parsed tree into one line and compare it with an expected string, or
 * compare written bytes directly. Random trees are written and parsed again, with a normalising
 * step on both sides for what writing and reading are allowed to change. Two outside tools act as
 * referees: xmllint for well-formedness and canonical form, and lxml for what a parser should
 * read. Those tests exchange files through a scratch directory named after the process and removed
 * at the end.
 */
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/tests/tool_run.h"
#include "format/tests/xml_kit.h"
#include "base/utf8.h"
#include "idml/xml/parse.h"
#include "idml/xml/tree.h"
#include "idml/xml/write.h"

namespace vt::idml::xml {
namespace {

using format::xml::test::hex_of;
using format::xml::test::nested;

// A tree as one line: elements as name{attrs|children}, text in quotes, PIs as ?target:data.
std::string dump(const El& e) {
  // Attributes are listed in stored order, repeats included, so the line also shows order and
  // duplicates. CDATA gets a C before its quote to tell it from plain text. Nothing is escaped, so
  // the result is for comparing and cannot be read back.
  std::string out = e.name + "{";
  for (const auto& [k, v] : e.attrs) out += k + "=" + v + ";";
  out += "|";
  for (const Node& n : e.children) {
    if (const El* c = n.el()) out += dump(*c);
    else if (const auto* t = std::get_if<Text>(&n.value)) out += "'" + t->text + "'";
    else if (const auto* c = std::get_if<CData>(&n.value)) out += "C'" + c->text + "'";
    else if (const auto* p = std::get_if<Pi>(&n.value)) out += "?" + p->target + ":" + p->data;
  }
  return out + "}";
}

// An error is folded into the same string as a tree, which lets one table hold both accepted and
// refused inputs.
std::string parsed(std::string_view input) {
  const auto tree = parse(input);
  return tree ? dump(*tree) : "error: " + tree.error();
}

TEST(IdmlXmlParse, TolerantCasesAndRefusals) {
  // Offsets in the errors are zero-based bytes: in the last case the open tag fills 0 to 2, x is
  // 3, the space 4 and the ampersand 5. Bad UTF-8 is repaired in names, attribute values and CDATA
  // but refused in element text. Whatever follows the root element is ignored.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"<a>\n  <b/>\n</a>", "a{|b{|}}"},
      {"<a>x &amp; y&#x41;</a>", "a{|'x & yA'}"},
      // An entity no DTD may declare gives nothing; the upper-case X is read.
      {"<a>&nbsp;</a>", "a{|}"},
      {"<a>1&nbsp;2&#X41;</a>", "a{|'12A'}"},
      {"<a><![CDATA[1]]>2</a>", "a{|'12'}"},
      {"<a v=\"1&#10;2\"/>", "a{v=1\n2;|}"},
      {"<a v=\"x\ty\" w=\"x\ny\" r=\"x\r\ny\"/>", "a{v=x y;w=x y;r=x y;|}"},
      // An attribute whose references cannot be resolved keeps its text as written.
      {"<a v=\"&nbsp;\" w=\"&amp;&nbsp;\"/>", "a{v=&nbsp;;w=&amp;&nbsp;;|}"},
      {"<a b=\"1\" b=\"2\"/>", "a{b=1;b=2;|}"},
      // Carriage returns in text stay as written, CR LF included.
      {"<a>1\r\n2\r3</a>", "a{|'1\r\n2\r3'}"},
      {"<a>&#13;</a>", "a{|'\r'}"},
      {"<?xml version=\"1.0\"?><!-- c --><!DOCTYPE a><?top x?><a><?aid  style = 1 ?></a><b/>trailing",
       "a{|?aid:style = 1}"},
      {"<a>caf\xC3\xA9<n\xFF v\xFF=\"\xFF\"/></a>", "a{|'caf\xC3\xA9'n\xEF\xBF\xBD{v\xEF\xBF\xBD=\xEF\xBF\xBD;|}}"},
      {"<a><![CDATA[\xFF]]></a>", "a{|'\xEF\xBF\xBD'}"},
      {"<?xml version=\"1.0\"?>", "error: empty document"},
      {"", "error: empty document"},
      {"<a><b>", "error: unexpected end of document"},
      {"<a>\xFF</a>", "error: invalid UTF-8 at byte 3"},
      {"<a>&#0;</a>", "error: character reference &#0; is not a character"},
      {"<a>&#xZ;</a>", "error: malformed character reference &#xZ;"},
      {"<a b/>", "error: attribute b has no value"},
      {"<a></b>", "error: XML error at 3: end tag </b> does not close <a>"},
      {"</a>", "error: XML error at 0: end tag </a> with no element open"},
      {"<a>x & y</a>", "error: XML error at 5: \"&\" does not start a reference ending in \";\""},
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(parsed(input), expected);
  }
}

// The children of a tree, "<name …>" for an element, "[…]" for a text, "?" for a PI.
std::string children_of(const El& e) {
  // Attributes are left out, and each text gets its own brackets, so two texts that were not
  // joined would show up as two pairs.
  std::string out;
  for (const Node& n : e.children) {
    if (const El* c = n.el()) out += "<" + c->name + children_of(*c) + ">";
    else if (const auto* t = std::get_if<Text>(&n.value)) out += "[" + t->text + "]";
    else out += "?";
  }
  return out;
}

TEST(IdmlXmlParse, WhiteSpaceTextsKeptWhereTheElementHoldsText) {
  // The rule under test: an element that has child elements loses its texts if all of them are
  // plain XML white space. A later text can save an earlier one, as the x after P does for the
  // leading blank, so nothing can be dropped before the whole element is read. A blank from CDATA,
  // a no-break space and an em space each count as other text.
  const struct {
    const char* xml;
    const char* children;
  } cases[] = {
      // Indentation between elements goes, at every level, carriage returns and references too.
      {"<S>\n\t<P/>\n\t<P/>\n</S>", "<P><P>"},
      {"<S>\r\n <P>\n\t<Q/>\n </P> </S>", "<P<Q>>"},
      {"<S>&#32;<P/>&#xd;&#9;&#10;</S>", "<P>"},
      // Any other text keeps every text of its element, whichever comes first.
      {"<S> <P/>x</S>", "[ ]<P>[x]"},
      {"<S>x<P/> </S>", "[x]<P>[ ]"},
      {"<S> <P/>&amp;</S>", "[ ]<P>[&]"},
      {"<S> <P/><![CDATA[ ]]></S>", "[ ]<P>[ ]"},
      {"<S>&#xA0;<P/>\n</S>", "[\xC2\xA0]<P>[\n]"},
      {"<S>\xE2\x80\x83<P/></S>", "[\xE2\x80\x83]<P>"},
      // Only the element that holds other text keeps its white space, not its parent.
      {"<S>\n<P> x </P>\n</S>", "<P[ x ]>"},
      // Without elements white space is the text.
      {"<S>  </S>", "[  ]"},
      {"<S> <?ACE 7?> </S>", "[ ]?[ ]"},
      // `Content` keeps its own, beside elements too.
      {"<Content> <Br/> </Content>", "[ ]<Br>[ ]"},
      {"<x:Content>\n<Br/></x:Content>", "[\n]<Br>"},
      {"<S><Content> </Content>\n</S>", "<Content[ ]>"},
  };
  for (const auto& c : cases) {
    const auto tree = parse(c.xml);
    // The message reads tree.error(), which is only evaluated when the assertion fails and the
    // tree holds an error.
    ASSERT_TRUE(tree) << c.xml << ": " << tree.error();
    EXPECT_EQ(children_of(*tree), c.children) << c.xml;
  }
}

TEST(IdmlXmlParse, DepthLimitIs256OpenElements) {
  // The limit counts elements open at once. An empty element inside 256 open ones still passes, as
  // the second line shows.
  EXPECT_EQ(parse(nested(256)).has_value(), true);
  EXPECT_EQ(parse(nested(256, "<x/>")).has_value(), true);
  // The offset is the end of the 257th start tag.
  EXPECT_EQ(parsed(nested(257)), "error: XML elements nested deeper than 256 levels at 771");
}

TEST(IdmlXmlParse, NodeBudgetIsSharedByTheParts) {
  // Four counted nodes a part: start, text, empty element, end tags free.
  const std::string part = "<a>t<b/></a>";
  // The budget is passed to both calls and keeps its count between them: each parse adds 3, which
  // gives 6 of 8.
  NodeBudget budget{.limit = 8};
  ASSERT_TRUE(parse(part, budget));
  ASSERT_TRUE(parse(part, budget));
  EXPECT_EQ(budget.used, 6u);
  // The first parse uses 3 of 5 and the second gets 2 more before it is refused. The count stops
  // at the limit and does not run past it.
  NodeBudget tight{.limit = 5};
  ASSERT_TRUE(parse(part, tight));
  const auto refused = parse(part, tight);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "more than 5 XML nodes in the package");
  EXPECT_EQ(tight.used, 5u);
}

TEST(IdmlXmlParse, HostileDocumentsReadNothingOutside) {
  // The process id in the name keeps test runs at the same time from using each other's file.
  const auto secret_path = std::filesystem::temp_directory_path() / ("idml-secret-" + std::to_string(::getpid()));
  std::ofstream(secret_path) << "SECRET-TEXT";
  // The entity points at the file just written. If it were resolved, SECRET-TEXT would appear in
  // the dump; instead the reference vanishes from the text and stays as written in the attribute.
  const std::string xxe = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + secret_path.string() +
                          "\">]><a v=\"&x;\">&x;</a>";
  const auto tree = parse(xxe);
  // Removed before the first assertion, since a failing ASSERT returns at once and would leave the
  // file behind.
  std::filesystem::remove(secret_path);
  ASSERT_TRUE(tree) << tree.error();
  EXPECT_EQ(dump(*tree), "a{v=&x;;|}");

  // Nine levels of ten references each: nothing is substituted, in text or in an attribute.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  // Each entity holds ten references to the one before, and lol1 refers to the plain lol. Full
  // expansion of lol9 would give 10^9 copies, so a parser that substituted them would run out of
  // memory or time here.
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
    laughs += "\">";
  }
  laughs += "]><lolz v=\"&lol9;\">&lol9;&lol9;</lolz>";
  EXPECT_EQ(parsed(laughs), "lolz{v=&lol9;;|}");

  // A CDATA section past the 10 MB some readers stop at is read whole.
  const std::string big(12 << 20, 'Q');
  const auto image = parse("<Contents><![CDATA[" + big + "]]></Contents>");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->text_content().size(), big.size());
}

TEST(IdmlXmlTree, Accessors) {
  const auto doc = parse(
      "<r xmlns:x=\"u\" x:Self=\"s\"><x:Story/><P a=\"1\"><Properties><a>2</a><N> 12.5 </N></Properties>"
      "<Properties><b>3</b></Properties></P><Q><Properties><a>2</a><T>\xE2\x80\x83true\xC2\xA0</T>"
      "<F> false </F><U>True</U></Properties></Q><P/>x<?pi d?><![CDATA[y]]></r>");
  ASSERT_TRUE(doc) << doc.error();
  // get compares the full attribute name, prefix included, whereas find below matches an element
  // by its local name and so reaches x:Story through Story.
  EXPECT_EQ(doc->get("x:Self"), "s");
  EXPECT_EQ(doc->get("Self"), std::nullopt);
  ASSERT_NE(doc->find("Story"), nullptr);
  EXPECT_EQ(doc->find("Story")->local(), "Story");
  EXPECT_EQ(doc->find("Story")->name, "x:Story");
  EXPECT_EQ(std::ranges::distance(doc->find_all("P")), 2);
  // The four are x:Story, P, Q and the second P; the text, the instruction and the CDATA are
  // skipped.
  EXPECT_EQ(std::ranges::distance(doc->elements()), 4);
  const El& p = *doc->find("P");
  // P has both an attribute a and a property element a, and the attribute wins. Q has no such
  // attribute, so its value comes from Properties.
  EXPECT_EQ(p.prop("a"), "1");
  EXPECT_EQ(p.prop("b"), std::nullopt) << "only the first Properties child is searched";
  EXPECT_EQ(p.num("N"), 12.5);
  const El& q = *doc->find("Q");
  EXPECT_EQ(q.prop("a"), "2");
  EXPECT_EQ(q.boolean("T"), true) << "trimmed of Unicode white space";
  EXPECT_EQ(q.boolean("F"), false);
  // Only the lower-case words count. Other spellings give no value, the same answer as for a
  // property that is absent.
  EXPECT_EQ(q.boolean("U"), std::nullopt);
  EXPECT_EQ(q.boolean("missing"), std::nullopt);
  // Text is joined in document order through all levels, CDATA included and instructions left out,
  // with no separator: the 3 of one property and the 2 of the next run together as 32.
  EXPECT_EQ(doc->text_content(), "2 12.5 32\xE2\x80\x83true\xC2\xA0 false Truexy");
}

TEST(IdmlXmlTree, NamesReadOnceAreShared) {
  const auto doc = parse("<S a=\"1\"><P a=\"2\"/><P b=\"3\"/><Q\xFF/><Q\xFF/></S>");
  ASSERT_TRUE(doc) << doc.error();
  const auto& c = doc->children;
  const El &p1 = *c[0].el(), &p2 = *c[1].el(), &q1 = *c[2].el(), &q2 = *c[3].el();
  // These compare addresses, not characters: equal pointers mean that both names use the same
  // stored text. Element names and attribute names are each checked, across siblings and between
  // parent and child.
  EXPECT_EQ(p1.name.data(), p2.name.data());
  EXPECT_EQ(doc->attrs[0].first.data(), p1.attrs[0].first.data());
  EXPECT_NE(p1.attrs[0].first.data(), p2.attrs[0].first.data());
  // A name repaired from bad UTF-8 reads repaired; a copy shares its text and outlives its tree.
  EXPECT_EQ(q1.name, "Q\xEF\xBF\xBD");
  EXPECT_EQ(q1.name, q2.name);
  // Declared outside the block so that it is still there when the tree it was copied from is
  // destroyed. The last line of the test reads it, which only works if the name keeps its text
  // alive by itself.
  Name kept;
  {
    const auto other = parse("<R/>");
    ASSERT_TRUE(other);
    kept = other->name;
  }
  El copy = p1;
  EXPECT_EQ(copy.name.data(), p1.name.data());
  EXPECT_EQ(copy, p1);
  // A name that has been moved from is empty, not just unspecified, and the next line relies on
  // that.
  const Name moved = std::move(copy.name);
  EXPECT_TRUE(copy.name.empty());
  EXPECT_EQ(moved, "P");
  EXPECT_TRUE(Name().empty());
  EXPECT_EQ(Name(""), Name());
  EXPECT_EQ("<" + moved + ">", "<P>");
  EXPECT_EQ(kept.view(), "R");
}

TEST(IdmlXmlTree, NumbersReadWholeAndFinite) {
  // An empty optional means refused. Overflow is refused, while underflow such as 1e-400 is
  // accepted as zero. Units, decimal commas, hex, doubled signs and the words inf and NaN are
  // refused because the whole trimmed text must be a decimal number.
  const std::pair<std::string_view, std::optional<double>> cases[] = {
      {"12.5", 12.5}, {" 12.5 ", 12.5},   {"+3", 3},         {"-3", -3},      {".5", 0.5},       {"5.", 5},
      {"1e3", 1000},  {"1E-3", 0.001},    {"1e-400", 0.0},   {"1e999", {}},   {"-1e999", {}},    {"inf", {}},
      {"NaN", {}},    {"12pt", {}},       {"1,5", {}},       {"+-3", {}},     {"", {}},          {"0x10", {}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(El::make("e").attr("v", std::string(text)).num("v"), expected);
  }
  // read_number itself returns infinity on overflow; it is num that turns this into no value.
  EXPECT_EQ(read_number("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(read_number("-0.00001e-320"), -0.0);
  // -0.0 compares equal to 0.0, so the line above cannot see a lost sign. signbit can.
  EXPECT_TRUE(std::signbit(*read_number("-1e-400")));
  // 10^21 times 10^-330 is 10^-309, a subnormal double. The exponent alone is below the range of a
  // double, so judging it without the digits would wrongly give zero.
  EXPECT_EQ(read_number("1000000000000000000000e-330"), 1e-309);
}

TEST(IdmlXmlTree, TrimTakesTheWhiteSpaceProperty) {
  // All 25 code points, then look-alikes that are not white space.
  const char32_t white[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
                            0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (const char32_t c : white) {
    // From U+0085 on these characters take two or three bytes in UTF-8, so trimming has to go by
    // code point at both ends and not by byte.
    std::string s = base::utf8::encode(c) + "x" + base::utf8::encode(c);
    EXPECT_EQ(trim(s), "x") << std::hex << static_cast<unsigned>(c);
  }
  // Zero-width space, byte order mark, Mongolian vowel separator and backspace must all be left in
  // place.
  for (const char32_t c : {char32_t{0x200B}, char32_t{0xFEFF}, char32_t{0x180E}, char32_t{0x08}}) {
    std::string s = base::utf8::encode(c) + "x";
    EXPECT_EQ(trim(s), s) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(IdmlXmlTree, BuildersSetInPlace) {
  El e = El::make("a").attr("b", "1").attr("b", std::string("x")).attr("n", std::int64_t{-5}).attr("u", std::uint8_t{7});
  // Pushed straight into the list, which allows a repeated name. The set below then changes the
  // first b only and leaves this one alone, whereas size is new and goes to the end. The uint8_t 7
  // is written as a number, not as a character.
  e.attrs.emplace_back("b", "second");
  e.set("b", true);
  e.set("size", std::size_t{42});
  EXPECT_EQ(dump(e), "a{b=true;n=-5;u=7;b=second;size=42;|}");
  // An empty text still makes a node, and neighbouring texts are not joined; the dump shows an
  // empty pair of quotes before the x.
  El t = El::make("t").text("").text("x").child(El::make("c"));
  EXPECT_EQ(dump(t), "t{|'''x'c{|}}");
}

TEST(IdmlXmlTree, DeepTreesAreReadAndDestroyedWithoutRecursion) {
  // Far deeper than any stack holds frames for.
  El root = El::make("r");
  // Points at the deepest element so far. It stays valid because a child list gets no further push
  // once the pointer has moved down into its last entry.
  El* at = &root;
  for (int i = 0; i < 1'000'000; ++i) {
    at->push(El::make("e"));
    at = at->children.back().el();
  }
  at->children.push_back(Node{Text{"deep"}});
  // The destructor is tested too: root goes out of scope right after this, and destroying a
  // million levels by recursion would overflow the stack.
  EXPECT_EQ(root.text_content(), "deep");
}

TEST(IdmlXmlWrite, EscapingTable) {
  struct EscapeCase {
    std::string_view text;
    std::string_view attribute, element;
  };
  // Line feed and tab are escaped only in attributes, where a reader would turn them into spaces.
  // Carriage return is escaped in both, since XML readers turn a raw one into a line feed. One
  // input is given an explicit length because it contains a NUL, at which a plain literal would
  // end. U+FFFE and U+FFFF are dropped, and each broken byte becomes one U+FFFD.
  const EscapeCase cases[] = {
      {"a\"b<c\td", "a&quot;b&lt;c&#x9;d", "a\"b&lt;c\td"},
      {"1 > 0 & 'q'", "1 &gt; 0 &amp; 'q'", "1 &gt; 0 &amp; 'q'"},
      {"l\nf\rc", "l&#xa;f&#xd;c", "l\nf&#xd;c"},
      {std::string_view("\x01x\x1F\0y", 5), "xy", "xy"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBDz", "\xEF\xBF\xBDz", "\xEF\xBF\xBDz"},
      {"bad\xFF\xC3", "bad\xEF\xBF\xBD\xEF\xBF\xBD", "bad\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string a, t;
    escape_into(a, c.text, true);
    escape_into(t, c.text, false);
    EXPECT_EQ(a, c.attribute);
    EXPECT_EQ(t, c.element);
  }
}

TEST(IdmlXmlWrite, Layout) {
  const auto written = [](const El& e) {
    std::string out;
    write(e, out, 0);
    return out;
  };
  // An empty element closes without a space before the slash, and the written element ends in a
  // line feed.
  EXPECT_EQ(written(El::make("a").attr("t", "a\"b<c\td")), "<a t=\"a&quot;b&lt;c&#x9;d\"/>\n");
  EXPECT_EQ(written(El::make("Content").text("1 > 0")), "<Content>1 &gt; 0</Content>\n");
  EXPECT_EQ(written(El::make("Story").child(El::make("P"))), "<Story>\n\t<P/>\n</Story>\n");
  // Text among the children turns off indentation for the whole element, because added white space
  // would become part of the content.
  El mixed = El::make("M").text("x").child(El::make("B").text("y")).text("z");
  mixed.children.push_back(Node{CData{"x]]>y"}});
  mixed.children.push_back(Node{Pi{"aid", ""}});
  mixed.children.push_back(Node{Pi{"ACE", "7"}});
  EXPECT_EQ(written(mixed), "<M>x<B>y</B>z<![CDATA[x]]]]><![CDATA[>y]]><?aid?><?ACE 7?></M>\n");
  El cdata = El::make("D");
  // A reference means nothing inside CDATA, so the section is closed, the carriage return is
  // written as a reference in plain text, and a new section is opened. The two brackets at the end
  // need no split, as no greater-than sign of the content follows them.
  cdata.children.push_back(Node{CData{"a]\rb]]"}});
  EXPECT_EQ(written(cdata), "<D><![CDATA[a]]]>&#xd;<![CDATA[b]]]]></D>\n");
  // Sections with nothing to drop, escape or split, and sections with one such character.
  for (const auto& [text, form] : std::vector<std::pair<std::string, std::string>>{
           {"QUJD\nREVG\t<&>\"", "QUJD\nREVG\t<&>\""},
           {"QUJD\x01REVG", "QUJDREVG"},
           {"QUJD\xC3\xA9", "QUJD\xC3\xA9"},
           {"QUJD\xFF", "QUJD\xEF\xBF\xBD"}}) {
    El section = El::make("C");
    section.children.push_back(Node{CData{text}});
    EXPECT_EQ(written(section), "<C><![CDATA[" + form + "]]></C>\n") << text;
  }
  El twice = El::make("T");
  // XML forbids a repeated attribute, so the first one is written and the later one is dropped.
  twice.attrs = {{"a", "1"}, {"b", "2"}, {"a", "3"}};
  EXPECT_EQ(written(twice), "<T a=\"1\" b=\"2\"/>\n");
  El many = El::make("T");
  // The names a0 to a9 come round twice, with values 0 to 9 and then 10 to 19. None of the second
  // round may be written, so a9 with value 9 is the last attribute before the tag closes.
  for (int i = 0; i < 20; ++i) many.attrs.emplace_back("a" + std::to_string(i % 10), std::to_string(i));
  EXPECT_EQ(written(many).find("a0=\"10\""), std::string::npos);
  EXPECT_NE(written(many).find("a9=\"9\"/>"), std::string::npos);
  std::string indented;
  write(El::make("S").child(El::make("P")), indented, 2);
  EXPECT_EQ(indented, "\t\t<S>\n\t\t\t<P/>\n\t\t</S>\n");
  const std::string doc = document(El::make("Document"));
  EXPECT_EQ(doc, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Document/>\n");
  // The declaration takes 55 bytes and its line feed one more, so the root starts at 56.
  EXPECT_EQ(doc.find("<Document"), 56u);
  // The instruction is passed with its own delimiters and is placed on a line between the
  // declaration and the root.
  EXPECT_EQ(document_with_pi(El::make("D"), "<?aid style=\"50\" type=\"document\"?>"),
            std::string(k_declaration) + "<?aid style=\"50\" type=\"document\"?>\n<D/>\n");
}

TEST(IdmlXmlWrite, ReadingAndWritingAgainGivesTheSameBytes) {
  // Carriage returns survive; indentation does not grow beside text.
  El e = El::make("C").attr("v", "1\r2").text("a\rb\r\nc");
  const auto back = parse(document(e));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, e);
  El story = El::make("Story").child(El::make("P").child(El::make("Content").text("x")).child(El::make("Br")));
  story.children.push_back(Node{Pi{"aid", ""}});
  // The empty text has no characters for the parser to read back, so this part compares the bytes
  // of two writes and not the two trees.
  story.children.insert(story.children.begin(), Node{Text{""}});
  const std::string first = document(story);
  const auto read = parse(first);
  ASSERT_TRUE(read);
  EXPECT_EQ(document(*read), first);
}

// --- Random trees, for the round trip, xmllint and the differential against lxml ---

struct Shape {
  std::mt19937 rng;
  // Returns 0 to n - 1, so n must be at least 1. Every call advances rng, so adding or reordering
  // calls changes all the trees that follow from a seed.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  std::string name() {
    static const char* k_names[] = {"Story", "idPkg:Spread", "P", "x:Self", "Content", "Br", "caf\xC3\xA9", "a-b.c"};
    return k_names[pick(8)];
  }
  std::string chars(bool edges_plain) {
    static const char* k_fragments[] = {"a", " ", "&", "<", ">", "\"", "'", "\t", "\n", "\r", "]]>", "\xC3\xA9",
                                     "\xE2\x80\x83", "\xF0\x9F\x98\x80", "x y", "12.5"};
    // A k at both ends keeps a text from being empty or only white space, which the parser might
    // drop as indentation. Attribute values do without it.
    std::string s = edges_plain ? "k" : "";
    for (int i = pick(6); i > 0; --i) s += k_fragments[pick(16)];
    if (edges_plain) s += "k";
    return s;
  }
  El element(int depth) {
    El e = El::make(name());
    // Names are drawn with repeats, so one element can carry the same attribute twice and the
    // first-one-wins rule gets exercised.
    for (int i = pick(4); i > 0; --i) e.attrs.emplace_back(name(), chars(false));
    // Stops the recursion: the root is depth 0, and elements at depth 4 get attributes but no
    // children.
    if (depth > 3) return e;
    const int n = pick(4);
    for (int i = 0; i < n; ++i) {
      switch (pick(4)) {
        case 0: e.push(element(depth + 1)); break;
        case 1: e.children.push_back(Node{Text{chars(true)}}); break;
        case 2: e.children.push_back(Node{CData{chars(true)}}); break;
        default: e.children.push_back(Node{Pi{"aid", pick(2) ? "" : "k=\"1\""}}); break;
      }
    }
    return e;
  }
};

// What a tree reads back as: CDATA as text, adjacent texts joined, only the first attribute of a
// name; the indentation an element of elements gets (white-space texts beside no other text) is
// left out.
El as_read(const El& e) {
  El out(e.name);
  // get looks in what has been copied so far, so a later attribute of the same name is skipped.
  for (const auto& a : e.attrs)
    if (!out.get(a.first)) out.attrs.push_back(a);
  for (const Node& n : e.children) {
    std::string text;
    if (const auto* t = std::get_if<Text>(&n.value)) text = t->text;
    else if (const auto* c = std::get_if<CData>(&n.value)) text = c->text;
    else if (const El* c = n.el()) {
      out.push(as_read(*c));
      continue;
    } else {
      out.children.push_back(n);
      continue;
    }
    // A text straight after another is added to it. An element or instruction in between keeps
    // them apart.
    if (!out.children.empty())
      if (auto* last = std::get_if<Text>(&out.children.back().value)) {
        last->text += text;
        continue;
      }
    out.children.push_back(Node{Text{text}});
  }
  // Texts go only if there is at least one child element and no text holds anything but those four
  // characters. One x anywhere in the element keeps them all.
  bool indentation = std::ranges::distance(out.elements()) > 0;
  for (const Node& n : out.children)
    if (const auto* t = std::get_if<Text>(&n.value); t && t->text.find_first_not_of(" \t\n\r") != std::string::npos)
      indentation = false;
  if (indentation) std::erase_if(out.children, [](const Node& n) { return std::holds_alternative<Text>(n.value); });
  return out;
}

RC_GTEST_PROP(IdmlXmlWrite, WriteThenParseGivesTheTree, (unsigned seed)) {
  // RapidCheck varies only the seed, so a failing case is reported as a number from which the tree
  // can be built again.
  Shape shape{std::mt19937(seed)};
  const El tree = shape.element(0);
  const auto back = parse(document(tree));
  RC_ASSERT(back.has_value());
  // Both sides are normalised. The parser keeps white space inside Content, so indentation read
  // there has to be removed from the read tree as well.
  RC_ASSERT(dump(as_read(*back)) == dump(as_read(tree)));
}

// Owns the directory: the destructor deletes it with everything in it, so paths from put are good
// only while this object lives. A copy would delete the directory under the other one.
struct Scratch {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("idml-xml-" + std::to_string(::getpid()));
  Scratch() { std::filesystem::create_directories(dir); }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string put(const std::string& name, std::string_view bytes) const {
    const auto path = dir / name;
    // The temporary stream is destroyed at the end of this statement, so the bytes are in the file
    // before the path is returned. An existing file of that name is overwritten.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
};

TEST(IdmlXmlWrite, WrittenDocumentsAreWellFormedAndCanonicallyStable) {
  Scratch scratch;
  Shape shape{std::mt19937(20261219)};
  for (int i = 0; i < 40; ++i) {
    El root = shape.element(0);
    // The prefixes the names use are declared, for xmllint's namespace checks.
    root.attrs.insert(root.attrs.begin(), {{"xmlns:x", "urn:x"}, {"xmlns:idPkg", "urn:p"}});
    const std::string x = document(root);
    const auto tree = parse(x);
    ASSERT_TRUE(tree) << tree.error();
    const std::string a = scratch.put("x.xml", x);
    const std::string b = scratch.put("y.xml", document(*tree));
    const auto lint = test_tools::run_command("xmllint --noout " + a + " 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.out << x;
    // Canonical form evens out differences such as attribute order, quoting and empty-element
    // style, so the two outputs agree when the documents mean the same.
    const auto c14n_x = test_tools::run_command("xmllint --c14n " + a + " 2>&1");
    const auto c14n_y = test_tools::run_command("xmllint --c14n " + b + " 2>&1");
    // Checked first so that an error message is not taken for a canonical document.
    ASSERT_EQ(c14n_x.status, 0) << c14n_x.out;
    EXPECT_EQ(c14n_x.out, c14n_y.out) << x;
  }
}

// A random document as text: references of every kind, CDATA, PIs, comments, both quotes.
std::string random_document(std::mt19937& rng) {
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  // A bare greater-than sign is not among the pieces, so brackets in a row can never form the
  // sequence that XML forbids in text.
  static const char* k_text[] = {"a", " ", "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#65;", "&#x263A;",
                                 "\n", "\t", "\xC3\xA9", "<![CDATA[<&]]]>", "<!-- c -->", "<?aid x?>", "]", "&#13;"};  // "&#X41;": lxml refuses it
  static const char* k_value[] = {"v", " ", "&amp;", "&lt;", "&#10;", "&#x9;", "\t", "\n", "'", "\xE2\x82\xAC", "&#xD7FF;"};
  static const char* k_names[] = {"Story", "idPkg:Spread", "P", "Content", "x:y"};
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  std::vector<std::string> open;
  // A std::function and not a plain lambda, because the body has to call itself by name.
  const std::function<void(int)> element = [&](int depth) {
    const std::string name = k_names[pick(5)];
    out += "<" + name;
    for (int i = pick(4); i > 0; --i) {
      // The counter makes attribute names unique within a tag, as lxml refuses duplicates.
      out += " a" + std::to_string(i) + "=\"";
      for (int j = pick(5); j > 0; --j) out += k_value[pick(11)];
      out += "\"";
    }
    if (pick(4) == 0) {
      out += "/>";
      return;
    }
    out += ">";
    for (int i = pick(5); i > 0; --i) {
      // At depth 4 the test stops at its first half and only text pieces are added, which bounds
      // the nesting.
      if (depth < 4 && pick(3) == 0) element(depth + 1);
      else out += k_text[pick(17)];
    }
    out += "</" + name + ">";
  };
  element(0);
  return out;
}

TEST(IdmlXmlParse, AgreesWithLxmlOnRandomDocuments) {
  Scratch scratch;
  std::mt19937 rng(20261219);
  constexpr int k_documents = 60;
  std::vector<std::string> ours;
  for (int i = 0; i < k_documents; ++i) {
    const std::string doc = random_document(rng);
    scratch.put(std::to_string(i) + ".xml", doc);
    const auto tree = parse(doc);
    ASSERT_TRUE(tree) << tree.error() << "\n" << doc;
    // Elements in document order: name, attributes in order, the text directly inside (PIs apart).
    std::string line;
    // The texts directly inside an element come first and its child elements after them. The
    // Python walk below must use the same order or no lines would match.
    const std::function<void(const El&)> walk = [&](const El& e) {
      line += "<" + e.name;
      for (const auto& [k, v] : e.attrs) line += " " + k + "=" + v;
      line += ">";
      // The text between child elements, across processing instructions.
      std::string run;
      for (const Node& n : e.children) {
        // An instruction matches neither branch, so the text on both sides of it runs on as one.
        if (const auto* t = std::get_if<Text>(&n.value)) run += t->text;
        else if (n.el()) {
          if (!run.empty()) line += "[" + run + "]";
          run.clear();
        }
      }
      if (!run.empty()) line += "[" + run + "]";
      for (const El& c : e.elements()) walk(c);
    };
    walk(*tree);
    // Hex keeps a document with line feeds in its text on a single line, so lines can be matched
    // to documents by position.
    ours.push_back(hex_of(line));
  }
  // lxml keeps the prefix as written when no namespace is declared for it only with recover; the
  // documents declare none, so the parser below reads names by their raw tag without namespaces.
  const std::string program = R"(
import sys
from lxml import etree
parser = etree.XMLParser(resolve_entities=False, no_network=True, ns_clean=False, recover=False)
for i in range()" + std::to_string(k_documents) + R"():
    data = open(')" + scratch.dir.string() + R"(/%d.xml' % i, 'rb').read()
    data = data.replace(b'idPkg:', b'idPkg___').replace(b'x:y', b'x___y')
    root = etree.fromstring(data, parser)
    out = []
    def walk(e):
        out.append('<' + e.tag.replace('___', ':'))
        for k, v in e.attrib.items():
            out.append(' ' + k + '=' + v)
        out.append('>')
        # lxml splits text around comments and PIs: the text between elements is joined on both sides.
        runs = []
        run = e.text or ''
        for c in e:
            if isinstance(c.tag, str):
                if run: runs.append(run)
                run = c.tail or ''
            else:
                run += c.tail or ''
        if run: runs.append(run)
        # White space beside elements and no other text is dropped, but in Content.
        if e.tag != 'Content' and len(e) and any(isinstance(c.tag, str) for c in e) and all(not p.strip(' \t\n\r') for p in runs):
            runs = []
        for p in runs: out.append('[' + p + ']')
        for c in e:
            if isinstance(c.tag, str): walk(c)
    walk(root)
    print(''.join(out).encode('utf-8').hex())
)";
  // The script prints one hex line per document. It swaps the colon of each undeclared prefix for
  // underscores before parsing and puts it back in the tag names, since its parser runs without
  // recovery.
  const auto lines = test_tools::python_lines(program);
  // Must hold before the loop, which indexes both lists; a script that stopped early would give
  // fewer lines.
  ASSERT_EQ(lines.size(), ours.size());
  for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], lines[i]) << "document " << i;
}

}  // namespace
}  // namespace vt::idml::xml
