#include "compose/layout_line.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "compose/bidi.h"
#include "compose/justify.h"
#include "compose/line_metrics.h"
#include "compose/tests/test_fonts.h"
#include "compose/tests/unicode_data.h"
#include "doc/para_attrs.h"

namespace vt::compose {
namespace {

using shape::Glyph;

constexpr double k_size = 10;

// One glyph of DejaVu Sans at 10 points, its own text position `pos`.
Glyph g(char32_t ch, double advance, std::uint64_t pos = 0) {
  Glyph x;
  x.face = testing::dejavu_sans();
  x.font_scale = x.font_scale_v = k_size / x.face->units_per_em();
  x.ch = x.source_ch = x.display_ch = ch;
  x.glyph = x.face->glyph_for(ch);
  x.advance = advance;
  x.size = k_size;
  x.space_width = x.spacing_unit = 3;
  x.text_start = pos;
  x.text_len = 1;
  x.break_class = ch == U' ' ? 1 : 0;
  return x;
}

// Words of 5-point letters separated by single spaces ("ab cd" → a b ␠ c d).
std::vector<Glyph> words(std::string_view text, double letter = 5) {
  std::vector<Glyph> out;
  for (std::size_t i = 0; i < text.size(); ++i) out.push_back(g(char32_t(text[i]), text[i] == ' ' ? 3 : letter, i));
  return out;
}

struct Setting {
  doc::ParaProps para;
  breaker::Spacing spacing;
  LineInput in;
  Setting(double x1 = 100) {
    in.x0 = 0;
    in.x1 = x1;
    in.para = &para;
    in.spacing = &spacing;
  }
  Line run(std::span<const Glyph> glyphs, const Annotators& a = {}) {
    in.glyphs = glyphs;
    spacing = justify::spacing_for(para, doc::OpticalMargin{}, k_size);
    Line line;
    last = layout_line(in, a, line);
    return line;
  }
  LineResult last;
};

// The glyphs these cases lay out have no offsets from their pen positions.
double right_end(const Line& line) {
  double end = -1e9;
  for (const PlacedGlyph& p : line.glyphs) end = std::fmax(end, p.x + p.advance);
  return end;
}

TEST(LayoutTabs, AdvancesAndStops) {
  using doc::TabAlign;
  struct Case {
    const char* name;
    double before;  // advance of the glyph before the tab
    std::vector<doc::TabStop> stops;
    double left_indent;
    double after;  // advance of each of the glyphs after the tab
    const char* text_after;
    double advance;
    bool blocks;
  };
  const std::vector<Case> cases{
      {"no stops, just under a multiple of 36", 35.995, {}, 0, 5, "ab", 0.005, false},
      {"no stops, on a multiple of 36", 36, {}, 0, 5, "ab", 36, false},
      {"no stops, just past a multiple of 36", 36.005, {}, 0, 5, "ab", 35.995, false},
      {"no stops, from 10", 10, {}, 0, 5, "ab", 26, false},
      {"hanging indent without stops", 0, {}, 20, 5, "ab", 20, false},
      {"hanging indent before a stop", 0, {{50, TabAlign::left, "", ""}}, 20, 5, "ab", 20, false},
      {"stop within 0.01 of the pen is passed", 49.995, {{50, TabAlign::left, "", ""}}, 0, 5, "ab", 22.005, false},
      {"left stop", 10, {{50, TabAlign::left, "", ""}}, 0, 5, "ab", 40, false},
      {"right stop with text 30 wide", 10, {{100, TabAlign::right, "", ""}}, 0, 10, "abc", 60, true},
      {"center stop", 10, {{100, TabAlign::center, "", ""}}, 0, 10, "abc", 75, true},
      {"character stop on the first '.'", 10, {{100, TabAlign::character, "", "."}}, 0, 10, "12.5.", 70, true},
      {"character stop on '5'", 10, {{100, TabAlign::character, "", "5"}}, 0, 10, "12.5", 60, true},
      {"text wider than the room to a right stop", 10, {{30, TabAlign::right, "", ""}}, 0, 10, "abc", 0, true},
  };
  for (const Case& c : cases) {
    doc::ParaProps p;
    p.tabs = c.stops;
    p.left_indent = c.left_indent;
    std::vector<Glyph> line{g(U'x', c.before), g(U'\t', 0)};
    for (const char* s = c.text_after; *s; ++s) line.push_back(g(char32_t(*s), c.after));
    const TabLayout t = layout_tabs(line, p, 0, 1000);
    EXPECT_NEAR(line[1].advance, c.advance, 1e-9) << c.name;
    EXPECT_EQ(t.blocks_justification, c.blocks) << c.name;
    EXPECT_EQ(t.after_last_tab, 2u) << c.name;
    EXPECT_TRUE(t.leaders.empty()) << c.name;
  }
}

TEST(LayoutTabs, LeadersAndRightIndentTab) {
  doc::ParaProps p;
  p.tabs = {{40, doc::TabAlign::left, ".", ""}, {150, doc::TabAlign::left, "-", ""}, {300, doc::TabAlign::left, "=", ""}};
  std::vector<Glyph> line{g(U'a', 10), g(U'\t', 0), g(U'b', 10), g(0xE006, 0), g(U'c', 20), g(U'd', 10)};
  const TabLayout t = layout_tabs(line, p, 0, 200);
  EXPECT_DOUBLE_EQ(line[1].advance, 30);
  // The rest of the line (30) ends at the right edge: 200 − 50 − 30.
  EXPECT_DOUBLE_EQ(line[3].advance, 120);
  // The right-indent tab takes the leader of the rightmost stop inside the line.
  EXPECT_EQ(t.leaders, (std::vector<TabLeader>{{1, "."}, {3, "-"}}));
  EXPECT_TRUE(t.blocks_justification);
  EXPECT_EQ(t.after_last_tab, 4u);

  // A right-indent tab never goes backwards.
  std::vector<Glyph> full{g(U'a', 150), g(0xE006, 0), g(U'b', 80)};
  (void)layout_tabs(full, p, 0, 200);
  EXPECT_EQ(full[1].advance, 0);
}

TEST(LayoutLine, LeaderCopiesAlignedToTheLineEdge) {
  // A "." exactly 3 points wide in a tab from 10 to 40.
  Setting s(200);
  s.para.tabs = {{40, doc::TabAlign::left, ".", ""}};
  std::vector<Glyph> glyphs{g(U'a', 10, 0), g(U'\t', 0, 1), g(U'b', 5, 2)};
  const fonts::FaceRef face = testing::dejavu_sans();
  glyphs[1].font_scale = 3.0 / face->advance(face->glyph_for(U'.'));
  const Line line = s.run(glyphs);
  std::vector<double> starts;
  for (const PlacedGlyph& p : line.glyphs)
    if (p.ch == U'\t' && p.inked) {
      starts.push_back(p.x);
      EXPECT_LE(p.x + p.advance, 40.01);
      EXPECT_EQ(p.line_offset, 1u);
      EXPECT_EQ(p.text_len, 0u);
      EXPECT_EQ(p.glyph, face->glyph_for(U'.'));
    }
  std::vector<double> expected;
  for (double x = 12; x <= 36; x += 3) expected.push_back(x);
  ASSERT_EQ(starts.size(), expected.size());
  for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i], expected[i], 1e-9);
}

TEST(LayoutLine, LeaderCopiesAreBounded) {
  const fonts::FaceRef face = testing::dejavu_sans();
  struct Case {
    double width;  // of the leader
    double tab;    // the tab's stop
    std::size_t copies;
  };
  // 0.05-point dots: 1998 fit in 99.9 points; 200 points would take 4000 but stop at 2000. A tenth
  // copy ending 0.005 past the stop still counts, one 0.02 past it not. Leaders of 0.01 point or
  // less, or wider than the tab, make none.
  for (const Case c : {Case{0.05, 99.9, 1998}, Case{0.05, 200, 2000}, Case{5.0005, 50, 10}, Case{5.002, 50, 9},
                       Case{0.009, 50, 0}, Case{60, 50, 0}}) {
    Setting s(400);
    s.para.tabs = {{c.tab, doc::TabAlign::left, ".", ""}};
    std::vector<Glyph> glyphs{g(U'\t', 0, 0), g(U'b', 5, 1)};
    glyphs[0].font_scale = c.width / face->advance(face->glyph_for(U'.'));
    const Line line = s.run(glyphs);
    std::size_t n = 0;
    for (const PlacedGlyph& p : line.glyphs) n += p.ch == U'\t' && p.inked;
    EXPECT_EQ(n, c.copies) << c.width << " over " << c.tab;
  }
}

TEST(LayoutLine, AlignmentAndLastLines) {
  using doc::Align;
  struct Case {
    const char* name;
    Align align;
    bool last;
    bool left_page;
    double offset;  // of the first glyph
    bool justified;
  };
  // "aa bb": 23 points in 100.
  const std::vector<Case> cases{
      {"left", Align::left, false, false, 0, false},
      {"center", Align::center, false, false, 38.5, false},
      {"right", Align::right, false, false, 77, false},
      {"fully justified, not last", Align::fully_justified, false, false, 0, true},
      {"fully justified, last line", Align::fully_justified, true, false, 0, true},
      {"left justified, last line flush left", Align::left_justified, true, false, 0, false},
      {"center justified, last line centred", Align::center_justified, true, false, 38.5, false},
      {"right justified, last line flush right", Align::right_justified, true, false, 77, false},
      {"towards the spine on a left page", Align::towards_spine, false, true, 77, false},
      {"towards the spine on a right page", Align::towards_spine, false, false, 0, false},
      {"away from the spine on a left page", Align::away_from_spine, false, true, 0, false},
      {"away from the spine on a right page", Align::away_from_spine, false, false, 77, false},
  };
  for (const Case& c : cases) {
    Setting s;
    s.para.align = c.align;
    s.para.word_space_max = 100;  // room for all the slack in the one space
    s.in.last_line = c.last;
    s.in.left_page = c.left_page;
    const Line line = s.run(words("aa bb"));
    ASSERT_EQ(line.glyphs.size(), 5u) << c.name;
    EXPECT_NEAR(line.glyphs[0].x, c.offset, 1e-9) << c.name;
    EXPECT_EQ(s.last.justified, c.justified) << c.name;
    // Justified lines fill the measure; the others keep their natural width.
    EXPECT_NEAR(right_end(line), c.justified ? 100 : c.offset + 23, 1e-9) << c.name;
  }
}

TEST(LayoutLine, OverfullLinesAreNeverShiftedLeft) {
  for (doc::Align a : {doc::Align::center, doc::Align::right, doc::Align::right_justified}) {
    Setting s(20);
    s.para.align = a;
    s.in.last_line = true;
    const Line line = s.run(words("aaaa bbbb"));
    EXPECT_EQ(line.glyphs[0].x, 0);
  }
}

TEST(LayoutLine, TabsLimitJustification) {
  // A left tab: only the glyphs after it take the slack. A right tab: the line is not justified.
  Setting left(200);
  left.para.align = doc::Align::left_justified;
  left.para.word_space_max = 100;
  left.para.tabs = {{50, doc::TabAlign::left, "", ""}};
  std::vector<Glyph> glyphs = words("a b\tc d");
  const Line l = left.run(glyphs);
  EXPECT_TRUE(left.last.justified);
  EXPECT_DOUBLE_EQ(l.glyphs[2].x, 8);  // "b" keeps its place before the tab
  EXPECT_DOUBLE_EQ(l.glyphs[4].x, 50);  // "c" stands at the stop
  EXPECT_NEAR(right_end(l), 200, 1e-9);

  Setting right(200);
  right.para.align = doc::Align::left_justified;
  right.para.tabs = {{150, doc::TabAlign::right, "", ""}};
  const Line r = right.run(glyphs);
  EXPECT_FALSE(right.last.justified);
  EXPECT_NEAR(right_end(r), 150, 1e-9);
}

TEST(LayoutLine, SingleWordJustification) {
  using doc::Align;
  struct Case {
    Align single;
    double first_x;
    double last_end;
  };
  // "abcd" is 20 points in 100: slack 80.
  for (const Case c : {Case{Align::left, 0, 20}, Case{Align::center, 40, 60}, Case{Align::right, 80, 100},
                       Case{Align::fully_justified, 0, 100}}) {
    Setting s;
    s.para.align = Align::fully_justified;
    s.para.single_word_justify = c.single;
    const Line line = s.run(words("abcd"));
    EXPECT_NEAR(line.glyphs[0].x, c.first_x, 1e-9) << int(c.single);
    EXPECT_NEAR(right_end(line), c.last_end, 1e-9) << int(c.single);
  }
  // With a tab the lead goes into the tab's width.
  Setting s(200);
  s.para.align = Align::fully_justified;
  s.para.single_word_justify = Align::right;
  s.para.tabs = {{50, doc::TabAlign::left, "", ""}};
  const Line line = s.run(words("a\tbcd"));
  EXPECT_EQ(line.glyphs[0].x, 0);
  EXPECT_NEAR(right_end(line), 200, 1e-9);
  EXPECT_NEAR(line.glyphs[2].x, 185, 1e-9);
}

RC_GTEST_PROP(LayoutLineProperty, JustifiedLineWithCapacityFillsItsWidth, ()) {
  const auto n_words = *rc::gen::inRange<std::size_t>(2, 12);
  std::vector<Glyph> line;
  std::uint64_t pos = 0;
  for (std::size_t w = 0; w < n_words; ++w) {
    if (w > 0) line.push_back(g(U' ', 3, pos++));
    const auto letters = *rc::gen::inRange<std::size_t>(1, 8);
    for (std::size_t k = 0; k < letters; ++k)
      line.push_back(g(U'a', *rc::gen::inRange<int>(1, 200) / 20.0, pos++));
  }
  double natural = 0;
  for (const Glyph& x : line) natural += x.advance;
  Setting s;
  s.para.align = *rc::gen::element(doc::Align::left_justified, doc::Align::fully_justified,
                                   doc::Align::center_justified, doc::Align::right_justified);
  s.para.letter_space_min = -0.05;
  s.para.letter_space_max = 0.1;
  s.para.glyph_scale_min = 0.97;
  s.para.glyph_scale_max = 1.03;
  s.in.left_indent = *rc::gen::inRange<int>(0, 40) / 4.0;
  // Stretching always fills (what no capacity takes goes to the word spaces); shrinking only as far
  // as the word spaces alone allow.
  const double shrink_room = 0.2 * 3 * double(n_words - 1);
  const double fraction = *rc::gen::inRange<int>(-1000, 1000) / 1000.0;
  const double slack = fraction < 0 ? fraction * shrink_room : fraction * 50;
  s.in.x1 = s.in.left_indent + natural + slack;
  const Line out = s.run(line);
  RC_ASSERT(s.last.justified);
  RC_ASSERT(std::fabs(right_end(out) - s.in.x1) < 1e-6);
}


// ---- Display order ----

// Every one-line paragraph of Debian's BidiCharacterTest.txt, laid out twice: from the file's own
// levels, and from the levels the paragraph's analysis resolves (ICU). The placed glyphs must come
// out in the file's visual order with its levels' direction. Characters the algorithm removes
// (levels "x") get no glyph, as they get none from shaping.
TEST(LayoutLineBidi, VisualOrderOfTheReferenceTests) {
  std::size_t checked = 0, failed = 0, resolved_apart = 0;
  for (const testdata::BidiCase& c : testdata::bidi_character_tests()) {
    const std::string& row = c.row;
    const std::vector<char32_t>& cps = c.cps;
    const int level = c.level;
    const std::vector<std::string>& lv = c.levels;
    ASSERT_EQ(lv.size(), cps.size()) << row;
    std::string text;
    std::vector<std::uint64_t> offset;
    for (unsigned long cp : cps) {
      offset.push_back(text.size());
      base::utf8::encode(char32_t(cp), text);
    }
    std::vector<Glyph> glyphs;
    std::map<std::uint64_t, int> want;
    std::vector<std::uint8_t> reference(text.size(), std::uint8_t(level));
    for (std::size_t i = 0; i < cps.size(); ++i) {
      if (lv[i] == "x") continue;
      Glyph x = g(char32_t(cps[i]), 1, offset[i]);
      x.bidi_start = offset[i];
      x.bidi_end = i + 1 < cps.size() ? offset[i + 1] : text.size();
      glyphs.push_back(x);
      want[offset[i]] = std::stoi(lv[i]);
      for (std::uint64_t b = x.bidi_start; b < x.bidi_end; ++b) reference[b] = std::uint8_t(want[offset[i]]);
    }
    std::vector<std::uint64_t> expected;
    for (const std::size_t v : c.order) expected.push_back(offset[v]);
    const std::vector<std::uint8_t> resolved = bidi::levels(text, level == 1);
    auto matches = [&](std::span<const std::uint8_t> levels) {
      Setting s(1000);
      s.para.direction = level == 1 ? doc::TextDirection::right_to_left : doc::TextDirection::left_to_right;
      s.in.bidi_text = text;
      s.in.levels = levels;
      const Line line = s.run(glyphs);
      std::vector<std::uint64_t> got;
      bool flags = true;
      for (const PlacedGlyph& p : line.glyphs) {
        got.push_back(line.text_start(p));
        flags = flags && p.rtl == ((want[line.text_start(p)] & 1) != 0);
      }
      return got == expected && flags;
    };
    ++checked;
    if (!matches(reference)) {
      if (++failed <= 10) ADD_FAILURE() << "from the file's levels: " << row;
    }
    if (!matches(resolved)) {
      // Then the analysis must have resolved some character's level otherwise than the file.
      bool apart = false;
      for (const auto& [at, l] : want) apart = apart || resolved[at] != l;
      ++resolved_apart;
      if (!apart && ++failed <= 10) ADD_FAILURE() << "from the resolved levels: " << row;
    }
  }
  EXPECT_EQ(failed, 0u);
  EXPECT_GT(checked, 90000u);
  // ICU 72 resolves a few paragraphs with embeddings and overrides around brackets otherwise.
  EXPECT_LT(resolved_apart, 50u);
  std::printf("%zu paragraphs; %zu resolved apart from the file by the analysis\n", checked, resolved_apart);
}

// White space at the end of a line takes the paragraph's level before runs are reversed, even
// where the paragraph's levels put it inside a right-to-left run.
TEST(LayoutLineBidi, TrailingWhiteSpaceTakesTheParagraphLevel) {
  const std::string text = "\u05D0\u05D1 \u05D2\u05D3";  // alef bet, space, gimel dalet
  const std::vector<std::uint8_t> levels = bidi::levels(text, false);
  ASSERT_EQ(levels[4], 1);  // the space between Hebrew letters resolves to their level
  std::vector<Glyph> line{g(0x05D0, 4, 0), g(0x05D1, 4, 2), g(U' ', 3, 4)};
  for (Glyph& x : line) x.bidi_start = x.text_start, x.bidi_end = x.text_start + (x.ch == U' ' ? 1 : 2);
  std::vector<bool> odd;
  EXPECT_EQ(visual_clusters(line, text, levels, 0, odd), (std::vector<std::size_t>{1, 0, 2}));
  EXPECT_EQ(odd, (std::vector<bool>{true, true, false}));
  // In a right-to-left paragraph the space stays at level 1 and goes to the left end.
  EXPECT_EQ(visual_clusters(line, text, bidi::levels(text, true), 1, odd), (std::vector<std::size_t>{2, 1, 0}));
}

// The glyphs laid out as a line of a right-to-left paragraph of `text`, each glyph's bidi range
// `bytes` long from its text position.
Line right_to_left_line(const std::string& text, std::vector<Glyph> glyphs, std::size_t bytes) {
  for (Glyph& x : glyphs) x.bidi_start = x.text_start, x.bidi_end = x.text_start + bytes;
  const std::vector<std::uint8_t> levels = bidi::levels(text, true);
  Setting s;
  s.para.direction = doc::TextDirection::right_to_left;
  s.in.bidi_text = text;
  s.in.levels = levels;
  return s.run(glyphs);
}

// A line reads the levels of its own glyphs only, however long its paragraph: its display order
// is found from them alone. Words "abc " repeated, then a Hebrew word at the paragraph's end.
TEST(LayoutLineBidi, ALineReadsOnlyItsOwnLevels) {
  auto paragraph = [](std::size_t words) {
    std::string text;
    for (std::size_t i = 0; i < words; ++i) text += "abc ";
    return text + "\u05D0\u05D1";
  };
  auto line_of = [](const std::string& text, std::size_t from, std::size_t to) {
    std::vector<Glyph> line;
    for (std::size_t pos = from; pos < to;) {
      const std::size_t len = static_cast<unsigned char>(text[pos]) < 0x80 ? 1 : 2;
      const char32_t ch = len == 1 ? char32_t(text[pos]) : char32_t(0x05D0 + (pos - (text.size() - 4)) / 2);
      line.push_back(g(ch, 5, pos));
      line.back().bidi_start = pos;
      line.back().bidi_end = pos + len;
      pos += len;
    }
    return line;
  };
  std::vector<std::size_t> first_reads;
  for (const std::size_t words : {3u, 3000u}) {
    SCOPED_TRACE(words);
    const std::string text = paragraph(words);
    const std::vector<std::uint8_t> levels = bidi::levels(text, false);
    Setting s(1e6);
    s.in.bidi_text = text;
    s.in.levels = levels;
    // The first line, "abc abc abc": logical order, each level read once.
    const std::vector<Glyph> first = line_of(text, 0, 11);
    const Line a = s.run(first);
    first_reads.push_back(s.last.levels_read);
    EXPECT_EQ(s.last.levels_read, first.size());
    for (std::size_t i = 0; i < a.glyphs.size(); ++i) {
      EXPECT_EQ(a.glyphs[i].x, 5.0 * double(i));
      EXPECT_FALSE(a.glyphs[i].rtl);
    }
    // The last line, "abc" and the Hebrew word: reordered, still from its own levels.
    const std::vector<Glyph> last = line_of(text, text.size() - 8, text.size());
    const Line b = s.run(last);
    EXPECT_LE(s.last.levels_read, 2 * last.size());
    ASSERT_EQ(b.glyphs.size(), last.size());
    EXPECT_EQ(b.glyphs[4].ch, 0x05D1u);
    EXPECT_EQ(b.glyphs[5].ch, 0x05D0u);
    EXPECT_TRUE(b.glyphs[5].rtl);
  }
  EXPECT_EQ(first_reads[0], first_reads[1]);
}

// In a right-to-left paragraph, white space at a line's end goes to the left end by the line rule
// even on a line, and in a paragraph, with no right-to-left letter.
TEST(LayoutLineBidi, TrailingWhiteSpaceOfALeftToRightLineInARightToLeftParagraph) {
  const std::string text = "ab cd";
  const std::vector<std::uint8_t> levels = bidi::levels(text, true);
  for (std::uint8_t l : levels) ASSERT_EQ(l % 2, 0);
  const Line out = right_to_left_line(text, {g(U'a', 5, 0), g(U'b', 5, 1), g(U' ', 3, 2)}, 1);
  ASSERT_EQ(out.glyphs.size(), 3u);
  EXPECT_EQ(out.glyphs[0].ch, U' ');
  EXPECT_EQ(out.glyphs[1].ch, U'a');
  EXPECT_EQ(out.glyphs[2].ch, U'b');
  EXPECT_EQ(out.glyphs[1].x, 3);
  // The space stands on the paragraph's level, the letters on an even one.
  EXPECT_TRUE(out.glyphs[0].rtl);
  EXPECT_FALSE(out.glyphs[1].rtl);
  EXPECT_FALSE(out.glyphs[2].rtl);
}

TEST(LayoutLineBidi, ClustersMoveWhole) {
  // Two glyphs of one cluster (a base and its mark) keep their order and offsets when reversed.
  const std::string text = "\u05D0\u05B8\u05D1";
  std::vector<Glyph> glyphs{g(0x05D0, 6, 0), g(0x05B8, 0, 0), g(0x05D1, 5, 4)};
  glyphs[1].x_offset = -4;
  glyphs[1].text_len = 0;
  const Line line = right_to_left_line(text, glyphs, 2);
  ASSERT_EQ(line.glyphs.size(), 3u);
  EXPECT_EQ(line.glyphs[0].ch, 0x05D1u);
  EXPECT_EQ(line.glyphs[0].x, 0);
  EXPECT_EQ(line.glyphs[1].ch, 0x05D0u);
  EXPECT_EQ(line.glyphs[1].x, 5);
  EXPECT_EQ(line.glyphs[2].ch, 0x05B8u);
  EXPECT_EQ(line.glyphs[2].x, 11 - 4);
  for (const PlacedGlyph& p : line.glyphs) EXPECT_TRUE(p.rtl);
}

// ---- Kashidas ----

fonts::FaceRef naskh() {
  static const fonts::FaceRef face = testing::load_face("/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf");
  return face;
}

Glyph arabic(char32_t ch, std::uint64_t pos, fonts::FaceRef face = naskh()) {
  Glyph x = g(ch, 6, pos);
  x.face = face;
  x.font_scale = x.font_scale_v = k_size / face->units_per_em();
  x.glyph = face->glyph_for(ch);
  x.allow_kashidas = true;
  return x;
}

std::vector<Glyph> arabic_line(std::u32string_view text, fonts::FaceRef face = naskh()) {
  std::vector<Glyph> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i] == U' ' ? g(U' ', 3, i) : arabic(text[i], i, face));
  }
  return out;
}

// Joining types of the Arabic block from Debian's ArabicShaping.txt.
std::map<char32_t, char> joining_types() {
  std::ifstream in("/usr/share/unicode/ArabicShaping.txt");
  EXPECT_TRUE(in.good()) << "install unicode-data";
  std::map<char32_t, char> out;
  std::string row;
  while (std::getline(in, row)) {
    if (row.empty() || row[0] == '#') continue;
    const std::vector<std::string> f = testdata::fields(row, ';');
    if (f.size() < 3) continue;
    const char32_t cp = char32_t(std::stoul(f[0], nullptr, 16));
    const auto t = f[2].find_first_not_of(' ');
    if (cp >= 0x0620 && cp <= 0x06FF && t != std::string::npos) out[cp] = f[2][t];
  }
  return out;
}

TEST(Kashida, PairsAgreeWithTheJoiningTypes) {
  const std::map<char32_t, char> types = joining_types();
  std::vector<char32_t> letters;
  for (const auto& [cp, t] : types)
    if (t == 'D' || t == 'R' || t == 'L') letters.push_back(cp);
  ASSERT_GT(letters.size(), 100u);
  ASSERT_NE(naskh()->glyph_for(0x0640), 0u);
  std::size_t points = 0;
  for (char32_t a : letters)
    for (char32_t b : letters) {
      const bool lam_alef = a == 0x0644 && (b == 0x0622 || b == 0x0623 || b == 0x0625 || b == 0x0627);
      const char ta = types.at(a), tb = types.at(b);
      const bool expected = (ta == 'D' || ta == 'L') && (tb == 'D' || tb == 'R') && !lam_alef;
      const std::vector<Glyph> line{arabic(a, 0), arabic(b, 2)};
      const std::vector<std::size_t> got = kashida_points(line, 0);
      EXPECT_EQ(got, expected ? std::vector<std::size_t>{0} : std::vector<std::size_t>{})
          << std::hex << std::uint32_t(a) << " " << std::uint32_t(b);
      points += got.size();
    }
  EXPECT_GT(points, 1000u);
}

TEST(Kashida, OnePointPerWord) {
  struct Case {
    const char* name;
    std::u32string text;
    std::size_t from;
    std::vector<std::size_t> points;
  };
  const std::vector<Case> cases{
      {"the last candidate of a word", U"\u0628\u064A\u062A", 0, {1}},
      {"after seen, not replaced by a later other", U"\u0633\u0628\u062A", 0, {0}},
      {"after seen, replaced by a later sheen", U"\u0633\u0634\u062A", 0, {1}},
      {"other, then sad", U"\u0628\u0635\u062A", 0, {1}},
      {"one per word", U"\u0628\u064A\u062A \u0628\u062A", 0, {1, 4}},
      {"lam before alef is no point", U"\u0628\u0644\u0627", 0, {0}},
      {"only after the last tab", U"\u0628\u064A\u062A \u0628\u062A", 3, {4}},
      {"a word without joining letters", U"\u062F\u0627\u0631", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(kashida_points(arabic_line(c.text), c.from), c.points) << c.name;

  std::vector<Glyph> refused = arabic_line(U"\u0628\u062A");
  refused[1].allow_kashidas = false;
  EXPECT_TRUE(kashida_points(refused, 0).empty());
  std::vector<Glyph> mixed = arabic_line(U"\u0628\u062A");
  mixed[1].face = testing::dejavu_sans();
  EXPECT_TRUE(kashida_points(mixed, 0).empty());
  const fonts::FaceRef cjk = testing::noto_sans_cjk_jp();
  ASSERT_EQ(cjk->glyph_for(0x0640), 0u);
  EXPECT_TRUE(kashida_points(arabic_line(U"\u0628\u062A", cjk), 0).empty());
}

TEST(Kashida, PlacedInTheGapTheyFill) {
  // Two words of 3 × 6 points and a space: 39 in 60, slack 21. Each point takes up to 15 (1.5 × 10),
  // so both get 10.5 and nothing is left for the space.
  Setting s(60);
  s.para.align = doc::Align::fully_justified;
  s.para.word_space_max = 1;
  const Line line = s.run(arabic_line(U"\u0628\u064A\u062A \u0628\u064A\u062A"));
  ASSERT_EQ(line.glyphs.size(), 9u);
  for (std::size_t k = 7; k < 9; ++k) {
    const PlacedGlyph& t = line.glyphs[k];
    EXPECT_EQ(t.ch, 0x0640u);
    EXPECT_EQ(t.glyph, naskh()->glyph_for(0x0640));
    EXPECT_NEAR(t.advance, 10.9, 1e-9);
    EXPECT_NEAR(t.scale_x * naskh()->advance(t.glyph), 10.9, 1e-9);
  }
  // The first word's point is glyph 1: its room starts at 6, the glyph after the 10.5 gap.
  EXPECT_NEAR(line.glyphs[7].x, 6 - 0.2, 1e-9);
  EXPECT_NEAR(line.glyphs[1].x, 16.5, 1e-9);
  EXPECT_NEAR(line.glyphs[1].advance, 6, 1e-9);
  EXPECT_NEAR(line.glyphs[3].advance, 3, 1e-9);
  EXPECT_NEAR(line.glyphs[8].x, 6 + 10.5 + 6 + 6 + 3 + 6 - 0.2, 1e-9);
  EXPECT_NEAR(right_end(line), 60, 1e-9);

  // "DefaultJustification" and `kashidas` off leave the slack to the word space.
  for (int which = 0; which < 2; ++which) {
    Setting off(60);
    off.para.align = doc::Align::fully_justified;
    if (which == 0) off.para.kashidas = false;
    else off.para.arabic_justification = "DefaultJustification";
    const Line plain = off.run(arabic_line(U"\u0628\u064A\u062A \u0628\u064A\u062A"));
    EXPECT_EQ(plain.glyphs.size(), 7u);
    EXPECT_NEAR(plain.glyphs[3].advance, 24, 1e-9);
  }
}

// ---- The rest of the line ----

TEST(LayoutLine, VisibilityHyphenAndRatio) {
  Setting s(200);
  std::vector<Glyph> glyphs;
  const std::vector<std::pair<char32_t, bool>> chars{
      {U'a', true},   {U'\t', false},  {U'\n', false},  {0x2028, false}, {0xE002, false}, {0xE005, false},
      {0xE009, false}, {0x00AD, false}, {0x2060, false}, {U' ', true},    {0x00A0, true},  {U'b', true}};
  for (std::size_t i = 0; i < chars.size(); ++i) glyphs.push_back(g(chars[i].first, chars[i].first == U'\t' ? 0 : 4, i));
  glyphs[9].advance = 6;   // a word space twice its width
  glyphs[10].advance = 3;  // a no-break space at its width
  s.in.hyphenated = true;
  const Line line = s.run(glyphs);
  ASSERT_EQ(line.glyphs.size(), chars.size() + 1);
  for (std::size_t i = 0; i < chars.size(); ++i) EXPECT_EQ(line.glyphs[i].inked, chars[i].second) << i;
  const PlacedGlyph& hyphen = line.glyphs.back();
  EXPECT_EQ(hyphen.ch, U'-');
  EXPECT_EQ(hyphen.line_offset, chars.size());
  EXPECT_EQ(hyphen.text_len, 0u);
  EXPECT_TRUE(hyphen.inked);
  EXPECT_GT(hyphen.advance, 0);
  EXPECT_DOUBLE_EQ(line.word_spacing, 1.5);
  EXPECT_EQ(line.hj_level, 2);  // 1.5 over 1.33: under 1.25 times the maximum
}

TEST(LayoutLine, ListLabelAlignment) {
  struct Case {
    bool right;
    bool has_tab;
    double label_x;  // of the first label glyph
    double text_x;   // of the first text glyph
  };
  // A label of two 4-point glyphs at a left indent of 30, then a tab to 50 or not.
  for (const Case c : {Case{true, false, 22, 30}, Case{false, false, 26, 34}, Case{true, true, 22, 50},
                       Case{false, true, 26, 50}}) {
    Setting s(200);
    s.para.left_indent = 30;
    s.para.tabs = {{50, doc::TabAlign::left, "", ""}};
    s.in.left_indent = 30;
    s.in.first_line = true;
    std::vector<Glyph> glyphs{g(U'1', 4, 0), g(U'.', 4, 0)};
    for (Glyph& x : glyphs) x.list_label = true, x.text_len = 0;
    if (c.has_tab) glyphs.push_back(g(U'\t', 0, 0)), glyphs.back().list_label = true;
    glyphs.push_back(g(U'x', 5, 0));
    s.in.label = LabelLayout{2, true, c.right, c.has_tab};
    const Line line = s.run(glyphs);
    EXPECT_DOUBLE_EQ(line.glyphs[0].x, c.label_x);
    EXPECT_DOUBLE_EQ(line.glyphs.back().x, c.text_x);
    EXPECT_DOUBLE_EQ(line.end_x, c.text_x + 5);
  }
}

TEST(LayoutLine, DropCapBlockAndGlyphs) {
  dropcap::DropCap dc;
  dc.glyphs = {g(U'D', 20, 0), g(U' ', 4, 1)};
  dc.end = 2;
  dc.width = 20;
  dc.bearing = 1.5;
  dc.baseline_offset = 12;
  dc.cap_height = 25;
  for (bool rtl : {false, true}) {
    Setting s(200);
    s.para.left_indent = 10;
    s.para.right_indent = 5;
    if (rtl) s.para.direction = doc::TextDirection::right_to_left;
    s.in.left_indent = rtl ? 10 : 10 + 24;
    s.in.right_indent = rtl ? 5 + 24 : 5;
    s.in.first_line = true;
    s.in.drop_cap = &dc;
    Line line;
    line.baseline = 100;
    line.ascent = 8;
    line.descent = 3;
    const std::vector<Glyph> text = words("ab");
    s.in.glyphs = text;
    s.spacing = justify::spacing_for(s.para, doc::OpticalMargin{}, k_size);
    (void)layout_line(s.in, {}, line);
    ASSERT_TRUE(line.drop_cap.has_value());
    const double left = rtl ? 200 - 5 - 20 : 10 - 1.5;
    EXPECT_EQ(line.drop_cap->box, (geom::Rect{left, 100 + 12 - 25, left + 20, 100 + 12 + 3})) << rtl;
    EXPECT_EQ(line.drop_cap->end, 2u);
    EXPECT_EQ(line.drop_cap->baseline, 112);
    ASSERT_EQ(line.glyphs.size(), 4u);
    EXPECT_EQ(line.glyphs[0].ch, U'D');
    EXPECT_DOUBLE_EQ(line.glyphs[0].x, left);
    EXPECT_DOUBLE_EQ(line.glyphs[1].x, rtl ? left - 4 : left + 20);
    EXPECT_EQ(line.glyphs[0].y, 12);
    EXPECT_EQ(line.glyphs[0].rtl, rtl);
    EXPECT_DOUBLE_EQ(line.glyphs[2].x, rtl ? 10 : 10 + 24);  // the cap takes its room from the indent
  }
}

TEST(LayoutLine, TrailingSpacesWarichuAndMarks) {
  Setting s(100);
  std::vector<Glyph> trailing{g(U' ', 3, 2), g(0x2003, 10, 3)};
  s.in.trailing = trailing;
  std::vector<std::string> calls;
  Annotators a;
  a.warichu = [&](std::vector<PlacedGlyph>& glyphs, std::vector<double>&) {
    calls.push_back("warichu " + std::to_string(glyphs.size()));
    return 7.0;
  };
  a.ruby = [&](std::vector<PlacedGlyph>& glyphs, std::span<const double>, std::uint64_t) {
    calls.push_back("ruby " + std::to_string(glyphs.size()));
  };
  a.kenten = [&](std::vector<PlacedGlyph>& glyphs) {
    calls.push_back("kenten " + std::to_string(glyphs.size()));
    glyphs.push_back({});
  };
  const Line line = s.run(words("ab"), a);
  // Warichu sees the line's own glyphs; the spaces follow the content it widened; marks come last.
  EXPECT_EQ(calls, (std::vector<std::string>{"warichu 2", "ruby 4", "kenten 4"}));
  ASSERT_EQ(line.glyphs.size(), 5u);
  EXPECT_DOUBLE_EQ(line.end_x, 17);
  EXPECT_DOUBLE_EQ(line.glyphs[2].x, 17);
  EXPECT_DOUBLE_EQ(line.glyphs[3].x, 20);
  EXPECT_DOUBLE_EQ(s.last.content_width, 17);

  // Not in a right-to-left paragraph.
  Setting r(100);
  r.para.direction = doc::TextDirection::right_to_left;
  r.in.trailing = trailing;
  EXPECT_EQ(r.run(words("ab")).glyphs.size(), 2u);
}

TEST(LayoutLine, HangingPunctuationWidensTheMeasure) {
  // A justified line ending in "." with optical margins: the full stop hangs past x1.
  Setting s(50);
  s.para.align = doc::Align::left_justified;
  s.para.optical_margin = true;
  s.para.word_space_max = 100;
  const std::vector<Glyph> glyphs = words("ab cd.");
  s.spacing = justify::spacing_for(s.para, doc::OpticalMargin{}, k_size);
  const double hang = breaker::hang_right(glyphs.back(), s.spacing);
  ASSERT_GT(hang, 0);
  const Line line = s.run(glyphs);
  EXPECT_NEAR(right_end(line), 50 + hang, 1e-9);
}


TEST(LayoutLine, CjkEdgesAndAlignment) {
  const fonts::FaceRef cjk = testing::noto_sans_cjk_jp();
  auto kanji = [&](double size, std::uint64_t pos) {
    Glyph x = g(0x6F22, size, pos);
    x.face = cjk;
    x.size = size;
    x.font_scale = x.font_scale_v = size / cjk->units_per_em();
    x.glyph = cjk->glyph_for(0x6F22);
    x.character_alignment = doc::CharacterAlignment::em_center;
    return x;
  };
  // The larger glyph second: the reference is chosen by size, not place.
  std::vector<Glyph> glyphs{kanji(10, 0), kanji(20, 3)};
  glyphs[0].start_extra = 2;
  Setting s(200);
  const Line line = s.run(glyphs);
  ASSERT_EQ(line.glyphs.size(), 2u);
  const double shift = cjk_alignment_shift(glyphs[0], glyphs[1]);
  ASSERT_GT(std::fabs(shift), 0.5);
  EXPECT_DOUBLE_EQ(line.glyphs[0].y, -shift);
  EXPECT_DOUBLE_EQ(line.glyphs[1].y, 0);
  // The line-start space: its width in the advance, the glyph after it.
  EXPECT_DOUBLE_EQ(line.glyphs[0].x, 2);
  EXPECT_DOUBLE_EQ(line.glyphs[0].advance, 12);
}

TEST(LayoutLine, JapaneseSpacingBeforeWordSpacing) {
  // "ab cd" in 22: one point too long. "b" may give 2 of its own; push-out-only never shrinks by it.
  for (const char* type : {"KinsokuPushInFirst", "KinsokuPushOutOnly"}) {
    Setting s(22);
    s.para.align = doc::Align::left_justified;
    s.para.kinsoku_type = type;
    std::vector<Glyph> glyphs = words("ab cd");
    glyphs[1].own_shrink = 2;
    const Line line = s.run(glyphs);
    const bool push_out_only = std::string(type) == "KinsokuPushOutOnly";
    EXPECT_NEAR(line.glyphs[1].advance, push_out_only ? 5 : 4, 1e-9) << type;
    EXPECT_NEAR(line.glyphs[2].advance, push_out_only ? 3 - 0.6 : 3, 1e-9) << type;
  }
}

TEST(LayoutLine, HangingCharactersAtTheLineEnd) {
  using doc::KinsokuHang;
  struct Case {
    KinsokuHang hang;
    double x1;
    double end;  // where the justified line ends
  };
  // "ab cd、" is 33 points; the ideographic comma (10) may hang. Regular hanging hangs only as far as
  // the line is too long; forced hanging always.
  for (const Case c : {Case{KinsokuHang::none, 40, 40}, Case{KinsokuHang::regular, 40, 40},
                       Case{KinsokuHang::regular, 30, 33}, Case{KinsokuHang::force, 40, 50}}) {
    Setting s(c.x1);
    s.para.align = doc::Align::left_justified;
    s.para.word_space_max = 100;
    s.para.kinsoku_hang = c.hang;
    std::vector<Glyph> glyphs = words("ab cd");
    glyphs.push_back(g(0x3001, 10, 5));
    glyphs.back().hang = 10;
    const Line line = s.run(glyphs);
    EXPECT_NEAR(right_end(line), c.end, 1e-9) << int(c.hang) << " in " << c.x1;
  }
}

TEST(LayoutLine, OverfullWordShrinksExceptOnTheLastLine) {
  for (bool last : {false, true}) {
    Setting s(18);
    s.para.align = doc::Align::fully_justified;
    s.para.glyph_scale_min = 0.8;
    s.in.last_line = last;
    const Line line = s.run(words("abcd"));
    EXPECT_NEAR(right_end(line), last ? 20 : 18, 1e-9) << last;
  }
}


TEST(LayoutLine, EmptyLine) {
  // An empty paragraph's line: nothing placed, nothing divided by its zero glyphs.
  for (doc::Align a : {doc::Align::fully_justified, doc::Align::center}) {
    Setting s(100);
    s.para.align = a;
    s.in.left_indent = 10;
    s.in.last_line = true;
    const Line line = s.run({});
    EXPECT_TRUE(line.glyphs.empty());
    EXPECT_EQ(line.word_spacing, 1);
    EXPECT_EQ(line.end_x, a == doc::Align::center ? 55 : 10);
  }
}

}  // namespace
}  // namespace vt::compose
