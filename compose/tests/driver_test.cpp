#include "compose/driver.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "base/log.h"
#include "base/utf8.h"
#include "compose/entry.h"
#include "compose/frame_thread.h"
#include "compose/tests/spreads.h"
#include "doc/anchored.h"
#include "doc/document.h"
#include "doc/story.h"
#include "doc/table_grid.h"
#include "fonts/db.h"
#include "geom/shapes.h"

namespace vt::compose {
namespace {

fonts::FontDb& font_db() {
  static const std::unique_ptr<fonts::FontDb> db = fonts::FontDb::with_font_dirs({});
  return *db;
}

std::string words(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += i ? " word" : "word";
  return s;
}

std::string ch(char32_t c) { return base::utf8::encode(c); }

struct Para {
  std::string text;
  doc::ParaAttrs attrs = {};
  bool deleted = false;
  std::string style = "[Basic Paragraph]";
};

doc::Story story_of(const std::vector<Para>& ps) {
  std::string text;
  std::vector<doc::ParaFormat> formats;
  std::vector<doc::CharRun> runs;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    doc::CharRun r;
    r.len = ps[i].text.size() + (i + 1 < ps.size() ? 1 : 0);
    if (ps[i].deleted) r.format.over.set_change(doc::ChangeMark::deleted);
    if (r.len) runs.push_back(r);
    text += ps[i].text;
    if (i + 1 < ps.size()) text += '\n';
    doc::ParaFormat f;
    f.style = ps[i].style;
    f.para = ps[i].attrs;
    formats.push_back(f);
  }
  if (runs.empty()) return doc::Story::with_text(doc::StoryId{1}, text, formats.front());
  auto s = doc::Story::from_parts(doc::StoryId{1}, text, formats, runs);
  VT_CHECK(s.has_value(), s.has_value() ? "" : s.error());
  return std::move(*s);
}

struct Frame {
  double width = 100;
  double height = 100;
  std::uint32_t columns = 1;
  std::optional<std::uint64_t> page = 0;
  bool balance = false;
};

std::vector<FrameSpec> specs(const std::vector<Frame>& fs) {
  std::vector<FrameSpec> out;
  for (std::size_t i = 0; i < fs.size(); ++i) {
    FrameSpec s;
    s.item = doc::ItemId{100 + i};
    s.page = fs[i].page;
    s.rect = geom::Rect{0, 0, fs[i].width, fs[i].height};
    s.options.columns = fs[i].columns;
    s.options.gutter = 0;
    s.options.balance_columns = fs[i].balance;
    out.push_back(s);
  }
  return out;
}

// Two spreads of two pages, numbered 1 to 4.
doc::Document document() {
  doc::Document d;
  d.styles = doc::Styles::builtin();
  for (int s = 0; s < 2; ++s) d.spreads.make_mut().emplace_back(testing::two_page_spread());
  return d;
}

ComposedStory run(const doc::Document& d, const doc::Story& s, const std::vector<FrameSpec>& frames) {
  return compose_with_db(d, s, frames, {}, font_db());
}

// (frame, column) of each line of the paragraph, in placement order.
std::vector<std::pair<std::size_t, std::uint32_t>> where(const ComposedStory& c, std::size_t para) {
  std::vector<std::pair<std::size_t, std::uint32_t>> out;
  for (std::size_t f = 0; f < c.frames.size(); ++f)
    for (const Line& l : c.frames[f].lines)
      if (l.para == para && !l.glyphs.empty()) out.emplace_back(f, l.column);
  return out;
}

const Line* first_line(const ComposedStory& c, std::size_t para) {
  for (const FrameText& f : c.frames)
    for (const Line& l : f.lines)
      if (l.para == para) return &l;
  return nullptr;
}

std::string label_of(const Line& l) {
  std::string s;
  for (const PlacedGlyph& g : l.glyphs) {
    if (g.text_len != 0) break;
    s += ch(g.ch);
  }
  return s;
}

doc::ParaAttrs start(doc::StartParagraph s) {
  doc::ParaAttrs a;
  a.set_start_paragraph(s);
  return a;
}

// [SECTION] Breaks

TEST(Driver, BreaksActOnlyBelowPlacedText) {
  using SP = doc::StartParagraph;
  struct Case {
    std::string name;
    std::vector<Para> paras;
    std::pair<std::size_t, std::uint32_t> second;
  };
  // Frames: two columns on page 1, then one frame each on pages 2, 3 and 4.
  const std::vector<Frame> frames{{100, 100, 2, 0}, {100, 100, 1, 1}, {100, 100, 1, 2}, {100, 100, 1, 3}};
  const std::vector<Case> cases{
      // The break character moved the text on; the next paragraph is at the top already.
      {"column break at a column top", {{"word" + ch(0xE002)}, {"word"}}, {0, 1}},
      {"frame break at a frame top", {{"word" + ch(0xE003)}, {"word"}}, {1, 0}},
      {"next column after a placed line", {{"word"}, {"word", start(SP::next_column)}}, {0, 1}},
      {"next frame after a placed line", {{"word"}, {"word", start(SP::next_frame)}}, {1, 0}},
      {"next page after a placed line", {{"word"}, {"word", start(SP::next_page)}}, {1, 0}},
      {"odd page after a placed line", {{"word"}, {"word", start(SP::next_odd_page)}}, {2, 0}},
      {"even page after a placed line", {{"word"}, {"word", start(SP::next_even_page)}}, {1, 0}},
      // After a page break the text stands at the top of page 2 (even): an odd-page start moves on,
      // an even-page start stays.
      {"odd page at the top of an even page", {{"word" + ch(0xE004)}, {"word", start(SP::next_odd_page)}}, {2, 0}},
      {"even page at the top of an even page", {{"word" + ch(0xE004)}, {"word", start(SP::next_even_page)}}, {1, 0}},
      {"column start at a column top", {{"word" + ch(0xE002)}, {"word", start(SP::next_column)}}, {0, 1}},
  };
  const doc::Document d = document();
  for (const Case& c : cases) {
    const ComposedStory out = run(d, story_of(c.paras), specs(frames));
    const auto w = where(out, 1);
    ASSERT_FALSE(w.empty()) << c.name;
    EXPECT_EQ(w.front(), c.second) << c.name;
    EXPECT_FALSE(out.is_overset()) << c.name;
  }
}

TEST(Driver, ParityAtTheStoryStart) {
  using SP = doc::StartParagraph;
  const doc::Document d = document();
  // Frames on pages 1 (odd), 2 and 3.
  const std::vector<Frame> frames{{100, 100, 1, 0}, {100, 100, 1, 1}, {100, 100, 1, 2}};
  EXPECT_EQ(where(run(d, story_of({{"word", start(SP::next_odd_page)}}), specs(frames)), 0).front(),
            (std::pair<std::size_t, std::uint32_t>{0, 0}));
  EXPECT_EQ(where(run(d, story_of({{"word", start(SP::next_even_page)}}), specs(frames)), 0).front(),
            (std::pair<std::size_t, std::uint32_t>{1, 0}));
  // Frame and column kinds do nothing at the top.
  EXPECT_EQ(where(run(d, story_of({{"word", start(SP::next_frame)}}), specs(frames)), 0).front(),
            (std::pair<std::size_t, std::uint32_t>{0, 0}));
}

TEST(Driver, VisibleBreaks) {
  const doc::Document d = document();
  std::vector<Para> ps{{"a" + ch(0xE011)}, {"b", {}, true}, {"c" + ch(0xE002), {}, true}, {"d"}, {""}, {"e"}};
  doc::Story s = story_of(ps);
  const std::vector<doc::ByteRange> ranges = s.para_ranges();
  const std::vector<bool> deleted = deleted_paras(d, s, ranges);
  EXPECT_EQ(deleted, (std::vector<bool>{false, true, true, false, false, false}));
  EXPECT_EQ(visible_break(d, s, 0, 1), BreakKind::odd_page);
  EXPECT_EQ(visible_break(d, s, 0, 2), BreakKind::none) << "inside the character";
  EXPECT_EQ(visible_break(d, s, 0, 0), BreakKind::none);
  EXPECT_EQ(visible_break(d, s, 7, 0), BreakKind::none);
  EXPECT_EQ(visible_break(d, s, 2, ranges[2].start + 1), BreakKind::none) << "deleted";
  // Paragraphs 1 and 2 are deleted: paragraph 3 sees paragraph 0's break; paragraph 5 follows an
  // empty paragraph.
  EXPECT_EQ(previous_visible_break(d, s, ranges, deleted, 3), BreakKind::odd_page);
  EXPECT_EQ(previous_visible_break(d, s, ranges, deleted, 4), BreakKind::none);
  EXPECT_EQ(previous_visible_break(d, s, ranges, deleted, 5), BreakKind::none);
  EXPECT_EQ(previous_visible_break(d, s, ranges, deleted, 0), BreakKind::none);
}

// [SECTION] Lists

doc::ParaAttrs numbered(std::string list = {}) {
  doc::ParaAttrs a;
  a.set_list_type(doc::ListType::numbers);
  a.set_list_name(std::move(list));
  return a;
}

TEST(Driver, NumbersSkipDeletedParagraphsAndRestartAfterTables) {
  const doc::Document d = document();
  {
    const ComposedStory c = run(d, story_of({{"a", numbered("L")}, {"b", numbered("L"), true}, {"c", numbered("L")}}),
                                specs({{200, 200}}));
    ASSERT_NE(first_line(c, 2), nullptr);
    EXPECT_EQ(label_of(*first_line(c, 0)).substr(0, 2), "1.");
    EXPECT_EQ(label_of(*first_line(c, 2)).substr(0, 2), "2.");
  }
  doc::Story s = story_of({{"a", numbered()}, {"b", numbered()}, {"c", numbered()}});
  ASSERT_TRUE(s.insert_table(s.para_ranges()[2].start, doc::Table::make(1, 1, 1, 0, 0, 50)).has_value());
  const ComposedStory c = run(d, s, specs({{200, 200}}));
  ASSERT_NE(s.para_table(2), nullptr);
  EXPECT_EQ(label_of(*first_line(c, 1)).substr(0, 2), "2.");
  EXPECT_EQ(label_of(*first_line(c, 3)).substr(0, 2), "1.") << "the table ends the list";
  EXPECT_EQ(c.frames[0].tables.size(), 1u);
}

TEST(Driver, CellObjectsAtACustomPositionDoNotRaiseTheirLine) {
  const doc::Document d = document();
  const auto row_height = [&](doc::AnchorPosition position) {
    doc::Table t = doc::Table::make(1, 1, 1, 0, 0, 80);
    t.cells[0].text = story_of({{"word"}});
    doc::AnchoredObject o;
    o.item = doc::Item::make(doc::ItemId{50}, doc::LayerId{1}, doc::Shape::rectangle,
                             geom::shapes::rectangle({0, 0, 10, 60}));
    o.position = position;
    t.cells[0].text.insert_object(0, base::Shared<doc::AnchoredObject>(std::move(o)));
    doc::Story s = story_of({{"word"}});
    VT_CHECK(s.insert_table(s.len(), std::move(t)).has_value(), "table refused");
    const ComposedStory c = run(d, s, specs({{200, 300}}));
    VT_CHECK(c.frames[0].tables.size() == 1, "no table placed");
    return c.frames[0].tables[0].rect.y1 - c.frames[0].tables[0].rect.y0;
  };
  const double inline_height = row_height({doc::AnchorPosition::Inline{}});
  EXPECT_GT(inline_height, 60);
  EXPECT_LT(row_height({doc::AnchorPosition::Custom{}}), inline_height - 40);
}

// [SECTION] Space and rules between paragraphs

double gap(const ComposedStory& c) {
  double last0 = 0;
  for (const Line& l : c.frames[0].lines)
    if (l.para == 0) last0 = l.baseline;
  return first_line(c, 1)->baseline - last0;
}

TEST(Driver, SpaceBetweenParagraphs) {
  const doc::Document d = document();
  const std::vector<FrameSpec> f = specs({{200, 300}});
  const double plain = gap(run(d, story_of({{"word"}, {"word"}}), f));
  doc::ParaAttrs after;
  after.set_space_after(20);
  doc::ParaAttrs before = after;
  before.set_space_before(5);
  doc::ParaAttrs same = before;
  same.set_same_para_style_spacing(3.0);
  struct Case {
    std::string name;
    std::vector<Para> paras;
    double extra;
  };
  const std::vector<Case> cases{
      {"space after and before add", {{"word", after}, {"word", before}}, 25},
      {"the same style replaces both", {{"word", after}, {"word", same}}, 3},
      {"another style adds both", {{"word", after}, {"word", same, false, "Other"}}, 25},
  };
  for (const Case& c : cases) EXPECT_NEAR(gap(run(d, story_of(c.paras), f)), plain + c.extra, 1e-9) << c.name;
  // At the top of a column nothing is added.
  const std::vector<FrameSpec> two = specs({{200, 300, 2}});
  const ComposedStory top = run(d, story_of({{"word" + ch(0xE002)}, {"word", before}}), two);
  EXPECT_NEAR(first_line(top, 1)->baseline, first_line(top, 0)->baseline, 1e-9);
}

TEST(Driver, RulesAboveAndBelow) {
  const doc::Document d = document();
  doc::Rule rule;
  rule.on = true;
  rule.weight = 2;
  rule.offset = 3;
  rule.color = "Black";
  rule.left_indent = 4;
  doc::ParaAttrs a;
  a.set_rule_above(rule);
  a.set_rule_below(rule);
  const ComposedStory c = run(d, story_of({{"word"}, {words(20), a}}), specs({{100, 300}}));
  const Line& first = *first_line(c, 1);
  const Line* last = nullptr;
  for (const Line& l : c.frames[0].lines)
    if (l.para == 1) last = &l;
  ASSERT_NE(last, &first) << "two lines at least";
  const std::vector<Deco>& decos = c.frames[0].decos;
  ASSERT_EQ(decos.size(), 2u);
  EXPECT_EQ(decos[0].rect, (geom::Rect{first.x0 + 4, first.baseline - 5, first.x1, first.baseline - 3}));
  EXPECT_EQ(decos[1].rect, (geom::Rect{last->x0 + 4, last->baseline + 3, last->x1, last->baseline + 5}));
  EXPECT_EQ(decos[0].color, "Black");
}

// [SECTION] Spans, splits and balancing

// The lowest baseline of the column; the fit tests baselines without notes.
double bottom_of_column(const FrameText& f, std::uint32_t column) {
  double b = -1;
  for (const Line& l : f.lines)
    if (l.column == column) b = std::max(b, l.baseline);
  return b;
}

TEST(Driver, SpanOfOneColumnIsOrdinary) {
  const doc::Document d = document();
  doc::ParaAttrs one;
  one.set_span_columns(doc::SpanColumns::span(1));
  const std::vector<FrameSpec> f = specs({{200, 100, 2}});
  const ComposedStory plain = run(d, story_of({{words(10)}, {words(30)}}), f);
  const ComposedStory spanned = run(d, story_of({{words(10)}, {words(30), one}}), f);
  EXPECT_EQ(plain.frames, spanned.frames);
  EXPECT_GT(where(plain, 1).back().second, 0u) << "the fixture must reach the second column";
}

TEST(Driver, BalancedColumnsComeWithinHalfAPointOfTheLeastHeight) {
  const doc::Document d = document();
  const doc::Story s = story_of({{words(40)}, {words(30)}});
  // The least frame height in which three columns hold all the text.
  const auto fits = [&](double h) { return !run(d, s, specs({{300, h, 3}})).is_overset(); };
  double lo = 0, hi = 400;
  ASSERT_TRUE(fits(hi));
  while (hi - lo > 0.01) (fits((lo + hi) / 2) ? hi : lo) = (lo + hi) / 2;
  const ComposedStory natural = run(d, s, specs({{300, 400, 3}}));
  ASSERT_LT(bottom_of_column(natural.frames[0], 2), 0) << "unbalanced, the text takes two columns";
  const ComposedStory c = run(d, s, specs({{300, 400, 3, 0, true}}));
  ASSERT_FALSE(c.is_overset());
  double tallest = 0;
  for (std::uint32_t k = 0; k < 3; ++k) {
    EXPECT_GT(bottom_of_column(c.frames[0], k), 0) << "column " << k << " holds text";
    tallest = std::max(tallest, bottom_of_column(c.frames[0], k));
  }
  EXPECT_LE(tallest, hi + 0.5);
  EXPECT_LT(tallest, bottom_of_column(natural.frames[0], 0) - 20);
}

TEST(Driver, RightToLeftFillsTheRightColumnFirst) {
  const doc::Document d = document();
  doc::ParaAttrs rtl;
  rtl.set_direction(doc::TextDirection::right_to_left);
  const ComposedStory c = run(d, story_of({{words(60), rtl}}), specs({{300, 60, 3}}));
  const Line& first = c.frames[0].lines.front();
  EXPECT_EQ(first.column, 0u);
  EXPECT_GE(first.x0, 200 - 0.01);
  EXPECT_EQ(c.frames[0].columns.front().x0, 200);
}

doc::ParaAttrs split(std::uint32_t n, double inside) {
  doc::ParaAttrs a;
  a.set_span_columns(doc::SpanColumns::split(n));
  a.set_split_inside_gutter(inside);
  return a;
}

TEST(Driver, SplitParagraphsWithEqualSettingsShareARegion) {
  const doc::Document d = document();
  const ComposedStory c =
      run(d, story_of({{words(6), split(2, 6)}, {words(6), split(2, 6)}, {words(6), split(2, 10)}}),
          specs({{300, 300}}));
  ASSERT_FALSE(c.is_overset());
  const Line* a = first_line(c, 0);
  const Line* b = first_line(c, 1);
  const Line* third = first_line(c, 2);
  ASSERT_TRUE(a && b && third);
  double region_bottom = 0;
  for (const Line& l : c.frames[0].lines)
    if (l.para < 2) region_bottom = std::max(region_bottom, l.baseline);
  // Balanced across the two sub-columns, the second paragraph stands beside the first.
  EXPECT_LT(b->baseline, region_bottom + 0.01);
  EXPECT_GT(b->x0, a->x0);
  EXPECT_GT(third->baseline, region_bottom);
}

// [SECTION] Keeps and budgets

// A paragraph that keeps with the next two lines, with room for one more line below it: the
// paragraph after it (past any deleted ones) must take its last line along to the next column.
TEST(Driver, KeepWithNextActsAcrossDeletedParagraphs) {
  const doc::Document d = document();
  const ComposedStory alone = run(d, story_of({{words(20)}}), specs({{100, 1000}}));
  const std::vector<Line>& ls = alone.frames[0].lines;
  ASSERT_GE(ls.size(), 3u);
  const double leading = ls[1].baseline - ls[0].baseline;
  const double height = ls.back().baseline + 1.5 * leading;
  doc::ParaAttrs keep;
  keep.set_keep_with_next(2);
  struct Case {
    std::string name;
    std::size_t deleted;
  };
  for (const Case& c : std::vector<Case>{{"none deleted", 0}, {"one deleted", 1}, {"two deleted", 2}}) {
    std::vector<Para> ps{{words(20), keep}};
    for (std::size_t k = 0; k < c.deleted; ++k) ps.push_back({words(3), {}, true});
    ps.push_back({words(20)});
    const std::size_t next = ps.size() - 1;
    const ComposedStory out = run(d, story_of(ps), specs({{200, height, 2}}));
    ASSERT_FALSE(out.is_overset()) << c.name;
    EXPECT_EQ(where(out, 0).size(), ls.size()) << c.name;
    EXPECT_EQ(where(out, 0).back(), (std::pair<std::size_t, std::uint32_t>{0, 1})) << c.name;
    EXPECT_EQ(where(out, 0)[ls.size() - 2].second, 0u) << c.name << ": only the last line moves";
    EXPECT_EQ(where(out, next).front(), (std::pair<std::size_t, std::uint32_t>{0, 1})) << c.name;
  }
}

doc::ParaAttrs spanning() {
  doc::ParaAttrs a;
  a.set_span_columns(doc::SpanColumns::span(3));
  return a;
}

TEST(Driver, TrialBudgetsAreTwentyPerParagraphAndFrameBalancing) {
  const doc::Document d = document();
  struct Case {
    std::string name;
    std::vector<Para> paras;
    bool balance = false;
    TrialCounts budgets;
  };
  const std::vector<Case> cases{
      {"one span", {{words(30)}, {"word", spanning()}}, false, {0, 20, 0, 0}},
      {"two spans", {{words(30)}, {"word", spanning()}, {words(30)}, {"word", spanning()}}, false, {0, 40, 0, 0}},
      {"one span, balanced frame", {{words(30)}, {"word", spanning()}}, true, {0, 40, 0, 0}},
      {"three splits", {{words(6), split(2, 6)}, {words(6), split(2, 6)}, {words(6), split(2, 6)}}, false,
       {0, 0, 0, 60}},
  };
  for (const Case& c : cases) {
    TrialCounts got;
    (void)compose_with_db(d, story_of(c.paras), specs({{300, 400, 3, 0, c.balance}}), {}, font_db(), &got);
    EXPECT_EQ(got.span_budget, c.budgets.span_budget) << c.name;
    EXPECT_EQ(got.split_budget, c.budgets.split_budget) << c.name;
    EXPECT_LE(got.span_retries, got.span_budget) << c.name;
    EXPECT_LE(got.split_retries, got.split_budget) << c.name;
  }
}

// [SECTION] Whole stories

// A random story with every mark kind: breaks, tables, footnotes, spans, splits, lists, deleted
// paragraphs; random frames with and without balanced columns.
struct Random {
  doc::Story story;
  std::vector<FrameSpec> frames;
  /// Kinds of the paragraphs and the frames, for a failure's report.
  std::string shown;
};

rc::Gen<Random> random_story() {
  return rc::gen::exec([] {
    const auto n = *rc::gen::inRange<std::size_t>(1, 9);
    std::vector<Para> ps;
    std::string shown;
    std::vector<bool> table;
    std::vector<bool> note;
    for (std::size_t i = 0; i < n; ++i) {
      Para p{words(*rc::gen::inRange<std::size_t>(0, 30))};
      const int kind = *rc::gen::inRange(0, 12);
      shown += "p" + std::to_string(kind) + ":" + std::to_string(p.text.size()) + " ";
      table.push_back(kind == 11);
      note.push_back(kind == 10);
      switch (kind) {
        case 1: p.text += ch(*rc::gen::element(0xE002, 0xE003, 0xE004, 0xE011, 0xE012)); break;
        case 2: p.attrs = start(*rc::gen::element(doc::StartParagraph::next_column, doc::StartParagraph::next_frame,
                                                 doc::StartParagraph::next_page, doc::StartParagraph::next_odd_page,
                                                 doc::StartParagraph::next_even_page));
          break;
        case 3: p.attrs.set_span_columns(doc::SpanColumns::span(*rc::gen::inRange<std::uint32_t>(0, 3))); break;
        case 4: p.attrs = split(2, *rc::gen::element(6.0, 10.0)); break;
        case 5: p.deleted = true; break;
        case 6: p.attrs = numbered(*rc::gen::element(std::string(), std::string("L"))); break;
        case 7: p.attrs.set_keep_with_next(1); break;
        case 8: p.attrs.set_keep_lines_together(true); break;
        case 9: p.attrs.set_space_before(*rc::gen::inRange(0, 20)); break;
        default: break;
      }
      ps.push_back(std::move(p));
    }
    Random r{story_of(ps), {}, std::move(shown)};
    for (std::size_t i = n; i-- > 0;) {
      const std::size_t at = r.story.para_ranges()[i].start;
      if (note[i]) (void)r.story.insert_note(at, "note", doc::ParaFormat{});
      if (table[i]) (void)r.story.insert_table(at, doc::Table::make(i + 1, 2, 2, 0, 0, 60));
    }
    std::vector<Frame> fs;
    const auto frames = *rc::gen::inRange<std::size_t>(1, 4);
    for (std::size_t f = 0; f < frames; ++f)
      fs.push_back(Frame{double(*rc::gen::inRange(60, 300)), double(*rc::gen::inRange(30, 200)), *rc::gen::inRange<std::uint32_t>(1, 4),
                         *rc::gen::element(std::optional<std::uint64_t>(), std::optional<std::uint64_t>(f % 4)),
                         *rc::gen::arbitrary<bool>()});
    r.frames = specs(fs);
    for (const Frame& f : fs)
      r.shown += "f" + std::to_string(int(f.width)) + "x" + std::to_string(int(f.height)) + "/" +
                 std::to_string(f.columns) + (f.balance ? "b " : " ");
    return r;
  });
}

// Note and cell compositions are compared by identity; each composition makes its own. Each is
// compared by value here and then left out.
bool same(ComposedStory a, ComposedStory b) {
  if (a.frames.size() != b.frames.size()) return false;
  for (std::size_t f = 0; f < a.frames.size(); ++f) {
    auto& x = a.frames[f];
    auto& y = b.frames[f];
    if (x.notes.size() != y.notes.size() || x.tables.size() != y.tables.size()) return false;
    for (std::size_t k = 0; k < x.notes.size(); ++k) {
      if (!x.notes[k].composition || !y.notes[k].composition) return false;
      if (!same(*x.notes[k].composition, *y.notes[k].composition)) return false;
      x.notes[k].composition = y.notes[k].composition = nullptr;
    }
    for (std::size_t k = 0; k < x.tables.size(); ++k) {
      if (x.tables[k].cells.size() != y.tables[k].cells.size()) return false;
      for (std::size_t m = 0; m < x.tables[k].cells.size(); ++m) {
        auto& p = x.tables[k].cells[m].composition;
        auto& q = y.tables[k].cells[m].composition;
        if (!p != !q || (p && !same(*p, *q))) return false;
        p = q = nullptr;
      }
    }
  }
  return a == b;
}

RC_GTEST_PROP(DriverProperty, FramesInOrderAndBaselinesDownEachColumn, ()) {
  const Random r = *random_story();
  RC_LOG() << r.shown << "\n";
  const doc::Document d = document();
  const ComposedStory c = run(d, r.story, r.frames);
  RC_ASSERT(same(c, run(d, r.story, r.frames)));
  RC_ASSERT(c.frames.size() == r.frames.size());
  const std::uint64_t stop = c.overset.value_or(r.story.len());
  std::uint64_t at = 0;
  // A table going on into the next frame shows its mark there again.
  std::optional<std::uint64_t> table_at;
  for (const FrameText& f : c.frames) {
    RC_ASSERT(f.start <= f.end);
    const bool continued = !f.lines.empty() && f.lines.front().glyphs.empty() && f.lines.front().start == table_at;
    RC_ASSERT(f.start >= at || continued);
    RC_ASSERT(f.end <= stop);
    if (!f.lines.empty()) {
      at = f.end;
      table_at = f.lines.back().glyphs.empty() ? std::optional(f.lines.back().start) : std::nullopt;
    }
    // Per column and sub-column slot: baselines never rise, and lines that draw go down. Deleted
    // text makes lines of no height at the baseline before.
    struct Slot {
      std::pair<std::uint32_t, double> at;
      double any = 0;
      double inked = -1e9;
    };
    std::vector<Slot> slots;
    for (const Line& l : f.lines) {
      if (l.glyphs.empty()) continue;
      RC_ASSERT(l.column < f.columns.size());
      RC_ASSERT(l.baseline <= f.columns[l.column].y1 + 0.01);
      const std::pair<std::uint32_t, double> at{l.column, std::round(l.x0 * 100) / 100};
      auto it = std::ranges::find_if(slots, [&](const Slot& e) { return e.at == at; });
      if (it == slots.end()) it = slots.insert(slots.end(), Slot{at, l.baseline});
      RC_ASSERT(l.baseline >= it->any);
      it->any = l.baseline;
      if (std::ranges::any_of(l.glyphs, [](const PlacedGlyph& g) { return g.inked; })) {
        RC_ASSERT(l.baseline > it->inked);
        it->inked = l.baseline;
      }
    }
  }
}

// [SECTION] Entry points

constexpr doc::LayerId k_layer{1};

doc::Item text_frame(doc::ItemId id, doc::StoryId story) {
  doc::Item it = doc::Item::make(id, k_layer, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 80, 60}));
  it.content.kind = doc::TextFrame{story, {}};
  return it;
}

// Story 1 has a frame on spread 0; story k + 1 lives in a frame anchored in story k's text, `depth`
// levels down.
doc::Document anchored_chain(std::uint32_t depth) {
  doc::Document d = document();
  doc::Layer layer;
  layer.id = k_layer;
  d.layers = {layer};
  d.spreads.make_mut()[0].make_mut().items.emplace_back(text_frame(doc::ItemId{1}, doc::StoryId{1}));
  for (std::uint32_t k = 1; k <= depth + 1; ++k) {
    // The page number shows where the frame stands: "#" off the pages.
    doc::Story s = story_of({{"word " + ch(0xE000)}});
    s.id = doc::StoryId{k};
    s.frames = {doc::ItemId{k}};
    if (k <= depth) {
      doc::AnchoredObject o;
      o.item = text_frame(doc::ItemId{k + 1}, doc::StoryId{k + 1});
      s.insert_object(0, base::Shared<doc::AnchoredObject>(std::move(o)));
    }
    d.stories.make_mut().emplace(doc::StoryId{k}, std::move(s));
  }
  return d;
}

TEST(Entry, UnknownStoryIsEmpty) {
  const doc::Document d = document();
  EXPECT_EQ(compose_story(d, doc::StoryId{999}, {}), ComposedStory::empty(doc::StoryId{999}));
}

TEST(Entry, StoryAloneIsItsComposition) {
  const doc::Document d = anchored_chain(0);
  const doc::Story& s = *d.story(doc::StoryId{1});
  const ComposedStory c = compose_story(d, s.id, {});
  EXPECT_EQ(c, compose(d, s, frame_specs(d, s.id), {}));
  EXPECT_GT(c.line_count(), 0u);
}

TEST(Entry, PlacementsGivenArePassedThrough) {
  const doc::Document d = anchored_chain(1);
  cache::ComposeOptions o;
  o.placements = {cache::Placement{doc::ItemId{2}, doc::SpreadRef{}, geom::Affine::translate({30, 40})}};
  const doc::Story& s = *d.story(doc::StoryId{2});
  const ComposedStory given = compose_story(d, s.id, o);
  EXPECT_EQ(given, compose(d, s, frame_specs_placed(d, s.id, o.placements), o));
}

TEST(Entry, HostsArePlacedBelowTheDepthLimitOnly) {
  const doc::Document d = anchored_chain(1);
  const doc::Story& s = *d.story(doc::StoryId{2});
  const ComposedStory alone = compose(d, s, frame_specs(d, s.id), {});
  // At the limit the host is not asked: the frame keeps its own transform and has no page.
  EXPECT_EQ(compose_story_at(d, s.id, {}, cache::k_max_placement_depth), alone);
  const ComposedStory placed = compose_story_at(d, s.id, {}, cache::k_max_placement_depth - 1);
  EXPECT_EQ(placed.frames.at(0).lines.at(0).glyphs.back().ch, U'1') << "placed on page 1";
  EXPECT_EQ(alone.frames.at(0).lines.at(0).glyphs.back().ch, U'#');
}

TEST(Entry, AnchoringDeeperThanTheLimitComposes) {
  for (const std::uint32_t depth : {cache::k_max_placement_depth - 1, cache::k_max_placement_depth + 3}) {
    const doc::Document d = anchored_chain(depth);
    const ComposedStory c = compose_story(d, doc::StoryId{depth + 1}, {});
    ASSERT_EQ(c.frames.size(), 1u) << depth;
    EXPECT_EQ(c.line_count(), 1u) << depth;
    EXPECT_FALSE(c.is_overset()) << depth;
  }
}

// [SECTION] Faults

TEST(Driver, FaultsReachTheCallerAndTheWrapperContainsThem) {
  // A font database whose font list breaks an invariant when the catalogue is first read.
  const auto db = fonts::FontDb::with_font_dirs({"/nonexistent"}, [] () -> std::vector<std::filesystem::path> {
    VT_CHECK(false, "font list broken");
    return {};
  });
  doc::Document d = document();
  doc::Story s = story_of({{"word"}});
  s.edit_formats([](doc::ParaFormat& f) { f.chars.set_font_family("No Such Family"); },
                 [](doc::CharFormat&) {});
  const std::vector<FrameSpec> f = specs({{100, 100}});
  EXPECT_THROW((void)compose_with_db(d, s, f, {}, *db), base::Fault);
  base::ScopedLogCapture log;
  const ComposedStory c = compose_contained(s.id, [&] { return compose_with_db(d, s, f, {}, *db); });
  EXPECT_EQ(c, ComposedStory::empty(s.id));
  const auto records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message.rfind("panic: ", 0), 0u) << records[0].message;
  EXPECT_NE(records[0].message.find("font list broken"), std::string::npos);
}

}  // namespace
}  // namespace vt::compose
