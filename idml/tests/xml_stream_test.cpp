// The streaming XML writer: pending attributes, the layout of mixed content, escaping, the
// special-character instructions, CDATA sections, and output that stays well-formed whatever
// bytes the text holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "base/tests/tool_run.h"
#include "idml/xml/write.h"

namespace vt::idml::xml {
namespace {

// The expected strings leave out the declaration, so it is cut off by length. substr throws if the
// output is shorter than that.
std::string body(Xml& x) {
  std::string s = x.finish();
  return s.substr(k_declaration.size());
}

TEST(XmlStream, LayoutAndPendingAttributes) {
  struct Case {
    const char* what;
    void (*build)(Xml&);
    std::string_view out;
  } cases[] = {
      {"empty element", [](Xml& x) { x.start("A").end(); }, "<A />"},
      {"an attribute", [](Xml& x) { x.start("A").attr("x", "1").end(); }, "<A x=\"1\" />"},
      {"nested", [](Xml& x) { x.start("A").start("B").end().end(); }, "<A>\n\t<B />\n</A>"},
      {"mixed content", [](Xml& x) { x.start("P").text("a").start("B").end().text("b").end(); }, "<P>a<B />b</P>"},
      {"text then a child", [](Xml& x) { x.start("P").text("a").start("B").end().end(); }, "<P>a<B />\n</P>"},
      {"replaced in place", [](Xml& x) { x.start("A").attr("x", "1").attr("y", "2").attr("x", "3").end(); },
       "<A x=\"3\" y=\"2\" />"},
      {"missing only", [](Xml& x) {
         // x already has a value and keeps it, while z is added, so the pairs act as defaults.
         const std::pair<std::string_view, std::string_view> d[] = {{"x", "9"}, {"z", "8"}};
         x.start("A").attr("x", "1").attrs_missing(d).end();
       }, "<A x=\"1\" z=\"8\" />"},
      {"removed", [](Xml& x) { x.start("A").attr("x", "1").attr("y", "2").remove_attr("x").end(); }, "<A y=\"2\" />"},
      {"empty text", [](Xml& x) { x.start("A").text("").end(); }, "<A></A>"},
      {"left-over attributes dropped", [](Xml& x) { x.attr("q", "1").start("A").end(); }, "<A />"},
      {"finish closes", [](Xml& x) { x.start("A").start("B"); }, "<A>\n\t<B />\n</A>"},
      {"processing instruction", [](Xml& x) { x.pi("aid style=\"50\"").start("A").pi("x").end(); },
       "<?aid style=\"50\"?>\n<A><?x?>\n</A>"},
  };
  // A new writer for each case keeps attributes left pending by one from reaching the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Xml x;
    c.build(x);
    EXPECT_EQ(body(x), c.out);
  }
  Xml x;
  x.start("A").attr("x", "1");
  EXPECT_TRUE(x.has_attr("x"));
  EXPECT_FALSE(x.has_attr("y"));
  x.text("t");
  EXPECT_FALSE(x.has_attr("x")) << "no start tag is open";
}

TEST(XmlStream, EscapingAndSpecialCharacters) {
  Xml a;
  // The tab becomes a reference because an XML reader turns a raw tab in an attribute into a
  // space. The \x01 has no legal form in XML 1.0 and is dropped.
  a.start("A").attr("v", "a\"b<c>&\td\x01").end();
  EXPECT_EQ(body(a), "<A v=\"a&quot;b&lt;c&gt;&amp;&#x9;d\" />");
  Xml t;
  // In text a control character becomes an ACE instruction holding its code in lower-case hex: \r
  // gives d and \x18 gives 18. Tab, line feed and quotes pass through.
  t.start("C").text("x\ry\x03z\x18 \"q\" <&>\t\n").end();
  EXPECT_EQ(body(t), "<C>x<?ACE d?>y<?ACE 3?>z<?ACE 18?> \"q\" &lt;&amp;&gt;\t\n</C>");
}

TEST(XmlStream, CdataSections) {
  Xml x;
  // With no limit passed, the default section size applies: 262144 + 262144 + 75712 = 600000.
  x.start("D").cdata(std::string(600000, 'a')).end();
  const std::string out = body(x);
  EXPECT_EQ(out, "<D><![CDATA[" + std::string(262144, 'a') + "]]><![CDATA[" + std::string(262144, 'a') + "]]><![CDATA[" +
                     std::string(75712, 'a') + "]]></D>");
  Xml utf;
  // A cut after three bytes would fall between C3 and A9, so the first section stops at two. The
  // next takes C3, A9 and c, which leaves d for the last.
  utf.start("D").cdata("ab\xC3\xA9" "cd", 3).end();
  EXPECT_EQ(body(utf), "<D><![CDATA[ab]]><![CDATA[\xC3\xA9" "c]]><![CDATA[d]]></D>") << "never inside a character";
  Xml tiny;
  tiny.start("D").cdata("\xE2\x82\xAC", 1).end();
  EXPECT_EQ(body(tiny), "<D><![CDATA[\xE2\x82\xAC]]></D>") << "a section shorter than a character takes it whole";
  Xml none;
  // Empty input opens no section but still closes the start tag, so the element gets an end tag of
  // its own.
  none.start("D").cdata("").end();
  EXPECT_EQ(body(none), "<D></D>");
}

// Control characters and broken UTF-8 from a file never make the part unreadable.
TEST(XmlStream, OutputStaysWellFormed) {
  Xml x;
  // \x01 is dropped in the attribute and in CDATA but becomes an instruction in text; \xFF turns
  // into U+FFFD in all three.
  x.start("R").attr("a", "\x01\xFF" "b").start("T").text("\x01\xFFq").end().start("C").cdata("\x01\xFF]]>z").end();
  const std::string out = x.finish();
  EXPECT_EQ(out.substr(k_declaration.size()),
            "<R a=\"\xEF\xBF\xBD" "b\">\n\t<T><?ACE 1?>\xEF\xBF\xBDq</T>\n\t<C><![CDATA[\xEF\xBF\xBD]]]]><![CDATA[>z]]></C>\n</R>");
  const std::string path = testing::TempDir() + "xml_stream.xml";
  std::ofstream(path, std::ios::binary) << out;
  // xmllint is silent about a well-formed file, and its error stream is merged in, so any
  // complaint fails the comparison.
  EXPECT_EQ(test_tools::run_command("xmllint --noout " + test_tools::shell_quote(path) + " 2>&1").out, "");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vt::idml::xml
