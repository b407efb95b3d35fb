// Frame records built from documents made in code: thread order and skipped ids, page data
// on, between and off pages and on parent spreads, wrap obstacles kept and refused, the baseline
// grid, type on a path, vertical frames and anchored frames; column rules; the column advance.

#include <gtest/gtest.h>

#include "compose/frame_thread.h"
#include "doc/anchored.h"
#include "geom/shapes.h"

namespace vt::compose {
namespace {

using doc::ItemId;
using doc::StoryId;
using geom::Affine;
using geom::Rect;

// Items of k_layers' two ids differ in visibility alone: the fixture sets `visible` to false on
// k_hidden and leaves k_shown at its default.
constexpr doc::LayerId k_shown{1}, k_hidden{2};
constexpr StoryId k_main{7}, k_path{8}, k_vertical{9}, k_anchored{10};
// k_missing is threaded but no item is made with it, and k_graphic names a box without text
// content. The obstacles carry bare ids, 70 to 74 on spread 0 and 75 on spread 1.
constexpr ItemId k_a{20}, k_between{21}, k_paste{22}, k_parent_plain{23}, k_parent_named{24}, k_below{25},
    k_graphic{60}, k_missing{99}, k_path1{30}, k_path2{31}, k_vert{40}, k_in_object{901};

// The rectangle is given in the item's own coordinates, so it equals spread coordinates until a
// test sets `xf`. Wrap stays off unless a mode is passed, so plain boxes and frames are no
// obstacles.
doc::Item box(ItemId id, const Rect& r, doc::WrapMode mode = doc::WrapMode::none) {
  doc::Item it = doc::Item::make(id, k_shown, doc::Shape::rectangle, geom::shapes::rectangle(r));
  it.wrap.make_mut().mode = mode;
  return it;
}

// The item names its story here, but the thread order comes from the story's own `frames` list. A
// frame therefore needs both this call and an id passed to add_story.
doc::Item frame(ItemId id, StoryId story, const Rect& r) {
  doc::Item it = box(id, r);
  it.content.kind = doc::TextFrame{story, {}};
  return it;
}

// Call this only on an item whose content is already a TextFrame: the result is dereferenced
// without a check. The reference points into the item, so set options before the item is moved
// into a spread.
doc::TextFrameOptions& options(doc::Item& it) { return it.content.text_frame_mut()->options; }

// The path is a horizontal line at y 170 starting at x 250. With a length of 100 it runs through
// obstacle 70 (x 250 to 350, y 150 to 200), which lets TypeOnAPath show that obstacles are
// ignored.
doc::Item line_frame(ItemId id, StoryId story, double length, double start, std::optional<double> end) {
  geom::BezPath p;
  p.move_to({250, 170});
  p.line_to({250 + length, 170});
  doc::Item it = doc::Item::make(id, k_shown, doc::Shape::graphic_line, geom::PathData::from_bezpath(p));
  it.content.kind = doc::TextFrame{story, {}};
  options(it).path = doc::PathType{start, end, false, doc::PathAlign::baseline};
  return it;
}

doc::Page page(doc::PageSide side) {
  doc::Page p;
  p.width = 600;
  p.height = 800;
  p.side = side;
  return p;
}

// The order of `frames` is the thread order that the records must follow. Ids are stored
// unchecked, which is how the fixture threads a missing id and a graphic.
void add_story(doc::Document& d, StoryId id, std::vector<ItemId> frames, bool vertical = false) {
  doc::Story s = doc::Story::with_text(id, "Some text.", doc::ParaFormat{});
  s.frames = std::move(frames);
  s.vertical = vertical;
  d.stories.make_mut().emplace(id, std::move(s));
}

// Spread 0: a left and a right page side by side; spread 1: one page. Two parent spreads, the
// first without prefix. Obstacles on spread 0 around frame A (moved by (100, 100)).
doc::Document fixture() {
  doc::Document d;
  doc::Layer shown, hidden;
  shown.id = k_shown;
  hidden.id = k_hidden;
  hidden.visible = false;
  d.layers = {shown, hidden};
  // Lines fall at 36, 48, 60 and so on down the page. Frame A, lying 100 lower, must see the first
  // at 36 - 100 = -64.
  d.settings.baseline_grid.start = 36;
  d.settings.baseline_grid.increment = 12;
  doc::Section section;
  section.marker = "Ch";
  d.sections = {section};

  doc::Spread s0;
  s0.pages = {page(doc::PageSide::left), page(doc::PageSide::right)};
  // Must follow the assignment of the pages: it sets them side by side, the left one over x 0 to
  // 600 and the right one over 600 to 1200, and the expected page data rests on those positions.
  s0.relayout();
  // On the spread A covers (100, 100) to (300, 400). The move makes frame and spread coordinates
  // differ, so a forgotten conversion shows up in the expected numbers.
  doc::Item a = frame(k_a, k_main, {0, 0, 200, 300});
  a.xf = Affine::translate({100, 100});
  a.wrap.make_mut().mode = doc::WrapMode::bounding_box;
  options(a).columns = 300;
  doc::Item between = frame(k_between, k_main, {500, 100, 800, 300});
  // Obstacle 74 overlaps this frame on the second page, so the empty list expected later comes
  // from this option and not from a lack of obstacles.
  options(between).ignore_wrap = true;
  doc::Item paste = frame(k_paste, k_main, {-500, 100, -200, 300});
  // The second value is the increment. At 0 the frame must end up with no grid at all, even though
  // the document has a usable one.
  options(paste).baseline_grid = doc::FrameBaselineGrid{5, 0, doc::FrameGridRelative::top_of_page};
  // Its top 50 points, y 350 to 400, lie over the bottom of A, which makes A an obstacle to it.
  doc::Item below = frame(k_below, k_main, {100, 350, 300, 600});
  options(below).inset = {20, 0, 0, 0};
  options(below).baseline_grid = doc::FrameBaselineGrid{5, 10, doc::FrameGridRelative::top_inset};
  // This box and the one on the hidden layer have the same rectangle as obstacle 70. If either
  // were wrongly kept, A would have more than one exclusion.
  doc::Item hidden_item = box(ItemId{71}, {250, 150, 350, 200}, doc::WrapMode::bounding_box);
  hidden_item.hidden = true;
  doc::Item on_hidden_layer = box(ItemId{72}, {250, 150, 350, 200}, doc::WrapMode::bounding_box);
  on_hidden_layer.layer = k_hidden;
  auto& items = s0.items;
  items.emplace_back(std::move(a));
  items.emplace_back(std::move(between));
  items.emplace_back(std::move(paste));
  items.emplace_back(std::move(below));
  items.emplace_back(box(k_graphic, {0, 0, 10, 10}));
  items.emplace_back(box(ItemId{70}, {250, 150, 350, 200}, doc::WrapMode::bounding_box));
  items.emplace_back(std::move(hidden_item));
  items.emplace_back(std::move(on_hidden_layer));
  // Lies clear of all the text frames on this spread, so it must appear in no record.
  items.emplace_back(box(ItemId{73}, {400, 700, 450, 750}, doc::WrapMode::bounding_box));
  // Serves two tests: it overlaps the frame across both pages, and it meets the anchored frame
  // once that is placed at (600, 100).
  items.emplace_back(box(ItemId{74}, {600, 150, 700, 200}, doc::WrapMode::bounding_box));
  // Start 30 and end 500 on a length of 100 give 100 - 30 = 70 points of type. The second path
  // starts at 150, past its length, and keeps 1 point.
  items.emplace_back(line_frame(k_path1, k_path, 100, 30, 500));
  items.emplace_back(line_frame(k_path2, k_path, 100, 150, std::nullopt));

  doc::Spread s1;
  s1.pages = {page(doc::PageSide::right)};
  s1.relayout();
  s1.items.emplace_back(frame(k_vert, k_vertical, {0, 0, 200, 300}));
  // Touches the top right corner of the 200 by 300 frame, the corner where vertical text begins.
  s1.items.emplace_back(box(ItemId{75}, {150, 0, 200, 50}, doc::WrapMode::bounding_box));
  d.spreads.make_mut() = {base::Shared<doc::Spread>(std::move(s0)), base::Shared<doc::Spread>(std::move(s1))};

  doc::Spread p0, p1;
  p0.pages = p1.pages = {page(doc::PageSide::right)};
  // The first field is the prefix. With it empty the page name is expected to be "A", while the
  // second parent gives its own "B".
  p0.parent = doc::ParentInfo{"", "Parent", {}};
  p1.parent = doc::ParentInfo{"B", "Parent", {}};
  p0.items.emplace_back(frame(k_parent_plain, k_main, {100, 100, 300, 300}));
  p1.items.emplace_back(frame(k_parent_named, k_main, {100, 100, 300, 300}));
  d.parents.make_mut() = {base::Shared<doc::Spread>(std::move(p0)), base::Shared<doc::Spread>(std::move(p1))};

  // The thread jumps between pages, pasteboard and parent spreads, and `k_below` comes last
  // although it lies on the first spread. Records sorted by spread or position would fail the
  // order check.
  add_story(d, k_main,
            {k_a, k_missing, k_graphic, k_between, k_paste, k_parent_plain, k_parent_named, k_below});
  add_story(d, k_vertical, {k_vert}, true);
  add_story(d, k_anchored, {k_in_object});
  doc::AnchoredObject object;
  object.item = frame(k_in_object, k_anchored, {0, 0, 100, 100});
  // This frame belongs to an anchored object inside the main story's text, not to a spread's
  // items. The main story must have been added before this line, since `at` looks it up.
  d.stories.make_mut().at(k_main).make_mut().insert_object(0, base::Shared<doc::AnchoredObject>(std::move(object)));

  // The two runs cover the ten bytes of "Some text.", 4 + 6. The story is built from parts because
  // with_text takes no character runs, and the larger size must sit in one of them.
  doc::CharRun big;
  big.len = 4;
  big.format.over.set_size(20);
  doc::CharRun rest;
  rest.len = 6;
  auto path_story = doc::Story::from_parts(k_path, "Some text.", {doc::ParaFormat{}}, {big, rest});
  EXPECT_TRUE(path_story.has_value()) << path_story.error();
  path_story->frames = {k_path1, k_path2};
  d.stories.make_mut().emplace(k_path, std::move(*path_story));
  return d;
}

// Throws when the frame has no record, so a test stops there instead of reading a wrong one. The
// reference points into `specs`, which must outlive it.
const FrameSpec& of(const std::vector<FrameSpec>& specs, ItemId id) {
  for (const FrameSpec& s : specs)
    if (s.item == id) return s;
  throw std::runtime_error("no record for the frame");
}

TEST(FrameSpecs, ThreadOrderAndPageData) {
  const doc::Document d = fixture();
  const std::vector<FrameSpec> specs = frame_specs(d, k_main);
  std::vector<ItemId> ids;
  for (const FrameSpec& s : specs) ids.push_back(s.item);
  EXPECT_EQ(ids, (std::vector<ItemId>{k_a, k_between, k_paste, k_parent_plain, k_parent_named, k_below}))
      << "a missing id and an item that is not a text frame are skipped";
  EXPECT_TRUE(frame_specs(d, StoryId{555}).empty());

  struct Case {
    ItemId id;
    std::optional<std::uint64_t> page;
    std::optional<std::string> name, marker;
    bool left, right, rects;
  };
  // Page indexes count from 0 and names from "1". Frames on parent spreads have a side and known
  // page rectangles but no index or section marker; the pasteboard frame has none of these.
  const Case cases[] = {
      {k_a, 0, "1", "Ch", true, false, true},
      // Across both pages, the centre (x 650) on the second.
      {k_between, 1, "2", "Ch", false, true, true},
      {k_paste, {}, {}, {}, false, false, false},
      {k_parent_plain, {}, "A", {}, false, true, true},
      {k_parent_named, {}, "B", {}, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.value);
    const FrameSpec& s = of(specs, c.id);
    EXPECT_EQ(s.page, c.page);
    EXPECT_EQ(s.page_name, c.name);
    EXPECT_EQ(s.section_marker, c.marker);
    EXPECT_EQ(s.left_page, c.left);
    EXPECT_EQ(s.right_page, c.right);
    EXPECT_EQ(s.page_rects_known, c.rects);
  }
  const FrameSpec& a = of(specs, k_a);
  EXPECT_EQ(a.rect, (Rect{0, 0, 200, 300}));
  // The left page, (0, 0) to (600, 800) on the spread, less A's move of (100, 100).
  EXPECT_EQ(a.page_bounds, (Rect{-100, -100, 500, 700})) << "page bounds in frame coordinates";
  EXPECT_EQ(a.columns().size(), 216u) << "300 columns are laid out as 216";
  EXPECT_FALSE(a.outline) << "a plain rectangle has no outline";
}

TEST(FrameSpecs, WrapObstacles) {
  const doc::Document d = fixture();
  const std::vector<FrameSpec> specs = frame_specs(d, k_main);
  // Frame A: the shown obstacle only, in its own coordinates; not itself, not the hidden one,
  // not the one on a hidden layer, not those away from its text area.
  const FrameSpec& a = of(specs, k_a);
  ASSERT_EQ(a.exclusions.size(), 1u);
  // (250, 150, 350, 200) less A's move of (100, 100). The bounds are not cut at the frame's right
  // edge, x 200.
  EXPECT_EQ(a.exclusions[0].bounds, (Rect{150, 50, 250, 100}));
  // The frame below overlaps A, whose wrap is on: A is an obstacle to another frame of its story.
  const FrameSpec& below = of(specs, k_below);
  ASSERT_EQ(below.exclusions.size(), 1u);
  // The frame has no move of its own, so these are spread coordinates. A's full box is kept, not
  // just the overlap from y 350 to 400.
  EXPECT_EQ(below.exclusions[0].bounds, (Rect{100, 100, 300, 400}));
  EXPECT_TRUE(of(specs, k_between).exclusions.empty()) << "ignore wrap";
  // The left-page test knows the pages only: the pasteboard beside the left page is no page.
  const wrap::LeftPageTest left = wrap::left_page_test(d.spread(doc::SpreadRef::doc_spread(0)));
  EXPECT_TRUE(left(100));
  EXPECT_FALSE(left(700));
  EXPECT_FALSE(left(-100));
  // A null spread must give a callable test that answers false, not an empty function.
  EXPECT_FALSE(wrap::left_page_test(nullptr)(100));
}

// A crowded page: the records of all its frames, read in one pass, read its items once between
// them, not once each; a box with its wrap on is still found by the frames it overlaps. The pass's
// memo is its own: another pass over the same value reads the page again, and the value with the
// box's wrap turned off is read afresh, never answered from what the first value held.
TEST(FrameSpecs, ACrowdedPageIsReadOnceForAllItsFrames) {
  // Two sizes show how the reads grow. Reading the items once for each frame would take 100 × 101
  // = 10100 reads at the smaller size, where one shared pass takes 101.
  for (const std::uint64_t n : {100u, 200u}) {
    doc::Document d;
    doc::Layer shown;
    shown.id = k_shown;
    d.layers = {shown};
    doc::Spread s;
    s.pages = {page(doc::PageSide::right)};
    s.relayout();
    for (std::uint64_t k = 0; k < n; ++k) {
      // Tops run from 0 to 495 in steps of 5 and repeat after a hundred frames. The box ends at y
      // 30, so tops 0, 5, 10, 15, 20 and 25 overlap it, while a top at 30 merely touches.
      const double y = 5.0 * static_cast<double>(k % 100);
      s.items.emplace_back(frame(ItemId{1000 + k}, StoryId{1000 + k}, {0, y, 100, y + 40}));
      add_story(d, StoryId{1000 + k}, {ItemId{1000 + k}});
    }
    // Added after all the frames, because the unwrapped copy below reaches it through
    // `items.back()`.
    s.items.emplace_back(box(ItemId{5000}, {50, 0, 60, 30}, doc::WrapMode::bounding_box));
    d.spreads.make_mut() = {base::Shared<doc::Spread>(std::move(s))};
    const auto pass = [&](const doc::Document& in, wrap::WrappingItems& memo) {
      std::size_t excluded = 0;
      for (std::uint64_t k = 0; k < n; ++k) {
        // Each story holds one frame, so the records come from n separate calls. The memo handed
        // to all of them is what keeps the page from being read again.
        const std::vector<FrameSpec> specs = frame_specs_placed(in, StoryId{1000 + k}, {}, &memo);
        EXPECT_EQ(specs.size(), 1u);
        // EXPECT_EQ does not stop the test, so an empty result still needs this guard before
        // `specs[0]`.
        excluded += specs.empty() ? 0 : specs[0].exclusions.size();
      }
      return excluded;
    };
    wrap::WrappingItems first;
    // Six frames in each hundred begin above the box's bottom.
    EXPECT_EQ(pass(d, first), n / 100 * 6);
    EXPECT_EQ(first.items_read(), n + 1);
    wrap::WrappingItems second;
    EXPECT_EQ(pass(d, second), n / 100 * 6);
    EXPECT_EQ(second.items_read(), n + 1);
    doc::Document unwrapped = d;
    unwrapped.spreads.make_mut()[0].make_mut().items.back().make_mut().wrap.make_mut().mode = doc::WrapMode::none;
    // Reuses the memo of the first pass on purpose: a stale answer would give six exclusions per
    // hundred again instead of 0. The count then doubles, from 101 to 202 for a hundred frames.
    EXPECT_EQ(pass(unwrapped, first), 0u);
    EXPECT_EQ(first.items_read(), 2 * (n + 1));
  }
}

TEST(FrameSpecs, BaselineGrid) {
  const doc::Document d = fixture();
  const std::vector<FrameSpec> specs = frame_specs(d, k_main);
  const FrameSpec& a = of(specs, k_a);
  ASSERT_TRUE(a.grid_in_use) << "the document's grid";
  EXPECT_DOUBLE_EQ(a.grid_start, 36 - 100);
  EXPECT_DOUBLE_EQ(a.grid_increment, 12);
  const FrameSpec& below = of(specs, k_below);
  ASSERT_TRUE(below.grid_in_use) << "the frame's own grid from its inset top";
  // Frame top 350, plus the top inset 20, plus the grid's own start 5.
  EXPECT_DOUBLE_EQ(below.grid_start, 375);
  EXPECT_DOUBLE_EQ(below.grid_increment, 10);
  EXPECT_FALSE(of(specs, k_paste).grid_in_use) << "an increment of 0";
}

TEST(FrameSpecs, TypeOnAPath) {
  const doc::Document d = fixture();
  const std::vector<FrameSpec> specs = frame_specs(d, k_path);
  ASSERT_EQ(specs.size(), 2u);
  // The end past the path's length counts as the length; a start past it leaves 1 point. The
  // height is 1.6 times the largest size (20 in the first run); no obstacle is taken.
  EXPECT_DOUBLE_EQ(specs[0].rect.width(), 70);
  EXPECT_DOUBLE_EQ(specs[1].rect.width(), 1);
  // 1.6 × 20 = 32. The size comes from the run of four bytes, though the rest of the text is set
  // smaller or at its default.
  EXPECT_DOUBLE_EQ(specs[0].rect.height(), 32);
  EXPECT_TRUE(specs[0].exclusions.empty());
  EXPECT_FALSE(specs[0].outline);
}

TEST(FrameSpecs, VerticalFrame) {
  const doc::Document d = fixture();
  const std::vector<FrameSpec> specs = frame_specs(d, k_vertical);
  ASSERT_EQ(specs.size(), 1u);
  const FrameSpec& v = specs[0];
  EXPECT_TRUE(v.vertical);
  // Width and height change places: the records of a vertical frame are in turned coordinates,
  // where lines run along x.
  EXPECT_EQ(v.rect, (Rect{0, 0, 300, 200}));
  // The obstacle at the frame's top right lies where the first vertical line starts.
  ASSERT_EQ(v.exclusions.size(), 1u);
  // A point (x, y) of the frame becomes (y, 200 - x), 200 being the frame's width. The obstacle's
  // x 150 to 200 turns into y 0 to 50, and the page's x 0 to 600 into y -400 to 200.
  EXPECT_EQ(v.exclusions[0].bounds, (Rect{0, 0, 50, 50}));
  EXPECT_EQ(v.page_bounds, (Rect{0, -400, 800, 200}));
}

TEST(FrameSpecs, AnchoredFramesFollowTheirPlacement) {
  const doc::Document d = fixture();
  const std::vector<FrameSpec> alone = frame_specs(d, k_anchored);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_FALSE(alone[0].page) << "without a placement it lies on no spread";
  EXPECT_TRUE(alone[0].exclusions.empty());
  // Puts the 100 by 100 frame at x 600 to 700, y 100 to 200, which is on the right page and over
  // obstacle 74.
  const cache::Placement placed[] = {{k_in_object, doc::SpreadRef::doc_spread(0), Affine::translate({600, 100})}};
  const std::vector<FrameSpec> specs = frame_specs_placed(d, k_anchored, placed);
  ASSERT_EQ(specs.size(), 1u);
  EXPECT_EQ(specs[0].page, 1u);
  ASSERT_EQ(specs[0].exclusions.size(), 1u) << "the obstacle at (600, 150) on the second page";
  EXPECT_EQ(specs[0].exclusions[0].bounds, (Rect{0, 50, 100, 100}));
}

TEST(FrameSpecs, OutlineOfAShapedFrame) {
  doc::Document d;
  doc::Spread spread;
  spread.pages = {page(doc::PageSide::right)};
  doc::Item oval = doc::Item::make(ItemId{5}, k_shown, doc::Shape::oval, geom::shapes::ellipse({0, 0, 200, 100}));
  oval.content.kind = doc::TextFrame{StoryId{6}, {}};
  options(oval).inset = {10, 0, 0, 0};
  spread.items.emplace_back(std::move(oval));
  d.spreads.make_mut().emplace_back(std::move(spread));
  add_story(d, StoryId{6}, {ItemId{5}});
  const std::vector<FrameSpec> specs = frame_specs(d, StoryId{6});
  ASSERT_EQ(specs.size(), 1u);
  ASSERT_TRUE(specs[0].outline) << "a frame that is not a plain rectangle keeps its outline";
  // The band lies around the oval's widest part. At y 40 the bare ellipse is about 2 points short
  // of each side, so both edges fall strictly inside 0 and 200.
  const auto mid = specs[0].outline->intervals(0, 200, 40, 60);
  ASSERT_EQ(mid.size(), 1u);
  EXPECT_GT(mid[0].left, 0);
  EXPECT_LT(mid[0].right, 200);
  // Without the inset of 10 the ellipse would already be some 57 points wide at y 2, so an empty
  // answer shows that the inset is applied.
  EXPECT_TRUE(specs[0].outline->intervals(0, 200, 2, 6).empty()) << "the top inset keeps the band clear";
}

// Baseline and ascent are worked out so that the line covers exactly `top` to `bottom`. For 10 and
// 30 the baseline is 28, the ascent 18 and the descent 2.
Line line(double top, double bottom, double x0, double x1, std::uint64_t para) {
  Line l;
  l.baseline = bottom - 2;
  l.ascent = l.baseline - top;
  l.descent = 2;
  l.x0 = x0;
  l.x1 = x1;
  l.para = para;
  return l;
}

TEST(ColumnRules, GapsAndSpanningLines) {
  FrameSpec f;
  f.options.column_rule_weight = 2;
  f.options.column_rule_top_inset = 5;
  // A value that is not a number must act as 0: the rule ends at 420, the bottom of the last line.
  f.options.column_rule_bottom_inset = NAN;
  const Rect cols[] = {{110, 0, 200, 500}, {0, 0, 90, 500}};
  const std::vector<Line> lines = {line(10, 30, 0, 90, 0), line(200, 220, 0, 200, 1), line(220, 240, 0, 200, 1),
                                   line(400, 420, 110, 200, 2)};
  // Unsorted columns: the gap's centre is x 100; the spanning paragraph's two lines cut one piece.
  EXPECT_EQ(column_rule_rects(cols, lines, f), (std::vector<Rect>{{99, 15, 101, 200}, {99, 240, 101, 420}}));
  f.options.column_rule_offset = 20;
  // At x 120 the rule crosses the last line, which spans 110 to 200, so its second piece stops at
  // 400 instead of 420. The first line ends at x 90 and does not cut it.
  EXPECT_EQ(column_rule_rects(cols, lines, f), (std::vector<Rect>{{119, 15, 121, 200}, {119, 240, 121, 400}}))
      << "moved by the offset, the rule meets the lines of the second column too";
  f.options.column_rule_weight = 5000;
  EXPECT_DOUBLE_EQ(column_rule_rects(cols, lines, f).at(0).width(), k_max_rule_weight);

  EXPECT_TRUE(column_rule_rects(cols, {}, f).empty()) << "no lines";
  EXPECT_TRUE(column_rule_rects(std::span(cols, 1), lines, f).empty()) << "one column";
  f.options.column_rule_weight = 0;
  EXPECT_TRUE(column_rule_rects(cols, lines, f).empty()) << "no weight";
  f.options.column_rule_weight = 1;
  // The weight is valid again, so this case rests on the inset alone: 10 + 500 starts the rule at
  // 510, below the last line's bottom at 420.
  f.options.column_rule_top_inset = 500;
  EXPECT_TRUE(column_rule_rects(cols, lines, f).empty()) << "insets leave nothing";
}

TEST(AdvanceColumn, FrameSubColumnAndColumn) {
  const std::vector<std::vector<Rect>> cols = {{{0, 0, 10, 10}, {20, 0, 30, 10}}, {{0, 0, 10, 10}}};
  Cursor c;
  c.has_line = true;
  advance_placement_column(c, false, cols);
  EXPECT_EQ((std::pair(c.frame, c.column)), (std::pair<std::size_t, std::size_t>(0, 1)));
  advance_placement_column(c, false, cols);
  EXPECT_EQ((std::pair(c.frame, c.column)), (std::pair<std::size_t, std::size_t>(1, 0))) << "past the last column";

  // A split region with two sub-columns is filled before the column itself advances. Moving to the
  // next sub-column sets y back to the region's top, 40, and clears its line count.
  Cursor s;
  s.split = SplitState{};
  s.split->count = 2;
  s.split->top = 40;
  s.split->lines = 3;
  advance_placement_column(s, false, cols);
  EXPECT_EQ(s.column, 0u);
  EXPECT_EQ(s.split->sub_column, 1u);
  EXPECT_EQ(s.split->lines, 0u);
  EXPECT_EQ(s.y, std::optional<double>(40));
  s.split->lines = 1;
  advance_placement_column(s, false, cols);
  EXPECT_EQ(s.column, 1u) << "no sub-column left: the next column";
  // Set by hand to the last sub-column, so the 0 expected below can come only from the advance
  // resetting it.
  s.split->sub_column = 1;
  advance_placement_column(s, true, cols);
  EXPECT_EQ((std::pair(s.frame, s.column)), (std::pair<std::size_t, std::size_t>(1, 0)));
  EXPECT_EQ(s.split->sub_column, 0u) << "the split region starts again in the new frame";
}

TEST(SlotPredicates, ToleranceOnBothSides) {
  // The room left is 20 - 5 = 15. The two calls bracket the tolerance: an excess of 0.009 still
  // fits and one of 0.011 does not.
  EXPECT_TRUE(position_line(20, 5, 15 + 0.009));
  EXPECT_FALSE(position_line(20, 5, 15 + 0.011));
  EXPECT_TRUE(estimate_slots(1, 50, 100));
}

}  // namespace
}  // namespace vt::compose
