/*
 * Composes small stories into a few frames and checks where their lines land: after breaks and
 * page-parity starts, beside list labels, around tables and paragraph spacing, and in vertical
 * columns. Most tests build input with the fixture's story_of and specs, call run, and look up
 * lines by paragraph index. Expected positions are often taken relative to a plain composition or
 * to the lines themselves, so they do not depend on a font's exact metrics. The vertical tests use
 * their own font database and a document that holds the story and its frame.
 */
#include "compose/tests/driver_fixture.h"
#include "compose/tests/test_fonts.h"

namespace vt::compose {
namespace {

// [SECTION] Breaks

TEST(Driver, BreaksActOnlyBelowPlacedText) {
  using SP = doc::StartParagraph;
  // The last field is the frame and column where paragraph 1 places its first line with glyphs.
  struct Case {
    std::string name;
    std::vector<Para> paras;
    std::pair<std::size_t, std::uint32_t> second;
  };
  // Frames: two columns on page 1, then one frame each on pages 2, 3 and 4.
  const std::vector<Frame> frames{{100, 100, 2, 0}, {100, 100, 1, 1}, {100, 100, 1, 2}, {100, 100, 1, 3}};
  // Paragraph 0 starts in frame 0, column 0. An odd-page start after it passes over frame 1, which
  // is on page 2, and lands in frame 2 on page 3; an even-page start stops at frame 1.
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
    // Guards the front() below, as a paragraph that was never placed gives an empty list.
    ASSERT_FALSE(w.empty()) << c.name;
    EXPECT_EQ(w.front(), c.second) << c.name;
    EXPECT_FALSE(out.is_overset()) << c.name;
  }
}

// With nothing placed yet, a parity start still looks at the page of the first frame: page 1 suits
// an odd start, while an even start leaves frame 0 empty and goes on to frame 1.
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
  // Byte positions run through the whole story. Paragraph 0 is "a", a three-byte break at bytes 1
  // to 3 and a newline, so paragraph 1 starts at byte 5 and paragraph 2 at byte 7.
  std::vector<Para> ps{{"a" + ch(0xE011)}, {"b", {}, true}, {"c" + ch(0xE002), {}, true}, {"d"}, {""}, {"e"}};
  doc::Story s = story_of(ps);
  const std::vector<doc::ByteRange> ranges = s.para_ranges();
  const std::vector<bool> deleted = deleted_paras(d, s, ranges);
  EXPECT_EQ(deleted, (std::vector<bool>{false, true, true, false, false, false}));
  EXPECT_EQ(visible_break(d, s, 0, 1), BreakKind::odd_page);
  // Byte 2 falls in the middle of the break character; only its first byte, 1, answers with the
  // break.
  EXPECT_EQ(visible_break(d, s, 0, 2), BreakKind::none) << "inside the character";
  EXPECT_EQ(visible_break(d, s, 0, 0), BreakKind::none);
  // There are six paragraphs, so index 7 is past the end and answers none instead of failing.
  EXPECT_EQ(visible_break(d, s, 7, 0), BreakKind::none);
  // Byte 8 holds a column break, but its run is marked deleted.
  EXPECT_EQ(visible_break(d, s, 2, ranges[2].start + 1), BreakKind::none) << "deleted";
  // Paragraphs 1 and 2 are deleted: paragraph 3 sees paragraph 0's break; paragraph 5 follows an
  // empty paragraph.
  EXPECT_EQ(previous_visible_break(d, s, ranges, deleted, 3), BreakKind::odd_page);
  // Paragraph 4 follows "d", which ends without a break character.
  EXPECT_EQ(previous_visible_break(d, s, ranges, deleted, 4), BreakKind::none);
  EXPECT_EQ(previous_visible_break(d, s, ranges, deleted, 5), BreakKind::none);
  // The first paragraph has nothing before it to look back at.
  EXPECT_EQ(previous_visible_break(d, s, ranges, deleted, 0), BreakKind::none);
}

// Every character of random stories, deleted paragraphs among them, and positions past the
// paragraphs and the text: the per-story form answers as the one-off question does.
RC_GTEST_PROP(DriverProperty, StoryBreaksAnswerAsVisibleBreak, ()) {
  const doc::Document d = document();
  // Pieces of one, two and three bytes make the positions below land inside characters as well as
  // at their starts.
  const std::vector<std::string> pieces{"a", "word ", ch(0xE002), ch(0xE003), ch(0xE004), ch(0xE011), ch(0xE012), "\u00e9"};
  // The upper bound is exclusive, so there are one to seven paragraphs, each of at most five
  // pieces and possibly empty.
  const auto n = *rc::gen::inRange<std::size_t>(1, 8);
  std::vector<Para> ps;
  for (std::size_t i = 0; i < n; ++i) {
    std::string text;
    for (const std::size_t k : *rc::gen::container<std::vector<std::size_t>>(*rc::gen::inRange<std::size_t>(0, 6),
                                                                              rc::gen::inRange<std::size_t>(0, pieces.size())))
      text += pieces[k];
    ps.push_back({text, {}, *rc::gen::arbitrary<bool>()});
  }
  const doc::Story s = story_of(ps);
  const StoryBreaks breaks(d, s);
  std::size_t shown = 0;
  for (std::size_t p = 0; p <= n + 1; ++p) {
    // Each paragraph index is asked about the whole text, so positions that belong to other
    // paragraphs are compared too.
    for (std::size_t i = 0; i <= s.len() + 1; ++i) {
      const BreakKind want = visible_break(d, s, p, i);
      RC_ASSERT(breaks.at(p, i) == want);
      shown += want != BreakKind::none;
    }
  }
  // Reports the share of runs that had a break to find; runs where both forms answer none
  // everywhere prove little.
  RC_CLASSIFY(shown > 0, "breaks shown");
}

// [SECTION] Lists


// A list label's tab lands on the list tab, which the paragraph's own stops do not hold, and the
// text's next tab on the stop after it: the lines are laid out with the stops they were broken with.
TEST(Driver, ALabelsTabLandsOnTheListTab) {
  const doc::Document d = document();
  doc::TabStop at100;
  at100.position = 100;
  doc::ParaAttrs with_stops = numbered();
  // The paragraph's own stops hold only 100, so a first word at 40 can come only from the list
  // tab.
  with_stops.set_list_tab(40.0).set_tabs({at100});
  doc::ParaAttrs bullets;
  bullets.set_list_type(doc::ListType::bullets).set_list_tab(30.0);
  const ComposedStory c = run(d, story_of({{"First\tnext", with_stops}, {"Bullet", bullets}}), specs({{300, 200}}));
  // Where the first glyph of each of the paragraph's words stands on its first line.
  const auto word_starts = [&](std::size_t para) {
    std::vector<double> out;
    const Line* l = first_line(c, para);
    if (!l) return out;
    bool in_word = false;
    for (const PlacedGlyph& g : l->glyphs) {
      // Label glyphs have no text length and tabs are excluded, so a word starts at the first text
      // glyph after either. "First\tnext" therefore gives two starts, expected at 40 and 100.
      const bool letter = g.text_len != 0 && g.ch != U'\t';
      // Measured from the line's own start, which keeps the frame's position out of the result.
      if (letter && !in_word) out.push_back(g.x - l->x0);
      in_word = letter;
    }
    return out;
  };
  const std::vector<double> first = word_starts(0), second = word_starts(1);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NEAR(first[0], 40.0, 0.01);
  EXPECT_NEAR(first[1], 100.0, 0.01);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NEAR(second[0], 30.0, 0.01);
}

TEST(Driver, NumbersSkipDeletedParagraphsAndRestartAfterTables) {
  const doc::Document d = document();
  {
    // The deleted "b" lies between the two but takes no number, so "c" is 2 and not 3.
    const ComposedStory c = run(d, story_of({{"a", numbered("L")}, {"b", numbered("L"), true}, {"c", numbered("L")}}),
                                specs({{200, 200}}));
    ASSERT_NE(first_line(c, 2), nullptr);
    // Only the first two characters are compared, because the label may go on with its separator.
    EXPECT_EQ(label_of(*first_line(c, 0)).substr(0, 2), "1.");
    EXPECT_EQ(label_of(*first_line(c, 2)).substr(0, 2), "2.");
  }
  doc::Story s = story_of({{"a", numbered()}, {"b", numbered()}, {"c", numbered()}});
  // The table goes in at the start of "c" and becomes paragraph 2, which moves "c" to index 3.
  ASSERT_TRUE(s.insert_table(s.para_ranges()[2].start, doc::Table::make(1, 1, 1, 0, 0, 50)).has_value());
  const ComposedStory c = run(d, s, specs({{200, 200}}));
  ASSERT_NE(s.para_table(2), nullptr);
  EXPECT_EQ(label_of(*first_line(c, 1)).substr(0, 2), "2.");
  EXPECT_EQ(label_of(*first_line(c, 3)).substr(0, 2), "1.") << "the table ends the list";
  EXPECT_EQ(c.frames[0].tables.size(), 1u);
}

// The same 60 pt object is put in the cell's text twice, once inline and once at a custom
// position, and the height of the single-row table shows whether its line made room for it.
TEST(Driver, CellObjectsAtACustomPositionDoNotRaiseTheirLine) {
  const doc::Document d = document();
  const auto row_height = [&](doc::AnchorPosition position) {
    doc::Table t = doc::Table::make(1, 1, 1, 0, 0, 80);
    t.cells.mut(0).text = story_of({{"word"}});
    doc::AnchoredObject o;
    o.item = doc::Item::make(doc::ItemId{50}, doc::LayerId{1}, doc::Shape::rectangle,
                             geom::shapes::rectangle({0, 0, 10, 60}));
    o.position = position;
    t.cells.mut(0).text.insert_object(0, base::Shared<doc::AnchoredObject>(std::move(o)));
    doc::Story s = story_of({{"word"}});
    // The lambda returns a value, so the ASSERT macros, which return nothing, cannot be used in
    // it; a failed check raises a fault instead.
    VT_CHECK(s.insert_table(s.len(), std::move(t)).has_value(), "table refused");
    const ComposedStory c = run(d, s, specs({{200, 300}}));
    VT_CHECK(c.frames[0].tables.size() == 1, "no table placed");
    return c.frames[0].tables[0].rect.y1 - c.frames[0].tables[0].rect.y0;
  };
  const double inline_height = row_height({doc::AnchorPosition::Inline{}});
  EXPECT_GT(inline_height, 60);
  // The margin of 40 is most of the object's height, so a small difference in line height cannot
  // pass the test.
  EXPECT_LT(row_height({doc::AnchorPosition::Custom{}}), inline_height - 40);
}

// [SECTION] Space and rules between paragraphs

double gap(const ComposedStory& c) {
  // Overwritten for each line of paragraph 0, so it ends as the baseline of the last one. The
  // distance means something only when paragraph 1 starts in the same column of frame 0, and
  // paragraph 1 must have a line, as the pointer is not checked.
  double last0 = 0;
  for (const Line& l : c.frames[0].lines)
    if (l.para == 0) last0 = l.baseline;
  return first_line(c, 1)->baseline - last0;
}

TEST(Driver, SpaceBetweenParagraphs) {
  const doc::Document d = document();
  const std::vector<FrameSpec> f = specs({{200, 300}});
  // The distance without added space is the base for the cases below, which then hold for any line
  // height.
  const double plain = gap(run(d, story_of({{"word"}, {"word"}}), f));
  doc::ParaAttrs after;
  after.set_space_after(20);
  // Copied from the one above, so it carries the space after of 20 as well; the next copy carries
  // both values.
  doc::ParaAttrs before = after;
  before.set_space_before(5);
  doc::ParaAttrs same = before;
  same.set_same_para_style_spacing(3.0);
  struct Case {
    std::string name;
    std::vector<Para> paras;
    double extra;
  };
  // Between paragraphs of one style the 3 stands in place of 20 + 5. With the style "Other" the
  // two differ, and the sum of 25 applies again.
  const std::vector<Case> cases{
      {"space after and before add", {{"word", after}, {"word", before}}, 25},
      {"the same style replaces both", {{"word", after}, {"word", same}}, 3},
      {"another style adds both", {{"word", after}, {"word", same, false, "Other"}}, 25},
  };
  for (const Case& c : cases) EXPECT_NEAR(gap(run(d, story_of(c.paras), f)), plain + c.extra, 1e-9) << c.name;
  // At the top of a column nothing is added.
  const std::vector<FrameSpec> two = specs({{200, 300, 2}});
  // The column break puts paragraph 1 at the top of the second column. Its space before of 5 must
  // not show, so its baseline equals that of the first column's first line.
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
  // Twenty words do not fit on one line of 100, so the paragraph has separate first and last
  // lines, and the test can tell which one each rule hangs from.
  const ComposedStory c = run(d, story_of({{"word"}, {words(20), a}}), specs({{100, 300}}));
  const Line& first = *first_line(c, 1);
  const Line* last = nullptr;
  for (const Line& l : c.frames[0].lines)
    if (l.para == 1) last = &l;
  ASSERT_NE(last, &first) << "two lines at least";
  const std::vector<Deco>& decos = c.frames[0].decos;
  // One rule above and one below for the whole paragraph, not a pair for each line, and none for
  // paragraph 0.
  ASSERT_EQ(decos.size(), 2u);
  // The offset of 3 runs from the baseline to the rule's near edge and the weight of 2 goes on
  // from there, so the rule above spans baseline - 5 to baseline - 3. The left indent moves only
  // the left edge; the right one stays at the line's end.
  EXPECT_EQ(decos[0].rect, (geom::Rect{first.x0 + 4, first.baseline - 5, first.x1, first.baseline - 3}));
  EXPECT_EQ(decos[1].rect, (geom::Rect{last->x0 + 4, last->baseline + 3, last->x1, last->baseline + 5}));
  EXPECT_EQ(decos[0].color, "Black");
}

// [SECTION] Vertical frames

// The built-in faces and Noto Sans CJK as "Test CJK".
fonts::FontDb& cjk_db() {
  // Kept apart from the fixture's shared database, so the inserted face does not change what other
  // tests find. The font file must be installed on the machine.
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
  // A placeholder whose id the frame can refer to. The constructor replaces it with a story of the
  // same id, so the reference stays good.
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
    // The document stores a copy, so this comes after the last change to the story. frames() asks
    // the document and compose passes the member, and both have to describe the same story.
    d.stories.make_mut().insert_or_assign(story.id, story);
  }
  [[nodiscard]] std::vector<FrameSpec> frames() const { return frame_specs(d, story.id); }
  // Takes the frame specs from the caller, so a test can change the rectangle or direction without
  // touching the document.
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
  // Lines are held in the text's own coordinates, where x runs along the line and y across the
  // lines. This maps them to the page, where a vertical line runs down and later lines move left.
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
    // Lines are compared only within a column, since a column change moves back to the right and
    // down.
    if (l.column == column && previous) {
      EXPECT_LT(at.x, previous->x - 5) << "each line left of the one before";
      EXPECT_NEAR(at.y, previous->y, 0.01);
    }
    if (l.column != column) {
      EXPECT_EQ(l.column, column + 1);
      // The frame runs from y 20 to 180, so with two columns and no gutter the second starts at 20
      // + 160 / 2 = 100.
      EXPECT_NEAR(at.y, 100, 0.01) << "the second column starts halfway down the frame";
      EXPECT_GT(at.x, previous->x) << "back at the right";
      column = l.column;
    }
    previous = at;
  }
  // Without this, text that fitted in the first column would pass without a column change being
  // checked.
  EXPECT_EQ(column, 1u) << "the text reaches the second column";
  EXPECT_NEAR(to_page.apply({t.lines.front().x0, t.lines.front().baseline}).y, 20, 0.01);
}

// A vertical line fits with its descent, within a hundredth of a point of the column's bottom; a
// horizontal one by its baseline alone.
TEST(Driver, VerticalLinesFitWithTheirDescent) {
  const Vertical v(60);
  // The over field says how far the third line's descent, or its baseline where descent is false,
  // goes past the bottom. The last field is the column where that line must then stand.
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
    // Only the flag changes; rectangle and story stay the same, so the cases differ in the fitting
    // rule alone.
    f[0].vertical = k.vertical;
    const ComposedStory tall = v.compose(f);
    ASSERT_FALSE(tall.is_overset());
    const std::vector<Line>& lines = tall.frames[0].lines;
    ASSERT_GE(lines.size(), 4u);
    // In the tall frame the first four lines share column 0, so a third line in column 1 later is
    // due to the cut alone.
    ASSERT_EQ(lines[3].column, 0u);
    // The descent has to be well above the 0.02 overshoot, or the horizontal case that ignores it
    // would prove nothing.
    ASSERT_GT(lines[2].descent, 1);
    // Moves the bottom to just short of the third line. With a baseline of 30, a descent of 2 and
    // an over of 0.02, the column is 31.98 high and the descent ends 0.02 below it.
    f[0].rect.y1 = f[0].rect.y0 + lines[2].baseline + (k.descent ? lines[2].descent : 0) - k.over;
    const ComposedStory out = v.compose(f);
    ASSERT_GE(out.frames[0].lines.size(), 3u);
    // The same line breaks: the column's length did not change.
    EXPECT_EQ(out.frames[0].lines[2].start, lines[2].start);
    EXPECT_EQ(out.frames[0].lines[2].column, k.third_line_column);
    // The second line stays in the first column, so the cut pushed out no more than the third line
    // onward.
    EXPECT_EQ(out.frames[0].lines[1].column, 0u);
  }
}

TEST(Driver, VerticalTextPastTheLastColumnIsOverset) {
  // At about eight characters a line this makes some fifty lines, far more than the two columns
  // hold.
  const Vertical v(400);
  const ComposedStory c = v.compose(v.frames());
  ASSERT_TRUE(c.is_overset());
  const FrameText& t = c.frames[0];
  ASSERT_FALSE(t.lines.empty());
  EXPECT_EQ(t.lines.back().column, 1u);
  // The overset text starts where the last placed line ends, and no line passes the bottom.
  EXPECT_EQ(c.overset, t.lines.back().end);
  for (const Line& l : t.lines) EXPECT_LE(l.baseline + l.descent, t.columns[l.column].y1 + 0.01);
  // The frame's own end has to agree with its last line, so the frame does not claim text that was
  // left over.
  EXPECT_EQ(t.end, t.lines.back().end);
}

}  // namespace
}  // namespace vt::compose
