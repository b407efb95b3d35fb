#include "compose/tests/driver_fixture.h"
#include "compose/tests/test_fonts.h"

namespace vt::compose {
namespace {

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

// Two drawn lines of the frame at one baseline whose extents cross, as "para/para", or empty.
std::string overlap(const FrameText& f) {
  const auto inked = [](const Line& l) { return std::ranges::any_of(l.glyphs, [](const PlacedGlyph& g) { return g.inked; }); };
  for (std::size_t a = 0; a < f.lines.size(); ++a)
    for (std::size_t b = a + 1; b < f.lines.size(); ++b) {
      const Line& x = f.lines[a];
      const Line& y = f.lines[b];
      if (inked(x) && inked(y) && std::abs(x.baseline - y.baseline) < 0.01 && x.x0 < y.x1 - 0.01 && y.x0 < x.x1 - 0.01)
        return std::to_string(x.para) + "/" + std::to_string(y.para);
    }
  return {};
}

// Set across two of three columns 20 wide, a paragraph that leaves its column would lie over the
// next column's text: it goes on at the top of the next frame instead.
TEST(Driver, SpanningParagraphGoesOnInTheNextFrame) {
  const doc::Document d = document();
  doc::ParaAttrs two;
  two.set_span_columns(doc::SpanColumns::span(2));
  struct Case {
    std::string name;
    std::vector<Para> paras;
    std::vector<Frame> frames;
    bool fits;
  };
  const std::vector<Case> cases{
      {"taller than the frame", {{words(5), two}}, {{60, 30, 3}, {60, 100, 3}}, true},
      {"column break", {{words(2) + ch(0xE002) + words(2), two}}, {{60, 100, 3}, {60, 100, 3}}, true},
      {"two spans, one frame",
       {{words(5), two}, {""}, {words(9), two}, {""}, {""}, {ch(0xE003)}, {ch(0xE002)}},
       {{60, 30, 3}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ComposedStory out = run(d, story_of(c.paras), specs(c.frames));
    EXPECT_EQ(out.is_overset(), !c.fits);
    for (const FrameText& f : out.frames) EXPECT_EQ(overlap(f), "");
    if (c.fits) {
      ASSERT_EQ(out.frames.size(), 2u);
      EXPECT_FALSE(out.frames[1].lines.empty());
      for (const auto& [frame, column] : where(out, 0)) EXPECT_EQ(column, 0u) << "frame " << frame;
    }
  }
}

// The least frame height, to 0.01, in which three columns 100 wide hold all the text.
double least_height(const doc::Document& d, const doc::Story& s) {
  const auto fits = [&](double h) { return !run(d, s, specs({{300, h, 3}})).is_overset(); };
  double lo = 0, hi = 400;
  VT_CHECK(fits(hi), "the text does not fit the tallest frame");
  while (hi - lo > 0.01) (fits((lo + hi) / 2) ? hi : lo) = (lo + hi) / 2;
  return hi;
}

TEST(Driver, BalancedColumnsComeWithinHalfAPointOfTheLeastHeight) {
  const doc::Document d = document();
  const doc::Story s = story_of({{words(40)}, {words(30)}});
  const double hi = least_height(d, s);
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

doc::ParaAttrs spanning() {
  doc::ParaAttrs a;
  a.set_span_columns(doc::SpanColumns::span(3));
  return a;
}

// The lowest bottom (baseline and descent) of the frame's lines of paragraphs before `end`.
double lowest_bottom(const FrameText& f, std::size_t end = SIZE_MAX) {
  double b = 0;
  for (const Line& l : f.lines)
    if (l.para < end) b = std::max(b, l.baseline + l.descent);
  return b;
}

// Each step halves the bracket from the column top to the unbalanced bottom, so a region takes at
// most about log2(height / 0.5) steps, and still ends within half a point of the least height.
TEST(Driver, BalancingTrialsNarrowAsABisection) {
  const doc::Document d = document();
  struct Case {
    std::string name;
    std::vector<Para> region;
    bool balance;
  };
  const std::vector<Case> cases{
      {"balanced frame, 30 words", {{words(30)}}, true},
      {"balanced frame, two paragraphs", {{words(40)}, {words(30)}}, true},
      {"columns above a spanning paragraph", {{words(30)}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Para> paras = c.region;
    if (!c.balance) paras.push_back({"word", spanning()});
    const ComposedStory natural = run(d, story_of(c.region), specs({{300, 400, 3}}));
    const double bracket = lowest_bottom(natural.frames[0]);
    ASSERT_GT(bracket, 40);
    TrialCounts got;
    const ComposedStory out =
        compose_with_db(d, story_of(paras), specs({{300, 400, 3, 0, c.balance}}), {}, font_db(), &got);
    ASSERT_FALSE(out.is_overset());
    EXPECT_GE(got.span_retries, 1u);
    EXPECT_LE(got.span_retries, static_cast<std::uint64_t>(std::ceil(std::log2(bracket / 0.5))) + 1);
    double tallest = 0;
    for (const Line& l : out.frames[0].lines)
      if (l.para < c.region.size()) tallest = std::max(tallest, l.baseline);
    EXPECT_LE(tallest, least_height(d, story_of(c.region)) + 0.5);
  }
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

// [SECTION] Vertical frames

// The built-in faces and Noto Sans CJK as "Test CJK".
fonts::FontDb& cjk_db() {
  static const std::unique_ptr<fonts::FontDb> db = [] {
    auto d = fonts::FontDb::with_font_dirs({});
    d->insert_faces({testing::load_shared_face("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "Test CJK")});
    return d;
  }();
  return *db;
}

// A vertical story of kanji and kana in "Test CJK" at 10 pt, in one frame on page 1 whose text area
// is 80 wide and 160 high, with two columns and no gutter.
struct Vertical {
  doc::Document d = document();
  doc::Story story = story_of({{""}});
  doc::ItemId frame{1};

  explicit Vertical(std::size_t chars, double width = 80) {
    doc::Layer layer;
    layer.id = doc::LayerId{1};
    d.layers = {layer};
    doc::Item it = doc::Item::make(frame, layer.id, doc::Shape::rectangle,
                                   geom::shapes::rectangle({10, 20, 10 + width, 180}));
    doc::TextFrameOptions o;
    o.columns = 2;
    o.gutter = 0;
    it.content.kind = doc::TextFrame{story.id, o};
    d.spreads.make_mut()[0].make_mut().items.emplace_back(std::move(it));
    const std::u32string kana = U"\u6F22\u5B57\u304B\u306A";
    std::string text;
    for (std::size_t i = 0; i < chars; ++i) text += ch(kana[i % kana.size()]);
    story = story_of({{text}});
    story.vertical = true;
    story.frames = {frame};
    story.edit_formats([](doc::ParaFormat& f) {
      f.chars.set_font_family("Test CJK");
      f.chars.set_size(10);
    }, [](doc::CharFormat&) {});
    d.stories.make_mut().insert_or_assign(story.id, story);
  }
  [[nodiscard]] std::vector<FrameSpec> frames() const { return frame_specs(d, story.id); }
  [[nodiscard]] ComposedStory compose(const std::vector<FrameSpec>& f) const {
    return compose_with_db(d, story, f, {}, cjk_db());
  }
};

TEST(Driver, VerticalLinesAdvanceRightToLeftThroughTheColumns) {
  const Vertical v(60);
  const std::vector<FrameSpec> f = v.frames();
  ASSERT_EQ(f.size(), 1u);
  ASSERT_TRUE(f[0].vertical);
  const ComposedStory c = v.compose(f);
  ASSERT_FALSE(c.is_overset());
  const FrameText& t = c.frames[0];
  ASSERT_TRUE(t.vertical);
  ASSERT_EQ(t.columns.size(), 2u);
  const geom::Affine to_page = v.d.text_xf(*v.d.item(v.frame));
  std::optional<geom::Point> previous;
  std::uint32_t column = 0;
  for (const Line& l : t.lines) {
    ASSERT_FALSE(l.glyphs.empty());
    EXPECT_TRUE(std::ranges::all_of(l.glyphs, [](const PlacedGlyph& g) { return g.upright; }));
    // The line's start on the page: its top, at the x of its baseline.
    const geom::Point at = to_page.apply({l.x0, l.baseline});
    EXPECT_GE(at.x, 10 - 0.01);
    EXPECT_LE(at.x, 90 + 0.01);
    if (l.column == column && previous) {
      EXPECT_LT(at.x, previous->x - 5) << "each line left of the one before";
      EXPECT_NEAR(at.y, previous->y, 0.01);
    }
    if (l.column != column) {
      EXPECT_EQ(l.column, column + 1);
      EXPECT_NEAR(at.y, 100, 0.01) << "the second column starts halfway down the frame";
      EXPECT_GT(at.x, previous->x) << "back at the right";
      column = l.column;
    }
    previous = at;
  }
  EXPECT_EQ(column, 1u) << "the text reaches the second column";
  EXPECT_NEAR(to_page.apply({t.lines.front().x0, t.lines.front().baseline}).y, 20, 0.01);
}

// A vertical line fits with its descent, within a hundredth of a point of the column's bottom; a
// horizontal one by its baseline alone.
TEST(Driver, VerticalLinesFitWithTheirDescent) {
  const Vertical v(60);
  struct Case {
    std::string name;
    bool vertical;
    bool descent;
    double over;
    std::uint32_t third_line_column;
  };
  const std::vector<Case> cases{
      {"vertical, descent 0.005 past the bottom", true, true, 0.005, 0},
      {"vertical, descent 0.02 past the bottom", true, true, 0.02, 1},
      {"horizontal, descent 0.02 past the bottom", false, true, 0.02, 0},
      {"horizontal, baseline 0.02 past the bottom", false, false, 0.02, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<FrameSpec> f = v.frames();
    f[0].vertical = k.vertical;
    const ComposedStory tall = v.compose(f);
    ASSERT_FALSE(tall.is_overset());
    const std::vector<Line>& lines = tall.frames[0].lines;
    ASSERT_GE(lines.size(), 4u);
    ASSERT_EQ(lines[3].column, 0u);
    ASSERT_GT(lines[2].descent, 1);
    f[0].rect.y1 = f[0].rect.y0 + lines[2].baseline + (k.descent ? lines[2].descent : 0) - k.over;
    const ComposedStory out = v.compose(f);
    ASSERT_GE(out.frames[0].lines.size(), 3u);
    // The same line breaks: the column's length did not change.
    EXPECT_EQ(out.frames[0].lines[2].start, lines[2].start);
    EXPECT_EQ(out.frames[0].lines[2].column, k.third_line_column);
    EXPECT_EQ(out.frames[0].lines[1].column, 0u);
  }
}

TEST(Driver, VerticalTextPastTheLastColumnIsOverset) {
  const Vertical v(400);
  const ComposedStory c = v.compose(v.frames());
  ASSERT_TRUE(c.is_overset());
  const FrameText& t = c.frames[0];
  ASSERT_FALSE(t.lines.empty());
  EXPECT_EQ(t.lines.back().column, 1u);
  // The overset text starts where the last placed line ends, and no line passes the bottom.
  EXPECT_EQ(c.overset, t.lines.back().end);
  for (const Line& l : t.lines) EXPECT_LE(l.baseline + l.descent, t.columns[l.column].y1 + 0.01);
  EXPECT_EQ(t.end, t.lines.back().end);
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

// A composition cut off by its budget is still whole: every line in a column and above its bottom,
// the text placed in order to its end.
void expect_whole(const ComposedStory& c, std::size_t len) {
  EXPECT_FALSE(c.is_overset());
  std::uint64_t at = 0;
  for (const FrameText& f : c.frames)
    for (const Line& l : f.lines) {
      ASSERT_LT(l.column, f.columns.size());
      EXPECT_LE(l.baseline, f.columns[l.column].y1 + 0.01);
      // A paragraph's first line starts after the end mark of the one before.
      EXPECT_GE(l.start, at);
      EXPECT_LE(l.start, at + (l.para_first ? 1 : 0));
      at = l.end;
    }
  EXPECT_EQ(at, len);
}

TEST(Driver, TrialRetriesStopAtTheBudget) {
  const doc::Document d = document();
  struct Case {
    std::string name;
    std::vector<Para> paras;
    bool balance;
    bool split;
  };
  const std::vector<Case> cases{
      {"balanced frame", {{words(30)}}, true, false},
      {"split region", {{words(20), split(3, 6)}, {"word"}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const doc::Story s = story_of(c.paras);
    const std::vector<FrameSpec> f = specs({{300, 400, 2, 0, c.balance}});
    const auto retries = [&](const TrialCounts& t) { return c.split ? t.split_retries : t.span_retries; };
    TrialCounts full;
    const ComposedStory whole = compose_with_db(d, s, f, {}, font_db(), &full);
    const std::uint64_t needed = retries(full);
    ASSERT_GE(needed, 3u) << "the search must take steps to cut off";
    ASSERT_LT(needed, k_trial_budget_each);
    // Without a budget the region is left as it falls.
    TrialCounts none;
    const ComposedStory natural = compose_with_budget(d, s, f, {}, font_db(), 0, &none);
    EXPECT_EQ(retries(none), 0u);
    expect_whole(natural, s.len());
    const double natural_bottom = lowest_bottom(natural.frames[0]);
    for (const std::uint64_t budget : {std::uint64_t{1}, needed - 1, needed, needed + 1}) {
      SCOPED_TRACE(budget);
      TrialCounts got;
      const ComposedStory out = compose_with_budget(d, s, f, {}, font_db(), budget, &got);
      EXPECT_EQ(c.split ? got.split_budget : got.span_budget, budget);
      expect_whole(out, s.len());
      if (budget >= needed) {
        EXPECT_EQ(retries(got), needed);
        EXPECT_EQ(out, whole);
      } else if (retries(got) == budget + 1) {
        // Cut off after a limit failed: one more composition, without any limit.
        EXPECT_EQ(out.frames, natural.frames);
      } else {
        // Cut off after a limit worked: that limit stays.
        EXPECT_EQ(retries(got), budget);
        EXPECT_LT(lowest_bottom(out.frames[0]), natural_bottom - 1);
      }
    }
  }
}

}  // namespace
}  // namespace vt::compose
