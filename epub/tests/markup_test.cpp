// The markup functions against their cases, and every hostile text well-formed in every mode as
// Python's XML reader sees it, reading back what was meant.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/tests/tool_run.h"
#include "epub/markup.h"

namespace vt::epub {
namespace {

// Runs the escaping functions over tables of input and expected output, then puts the same inputs
// through a real XML parser. An EscapeCase holds a text with the results wanted from xml_text,
// xml_attr and story_markup, and k_escapes serves two tests: one compares the strings, the other
// has Python parse documents made of them and compares what it read with what read_back predicts.
// hex carries the bytes both ways so that line feeds cannot split a case.
struct EscapeCase {
  std::string_view text, as_text, as_attr, as_story;
};
// The columns differ in two places only: an apostrophe is escaped just in attributes, and U+2028
// becomes a br element just in story text. Some literals are split, as between \x8B and b, because
// a hex escape takes in every hex digit that follows it.
const EscapeCase k_escapes[] = {
    {"a<b & 'c'", "a&lt;b &amp; 'c'", "a&lt;b &amp; &apos;c&apos;", "a&lt;b &amp; 'c'"},
    {"say \"hi\" >", "say &quot;hi&quot; &gt;", "say &quot;hi&quot; &gt;", "say &quot;hi&quot; &gt;"},
    {"&amp;", "&amp;amp;", "&amp;amp;", "&amp;amp;"},
    {"co\xC2\xADop", "co&#173;op", "co&#173;op", "co&#173;op"},
    {"one\xE2\x80\xA8two", "one\xE2\x80\xA8two", "one\xE2\x80\xA8two", "one<br/>two"},
    // Story marks (a table mark, a text variable, the last of the range) vanish; U+E200 is text.
    {"a\xEE\x80\x8B" "b\xEE\x84\x85" "c\xEE\x87\xBF" "d\xEE\x88\x80", "abcd\xEE\x88\x80", "abcd\xEE\x88\x80",
     "abcd\xEE\x88\x80"},
    {"\x01x\x08\x0B\x0C\x1F" "y", "xy", "xy", "xy"},
    {"t\tl\nc\r", "t\tl\nc\r", "t\tl\nc\r", "t\tl\nc\r"},
    {"\xEF\xBF\xBE\xEF\xBF\xBF" "z\xEF\xBF\xBD", "z\xEF\xBF\xBD", "z\xEF\xBF\xBD", "z\xEF\xBF\xBD"},
    {"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
     "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
    // Ill-formed UTF-8 and an encoded surrogate leave as replacement characters, never raw.
    {"\xFF" "a\xED\xA0\x80", "\xEF\xBF\xBD" "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
     "\xEF\xBF\xBD" "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD" "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"]]><!--<?x?><![CDATA[", "]]&gt;&lt;!--&lt;?x?&gt;&lt;![CDATA[", "]]&gt;&lt;!--&lt;?x?&gt;&lt;![CDATA[",
     "]]&gt;&lt;!--&lt;?x?&gt;&lt;![CDATA["},
};

TEST(EscapeMarkup, EachModeEscapesAndDrops) {
  for (const EscapeCase& c : k_escapes) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(xml_text(c.text), c.as_text);
    EXPECT_EQ(xml_attr(c.text), c.as_attr);
    EXPECT_EQ(story_markup(c.text), c.as_story);
  }
}

TEST(EscapeMarkup, StoryAndAttributeModesTogether) {
  EXPECT_EQ(escape_markup("'\xE2\x80\xA8'", true, true), "&apos;<br/>&apos;");
}

TEST(ValidXmlChar, BoundsOfEachRange) {
  struct Case {
    char32_t c;
    bool valid;
  };
  const Case cases[] = {{0x00, false},   {0x08, false},    {0x09, true},     {0x0A, true},     {0x0B, false},
                        {0x0D, true},    {0x1F, false},    {0x20, true},     {0xD7FF, true},   {0xD800, false},
                        {0xDFFF, false}, {0xE000, true},   {0xFFFD, true},   {0xFFFE, false},  {0xFFFF, false},
                        {0x10000, true}, {0x10FFFF, true}, {0x110000, false}};
  for (const Case& c : cases) EXPECT_EQ(valid_xml_char(c.c), c.valid) << std::hex << static_cast<std::uint32_t>(c.c);
}

TEST(CssString, EscapesWhatCouldEndTheStringOrTheStyleElement) {
  struct Case {
    std::string_view text, css;
  };
  // Each escape ends in a blank, which CSS takes as the end of the number. Without it the
  // backslash and b of the third case would come out as \5cb, one other character. Apostrophes
  // pass unescaped, so the result belongs in double quotes.
  const Case cases[] = {
      {"Say \"Hi\"", "Say \\22 Hi\\22 "},
      {"</style><script>", "\\3c /style\\3e \\3c script\\3e "},
      {"a\\b&c", "a\\5c b\\26 c"},
      {"line\nfeed\x7F\xC2\x85", "line\\a feed\\7f \\85 "},
      {"Caf\xC3\xA9 'Sans'", "Caf\xC3\xA9 'Sans'"},
  };
  for (const Case& c : cases) EXPECT_EQ(css_string(c.text), c.css) << c.text;
}

TEST(LanguageTag, KeepsWellFormedTagsOnly) {
  struct Case {
    std::string_view text, tag;
  };
  const Case cases[] = {{"en-GB", "en-GB"},          {"EN", "EN"},
                        {"zh-Hant-TW", "zh-Hant-TW"}, {"de-CH-1996", "de-CH-1996"},
                        {"en_US", "und"},            {"", "und"},
                        {"e", "und"},                {"en-abcdefghi", "und"},
                        {"12-ab", "und"},            {"en-", "und"},
                        {"en--GB", "und"},           {"abcdefghi", "und"},
                        {"en-\xC3\xA9", "und"},      {"en\"><x", "und"}};
  for (const Case& c : cases) EXPECT_EQ(language_tag(c.text), c.tag) << c.text;
  // The length bound: 63 bytes pass, 64 do not.
  std::string tag63 = "abc";
  while (tag63.size() < 60) tag63 += "-a";
  // The loop goes from 3 bytes in steps of two and stops at 61, so this makes 63. The "c" added
  // later only turns the last part into "bc", valid by itself, which leaves the length as the sole
  // reason for und.
  tag63 += "-b";
  ASSERT_EQ(tag63.size(), 63u);
  EXPECT_EQ(language_tag(tag63), tag63);
  EXPECT_EQ(language_tag(tag63 + "c"), "und");
}

TEST(Slug, MakesClassAndFileNames) {
  struct Case {
    std::string_view text, slug;
  };
  // Each character outside ASCII letters and digits becomes one hyphen, and runs are kept: the
  // blank and bracket in "Photo (1)" give two. A multi-byte character counts once, so "Café 3"
  // turns into caf--3. Hyphens at the ends go, a leading digit gets "s-", and an empty result
  // becomes basic.
  const Case cases[] = {{"Heading 1", "heading-1"},
                        {"12 Body", "s-12-body"},
                        {"***", "basic"},
                        {"", "basic"},
                        {"C:\\pics\\My Photo (1).JPG", "c--pics-my-photo--1--jpg"},
                        {"--a--b--", "a--b"},
                        {"Caf\xC3\xA9", "caf"},
                        {"Caf\xC3\xA9 3", "caf--3"},
                        {"\xE2\x80\x94" "A\xF0\x9F\x98\x80" "B\xFF" "C", "a-b-c"},
                        {"[Basic Paragraph]", "basic-paragraph"}};
  for (const Case& c : cases) EXPECT_EQ(slug(c.text), c.slug) << c.text;
}

TEST(SafeMime, KeepsPlainTypesOnly) {
  struct Case {
    std::string_view text, mime;
  };
  // "image/" has 6 bytes, so 121 more reach 127, the longest type kept; one more byte falls back
  // to image/png.
  const std::string long_type = "image/" + std::string(121, 'x'), too_long = long_type + "x";
  const Case cases[] = {{"image/jpeg; charset=x", "image/jpeg"},
                        {"  image/svg+xml  ", "image/svg+xml"},
                        {"video/x-m4v", "video/x-m4v"},
                        {"image", "image/png"},
                        {"a/b/c", "image/png"},
                        {"/png", "image/png"},
                        {"image/", "image/png"},
                        {"image/png\" onload=\"x", "image/png"},
                        {"image/p ng", "image/png"},
                        {long_type, long_type},
                        {too_long, "image/png"}};
  for (const Case& c : cases) EXPECT_EQ(safe_mime(c.text), c.mime) << c.text;
  ASSERT_EQ(long_type.size(), 127u);
}

/// What an XML reader gives back for escaped text: the text without what the escaping drops, line
/// ends normalised in content and white space turned into blanks in attribute values.
std::string read_back(std::string_view text, bool attribute) {
  // Starting from xml_text takes over its dropping of characters, so the table test above has to
  // vouch for that part and only the parser's work is predicted here.
  std::string kept = xml_text(text);
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // Each branch moves past all but the last byte of the entity, which the loop's ++i then takes.
    // Decoded text is not scanned again, so an escaped ampersand followed by "lt;" stays text and
    // does not turn into a less-than sign.
    if (kept.compare(i, 4, "&lt;") == 0) out += '<', i += 3;
    else if (kept.compare(i, 4, "&gt;") == 0) out += '>', i += 3;
    else if (kept.compare(i, 5, "&amp;") == 0) out += '&', i += 4;
    else if (kept.compare(i, 6, "&quot;") == 0) out += '"', i += 5;
    else if (kept.compare(i, 6, "&#173;") == 0) out += "\xC2\xAD", i += 5;
    else if (kept[i] == '\r') {
      // A carriage return with its line feed is one line end: the case of CR LF, CR, CR LF reads
      // back as three line feeds, or three blanks in an attribute.
      if (i + 1 < kept.size() && kept[i + 1] == '\n') ++i;
      out += attribute ? ' ' : '\n';
    } else if (attribute && (kept[i] == '\t' || kept[i] == '\n')) out += ' ';
    else out += kept[i];
  }
  return out;
}

std::string hex(std::string_view bytes) {
  std::string out;
  for (const unsigned char b : bytes) {
    out += "0123456789abcdef"[b >> 4];
    out += "0123456789abcdef"[b & 15];
  }
  return out;
}

TEST(EscapeMarkup, HostileTextIsWellFormedInElementsAndBothQuotes) {
  std::vector<std::string> texts;
  for (const EscapeCase& c : k_escapes) texts.emplace_back(c.text);
  texts.emplace_back("\"'\"'<<&&>>");
  texts.emplace_back("\r\n\r\r\n");
  const std::string path = ::testing::TempDir() + "epub_markup_cases.txt";
  {
    // The inner block closes the stream, so the whole file is written out before Python opens it.
    std::ofstream out(path, std::ios::binary);
    for (const std::string& t : texts) {
      // The one attribute value is set in both kinds of quotes, since xml_attr has to hold in
      // either. The story text sits in a child element, so it is checked for being well formed but
      // stays out of the text compared.
      const std::string doc = "<r a=\"" + xml_attr(t) + "\" b='" + xml_attr(t) + "'>" + xml_text(t) + "<s>" +
                              story_markup(t) + "</s></r>";
      out << hex(doc) << '\n';
    }
  }
  // A document that does not parse prints an error line instead of ending the run, so lines still
  // match the cases by position. Empty values print as a hyphen to keep the fields apart.
  const std::string program =
      "import sys, xml.dom.minidom\n"
      "for line in open(sys.argv[1]):\n"
      "  try:\n"
      "    r = xml.dom.minidom.parseString(bytes.fromhex(line.strip())).documentElement\n"
      "    text = ''.join(n.data for n in r.childNodes if n.nodeType == n.TEXT_NODE)\n"
      "    print('ok', *(v.encode().hex() or '-' for v in (r.getAttribute('a'), r.getAttribute('b'), text)))\n"
      "  except Exception as e:\n"
      "    print('error', e)\n";
  const std::vector<std::string> lines = test_tools::lines_of(
      test_tools::command_output("/usr/bin/python3 -c " + test_tools::shell_quote(program) + " " +
                                 test_tools::shell_quote(path)));
  ASSERT_EQ(lines.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    const std::string attr = hex(read_back(texts[i], true)), text = hex(read_back(texts[i], false));
    EXPECT_EQ(lines[i], "ok " + (attr.empty() ? "-" : attr) + " " + (attr.empty() ? "-" : attr) + " " +
                            (text.empty() ? "-" : text));
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vt::epub
