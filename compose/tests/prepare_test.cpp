/*
 * Checks how a paragraph is prepared before its lines are placed, first through separate rule
 * functions and then through whole calls of prepare. The rule tests run tables of cases covering
 * drop cap range, choice of breaker, nested line ranges, measure, list tab and line widths. The
 * paragraph tests build a story in Fixture, edit it, add frames if needed, then prepare paragraphs
 * in text order. One carry and one notes object pass from call to call, so list and note numbers
 * depend on that order. The last tests compare a paragraph prepared in part with the same one
 * prepared whole, and check the index bound.
 */
#include "compose/prepare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/fault.h"
#include "base/utf8.h"
#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/frame_record.h"
#include "compose/notes.h"
#include "compose/tests/paragraph.h"
#include "compose/tests/test_fonts.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/story_marks.h"
#include "doc/styles.h"
#include "fonts/db.h"

namespace vt::compose::prep {
namespace {

// [SECTION] The rules preparation applies, apart

TEST(PrepareDropCap, EndCoversAtMost150CharactersAndWholeClusters) {
  // lines and chars count lines and characters, but end counts bytes. The letter "e" is one byte
  // and its combining accent two, so a cap of one character ends at 3.
  struct Case {
    std::string_view name;
    std::string text;
    std::uint32_t lines;
    std::uint32_t chars;
    bool vertical;
    std::size_t end;  // from the paragraph start (100)
  };
  // Each letter is one byte, so in the cases with this text the byte end equals the number of
  // characters covered: 200 asked for gives 150, and 149 gives 149.
  const std::string long_text(300, 'x');
  const Case cases[] = {
      {"one character", "Hello", 3, 1, false, 1},
      {"a combining mark stays with its letter", "e\xCC\x81tude", 2, 1, false, 3},
      {"200 characters cover 150", long_text, 2, 200, false, 150},
      {"150 characters", long_text, 2, 150, false, 150},
      {"149 characters", long_text, 2, 149, false, 149},
      {"more characters than the text without its line feeds", "ab\n", 2, 5, false, 2},
      {"no lines: no drop cap", "Hello", 0, 2, false, 0},
      {"no characters: no drop cap", "Hello", 2, 0, false, 0},
      {"vertical frames have none", "Hello", 2, 2, true, 0},
  };
  // The paragraph starts at 100 rather than 0, so a result counted from the paragraph instead of
  // the story would fail. Where there is no drop cap the end equals the start, an empty range at
  // 100.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::ParaProps p;
    p.drop_cap_lines = c.lines;
    p.drop_cap_chars = c.chars;
    EXPECT_EQ(drop_cap_range_end(c.text, 100, p, c.vertical), 100 + c.end);
  }
}

// The glyph limit includes 4000 itself. A tab or a single-line composer gives first fit, and
// balancing takes effect only when the text is not justified.
TEST(PrepareBreaker, ChoiceByComposerTabsAndSize) {
  struct Case {
    std::string_view name;
    std::size_t glyphs;
    bool tab;
    doc::Composer composer;
    bool balance;
    bool justified;
    BreakerKind kind;
  };
  const Case cases[] = {
      {"4000 glyphs: optimum fit", 4000, false, doc::Composer::paragraph, false, false, BreakerKind::optimum},
      {"4001 glyphs: first fit", 4001, false, doc::Composer::paragraph, false, false, BreakerKind::greedy},
      {"a tab: first fit", 20, true, doc::Composer::paragraph, false, false, BreakerKind::greedy},
      {"single-line composer", 20, false, doc::Composer::single_line, false, false, BreakerKind::greedy},
      {"Japanese single-line composer", 20, false, doc::Composer::japanese_single_line, false, false,
       BreakerKind::greedy},
      {"Japanese composer", 20, false, doc::Composer::japanese, false, false, BreakerKind::optimum},
      {"balanced ragged", 20, false, doc::Composer::paragraph, true, false, BreakerKind::balanced},
      {"balanced but justified", 20, false, doc::Composer::paragraph, true, true, BreakerKind::optimum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The glyphs are left at their defaults, since the choice depends on how many there are and on
    // whether one is a tab.
    std::vector<shape::Glyph> glyphs(c.glyphs);
    if (c.tab) glyphs[3].ch = U'\t';
    doc::ParaProps p;
    p.composer = c.composer;
    p.balance_ragged = c.balance;
    // Justification reaches the breaker through the spacing and not through the paragraph's
    // properties, so both are set for each case. With balance and justified both true, optimum fit
    // wins.
    breaker::Spacing s;
    s.justified = c.justified;
    EXPECT_EQ(breaker_for(glyphs, p, s), c.kind);
  }
}

TEST(PrepareNestedLines, RangesFollowTheLines) {
  // Five lines of four glyphs, text offsets 10 + glyph index.
  std::vector<shape::Glyph> glyphs(20);
  // The first glyph is at offset 10 but the paragraph is said to start at 5. The gap shows that
  // the first range begins at the paragraph's start and not at its first glyph.
  for (std::size_t i = 0; i < glyphs.size(); ++i) glyphs[i].text_start = 10 + i;
  std::vector<breaker::Break> lines;
  // Line l holds glyphs 4l up to 4l + 4, so its text ends at offset 14 + 4l. Two lines for "A"
  // thus end at 18, and one more for "B" at 22.
  for (std::size_t l = 0; l < 5; ++l) lines.push_back({4 * l, 4 * l + 4, 4 * l + 4, false, l == 4});
  using R = std::vector<overlay::Overlay>;
  struct Case {
    std::string_view name;
    std::vector<doc::NestedLineStyle> entries;
    R ranges;
  };
  // A range that reaches the fifth line ends at 40, the paragraph's end, and not at 30 where the
  // last glyph's text stops. Unstyled entries still use up lines: two of them move "B" to the
  // third line, 18 to 22.
  const Case cases[] = {
      {"first line from the paragraph start", {{"A", 1}}, R{{{5, 14}, "A"}}},
      {"entries in sequence", {{"A", 2}, {"B", 1}}, R{{{5, 18}, "A"}, {{18, 22}, "B"}}},
      {"[None] and empty names take their lines but give no range", {{"[None]", 1}, {"", 1}, {"B", 1}},
       R{{{18, 22}, "B"}}},
      {"to the paragraph end at the last line", {{"A", 1}, {"B", 4}}, R{{{5, 14}, "A"}, {{14, 40}, "B"}}},
      {"past the last line", {{"A", 9}, {"B", 1}}, R{{{5, 40}, "A"}}},
      {"a count of 0 ends the walk", {{"A", 1}, {"B", 0}, {"C", 1}}, R{{{5, 14}, "A"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nested_line_ranges(c.entries, lines, glyphs, 5, 40), c.ranges);
  }
  // Without lines there is nothing to count against, so even a valid entry gives no range.
  EXPECT_TRUE(nested_line_ranges(std::vector<doc::NestedLineStyle>{{"A", 1}}, {}, glyphs, 5, 40).empty());
}

TEST(PrepareMeasure, ColumnSpanAndSplit) {
  // Three columns, each 100 wide with gaps of 20. A span takes in the gaps between its columns, so
  // two columns measure 220 and three 340.
  const std::vector<geom::Rect> cols = {{0, 0, 100, 500}, {120, 0, 220, 500}, {240, 0, 340, 500}};
  struct Case {
    std::string_view name;
    doc::SpanColumns span;
    double inside;
    double outside;
    std::size_t column;
    geom::Rect measure;
  };
  // A split measure is the first of the equal parts. Split 2 with gutters 10 inside and 5 outside
  // gives (100 - 2 × 5 - 10) / 2 = 40, starting at 5. With 64 parts, 63 inside gutters of 10
  // exceed the column, so the width is held at 1.
  const Case cases[] = {
      {"the cursor's column", doc::SpanColumns::single(), 0, 0, 1, cols[1]},
      {"past the last column: the last", doc::SpanColumns::single(), 0, 0, 9, cols[2]},
      {"span 2", doc::SpanColumns::span(2), 0, 0, 0, {0, 0, 220, 500}},
      {"span 0: all", doc::SpanColumns::span(0), 0, 0, 0, {0, 0, 340, 500}},
      {"span 9: all", doc::SpanColumns::span(9), 0, 0, 0, {0, 0, 340, 500}},
      {"split 2", doc::SpanColumns::split(2), 10, 5, 0, {5, 0, 5 + 40, 500}},
      {"split 1 counts as 2", doc::SpanColumns::split(1), 0, 0, 0, {0, 0, 50, 500}},
      {"split 100 counts as 64, at least 1 point", doc::SpanColumns::split(100), 10, 0, 0, {0, 0, 1, 500}},
      {"gutters not finite or negative count as 0", doc::SpanColumns::split(4), NAN, -3, 1, {120, 0, 145, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::ParaProps p;
    p.span_columns = c.span;
    p.split_inside_gutter = c.inside;
    p.split_outside_gutter = c.outside;
    const auto m = measure_of(cols, c.column, p);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(*m, c.measure);
  }
  // With no columns there is no last column to fall back on, so the result is empty instead of a
  // rectangle.
  EXPECT_FALSE(measure_of({}, 0, doc::ParaProps{}).has_value());
}

TEST(PrepareListTab, AddedUnlessAStopIsThere) {
  // The stops already there are right-aligned, so a list tab that was added can be told apart by
  // its left alignment.
  const auto stop = [](double at) {
    doc::TabStop t;
    t.position = at;
    t.align = doc::TabAlign::right;
    return t;
  };
  struct Case {
    std::string_view name;
    std::optional<double> list_tab;
    std::vector<double> after;
  };
  const Case cases[] = {
      {"at 0", 0.0, {0, 20, 50}},
      {"between, sorted in", 30.0, {20, 30, 50}},
      {"within 0.000001 of a stop", 20.0000005, {20, 50}},
      {"just beyond that", 20.000002, {20, 20.000002, 50}},
      {"negative", -1.0, {20, 50}},
      {"unset", std::nullopt, {20, 50}},
      {"not finite", INFINITY, {20, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stops are given out of order and then sorted by position, so add_list_tab starts from a
    // sorted list and has to keep it sorted.
    doc::TabStops tabs = {stop(50), stop(20)};
    std::ranges::stable_sort(tabs, {}, &doc::TabStop::position);
    add_list_tab(tabs, c.list_tab);
    std::vector<double> at;
    for (const doc::TabStop& t : tabs) at.push_back(t.position);
    EXPECT_EQ(at, c.after);
    for (const doc::TabStop& t : tabs) {
      // Exact comparison is meant here: 20.000002 is a stop of its own and must be left-aligned,
      // while 20.0000005 counts as the stop at 20 and adds nothing.
      if (t.position != 20 && t.position != 50) {
        EXPECT_EQ(t.align, doc::TabAlign::left);
      }
    }
  }
}

// One object is changed step by step, and each expected width starts from the interval's width, or
// the measure's, less the indents that apply to that line.
TEST(PrepareWidths, PlacementLinesTakeIntervalsIndentsAndTheDropCap) {
  PreparedPara p;
  p.props.left_indent = 5;
  p.props.right_indent = 3;
  p.props.first_line_indent = 7;
  p.glyphs.resize(3);
  dropcap::DropCap cap;
  // The cap takes 20 + 4 of advance less its bearing of 1, so each of its two lines loses 23
  // points.
  cap.lines = 2;
  cap.glyphs.resize(2);
  cap.glyphs[0].advance = 20;
  cap.glyphs[1].advance = 4;
  cap.bearing = 1;
  const std::pair<double, double> intervals[] = {{10, 110}, {30, 110}};
  const geom::Rect measure{10, 0, 210, 500};
  PlacementWidths w{.para = p, .measure = measure, .intervals = intervals};
  // No drop cap: the first line less its indent, then the measure past the intervals.
  EXPECT_DOUBLE_EQ(w.width(0), 100 - 5 - 3 - 7);
  EXPECT_DOUBLE_EQ(w.width(1), 80 - 8);
  EXPECT_DOUBLE_EQ(w.width(2), 200 - 8);
  p.drop_cap = cap;
  EXPECT_DOUBLE_EQ(w.width(0), 100 - 8 - 23);
  EXPECT_DOUBLE_EQ(w.width(1), 80 - 8 - 23);
  EXPECT_DOUBLE_EQ(w.width(2), 200 - 8);
  // Lines already placed count: the third line of the paragraph is past the cap.
  w.first = 1;
  // Only the count against the cap moves with first. The intervals are still indexed from 0, so
  // width(1) is the paragraph's third line in the second interval: 80 - 8 = 72.
  EXPECT_DOUBLE_EQ(w.width(0), 100 - 8 - 23);
  EXPECT_DOUBLE_EQ(w.width(1), 80 - 8);
  w.first = 0;
  // The cap is still set but its 23 points are not taken off, and the first-line indent applies
  // again: 100 - 8 - 7 = 85.
  w.drop_cap_indent = false;
  EXPECT_DOUBLE_EQ(w.width(0), 100 - 8 - 7);
  // Never below 1 point.
  const std::pair<double, double> narrow[] = {{10, 12}};
  w.intervals = narrow;
  // The interval is 2 points wide and the indents take 15, which would leave a negative width
  // without the lower bound.
  EXPECT_DOUBLE_EQ(w.width(0), 1);
  // Tabs from the measure's left edge: interval offset 20 + indent 5 + pen 10 → next default stop 36.
  p.drop_cap.reset();
  p.glyphs[1].ch = U'\t';
  w.intervals = intervals;
  EXPECT_DOUBLE_EQ(w.tab(10, 1, 1), 36 - (20 + 5 + 10));
}

// [SECTION] Whole paragraphs

const std::string k_dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The static is built on the first call and shared by the tests in this process, so the two faces
// are loaded once. Tests name them "PS Sans" and "PS Serif".
testing::DocumentFonts& font_env() {
  static testing::DocumentFonts e({testing::load_shared_face(k_dejavu, "PS Sans"),
                                   testing::load_shared_face("/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf",
                                                             "PS Serif")});
  return e;
}

// Family and size are set on each paragraph, so expected values do not hang on the built-in
// styles. Size 10 is what gives the automatic leading of 12 checked below.
doc::ParaFormat para_format(doc::ParaAttrs attrs = {}) {
  doc::ParaFormat f;
  f.chars.set_font_family("PS Sans");
  f.chars.set_size(10.0);
  f.para = std::move(attrs);
  return f;
}

doc::ParaAttrs numbered() {
  doc::ParaAttrs a;
  a.set_list_type(doc::ListType::numbers);
  return a;
}

// One story of paragraphs, prepared one after another.
struct Fixture {
  // Order matters when using this: build it, edit the story, document and frames, then call run.
  // The first run calls begin, which takes the paragraph ranges, so text inserted later would
  // leave them out of date.
  doc::Document document;
  doc::Story story;
  std::vector<FrameSpec> frames;
  std::vector<std::vector<geom::Rect>> columns;
  // Options can still be changed between runs: a page name set after the first run is seen by the
  // next.
  cache::ComposeOptions options;
  std::vector<doc::ByteRange> ranges;
  HyphenExceptions exceptions;
  // Labels computed for named lists, by paragraph index. A paragraph past the end of the vector
  // falls back to number 1.
  std::vector<std::optional<std::string>> named;
  std::optional<StoryPrep> prep;
  std::optional<notes::Notes> notes;
  StyleTable table{[](std::string_view f) { return font_env().fonts->has_family(f); }};
  // State handed from one paragraph to the next, such as the running number of an unnamed list. A
  // test that goes back must put it back together with the notes' state.
  Carry carry;

  // Paragraphs are joined by line feeds, with none after the last. Runs that are passed in must
  // count those feeds: "ab" and "cd" make five bytes, so runs of 2, 1 and 2 fit.
  Fixture(std::vector<std::pair<std::string, doc::ParaFormat>> paras, std::vector<doc::CharRun> runs = {}) {
    std::string text;
    std::vector<doc::ParaFormat> formats;
    for (std::size_t i = 0; i < paras.size(); ++i) {
      if (i) text += '\n';
      text += paras[i].first;
      formats.push_back(paras[i].second);
    }
    // Without runs given, one run covers the whole text, including the line feeds. For an empty
    // text its length is 0.
    if (runs.empty()) {
      doc::CharRun r;
      r.len = text.size();
      runs.push_back(r);
    }
    document.styles = doc::Styles::builtin();
    auto s = doc::Story::from_parts(doc::StoryId{9}, text, formats, runs);
    // A story that cannot be built stops here, before the optional is read.
    VT_CHECK(s.has_value(), "bad test story");
    story = std::move(*s);
  }
  // Each entry is a page index counted from 0, or nothing for a frame on no page. The page name
  // counts from 1, so index 4 is named "5". Frames and columns grow together and must stay the
  // same length.
  void with_frames(std::vector<std::optional<std::uint64_t>> pages) {
    for (const auto& page : pages) {
      FrameSpec f;
      f.page = page;
      f.rect = {0, 0, 200, 400};
      f.page_name = page ? std::optional(std::to_string(*page + 1)) : std::nullopt;
      frames.push_back(f);
      columns.push_back(f.columns());
    }
  }
  void begin() {
    // Taken here and not in the constructor, because notes and objects inserted by a test move the
    // byte offsets of later paragraphs.
    ranges = story.para_ranges();
    prep.emplace(StoryPrep{.document = document,
                           .story = story,
                           .fonts = *font_env().fonts,
                           .frames = frames,
                           .columns = columns,
                           .options = options,
                           .ranges = ranges,
                           .exceptions = exceptions,
                           .named_labels = named});
    // Runs once, before the first paragraph is prepared. Everything the preparation refers to is a
    // member of this fixture and has to outlive it.
    prep->make();
    notes.emplace(document, story, notes::NoteComposer{});
  }
  // Each call advances the carry and the notes, so running a paragraph twice is not neutral unless
  // both are put back. The first value of where is the frame index. part limits how much of a long
  // paragraph is prepared at once.
  PreparedPara run(std::size_t i, Where where = {}, std::size_t part = k_part_bytes) {
    if (!prep) begin();
    auto p = prepare(*prep, i, where, {}, carry, *notes, table, part);
    VT_CHECK(p != nullptr, "not prepared");
    return std::move(*p);
  }
};

// The label's characters, up to its tab.
std::u32string label_of(const PreparedPara& p) {
  std::u32string s;
  // Both bounds are needed: the label's glyph count includes its tab, and a paragraph without a
  // label must give an empty string.
  for (std::size_t i = 0; i < p.label_glyphs && i < p.label_tab; ++i) s += p.glyphs[i].ch;
  return s;
}

TEST(Prepare, UnnamedListsNumberInTextOrder) {
  doc::ParaAttrs bullets;
  bullets.set_list_type(doc::ListType::bullets);
  struct Case {
    std::string_view name;
    std::vector<std::pair<std::string, doc::ParaAttrs>> paras;
    std::vector<std::u32string> labels;
  };
  const Case cases[] = {
      {"a plain paragraph restarts the list",
       {{"a", numbered()}, {"b", numbered()}, {"c", {}}, {"d", numbered()}},
       {U"1.", U"2.", U"", U"1."}},
      {"a bullet paragraph does not", {{"a", numbered()}, {"b", bullets}, {"d", numbered()}}, {U"1.", U"•", U"2."}},
      {"an empty numbered paragraph takes no number", {{"a", numbered()}, {"", numbered()}, {"b", numbered()}},
       {U"1.", U"", U"2."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, doc::ParaFormat>> paras;
    for (const auto& [t, a] : c.paras) paras.emplace_back(t, para_format(a));
    Fixture fx(paras);
    // The paragraphs go through one fixture in order, since the number of each comes from those
    // before it. Starting afresh for each would make every numbered one "1.".
    for (std::size_t i = 0; i < c.paras.size(); ++i) {
      const PreparedPara p = fx.run(i);
      EXPECT_EQ(label_of(p), c.labels[i]) << i;
      // A label and its tab come and go together: the plain paragraph and the empty numbered one
      // have neither.
      EXPECT_EQ(p.label_has_tab, !c.labels[i].empty()) << i;
      for (std::size_t g = 0; g < p.label_glyphs; ++g) EXPECT_TRUE(p.glyphs[g].list_label);
    }
  }
}

TEST(Prepare, NamedListsTakeTheirLabelAndTheListTab) {
  doc::ParaAttrs named = numbered();
  named.set_list_name("Steps");
  named.set_list_tab(18.0);
  named.set_number_align(doc::ListAlign::right);
  Fixture fx({{"a", para_format(named)}, {"b", para_format(named)}});
  // Only paragraph 0 gets a computed label. Its text holds the tab, which label_of leaves out, so
  // the expected label is "7.".
  fx.named = {std::string("7.\t")};
  const PreparedPara first = fx.run(0);
  EXPECT_EQ(label_of(first), U"7.");
  EXPECT_EQ(first.label_align, doc::ListAlign::right);
  // The paragraph has no stops of its own, so the single stop at 18 is the list tab.
  ASSERT_EQ(first.tabs.size(), 1u);
  EXPECT_EQ(first.tabs[0].position, 18);
  // Without a computed label: number 1.
  EXPECT_EQ(label_of(fx.run(1)), U"1.");
}

TEST(Prepare, LeadLabelGoesInFrontOfTheFirstParagraphOnly) {
  Fixture fx({{"a", para_format(numbered())}, {"b", para_format()}});
  fx.options.lead_label = "3\t";
  // The lead label "3" and its tab come first, and the paragraph's own number follows from glyph
  // 2. Both count as label glyphs, so only the "a" is left outside.
  const PreparedPara first = fx.run(0);
  EXPECT_FALSE(first.label_has_tab);
  EXPECT_EQ(first.label_align, doc::ListAlign::left);
  ASSERT_GE(first.glyphs.size(), 2u);
  EXPECT_EQ(first.glyphs[0].ch, U'3');
  EXPECT_EQ(first.glyphs[1].ch, U'\t');
  EXPECT_EQ(first.glyphs[2].ch, U'1');
  EXPECT_EQ(first.label_glyphs, first.glyphs.size() - 1);
  EXPECT_EQ(fx.run(1).label_glyphs, 0u);
}

// Checks what is passed on for replacing marks in the text: page name, variables and hidden
// conditions. It also counts how often the variables are evaluated, which should follow the
// distinct pages and not the paragraphs.
TEST(Prepare, SubstitutionContext) {
  doc::ParaAttrs tcy;
  tcy.set_auto_tcy(12);
  tcy.set_rotate_roman(true);
  Fixture fx({{"page \xEE\x84\x80", para_format(tcy)}, {"two", para_format()}});
  fx.document.conditions.push_back({.name = "Hidden", .visible = false});
  fx.document.conditions.push_back({.name = "Shown"});
  fx.with_frames({0, 4, std::nullopt});
  // Frame 1 is on page index 4, so the page name is "5".
  const PreparedPara p = fx.run(0, {1, 0});
  EXPECT_EQ(p.ctx.auto_tcy_digits, 10u) << "12 acts as 10";
  EXPECT_TRUE(p.ctx.rotate_roman);
  EXPECT_EQ(p.ctx.page_name, "5");
  EXPECT_EQ(p.ctx.hidden_conditions, std::vector<std::string>{"Hidden"});
  EXPECT_EQ(p.ctx.variables.size(), fx.document.text_variables->size());
  // Past the last frame the last one stands in; the options' texts win.
  fx.options.page_name = "ix";
  // Frame 9 does not exist, so the third frame is used, which is on no page. That makes a second
  // distinct page for the variables.
  const PreparedPara past = fx.run(1, {9, 0});
  EXPECT_EQ(past.ctx.page_name, "ix");
  EXPECT_EQ(fx.prep->var_evaluations, 2u) << "pages 4 and none";
  // Page 4 was evaluated by the first run and is not counted again. Page 0, in the next call, is
  // new and brings the count to 3.
  fx.run(0, {1, 0});
  fx.run(0, {0, 0});
  EXPECT_EQ(fx.prep->var_evaluations, 3u) << "once per distinct page";
  // Without variables in the story, never.
  Fixture plain({{"plain", para_format()}});
  plain.with_frames({0, 1, 2});
  for (std::size_t f = 0; f < 3; ++f) plain.run(0, {f, 0});
  EXPECT_EQ(plain.prep->var_evaluations, 0u);
}

TEST(Prepare, NoteLabelsAndObjectSlots) {
  Fixture fx({{"ab", para_format()}, {"cd", para_format()}});
  ASSERT_TRUE(fx.story.insert_endnote(1, "one", doc::ParaFormat{}).has_value());
  // Inserted second but in front of the first, so numbers given in order of insertion instead of
  // text order would show up.
  ASSERT_TRUE(fx.story.insert_endnote(0, "zero", doc::ParaFormat{}).has_value());
  // Read after the two endnote marks went into paragraph 0, as they move the start of paragraph 1.
  const std::size_t second = fx.story.para_ranges()[1].start;
  // Paragraph 1 is filled from the back: the endnote after "c", then the footnote and the object
  // at its start. Each later insertion goes in front, so the offset in second stays valid.
  ASSERT_TRUE(fx.story.insert_endnote(second + 1, "two", doc::ParaFormat{}).has_value());
  ASSERT_TRUE(fx.story.insert_note(second, "note", doc::ParaFormat{}).has_value());
  doc::AnchorPosition above;
  // The last two numbers are 2 and 3. The slot gets 3 as its offset and their sum, 5, as its extra
  // height.
  above.kind = doc::AnchorPosition::AboveLine{doc::AnchorAlign::left, 2, 3};
  fx.story.insert_object(second, doc::AnchoredObject{doc::AnchoredObject::placeholder_item(), above});
  fx.document.footnote_options.make_mut().start_at = 4;
  const PreparedPara a = fx.run(0);
  const PreparedPara b = fx.run(1);
  const auto number = [](const PreparedPara& p, std::size_t k) {
    // The labels are ordered by position in the text, so k counts the paragraph's notes from its
    // start.
    auto it = p.ctx.note_labels.begin();
    std::advance(it, k);
    return std::stoul(it->second);
  };
  ASSERT_EQ(a.ctx.note_labels.size(), 2u);
  // Paragraph 1: the object mark, the footnote mark, "c", the endnote mark, "d".
  ASSERT_EQ(b.ctx.note_labels.size(), 2u);
  EXPECT_EQ(number(a, 1), number(a, 0) + 1);
  EXPECT_EQ(b.ctx.note_labels.begin()->second, "4") << "the footnote, numbered from its start";
  EXPECT_EQ(number(b, 1), number(a, 0) + 2) << "endnotes count on from the earlier paragraphs";
  ASSERT_EQ(b.ctx.objects.size(), 1u);
  const shape::ObjectSpec& slot = b.ctx.objects.begin()->second;
  // The object was inserted last at the paragraph's start, so its mark is the paragraph's first
  // character and the slot is keyed by that offset.
  EXPECT_EQ(b.ctx.objects.begin()->first, b.start);
  EXPECT_FALSE(slot.inline_object);
  EXPECT_EQ(slot.offset, 3);
  EXPECT_EQ(slot.extra_height, 5);
  EXPECT_EQ(slot.index, 0u);
}

TEST(Prepare, DropCapIsTakenOutOfTheGlyphs) {
  doc::ParaAttrs cap;
  cap.set_drop_cap_lines(3);
  cap.set_drop_cap_chars(2);
  Fixture fx({{"Hello world", para_format(cap)}});
  const PreparedPara p = fx.run(0);
  // The cap takes "He", two bytes, so the remaining glyphs start at the first "l". The hyphenation
  // flags must lose the same glyphs, or each flag would belong to the wrong one.
  EXPECT_EQ(p.drop_cap_end, 2u);
  ASSERT_TRUE(p.drop_cap.has_value());
  EXPECT_EQ(p.drop_cap->lines, 3u);
  ASSERT_FALSE(p.glyphs.empty());
  EXPECT_EQ(p.glyphs.front().ch, U'l');
  EXPECT_EQ(p.hyph.size(), p.glyphs.size());
  EXPECT_GT(p.cap_height, 0);
  EXPECT_DOUBLE_EQ(p.leading, 12) << "automatic: 10 pt × 1.2";
}

TEST(Prepare, CapHeightFollowsEachParagraphsFace) {
  // Paragraphs in a row share a face lookup: a new family, size or scale must not take the last one.
  doc::ParaFormat serif = para_format();
  serif.chars.set_font_family("PS Serif");
  doc::ParaFormat big = para_format();
  big.chars.set_size(20.0);
  doc::ParaFormat narrow = big;
  narrow.chars.set_v_scale(0.5);
  // The last paragraph repeats the first one's format, so the lookup must also return to the
  // earlier face and size after the changes between.
  Fixture fx({{"Sans", para_format()}, {"Serif", serif}, {"Big", big}, {"Narrow", narrow}, {"Sans", para_format()}});
  std::vector<double> heights;
  for (std::size_t i = 0; i < 5; ++i) {
    const PreparedPara p = fx.run(i);
    // The expected value is worked out from the paragraph's own base format, apart from any lookup
    // shared between paragraphs.
    EXPECT_DOUBLE_EQ(p.cap_height, cap_height_of(p.base, *font_env().fonts)) << i;
    heights.push_back(p.cap_height);
  }
  EXPECT_NE(heights[0], heights[1]) << "the two faces differ";
  EXPECT_DOUBLE_EQ(heights[2], 2 * heights[0]);
  EXPECT_DOUBLE_EQ(heights[3], heights[2] / 2);
  EXPECT_DOUBLE_EQ(heights[4], heights[0]);
}

TEST(Prepare, EndMarkShowsUnlessDeletedOrHidden) {
  struct Case {
    std::string_view name;
    doc::CharAttrs line_feed;
    bool visible;
  };
  doc::CharAttrs deleted;
  deleted.set_change(doc::ChangeMark::deleted);
  doc::CharAttrs hidden;
  hidden.set_conditions({"Hidden"});
  doc::CharAttrs some_shown;
  some_shown.set_conditions({"Hidden", "Shown"});
  doc::CharAttrs leading;
  leading.set_leading(doc::Leading::points(30));
  const Case cases[] = {
      {"plain", {}, true},
      {"deleted", deleted, false},
      {"all its conditions hidden", hidden, false},
      {"one condition shown", some_shown, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The middle run is the line feed alone, so the change or condition touches the end mark and
    // not the letters around it.
    std::vector<doc::CharRun> runs(3);
    runs[0].len = 2;
    runs[1].len = 1;
    runs[1].format.over = c.line_feed;
    // Set on the line feed only. An end leading of 30 therefore comes from the mark's own format,
    // as the paragraph's automatic leading would be 12.
    runs[1].format.over.set_leading(doc::Leading::points(30));
    runs[2].len = 2;
    Fixture fx({{"ab", para_format()}, {"cd", para_format()}}, runs);
    fx.document.conditions.push_back({.name = "Hidden", .visible = false});
    fx.document.conditions.push_back({.name = "Shown"});
    const PreparedPara p = fx.run(0);
    EXPECT_EQ(p.end_visible, c.visible);
    if (c.visible) {
      EXPECT_DOUBLE_EQ(p.end_leading, 30);
    }
    EXPECT_FALSE(fx.run(1).end_visible) << "the last paragraph has no line feed";
  }
}

// Nested line styles depend on the breaks, and the breaks on the styles. The paragraph is shaped,
// broken and shaped again until the ranges stay the same or the number of passes runs out.
TEST(Prepare, NestedLineStylesReshapeOnlyWhileTheirRangesChange) {
  struct Case {
    std::string_view name;
    std::vector<doc::NestedLineStyle> styles;
    std::size_t min_shapings;
    std::size_t max_shapings;
  };
  const Case cases[] = {
      {"every entry [None]: shaped once", {{"[None]", 1}, {"[None]", 2}}, 1, 1},
      {"a colour: once more, then the ranges stay", {{"Red", 1}}, 2, 2},
      {"a larger size moves the breaks", {{"Big", 1}, {"Small", 1}}, 3, 1 + k_max_nested_passes},
  };
  // Thirty words at 10 points need several lines in the 200-point frame, so a style on the first
  // line covers only part of the text.
  std::string text;
  for (int i = 0; i < 30; ++i) text += "word" + std::to_string(i) + " ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::ParaAttrs a;
    a.set_nested_line_styles(c.styles);
    Fixture fx({{text, para_format(a)}});
    doc::Styles& styles = fx.document.styles.make_mut();
    // "Red" keeps the paragraph's size of 10, so its breaks do not move and the second shaping is
    // the last. "Big" and "Small" change the advances, which moves the breaks and asks for at
    // least a third.
    for (const auto& [name, size] : {std::pair{"Red", 10.0}, {"Big", 16.0}, {"Small", 6.0}}) {
      doc::CharacterStyle s;
      s.name = name;
      s.chars.set_size(size);
      s.chars.set_fill("Red");
      styles.character.push_back(s);
    }
    fx.with_frames({0});
    const PreparedPara p = fx.run(0);
    EXPECT_GE(p.shapings, c.min_shapings);
    EXPECT_LE(p.shapings, c.max_shapings);
  }
  // Without a frame there is no measure and no pass.
  doc::ParaAttrs a;
  a.set_nested_line_styles(std::vector<doc::NestedLineStyle>{{"Red", 1}});
  Fixture no_frame({{text, para_format(a)}});
  EXPECT_EQ(no_frame.run(0).shapings, 1u);
}

TEST(Prepare, ARewindPreparesTheSameParagraphsAgain) {
  // Numbered paragraphs with footnotes numbered by page: preparing paragraphs 1 and 2 again from
  // the state saved before paragraph 1 gives what the first pass gave, whatever came between.
  doc::ParaAttrs hyphenated = numbered();
  hyphenated.set_hyphenate(true);
  Fixture fx({{"first extraordinarily", para_format(hyphenated)},
              {"second hyphenation", para_format(hyphenated)},
              {"third paragraph", para_format(hyphenated)}});
  // Goes from the last paragraph to the first, putting a note mark at the end of each, so every
  // paragraph has one footnote.
  for (std::size_t i = 3; i-- > 0;) {
    ASSERT_TRUE(fx.story.insert_note(fx.story.para_ranges()[i].end, "n", doc::ParaFormat{}).has_value());
  }
  fx.document.footnote_options.make_mut().restart = doc::NoteRestart::page;
  fx.with_frames({0, 1});
  fx.run(0);
  // The carry and the notes' state are saved at the same point, after paragraph 0. They belong
  // together: one keeps the list number, the other the note numbers.
  const Carry carry = fx.carry;
  const notes::NotesState saved = fx.notes->save();
  const PreparedPara b = fx.run(1, {1, 0});
  const PreparedPara c = fx.run(2, {1, 0});
  // A different attempt in between: other frames, more paragraphs.
  fx.run(1, {0, 0});
  fx.run(2, {0, 0});
  // Both are put back before the second pass. With the carry alone the notes on a page would count
  // on from the other attempt, and with the notes alone the list numbers would.
  fx.carry = carry;
  fx.notes->restore(saved);
  const PreparedPara b2 = fx.run(1, {1, 0});
  const PreparedPara c2 = fx.run(2, {1, 0});
  for (const auto& [x, y] : {std::pair{&b, &b2}, {&c, &c2}}) {
    EXPECT_EQ(x->glyphs, y->glyphs);
    EXPECT_EQ(x->hyph, y->hyph);
    EXPECT_EQ(x->levels, y->levels);
    EXPECT_EQ(x->ctx.note_labels, y->ctx.note_labels);
    EXPECT_EQ(x->label_glyphs, y->label_glyphs);
  }
  EXPECT_EQ(label_of(c2), U"3.");
  // Paragraph 0 ran in the frame on page 0, so page 1 starts again at 1 with paragraph 1's note
  // and gives paragraph 2's the number 2.
  EXPECT_EQ(c2.ctx.note_labels.begin()->second, "2") << "the second note on page 1";
  EXPECT_TRUE(std::ranges::find(b2.hyph, true) != b2.hyph.end()) << "hyphenation points were found";
}

TEST(Prepare, ForeignRunsHyphenateInTheirLanguage) {
  const std::string english = "english ";
  const std::string spanish = "espa\xC3\xB1ol";
  const std::string other = " tlhIngan";
  std::vector<doc::CharRun> runs(3);
  runs[0].len = english.size();
  runs[1].len = spanish.size();
  runs[1].format.over.set_language("Spanish");
  runs[2].len = other.size();
  runs[2].format.over.set_language("Klingon");
  doc::ParaFormat f = para_format();
  f.chars.set_language("English: USA");
  Fixture fx({{english + spanish + other, f}}, runs);
  const std::size_t s = english.size();
  const std::size_t o = s + spanish.size();
  // Ranges are in bytes: "english " is 8 and the Spanish word 8 with its two-byte letter, giving 8
  // to 16 and then 16 to 25. A language without hyphenation data known here still needs a range,
  // so that it is not hyphenated as English.
  EXPECT_EQ(fx.run(0).languages, (std::vector<LangRange>{{s, o, static_cast<std::uint8_t>(hyphen::Lang::spanish)},
                                                         {o, o + other.size(), k_lang_none}}));
  // English throughout, without character styles: no ranges.
  Fixture plain({{english + "more", f}});
  EXPECT_TRUE(plain.run(0).languages.empty());
}

TEST(Prepare, RuleColoursComeFromTheFirstAndLastRuns) {
  std::vector<doc::CharRun> runs(3);
  runs[0].len = 2;
  runs[0].format.over.set_fill("Red").set_fill_tint(0.5f);
  // This run is the line feed, which has no colour of its own and would be Green from the
  // paragraph. The last colour of the first paragraph must still be Red.
  runs[1].len = 1;
  runs[2].len = 2;
  runs[2].format.over.set_fill("Blue");
  doc::ParaFormat f = para_format();
  f.chars.set_fill("Green");
  Fixture fx({{"ab", f}, {"cd", f}}, runs);
  const PreparedPara a = fx.run(0);
  EXPECT_EQ(a.first_colour, (TextColour{"Red", 0.5f}));
  EXPECT_EQ(a.last_colour, (TextColour{"Red", 0.5f}));
  EXPECT_EQ(fx.run(1).last_colour, (TextColour{"Blue", 1.0f}));
  // Without text glyphs: the paragraph's own formatting.
  Fixture empty({{"", f}});
  EXPECT_EQ(empty.run(0).first_colour, (TextColour{"Green", 1.0f}));
}

TEST(Prepare, PlacementBreaksFollowTheFreeIntervals) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word ";
  Fixture fx({{text, para_format()}});
  const PreparedPara p = fx.run(0);
  const geom::Rect measure{0, 0, 200, 500};
  const auto lines_for = [&](std::span<const std::pair<double, double>> intervals, std::size_t from) {
    return choose_paragraph_breaks(PlacementWidths{.para = p, .measure = measure, .intervals = intervals, .from = from});
  };
  const auto wide = lines_for({}, 0);
  // The first three lines have 60 points each, the second at the right edge. Later lines fall back
  // to the measure's 200.
  const std::pair<double, double> narrow[] = {{0, 60}, {140, 200}, {0, 60}};
  const auto squeezed = lines_for(narrow, 0);
  ASSERT_FALSE(wide.empty());
  // The last line's next is one past the final glyph, which shows that the breaks cover the whole
  // paragraph.
  EXPECT_EQ(wide.back().next, p.glyphs.size());
  EXPECT_EQ(squeezed.back().next, p.glyphs.size());
  EXPECT_GT(squeezed.size(), wide.size());
  // The first lines fit their intervals: no more than 60 points of natural width.
  for (std::size_t k = 0; k < 3; ++k) {
    double w = 0;
    for (std::size_t g = squeezed[k].start; g < squeezed[k].end; ++g) w += p.glyphs[g].advance;
    // The small margin allows for rounding in the sum of the advances.
    EXPECT_LE(w, 60 + 1e-9) << k;
  }
  // From a later glyph, the breaks count from there and end at the paragraph's end.
  const auto rest = lines_for({}, wide[1].start);
  EXPECT_EQ(rest.front().start, 0u);
  EXPECT_EQ(rest.back().next, p.glyphs.size() - wide[1].start);
  // A start one past the glyph count lies outside the paragraph and is a fault, not an empty list
  // of lines.
  EXPECT_THROW((void)lines_for({}, p.glyphs.size() + 1), base::Fault);
}

// Words of 2 to 9 of the letters given, single spaces, at least `bytes` long.
std::string words_of(std::u32string_view letters, std::size_t bytes) {
  std::string out;
  // A fixed seed gives the same text for the same arguments on every run. The unsigned arithmetic
  // wraps, which is well defined.
  std::uint32_t seed = 7;
  while (out.size() < bytes) {
    seed = seed * 1103515245 + 12345;
    if (!out.empty()) out += ' ';
    // The remainder is 0 to 7, so a word has 2 to 9 letters. The length is checked only between
    // words, so the result can run past the bytes asked for.
    for (std::uint32_t k = 0, n = 2 + (seed >> 16) % 8; k < n; ++k)
      base::utf8::encode(letters[(seed >> (k + 4)) % letters.size()], out);
  }
  return out;
}

TEST(PrepareInParts, APartGivesTheWholesGlyphsShortOfItsEnd) {
  const std::u32string latin = U"abcdefghijklmnopqrstuvwxyz";
  const std::u32string hebrew = U"אבגדהוזחטיכלמנסעפצקרשת";
  const std::u32string kana = U"あいうえおかきくけこさしすせそ日本語文字";
  doc::ParaAttrs hyphenated;
  hyphenated.set_hyphenate(true);
  doc::ParaAttrs rtl;
  rtl.set_direction(doc::TextDirection::right_to_left);
  doc::ParaAttrs grep;
  // The pattern is there to be read, not to change anything: having a GREP style is enough to have
  // the whole paragraph prepared.
  grep.set_grep_styles({doc::GrepStyle{"[None]", "qqqq"}});
  doc::ParaAttrs right_tab;
  doc::TabStop stop;
  stop.position = 100;
  stop.align = doc::TabAlign::right;
  right_tab.set_tabs({stop});
  // The short Hebrew stretch puts a change of direction inside a long left-to-right paragraph,
  // which can still be prepared in part.
  const std::string mixed = words_of(latin, 20000) + " " + words_of(hebrew, 400) + " " + words_of(latin, 60000);
  struct Case {
    std::string_view name;
    std::string text;
    doc::ParaAttrs attrs;
    bool partial;
  };
  // The cases at the limit cut the text to an exact length. That is possible because the Latin
  // letters are one byte each, so no character is split. One byte over the limit is enough to make
  // a part.
  const Case cases[] = {
      {"hyphenated words", words_of(latin, 100000), hyphenated, true},
      {"a right-to-left paragraph", words_of(hebrew, 100000), rtl, true},
      {"right-to-left words in a left-to-right one", mixed, {}, true},
      {"Japanese, commas for spaces",
       [&] {
         std::string t;
         // Going byte by byte is fine in UTF-8, since the value of a space never occurs inside a
         // longer character.
         for (const char c : words_of(kana, 100000)) t += c == ' ' ? std::string("\u3001") : std::string(1, c);
         return t;
       }(),
       {}, true},
      {"exactly a part", words_of(latin, k_part_bytes).substr(0, k_part_bytes), {}, false},
      {"a byte more", words_of(latin, k_part_bytes + 1).substr(0, k_part_bytes + 1), {}, true},
      {"a GREP style reads the whole", words_of(latin, 100000), grep, false},
      {"a right tab reads the text after it", "a\t" + words_of(latin, 100000), right_tab, false},
      {"an isolate", words_of(latin, 100) + "\u2067" + words_of(hebrew, 100000), {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Part and whole each get their own fixture, so neither starts from a carry or notes already
    // moved on by the other.
    Fixture part_fx({{c.text, para_format(c.attrs)}});
    Fixture whole_fx({{c.text, para_format(c.attrs)}});
    const PreparedPara part = part_fx.run(0);
    // The largest possible part size turns splitting off and gives the glyphs to compare with.
    const PreparedPara whole = whole_fx.run(0, {}, std::numeric_limits<std::size_t>::max());
    ASSERT_FALSE(whole.partial);
    ASSERT_EQ(part.partial, c.partial);
    if (!c.partial) {
      EXPECT_EQ(part.glyphs, whole.glyphs);
      continue;
    }
    // A part has to be longer than the reserve and shorter than the whole, or the comparisons
    // below would prove little.
    ASSERT_GT(part.glyphs.size(), k_part_reserve);
    ASSERT_LT(part.glyphs.size(), whole.glyphs.size());
    const std::size_t n = part.glyphs.size();
    EXPECT_TRUE(std::equal(part.glyphs.begin(), part.glyphs.end(), whole.glyphs.begin()));
    EXPECT_TRUE(std::equal(part.hyph.begin(), part.hyph.end(), whole.hyph.begin()));
    // The levels are compared only up to where the part's last glyph ends in them.
    const std::size_t bidi_end = part.glyphs.back().bidi_end;
    EXPECT_TRUE(std::equal(part.levels.begin(), part.levels.begin() + static_cast<std::ptrdiff_t>(bidi_end),
                           whole.levels.begin()));
    // The end is that of the whole paragraph, also for a part, so it cannot be used to tell where
    // the part's text stops.
    EXPECT_EQ(part.end, whole.end);
    // The part is hyphenated as the whole is, not left without points.
    if (&c == &cases[0]) {
      // Comparing with the whole would also pass if neither had any hyphenation points, so a good
      // number of them is asked for.
      EXPECT_GT(std::count(part.hyph.begin(), part.hyph.end(), true), 100) << n;
    }
  }
}

TEST(Prepare, IndexPastTheStoryIsAFault) {
  Fixture fx({{"a", para_format()}});
  // prepare is called directly here, without run, so the preparation and the notes have to be set
  // up first. The story has paragraph 0 only, and index 1 is the first one past it.
  fx.begin();
  EXPECT_THROW((void)prepare(*fx.prep, 1, {}, {}, fx.carry, *fx.notes, fx.table), base::Fault);
}

}  // namespace
}  // namespace vt::compose::prep
