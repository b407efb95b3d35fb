// The RTF importer: text and paragraphs, escapes, skipped destinations, attribute scopes, and the
// bounds it keeps on what a file can make it do.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "doc/mark_records.h"
#include "doc/story_marks.h"
#include "textimport/import.h"
#include "textimport/rtf.h"

namespace vt::textimport::rtf {
namespace {

using namespace std::literals;

// Goes by the view's length and not by a terminator, so zero bytes in a case are passed on.
std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// Each case read through here also has its story's consistency checked, whatever the test itself
// compares.
Imported read(std::string_view rtf) {
  auto got = import(bytes_of(rtf));
  EXPECT_TRUE(got) << rtf;
  // A function that returns a value can't use ASSERT, so a refused file is recorded above and
  // gives an empty result.
  if (!got) return {};
  EXPECT_EQ(got->story.check(), std::nullopt) << rtf;
  return std::move(*got);
}

std::string text_of(std::string_view rtf) { return read(rtf).story.text(); }

// Each run as "[style]text", the style spelt from the attributes the reader sets.
std::string styled(std::string_view rtf) {
  const doc::Story story = read(rtf).story;
  const std::string text = story.text();
  std::string out;
  std::size_t at = 0;
  for (const doc::CharRun& run : story.runs()) {
    std::string tags;
    // Only what the run itself overrides is spelt, not what its named style would bring.
    const doc::CharAttrs& a = run.format.over;
    if (const auto style = a.get<doc::CharAttr::font_style>()) tags += *style;
    if (a.get<doc::CharAttr::underline>()) tags += "+U";
    if (a.get<doc::CharAttr::strikethrough>()) tags += "+S";
    // to_string writes six decimals, and the first four characters are kept: 12 gives "12.0", 0.5
    // gives "0.50" and 1296 gives "1296".
    if (const auto size = a.get<doc::CharAttr::size>()) tags += "@" + std::to_string(*size).substr(0, 4);
    out += "[" + tags + "]" + text.substr(at, run.len);
    at += run.len;
  }
  return out;
}

TEST(RtfImport, TextAndEscapes) {
  struct Case {
    std::string_view rtf;
    std::string_view text;
  };
  for (const Case c : {
           Case{"{\\rtf1 Hello\\par World}", "Hello\nWorld"},
           Case{"{\\rtf1 Hello\\par}", "Hello"},
           Case{"{\\rtf1 a\\\nb\\\rc}", "a\nb\nc"},
           Case{"{\\rtf1 a\r\nb}", "ab"},
           Case{"{\\rtf1 caf\\'e9}", "caf\u00e9"},
           Case{"{\\rtf1 \\'80\\'8d\\'81\\'9f\\'ff}", "\u20ac\u008d\u0081\u0178\u00ff"},
           Case{"{\\rtf1 \\'e x}", " x"},
           Case{"{\\rtf1 \\u8364?}", "\u20ac"},
           Case{"{\\rtf1 \\uc0\\u8364?}", "\u20ac?"},
           Case{"{\\rtf1 \\uc2\\u8364 ab c}", "\u20ac c"},
           Case{"{\\rtf1 \\uc2\\u8364\\'e9\\'e8z}", "\u20acz"},
           Case{"{\\rtf1 \\uc1\\u8364\\'3fz}", "\u20acz"},
           Case{"{\\rtf1 \\uc1\\u8364\\par z}", "\u20acz"},
           Case{"{\\rtf1 \\uc2{\\uc0\\u8364?}\\u8364ab.}", "\u20ac?\u20ac."},
           Case{"{\\rtf1 \\u-10179?\\u-8704?}", "\U0001F600"},
           Case{"{\\rtf1 \\u-10179?x}", "x"},
           Case{"{\\rtf1 \\u65536?\\u-32769?z}", "z"},
           Case{"{\\rtf1 \\u \\uc x}", "x"},
           Case{"{\\rtf1 \\uc9223372036854775807\\u65 abc}", "A"},
           Case{"{\\rtf1 \\uc9223372036854775808\\u65 abc}", "Abc"},
           Case{"{\\rtf1 a\\-b\\_c\\~d\\\\\\{\\}\\*e}", "a\u00adb\u2011c\u00a0d\\{}e"},
           Case{"{\\rtf1 a\\tab b\\line c\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}",
                "a\tb\u2028c\u2014\u2013\u2022\u2018\u2019\u201c\u201d"},
           Case{"{\\rtf1 a\\page b}", "a\uE004\nb"},
           Case{"{\\rtf1 a\\column\\par b\\page}", "a\uE002\nb\uE004\n"},
           Case{"  {\\rtf1 x}", "  x"},
           Case{"{\\rtf1 a}}} b", "a b"},
           Case{"{\\rtf1 a\\sect b\\cell c\\bfoo d}", "a\nb\tcd"},
           Case{"{\\rtf1 a\\", "a"},
           // Bytes outside escapes are Windows-1252 too.
           Case{"{\\rtf1 caf\xe9 \x80\x8d}", "caf\u00e9 \u20ac\u008d"},
       }) {
    EXPECT_EQ(text_of(c.rtf), c.text) << c.rtf;
  }
}

TEST(RtfImport, RefusesWithoutTheSignature) {
  // The signature is case-sensitive and must be whole. A letter or a byte order mark before it is
  // refused, though leading spaces are accepted, as a case above shows.
  for (std::string_view bad : {"", "{\\RTF1 x}", "x{\\rtf1 y}", "{\\rt", "\xEF\xBB\xBF{\\rtf1}"}) {
    auto got = import(bytes_of(bad));
    ASSERT_FALSE(got) << bad;
    EXPECT_EQ(got.error().text(), "can't read the file: not an RTF file");
  }
}

TEST(RtfImport, SkippedDestinationsAndThePictureWarning) {
  struct Case {
    std::string_view rtf;
    std::string_view text;
    bool picture_warning;
  };
  // Of a field, the instruction is skipped and the result is kept. A picture is noticed even
  // inside a destination that is skipped, as in the last case.
  for (const Case c : {
           Case{"{\\rtf1{\\fonttbl{\\f0 Times;}}{\\colortbl;\\red0;}{\\stylesheet{\\s1 Body;}}x}", "x", false},
           Case{"{\\rtf1{\\*\\generator Writer;}{\\*\\unknown {\\b y}}x}", "x", false},
           Case{"{\\rtf1 a{\\header h}{\\footer f}{\\info{\\title t}}b}", "ab", false},
           Case{"{\\rtf1 a{\\header h{\\footnote n}}b}", "ab", false},
           Case{"{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK}{\\fldrslt shown}}b}", "ashownb", false},
           Case{"{\\rtf1 a{\\*\\shppict{\\pict\\pngblip 89504e}}{\\pict 00}{\\nonshppict{\\*\\x{\\pict 1}}}b}", "ab", true},
           Case{"{\\rtf1 {\\*\\x {\\pict 0}} c}", " c", true},
       }) {
    const Imported got = read(c.rtf);
    EXPECT_EQ(got.story.text(), c.text) << c.rtf;
    // The whole list is compared, so the case with three pictures also shows that the warning is
    // given once.
    EXPECT_EQ(got.warnings, c.picture_warning ? std::vector<std::string>{std::string(k_picture_warning)}
                                              : std::vector<std::string>{})
        << c.rtf;
  }
}

TEST(RtfImport, TableRowsAreParagraphsWithTheirCellsApartByTabs) {
  struct Case {
    std::string_view rtf;
    std::string_view text;
  };
  // A tab stands between cells and not after the last one: "a\cell b\cell\row" is "a", a tab, "b"
  // and a paragraph end. An empty first cell therefore leaves a line that starts with the tab, and
  // a \par within a cell still ends a paragraph.
  for (const Case c : {
           Case{"{\\rtf1 \\trowd\\cellx1000\\cellx2000 \\intbl a\\cell b\\cell\\row after\\par}", "a\tb\nafter"},
           // Two rows, the row's definitions between them, an empty cell, a cell of two paragraphs.
           Case{"{\\rtf1 \\trowd\\cellx1\\pard\\intbl r1c1\\cell r1c2\\cell\\row"
                "\\trowd\\cellx1\\pard\\intbl\\cell x\\par y\\cell\\row\\pard z\\par}",
                "r1c1\tr1c2\n\tx\ny\nz"},
           // A nested table's cells and rows end as the outer ones do.
           Case{"{\\rtf1 \\intbl a\\nestcell b\\nestcell{\\*\\nesttableprops\\nestrow}\\cell\\row}", "a\tb"},
       }) {
    EXPECT_EQ(text_of(c.rtf), c.text) << c.rtf;
  }
}

TEST(RtfImport, FootnotesBecomeTheStorysNotes) {
  // The first note has its number, two paragraphs and a page break; the second is an endnote,
  // which leaves a warning but no mark; the third holds a note inside a note.
  const Imported got =
      read("{\\rtf1 Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} The {\\b note}\\par two\\page.}"
           " goes on{\\footnote\\ftnalt An endnote.}.\\par Next{\\footnote{\\footnote inner} outer}}");
  // The mark is taken from the document model, so the expected text follows whatever bytes stand
  // for a footnote there.
  const std::string mark(doc::mark_bytes(doc::MarkKind::footnote));
  EXPECT_EQ(got.story.text(), "Text" + mark + " goes on.\nNext" + mark);
  // Guards the indexing below.
  ASSERT_EQ(got.story.notes.size(), 2U);
  EXPECT_EQ(got.story.notes[0]->text.text(), "The note\ntwo.") << "the number's space and the page break dropped";
  // Offset 5 lies inside "note", which starts at 4 after "The ", so the bold of the inner group
  // must have reached the note's own text.
  const doc::CharAttrs& bold = got.story.notes[0]->text.format_after(5).over;
  ASSERT_NE(bold.get<doc::CharAttr::font_style>(), nullptr);
  EXPECT_EQ(*bold.get<doc::CharAttr::font_style>(), "Bold");
  EXPECT_EQ(got.story.notes[1]->text.text(), "outer") << "a note within a note is left out";
  EXPECT_EQ(got.warnings, std::vector<std::string>{"Endnotes were not imported."});
  // A file that ends within its note keeps the note.
  EXPECT_EQ(read("{\\rtf1 a{\\footnote cut").story.notes.size(), 1U);
}

TEST(RtfImport, AtMostTheNoteLimitOfFootnotes) {
  // Runs at the limit and one past it. Both keep the same number of notes, and only the second
  // warns, once.
  for (const std::size_t count : {k_max_notes, k_max_notes + 1}) {
    std::string rtf = "{\\rtf1 ";
    for (std::size_t i = 0; i < count; ++i) rtf += "x{\\footnote n}";
    rtf += "}";
    const Imported got = read(rtf);
    EXPECT_EQ(got.story.notes.size(), k_max_notes) << count;
    EXPECT_EQ(got.warnings.size(), count > k_max_notes ? 1U : 0U) << count;
  }
}

TEST(RtfImport, ListLabelsInSymbolFontsBecomeTheirBullets) {
  struct Case {
    std::string_view rtf;
    std::string_view text;
  };
  for (const Case c : {
           Case{"{\\rtf1 {\\listtext\\'b7\\tab}One\\par}", "\u2022\tOne"},
           Case{"{\\rtf1 {\\listtext\\f2\\u61623\\'b7\\tab}One}", "\u2022\tOne"},
           Case{"{\\rtf1 {\\listtext{\\f3\\u61607 ?}\\tab}A{\\pntext\\u61656 ?\\tab}B{\\listtext\\u61558 ?}C}",
                "\u25aa\tA\u27a2\tB\u2756C"},
           Case{"{\\rtf1 {\\listtext 1.\\tab}One}", "1.\tOne"},
           // Outside a label the characters are what the file says.
           Case{"{\\rtf1 a\\'b7b\\u61623 ?}", "a\u00b7b\uf0b7"},
       }) {
    EXPECT_EQ(text_of(c.rtf), c.text) << c.rtf;
  }
}

TEST(RtfImport, AttributesFollowTheirGroups) {
  struct Case {
    std::string_view rtf;
    std::string_view runs;
  };
  // Closing a group brings back the attributes from before it, so q is bold, struck and underlined
  // again after \plain cleared them for p alone. \fs counts half points: 24 is 12 points, and 2592
  // is 1296, the largest taken. A size of 0, one above 2592 or a missing number leaves the run
  // without a size of its own.
  for (const Case c : {
           Case{"{\\rtf1 {\\b bold} plain}", "[Bold]bold[] plain"},
           Case{"{\\rtf1 \\b\\i x}", "[Bold Italic]x"},
           Case{"{\\rtf1 \\b x\\b0 y\\i z\\i0\\b1 w}", "[Bold]x[]y[Italic]z[Bold]w"},
           Case{"{\\rtf1 \\fs24 x}", "[@12.0]x"},
           Case{"{\\rtf1 \\fs0 a\\fs3000 b\\fs2592 c\\fs2593 d\\fs1 e}", "[]ab[@1296]c[]d[@0.50]e"},
           Case{"{\\rtf1 \\fs24 x\\fs y}", "[@12.0]x[]y"},
           Case{"{\\rtf1 \\ul u\\ulnone n\\ul1 v\\ul0 w}", "[+U]u[]n[+U]v[]w"},
           Case{"{\\rtf1 \\strike s{\\b\\ul t{\\plain p}q}r}", "[+S]s[Bold+U+S]t[]p[Bold+U+S]q[+S]r"},
           Case{"{\\rtf1 {\\b a{\\i b{\\b0 c}d}e}f}", "[Bold]a[Bold Italic]b[Italic]c[Bold Italic]d[Bold]e[]f"},
           Case{"{\\rtf1 \\b x}} y", "[Bold]x y"},
       }) {
    EXPECT_EQ(styled(c.rtf), c.runs) << c.rtf;
  }
  // Builds the state by hand to see the format itself, which the spelling used above does not show
  // in full: the style name is "[None]", the size is in points here, and a font that was not set
  // stays unset.
  State s;
  s.bold = true;
  s.size = 9;
  const doc::CharFormat f = s.format();
  EXPECT_EQ(f.style, "[None]");
  // Both are dereferenced next, so the test stops if either is missing.
  ASSERT_TRUE(f.over.get<doc::CharAttr::font_style>() && f.over.get<doc::CharAttr::size>());
  EXPECT_EQ(*f.over.get<doc::CharAttr::font_style>(), "Bold");
  EXPECT_EQ(*f.over.get<doc::CharAttr::size>(), 9.0);
  EXPECT_FALSE(f.over.get<doc::CharAttr::font_family>());
}

TEST(RtfImport, NoStoryMarkComesFromTheFile) {
  // A table or footnote mark with no record behind it; a variable; an anchor given raw as UTF-8
  // bytes, which are Windows-1252 here. Only the breaks the reader makes stay.
  for (std::string_view rtf : {"{\\rtf1 a\\u57354?b}", "{\\rtf1 a\\u57353?\\u57600?\\u57855?b}"}) {
    const Imported got = read(rtf);
    EXPECT_EQ(got.story.text(), "ab") << rtf;
  }
  // 57344 is U+E000, the first of the block, and is dropped; 57856 is U+E200, just past it, and is
  // kept.
  EXPECT_EQ(text_of("{\\rtf1 a\\u57344?\\u57856?b}"), "a\uE200b") << "the block ends at U+E1FF";
}

TEST(RtfImport, BinaryDataIsSkippedWhole) {
  struct Case {
    std::string_view rtf;
    std::string_view text;
  };
  for (const Case c : {
           Case{"{\\rtf1 a{\\*\\blob\\bin5 }{x\\}b}c}"sv, "ac"},
           Case{"{\\rtf1 a\\bin3 {{{b}"sv, "ab"},
           Case{"{\\rtf1 a\\bin4 {{{b}"sv, "a"},
           Case{"{\\rtf1 a\\bin2 \x00\x01" "b}"sv, "ab"},
           Case{"{\\rtf1 a\\bin999999999999 xyz"sv, "a"},
           Case{"{\\rtf1 a\\bin99999999999999999999 xyz}"sv, "axyz"},
           Case{"{\\rtf1 \\u8364\\bin3 abcd}"sv, "\u20acd"},
       }) {
    // PrintToString escapes the bytes that would not print.
    EXPECT_EQ(text_of(c.rtf), c.text) << testing::PrintToString(std::string(c.rtf));
  }
}

TEST(RtfImport, GroupsPastTheDepthLimitAreCountedAndSkipped) {
  // The loops start at 1 since the outermost group is already one level: nested(3) is "{\rtf1
  // a{{deep}}b}".
  const auto nested = [](std::size_t depth) {
    // The outermost group is depth 1.
    std::string s = "{\\rtf1 a";
    for (std::size_t i = 1; i < depth; ++i) s += "{";
    s += "deep";
    for (std::size_t i = 1; i < depth; ++i) s += "}";
    return s + "b}";
  };
  const Imported at_limit = read(nested(k_max_depth));
  EXPECT_EQ(at_limit.story.text(), "adeepb");
  EXPECT_TRUE(at_limit.warnings.empty());
  const Imported past = read(nested(k_max_depth + 1));
  EXPECT_EQ(past.story.text(), "ab") << "closing the counted groups returns to the held ones";
  EXPECT_EQ(past.warnings, std::vector<std::string>{std::string(k_depth_warning)});
  // Both halves go past the limit, so the single warning shows it is not repeated for each
  // excursion.
  const Imported far = read(nested(2000) + nested(1500));
  EXPECT_EQ(far.story.text(), "abab") << "text after the outermost group's close is still read";
  EXPECT_EQ(far.warnings.size(), 1u);
  // Attributes of held groups survive a skipped excursion below them.
  std::string bold = "{\\rtf1 ";
  // With the outermost group this opens k_max_depth groups, so \b is set in the deepest one still
  // held and {\i hidden} is one too deep. Its text and its italic must both vanish, y must still
  // be bold, and z, back in the outermost group, plain.
  for (std::size_t i = 1; i < k_max_depth; ++i) bold += "{";
  bold += "\\b x{\\i hidden}y";
  for (std::size_t i = 1; i < k_max_depth; ++i) bold += "}";
  bold += "z}";
  EXPECT_EQ(styled(bold), "[Bold]xy[]z");
}

TEST(RtfImport, KeepsAtMostFourBytesPerByteRead) {
  // The densest growths: a raw Windows-1252 byte (one byte, three kept) and "\page" (five bytes,
  // a break and its paragraph end).
  for (const std::size_t n : {std::size_t{1}, std::size_t{4096}}) {
    std::string raw = "{\\rtf1 " + std::string(n, '\x80');
    // Byte 80 is the euro sign in Windows-1252, which takes three bytes in UTF-8.
    EXPECT_EQ(text_of(raw).size(), 3 * n);
    std::string pages = "{\\rtf1 ";
    for (std::size_t i = 0; i < n; ++i) pages += "\\page";
    const std::string text = text_of(pages);
    // The break mark U+E004 takes three bytes and the newline one, so five bytes read give four
    // kept. The size is exact at both counts, so the growth stays linear.
    EXPECT_EQ(text.size(), 4 * n);
    EXPECT_LE(text.size(), 4 * pages.size());
  }
}

}  // namespace
}  // namespace vt::textimport::rtf
