// Stories written as plain text and RTF: marks, tables, deleted and hidden text, variables, the
// resolved formats RTF carries, and its escaping.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "doc/condition.h"
#include "doc/document.h"
#include "doc/story_marks.h"
#include "doc/table_grid.h"
#include "textimport/export/export.h"

namespace vt::textimport::export_ {
namespace {

using namespace std::literals;

doc::Story story_of(std::string_view text) {
  return doc::Story::with_text(doc::StoryId{1}, doc::MarkedText{text}, doc::ParaFormat{});
}

/// "A" and "B" around a 2 × 2 table whose second cell holds two paragraphs and a line break.
doc::Story with_table() {
  doc::Story s = story_of("A\nB");
  doc::Table t = doc::Table::from_strings(7, {{"a", "b1\nb2"}, {"c\u2028c", "d"}}, doc::ParaFormat{}, doc::CharFormat{}, 100.0);
  // Offset 2 lies past "A" and its line feed, so the table comes in front of "B".
  EXPECT_TRUE(s.insert_table(2, std::move(t)));
  return s;
}

TEST(PlainTextExport, ParagraphsBreaksMarksAndTables) {
  const doc::Document d;
  EXPECT_EQ(plain_text(d, story_of("A\nB")), "A\r\nB");
  EXPECT_EQ(plain_text(d, story_of("x\u2028y")), "x\ny");
  // Three of the marks are written as "#" and the four between the bars as nothing; the tab and
  // the character above U+FFFF pass through unchanged.
  EXPECT_EQ(plain_text(d, story_of("p\uE000 \uE007 \uE008|\uE002\uE004\uE013\uE0FF|\t\U0001F600")), "p# # #||\t\U0001F600");
  EXPECT_EQ(plain_text(d, with_table()), "A\r\na\tb1 b2\r\nc c\td\r\nB");
  // A table mark whose paragraph holds no table writes nothing.
  EXPECT_EQ(plain_text(d, story_of("a\uE009b")), "ab");
}

TEST(PlainTextExport, DeletedHiddenAndVariables) {
  doc::Document d;
  d.conditions = {doc::Condition{.name = "Off", .color = {}, .visible = false}};
  doc::Story s = story_of("keep gone hide");
  // The range takes in the space after "gone", and the next one covers "hide", so only "keep "
  // with its own space is left.
  s.format_chars(5, 10, [](doc::CharFormat& f) { f.over.set_change(doc::ChangeMark::deleted); });
  s.format_chars(10, 14, [](doc::CharFormat& f) { f.over.set_conditions({"Off"}); });
  EXPECT_EQ(plain_text(d, s), "keep ");
  EXPECT_EQ(rtf(d, s).find("gone"), std::string::npos);
  EXPECT_EQ(rtf(d, s).find("hide"), std::string::npos);
  // A variable is written as the value it shows, never as its private-use character.
  const std::optional<std::string> value = d.variable_value(0, std::nullopt);
  // The value is dereferenced below, so the test has to stop here when there is none.
  ASSERT_TRUE(value && !value->empty());
  const std::string var = "a\uE100b";
  EXPECT_EQ(plain_text(d, story_of(var)), "a" + *value + "b");
  // U+E100 is 57600, and 57600 - 65536 = -7936 is how the escape would show it.
  EXPECT_EQ(rtf(d, story_of(var)).find("\\u-7936?"), std::string::npos);
}

TEST(RtfExport, ExactDocuments) {
  const doc::Document d;
  doc::Story s = story_of("Hi");
  s.format_chars(0, 2, [](doc::CharFormat& f) {
    f.over.set_font_family("Book Face");
    f.over.set_size(12.0);
  });
  // The font table lists only the face the text uses, and "\fs24" is 12 points counted in halves.
  EXPECT_EQ(rtf(d, s),
            "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl{\\f0\\fnil Book Face;}}\n"
            "\\pard\\ql\\li0\\ri0\\fi0\\sb0\\sa0{\\plain\\f0\\fs24 Hi}\\par\n}");
  // An empty paragraph writes its own font and size; a centred one with indents in twentieths.
  doc::Story two = story_of("\n{x}");
  doc::ParaFormat centred;
  centred.para.set_align(doc::Align::center);
  centred.para.set_left_indent(3.6);
  centred.para.set_first_line_indent(-1.04);
  centred.para.set_space_after(0.5);
  centred.chars.set_font_family("A{B}");
  centred.chars.set_size(10.25);
  two.set_para_format(1, centred);
  // Lengths are in twentieths of a point, rounded: 3.6 gives 72, -1.04 gives -20.8 and so -21, 0.5
  // gives 10. The size is in half points, so 10.25 gives 20.5 and is written as 21. Braces are
  // escaped in the font name as well as in the text.
  EXPECT_EQ(rtf(d, two),
            "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl{\\f0\\fnil Source Serif 4;}{\\f1\\fnil A\\{B\\};}}\n"
            "\\pard\\ql\\li0\\ri0\\fi0\\sb0\\sa0\\plain\\f0\\fs24 \\par\n"
            "\\pard\\qc\\li72\\ri0\\fi-21\\sb0\\sa10{\\plain\\f1\\fs21 \\{x\\}}\\par\n}");
}

// Weight and slant are taken from words in the face name whatever their case: "BLACK" and
// "Semibold" count as bold, "Medium" does not, and "Oblique" counts as italic. A numerator
// position writes no control word.
TEST(RtfExport, RunAttributesFromTheResolvedFormat) {
  const struct {
    std::string_view face;
    doc::Position position;
    bool underline, strike;
    std::string_view words;
  } cases[] = {
      {"Semibold Italic", doc::Position::normal, false, false, "\\b\\i"},
      {"Oblique", doc::Position::superscript, false, false, "\\i\\super"},
      {"Medium", doc::Position::ot_subscript, true, true, "\\ul\\strike\\sub"},
      {"BLACK", doc::Position::ot_numerator, false, false, "\\b"},
      {"Heavy Oblique", doc::Position::ot_superscript, false, false, "\\b\\i\\super"},
  };
  const doc::Document d;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    doc::Story s = story_of("x");
    s.format_chars(0, 1, [&](doc::CharFormat& f) {
      f.over.set_font_style(std::string(c.face));
      f.over.set_position(c.position);
      if (c.underline) f.over.set_underline(true);
      if (c.strike) f.over.set_strikethrough(true);
    });
    // The match runs from the opening brace to the closing one, so an extra or misplaced control
    // word fails the case.
    EXPECT_NE(rtf(d, s).find("{\\plain\\f0\\fs24" + std::string(c.words) + " x}"), std::string::npos) << rtf(d, s);
  }
}

TEST(RtfExport, EscapingAndTables) {
  const struct {
    std::string_view in, out;
  } cases[] = {{"{}\\", "\\{\\}\\\\"},      {"\u00e9", "\\u233?"},         {"\u20ac", "\\u8364?"},
               {"\uFFFD", "\\u-3?"},         {"\U0001F600", "\\u-10179?\\u-8704?"},
               {"a\tb\u2028c", "a\\tab b\\line c"}, {"\x01~", "\x01~"}};
  for (const auto& c : cases) {
    std::string out;
    rtf_escape(c.in, out);
    EXPECT_EQ(out, c.out) << c.in;
  }
  const doc::Document d;
  const std::string r = rtf(d, with_table());
  // Unlike plain text, the rows stay in one paragraph with "\line" between them; the space after a
  // control word ends the word and is not text.
  EXPECT_NE(r.find(" a\\tab b1 b2\\line c c\\tab d}"), std::string::npos) << r;
}

}  // namespace
}  // namespace vt::textimport::export_
