// Tagged text read and written: the reader's paragraphs, styles, attributes and code tags, the
// writer's exact output, and the round trip of random stories through both.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "doc/document.h"
#include "doc/story_marks.h"
#include "textimport/import.h"
#include "textimport/marks.h"
#include "textimport/tagged/tagged.h"

namespace vt::textimport::tagged {
namespace {

using namespace std::literals;

// Copies by the view's length and not up to a zero byte, so inputs with zero bytes in them, such
// as UTF-16 text, arrive whole.
std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

/// The story as "style|runs" per paragraph, each run "[attrs]text" with the attributes the reader
/// keeps.
std::string shown(const doc::Story& story) {
  // The paragraph styles come first, then " :", then the runs, so two paragraphs of style A over
  // the text "a\nb" in one plain run read "A| / A| : []a\nb".
  std::string out;
  const std::string text = story.text();
  const std::vector<doc::ByteRange> paras = story.para_ranges();
  for (std::size_t i = 0; i < paras.size(); ++i) {
    if (i > 0) out += " / ";
    out += story.para_format(i).style + "|";
  }
  out += " :";
  // A run holds only its length, so its start is the sum of the lengths before it. The runs have
  // to be walked in order and without a gap for the slices of text to be right.
  std::size_t at = 0;
  for (const doc::CharRun& run : story.runs()) {
    std::string attrs;
    // "[None]" is the name a run carries when no character style is set. Leaving it out lets a
    // plain run show as "[]".
    if (run.format.style != "[None]") attrs += "cs=" + run.format.style + ";";
    if (const auto* f = run.format.over.font_family()) attrs += "font=" + *f + ";";
    if (const auto* f = run.format.over.font_style()) attrs += "face=" + *f + ";";
    // std::to_string writes six decimals and the cut keeps four characters: 12 gives "12.000000"
    // and then "12.0", 0.1 gives "0.10".
    if (const auto* s = run.format.over.size()) attrs += "size=" + std::to_string(*s).substr(0, 4) + ";";
    out += " [" + attrs + "]" + text.substr(at, run.len);
    at += run.len;
  }
  return out;
}

std::vector<std::string> names(const std::vector<ImportedStyle>& styles) {
  std::vector<std::string> out;
  for (const ImportedStyle& s : styles) out.push_back(s.name);
  return out;
}

TEST(TaggedImport, ParagraphsStylesAttributesAndCodes) {
  const struct {
    std::string_view name, in, story;
  } cases[] = {
      {"a paragraph copies the style before it", "<ASCII-MAC>\n<ParaStyle:Head>Title\nBody",
       "Head| / Head| : []Title\nBody"},
      {"blank lines before the first text leave nothing", "<ASCII-WIN>\r\n\r\nx", "[Basic Paragraph]| : []x"},
      {"a style tag before a line end makes an empty paragraph", "<ParaStyle:A>\nx", "A| / A| : []\nx"},
      {"backslash escapes", "<ASCII-WIN>a\\<b\\\\c a\\qb\\", "[Basic Paragraph]| : []a<b\\c aqb\\"},
      {"code tags, pairs, and bad ones dropped", "<ASCII-WIN><0x00E9><0xD83D><0xDE00><0xZZ><0x>.",
       "[Basic Paragraph]| : []\u00e9\U0001F600."},
      {"a lone high surrogate gives nothing, and a character between halves resets them",
       "<ASCII-WIN><0xD83D>a<0xDE00>", "[Basic Paragraph]| : []a"},
      {"a value past 32 bits is dropped", "<ASCII-WIN><0x100000041>b", "[Basic Paragraph]| : []b"},
      {"size on and off, and out of range", "<ASCII-WIN><cSize:12>x<cSize:>y<cSize:2000>z<cSize:0.1>w<cSize:0.09>v",
       "[Basic Paragraph]| : [size=12.0;]x []yz [size=0.10;]w []v"},
      {"font values unescaped only from version 8", "<ASCII-WIN><cFont:A\\<B>x<Version:8><cFont:A\\<B>y<Version:7><cFont:C\\>D>z",
       "[Basic Paragraph]| : [font=A\\<B;]x [font=A<B;]y [font=C\\>D;]z"},
      {"typeface and character style", "<ASCII-WIN><cTypeface:Bold><CharStyle:Emph>x<CharStyle:><cTypeface:>y",
       "[Basic Paragraph]| : [cs=Emph;face=Bold;]x []y"},
      {"an unclosed tag swallows the rest", "<ASCII-WIN>a<cSize:12 b\nc", "[Basic Paragraph]| : []a"},
      {"an escaped line feed and a coded one end the paragraph", "<ParaStyle:A>a\\\nb<0x000A>c",
       "A| / A| / A| : []a\nb\nc"},
      {"story marks never come from a file", "<ASCII-WIN>a<0xE00A>\uE009b<0xE100>c", "[Basic Paragraph]| : []abc"},
  };
  // In the size case, 2000 and 0.09 are out of range and clear the size in force instead of
  // leaving it: v follows a run of size 0.1 and still comes out plain. That is also why y and z,
  // both plain, join into one run "[]yz".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported got = import(bytes_of(c.in));
    EXPECT_EQ(got.story.check(), std::nullopt);
    EXPECT_EQ(shown(got.story), c.story);
  }
}

TEST(TaggedImport, StyleListsAndTheCountOfTagsNotKept) {
  Imported got = import(bytes_of("<ASCII-MAC>\n<ParaStyle:Head>Title\n<ParaStyle:Head>x<ParaStyle:Body>"));
  // Names stand in order of first use and once each. Body is listed although no text follows its
  // tag.
  EXPECT_EQ(names(got.para_styles), (std::vector<std::string>{"Head", "Body"}));
  EXPECT_TRUE(got.warnings.empty());
  // The Black tag lies inside the value of ColorTable, so the two count as one, and pTextAlignment
  // makes the second. The text being just "x" shows that the inner closing bracket did not end the
  // outer tag early.
  got = import(bytes_of("<ColorTable:=<Black:COLOR:CMYK:Process:0,0,0,1>>x<pTextAlignment:Center>"));
  EXPECT_EQ(got.story.text(), "x");
  EXPECT_EQ(got.warnings, std::vector<std::string>{"2 formatting tag(s) not kept"});
  // A definition alone is enough to list a style. The name in DefineParaStyle ends at the equals
  // sign and keeps its backslash, because no version tag of 8 came before it. The empty CharStyle
  // tag only switches the style off and adds no name.
  got = import(bytes_of("<DefineCharStyle:Emph=<cTypeface:Italic>><DefineParaStyle:P\\<=x><CharStyle:Emph>x<CharStyle:>"));
  EXPECT_EQ(names(got.char_styles), std::vector<std::string>{"Emph"});
  EXPECT_EQ(names(got.para_styles), std::vector<std::string>{"P\\<"});
  EXPECT_EQ(got.story.runs().front().format.style, "Emph");
  EXPECT_TRUE(got.warnings.empty());
}

TEST(TaggedImport, RecognitionNeedsAnEncodingTagAtTheStart) {
  const struct {
    std::string_view bytes;
    bool tagged;
  } cases[] = {{"<ASCII-WIN>", true},   {"  \r\n\t<UNICODE-MAC>x", true}, {"<ANSI-WIN>", true},
               {"<ascii-win>", false},  {"<html>", false},                {"<b>bold</b>", false},
               {"x<ASCII-WIN>", false}, {"\xFF\xFE<\0A\0S\0C\0I\0I\0-\0"sv, true}};
  // The last case is little-endian UTF-16 behind its byte order mark and stops right after
  // "<ASCII-", so the tag counts without its platform part. Its sv suffix keeps the zero bytes,
  // where a plain literal would end at the first one.
  for (const auto& c : cases) EXPECT_EQ(is_tagged(bytes_of(c.bytes)), c.tagged) << c.bytes;
  // Only the first 64 bytes are looked at.
  EXPECT_TRUE(is_tagged(bytes_of(std::string(57, ' ') + "<ASCII-WIN>")));
  // Recognition needs the seven characters "<ASCII-". After 57 spaces they end exactly at byte 64,
  // and after 58 the hyphen is byte 65 and falls outside.
  EXPECT_FALSE(is_tagged(bytes_of(std::string(58, ' ') + "<ASCII-WIN>")));
  // The entry sends tagged text to this reader whatever the name, and other text to plain text.
  auto via_entry = textimport::import("notes.txt", bytes_of("<ASCII-WIN>\r\n<cSize:9>x"));
  ASSERT_TRUE(via_entry);
  // The size can only be set if the tagged reader ran, so this proves that the content decided and
  // not the .txt name.
  EXPECT_EQ(*via_entry->story.runs().front().format.over.size(), 9.0);
  via_entry = textimport::import("page.txt", bytes_of("<b>x</b>"));
  ASSERT_TRUE(via_entry);
  EXPECT_EQ(via_entry->story.text(), "<b>x</b>");
}

TEST(TaggedEscaping, ValuesRoundTrip) {
  EXPECT_EQ(escape_value("a<b>c\\d"), "a\\<b\\>c\\\\d");
  EXPECT_EQ(unescape_value("a\\<b\\>c\\\\d"), "a<b>c\\d");
  // In a value, a backslash before any other character stays, and so does one at the end. Running
  // text differs: there "\q" becomes "q".
  EXPECT_EQ(unescape_value("a\\qb\\"), "a\\qb\\");
  // Only this direction holds for every string. The other way round fails, since "\q" and "\\q"
  // both unescape to "\q" and only the second is what escape_value writes.
  rc::check("unescape undoes escape", [](const std::string& s) { RC_ASSERT(unescape_value(escape_value(s)) == s); });
}

doc::Story story_of(std::string_view text) {
  // A line feed in the text starts a new paragraph, and MarkedText lets the text carry story
  // marks, which the test of left-out marks relies on. Paragraphs begin in the default style,
  // "[Basic Paragraph]".
  return doc::Story::with_text(doc::StoryId{1}, doc::MarkedText{text}, doc::ParaFormat{});
}

TEST(TaggedWrite, ExactOutput) {
  const doc::Document d;
  // The header lines end in CR LF, but the last paragraph gets no line end. One written there
  // would be read back as a further, empty paragraph.
  EXPECT_EQ(tagged_text(d, story_of("a<b")), "<ASCII-WIN>\r\n<Version:8>\r\n<ParaStyle:[Basic Paragraph]>a\\<b");
  // U+1F600 is past 16 bits and is written as its two UTF-16 halves: 0x1F600 less 0x10000 is
  // 0xF600, whose upper ten bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00. The
  // carriage return is coded too, since a raw one belongs to a line end.
  EXPECT_EQ(tagged_text(d, story_of("\u00e9\U0001F600\r")),
            "<ASCII-WIN>\r\n<Version:8>\r\n<ParaStyle:[Basic Paragraph]><0x00E9><0xD83D><0xDE00><0x000D>");
  doc::Story s = story_of("x y\nz");
  // The ranges are byte offsets with the end left out: x is 0 to 1, the space stays plain at 1, y
  // is 2 to 3. The plain space forces the writer to switch everything off and on again between the
  // two.
  s.format_chars(0, 1, [](doc::CharFormat& f) {
    f.style = "Emph";
    f.over.set_size(9.0);
  });
  s.format_chars(2, 3, [](doc::CharFormat& f) {
    f.over.set_font_family("A<B");
    f.over.set_font_style("Bold");
  });
  doc::ParaFormat head;
  head.style = "H>1";
  s.set_para_format(1, head);
  // Attributes are switched off in the reverse of the order they were switched on, and before the
  // line end, so none reaches into the next paragraph.
  EXPECT_EQ(tagged_text(d, s),
            "<ASCII-WIN>\r\n<Version:8>\r\n<ParaStyle:[Basic Paragraph]>"
            "<CharStyle:Emph><cSize:9.000000>x<cSize:><CharStyle:> "
            "<cFont:A\\<B><cTypeface:Bold>y<cTypeface:><cFont:>\r\n<ParaStyle:H\\>1>z");
}

// Names outside ASCII are written as code tags inside the tag's value, and read back as their
// characters; the file stays ASCII.
TEST(TaggedWrite, NamesOutsideAsciiAreCodeTagsInTheirValues) {
  const doc::Document d;
  doc::Story s = story_of("x");
  doc::ParaFormat f;
  f.style = "\u00c9t\u00e9 <1>";
  s.set_para_format(0, f);
  s.format_chars(0, 1, [](doc::CharFormat& c) { c.over.set_font_family("\U0001F600"); });
  const std::string out = tagged_text(d, s);
  // The brackets that belong to the name carry a backslash, while those of the code tags do not.
  // That difference is how the reader tells a literal "<1>" from a code.
  EXPECT_EQ(out, "<ASCII-WIN>\r\n<Version:8>\r\n<ParaStyle:<0x00C9>t<0x00E9> \\<1\\>><cFont:<0xD83D><0xDE00>>x<cFont:>");
  const Imported back = import(bytes_of(out));
  EXPECT_EQ(back.story.para_format(0).style, f.style);
  EXPECT_EQ(*back.story.runs().front().format.over.font_family(), "\U0001F600");
  EXPECT_EQ(names(back.para_styles), std::vector<std::string>{f.style});
  // A code tag for a story mark inside a value is dropped like one in text; a lone or bad one too.
  EXPECT_EQ(import(bytes_of("<ParaStyle:a<0xE00A>b<0xD83D>c<0xZZ>>x")).story.para_format(0).style, "abc<0xZZ>");
}

TEST(TaggedWrite, DeletedAndHiddenTextAndMarksLeftOut) {
  doc::Document d;
  d.conditions = {doc::Condition{.name = "Off", .color = {}, .visible = false}, doc::Condition{.name = "On", .color = {}, .visible = true}};
  const std::string marked = "a\uE002b\uE000c";
  doc::Story s = story_of(marked + "deleted" + "hidden" + "both");
  // Taken from size() because each mark is three bytes in UTF-8: the marked text is 1+3+1+3+1 = 9
  // bytes long, so "deleted" covers 9 to 16, "hidden" 16 to 22 and "both" 22 to 26.
  const std::size_t del = marked.size();
  s.format_chars(del, del + 7, [](doc::CharFormat& f) { f.over.set_change(doc::ChangeMark::deleted); });
  s.format_chars(del + 7, del + 13, [](doc::CharFormat& f) { f.over.set_conditions({"Off"}); });
  // One visible condition is enough to keep text, so "both" is written although Off is hidden.
  s.format_chars(del + 13, del + 17, [](doc::CharFormat& f) { f.over.set_conditions({"Off", "On"}); });
  const std::string out = tagged_text(d, s);
  // U+E002 vanishes, while U+E000 is written as "#", which gives "ab#c".
  EXPECT_EQ(out, "<ASCII-WIN>\r\n<Version:8>\r\n<ParaStyle:[Basic Paragraph]>ab#cboth");
}

// What the writer keeps, the reader gives back: text, paragraph styles, character styles, font,
// face and size; the output is ASCII and no story mark survives.
TEST(TaggedRoundTrip, RandomStoriesComeBackOnTheKeptAttributes) {
  rc::check([] {
    // The pieces are characters that need an escape, a code tag or nothing. The line feed is not
    // among them, so the loop below alone sets the number of paragraphs.
    const std::vector<std::string> pieces = {"a", "Z", " ", "\t", "<", ">", "\\", "\u00e9", "\u2028", "\U0001F600",
                                             "\u0627", "#", ":", "\r", "\x01"};
    // The empty entry means "leave the paragraph style alone", and the ranges below draw from
    // index 1 to skip it. "<0x41>" inside a name must come back as those characters and not as the
    // letter A.
    const std::vector<std::string> styles = {"", "Emph", "A<B", "x\\y", "C:D", "Caf\u00e9 <0x41>", "\U0001F600\u540d"};
    const std::size_t paras = *rc::gen::inRange<std::size_t>(1, 5);
    std::string text;
    std::vector<std::size_t> cuts;
    for (std::size_t p = 0; p < paras; ++p) {
      if (p > 0) text += '\n';
      const std::size_t n = *rc::gen::inRange<std::size_t>(0, 8);
      for (std::size_t i = 0; i < n; ++i) {
        text += pieces[*rc::gen::inRange<std::size_t>(0, pieces.size())];
        // A cut is recorded only after a whole piece, so no format range starts or ends in the
        // middle of a multi-byte character.
        cuts.push_back(text.size());
      }
    }
    doc::Story s = story_of(text);
    for (std::size_t p = 0; p < s.para_count(); ++p) {
      doc::ParaFormat f;
      const std::string& st = styles[*rc::gen::inRange<std::size_t>(0, styles.size())];
      if (!st.empty()) f.style = st;
      s.set_para_format(p, f);
    }
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
      // The upper bound is left out, so kinds run from 0 to 4, and 0 leaves the range plain. Each
      // range gets at most one attribute.
      const std::size_t kind = *rc::gen::inRange(0, 5);
      const std::string& st = styles[*rc::gen::inRange<std::size_t>(1, styles.size())];
      s.format_chars(from, cut, [&](doc::CharFormat& f) {
        if (kind == 1) f.style = st;
        if (kind == 2) f.over.set_font_family(st);
        if (kind == 3) f.over.set_font_style(st);
        // Sizes run from 1.5 to 1295.5. A half is exact both in binary and in six decimals, so the
        // size read back can be compared for equality.
        if (kind == 4) f.over.set_size(*rc::gen::inRange(1, 1296) + 0.5);
      });
      from = cut;
    }
    const doc::Document d;
    const std::string out = tagged_text(d, s);
    // Without the cast, a byte of 0x80 or more would be negative where char is signed and would
    // pass the comparison.
    for (char c : out) RC_ASSERT(static_cast<unsigned char>(c) < 0x80);
    const Imported back = import(bytes_of(out));
    RC_ASSERT(back.story.text() == s.text());
    // Formats compared byte by byte, but for the line feeds, whose format no file carries.
    const auto formats = [](const doc::Story& story) {
      // One format per byte makes the comparison independent of where each story happens to split
      // its runs.
      std::vector<doc::CharFormat> out;
      const std::string t = story.text();
      std::size_t at = 0;
      for (const doc::CharRun& run : story.runs())
        for (std::size_t i = 0; i < run.len; ++i, ++at) out.push_back(t[at] == '\n' ? doc::CharFormat{} : run.format);
      return out;
    };
    RC_ASSERT(formats(back.story) == formats(s));
    for (std::size_t p = 0; p < s.para_count(); ++p) RC_ASSERT(back.story.para_format(p).style == s.para_format(p).style);
    // An empty list means that the reader kept every formatting tag the writer put out.
    RC_ASSERT(back.warnings.empty());
  });
}

// The text made is at most four bytes per byte read, whatever the file holds.
TEST(TaggedImport, OutputBoundedByTheInput) {
  const std::string hostile[] = {std::string(5000, '<'), std::string(5000, '\\'), "<0x1F600>" + std::string(4000, 'x'),
                                 std::string(3000, '\n') + "<ParaStyle:A>" + std::string(3000, '\n')};
  for (const std::string& h : hostile) {
    const Imported got = import(bytes_of(h));
    EXPECT_LE(got.story.len(), 4 * h.size());
    EXPECT_EQ(got.story.check(), std::nullopt);
  }
  // Paragraphs: one per line end read once a style tag was seen.
  EXPECT_EQ(import(bytes_of(std::string(3000, '\n') + "<ParaStyle:A>" + std::string(3000, '\n'))).story.para_count(), 3001U);
}

}  // namespace
}  // namespace vt::textimport::tagged
