// Page decorations on a recording painter: margins and column guides, the baseline grid's step,
// origin and zoom threshold, ruler guides selected, moving and liquid, the parent-page overlay with
// guides off, the flattener preview of groups and hidden items, the area shown in the preview
// screen modes, and the dashed segment's phase.

#include <gtest/gtest.h>

#include "app-ui/tests/canvas_overlays_kit.h"

namespace vt::app_ui::canvas {
namespace {

using namespace overlay_testing;

// Finds page decorations in a recording of painted shapes by their kind and colour, then checks
// their number and position. The document is prepared first and handed over with install; view
// commands, the selection or a drag follow, and only then is a layer painted or an area asked for.
// Because colour is the lookup key, a changed colour shows up as a wrong count before a position
// is compared. Expected places are written in page points and converted by x.at, except in the
// dash test, which has no document and uses painter coordinates directly.
ui::Rgba8 opaque(const doc::Rgb& c) { return {c[0], c[1], c[2], 255}; }

TEST(CanvasPageDecor, MarginsAndColumnGuides) {
  for (const std::uint32_t columns : {1u, 3u}) {
    SCOPED_TRACE(columns);
    Overlays x;
    x.install(letter(columns));
    const doc::DocSettings& set = x.document().settings;
    const Shapes s = x.guides_layer();
    // Looking shapes up by colour separates the margin from the column guides, so the two settings
    // colours must differ for the counts to hold.
    const std::vector<Prim> margin = s.of(Kind::line, opaque(set.margin_color));
    ASSERT_EQ(margin.size(), 1u);
    EXPECT_TRUE(margin[0].closed);
    const ui::Rect m = margin[0].box();
    EXPECT_NEAR(m.min.x, x.at({36, 36}).x + 0.0f, 0.5f);
    // Two lines a gutter, none on the outer edges of the first and last columns.
    const std::vector<Prim> cols = s.of(Kind::line, opaque(set.column_color));
    EXPECT_EQ(cols.size(), columns == 1 ? 0u : 4u);
    for (const Prim& p : cols) {
      EXPECT_NEAR(p.points[0].x, p.points[1].x, 1e-3);
      // The strict one-unit distance from both margin edges is what proves that the outer column
      // edges were left out.
      EXPECT_GT(p.points[0].x, m.min.x + 1.0f);
      EXPECT_LT(p.points[0].x, m.max.x - 1.0f);
    }
  }
}

struct GridCase {
  const char* what;
  double increment, start, zoom;
  // Lines on the page's bottom edge are not counted: from 36 in steps of 12 the last is at 780,
  // giving (780 - 36) / 12 + 1 = 63. An increment of 0.25 is raised to 1, giving 792 lines from 0
  // to 791.
  std::size_t lines;
  // A start above the page moves to the first step on it, so -5 with step 12 gives 7. The value is
  // not read when no lines are expected.
  double first;  // points below the page top
};

TEST(CanvasPageDecor, BaselineGridStepOriginAndThreshold) {
  // Letter is 792 points tall; the default threshold is 75 %.
  for (const GridCase& c : {GridCase{"default", 12, 36, 1.0, 63, 36}, GridCase{"below 1 point", 0.25, 0, 1.0, 792, 0},
                            GridCase{"negative origin", 12, -5, 1.0, 66, 7},
                            GridCase{"at the threshold", 12, 36, 0.75, 63, 36},
                            GridCase{"just below it", 12, 36, 0.74, 0, 0}, GridCase{"half zoom", 12, 36, 0.5, 0, 0}}) {
    SCOPED_TRACE(c.what);
    Overlays x;
    doc::Document d = letter();
    d.settings.baseline_grid.increment = c.increment;
    d.settings.baseline_grid.start = c.start;
    x.install(std::move(d), c.zoom);
    x.run("view.baselineGrid", {{"on", true}});
    const ui::Rgba8 colour = straight(page_decor::scaled({140, 205, 230, 255}, 0.8));
    const std::vector<Prim> lines = x.guides_layer().of(Kind::line, colour);
    ASSERT_EQ(lines.size(), c.lines);
    // Cases under the zoom threshold expect an empty list, so the first line may be read only
    // after this check.
    if (!lines.empty()) {
      EXPECT_NEAR(lines[0].points[0].y, x.at({0, c.first}).y, 0.5f);
    }
  }
}

TEST(CanvasPageDecor, BaselineGridStopsAtItsLineLimit) {
  Overlays x;
  doc::Document d = letter();
  doc::Page& page = d.spread_mut(0).pages[0];
  // At a step of 1 this height would need 20000 lines, so the count below is set by the limit and
  // not by the page.
  page.height = 20000.0;
  d.settings.baseline_grid.increment = 1.0;
  d.settings.baseline_grid.start = 0.0;
  x.install(std::move(d), 1.0);
  x.run("view.baselineGrid", {{"on", true}});
  const ui::Rgba8 colour = straight(page_decor::scaled({140, 205, 230, 255}, 0.8));
  EXPECT_EQ(x.guides_layer().of(Kind::line, colour).size(), page_decor::k_max_grid_lines);
}

TEST(CanvasPageDecor, RulerGuidesSelectedMovingAndLiquid) {
  Overlays x;
  doc::Document d = letter();
  const doc::LayerId red = add_layer(d, {220, 0, 0});
  const doc::LayerId hidden = add_layer(d, {0, 0, 0}, false);
  // The selection and the drag refer to guides by position in this list, so the order of the four
  // insertions matters.
  std::vector<doc::Guide>& guides = d.spread_mut(0).pages[0].guides;
  guides.push_back({doc::Orientation::vertical, 100.0, false, false, red, false});   // 0 selected, moving
  guides.push_back({doc::Orientation::horizontal, 200.0, false, false, {}, true});   // 1 liquid
  guides.push_back({doc::Orientation::vertical, 300.0, false, false, hidden, false}); // 2 not shown
  guides.push_back({doc::Orientation::horizontal, 400.0, true, false, {}, false});   // 3 spread guide, moving
  x.install(std::move(d));
  doc::Selection sel;
  // Guide 2 is selected as well, to show that selection does not bring back a guide on a hidden
  // layer.
  sel.guides = {{doc::SpreadRef::doc_spread(0), 0, 0}, {doc::SpreadRef::doc_spread(0), 0, 2}};
  x.app().session.active()->selection = sel;
  // Each guide follows only the offset across its own direction: the vertical one goes from 100 to
  // 105, the horizontal one from 400 to 407.
  page_decor::GuideDrag drag{{{doc::SpreadRef::doc_spread(0), 0, 0}, {doc::SpreadRef::doc_spread(0), 0, 3}}, 5.0, 7.0};
  const Shapes s = x.guides_layer(drag);
  const ui::Rgba8 plain{74, 227, 255, 255};
  // The selected guide: width 2 in its layer's colour, moved by dx, across the page.
  const std::vector<Prim> chosen = s.of(Kind::line, ui::Rgba8{220, 0, 0, 255});
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].width, 2.0f);
  EXPECT_EQ(chosen[0].points[0], x.at({105, 0}));
  EXPECT_EQ(chosen[0].points[1], x.at({105, 792}));
  // The liquid guide dashed 6 on, 3 off across its page (612 wide: 68 dashes); the spread guide
  // moved by dy across the whole layout; the hidden layer's guide not at all.
  const std::vector<Prim> others = s.of(Kind::line, plain);
  std::size_t liquid = 0, spread = 0;
  for (const Prim& p : others) {
    if (std::abs(p.points[0].y - x.at({0, 200}).y) < 1.0f) ++liquid;
    if (std::abs(p.points[0].y - x.at({0, 407}).y) < 1.0f) {
      ++spread;
      // Starting left of the page by more than 36 points tells the spread guide from one that
      // stops at its page.
      EXPECT_LT(p.points[0].x, x.at({-36, 0}).x);
    }
  }
  EXPECT_EQ(liquid, 68u);
  EXPECT_EQ(spread, 1u);
  // The total leaves no room for a stray line, such as the hidden layer's guide or a second copy
  // at 400, where the moving guide began.
  EXPECT_EQ(others.size(), liquid + spread);
}

TEST(CanvasPageDecor, GuidesOffLeaveOnlyTheParentOverlay) {
  Overlays x;
  doc::Document d = letter();
  d.spread_mut(0).pages[0].show_parent_overlay = true;
  // Without a bleed there would be no bleed line whose disappearance could be checked once guides
  // are off.
  d.settings.bleed = {9, 9, 9, 9};
  x.install(std::move(d));
  const ui::Rgba8 overlay_edge{110, 110, 230, 255};
  const ui::Rgba8 bleed = opaque(x.document().settings.bleed_color);
  Shapes s = x.guides_layer();
  EXPECT_EQ(s.of(Kind::line, overlay_edge).size(), 1u);
  EXPECT_EQ(s.of(Kind::line, bleed).size(), 1u);
  x.run("view.guides", {{"on", false}});
  s = x.guides_layer();
  EXPECT_EQ(s.of(Kind::line, overlay_edge).size(), 1u);
  // The fill is the edge colour at alpha 28: 110 × 28 / 255 is about 12, and 230 × 28 / 255 about
  // 25.
  EXPECT_EQ(s.of(Kind::fill, straight({12, 12, 25, 28})).size(), 1u);
  EXPECT_EQ(s.prims.size(), 2u);
}

TEST(CanvasPageDecor, FlattenerPreviewHighlightsWholeGroupsAndSkipsHiddenItems) {
  Overlays x;
  doc::Document d = letter();
  doc::Item group = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
  group.content.kind = doc::Content::Group{};
  doc::Item faint = rect_item(d, {100, 100, 150, 150}, d.default_layer());
  // Only this child is transparent, yet the highlight must reach 350, the far corner of its opaque
  // sibling.
  faint.opacity = 0.5f;
  group.children_mut()->push_back(base::Shared<doc::Item>(faint));
  group.children_mut()->push_back(base::Shared<doc::Item>(rect_item(d, {300, 300, 350, 350}, d.default_layer())));
  insert(d, group);
  doc::Item hidden = rect_item(d, {400, 400, 450, 450}, d.default_layer());
  hidden.opacity = 0.5f;
  hidden.hidden = true;
  insert(d, hidden);
  // An opaque item outside the group must add no highlight, which the single expected fill
  // confirms.
  insert(d, rect_item(d, {10, 10, 20, 20}, d.default_layer()));
  x.install(std::move(d));
  const Shapes s = x.paint([&](ui::Painter& p, const Xf& xf, const doc::Document& doc, const engine::CanvasLayout& l) {
    page_decor::draw_flattener_preview(p, xf, doc, l);
  });
  const std::vector<Prim> fills = s.of(Kind::fill, straight({99, 13, 13, 110}));
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].box().min, x.at({100, 100}));
  EXPECT_EQ(fills[0].box().max, x.at({350, 350}));
}

TEST(CanvasPageDecor, ShownAreaByScreenMode) {
  struct Case {
    const char* mode;
    std::array<double, 4> bleed, slug;
    double grow;  // points around the page
  };
  // The slug replaces the bleed and is not added to it, so 9 and 20 give 20, not 29. With both at
  // zero, slug mode shows just the page.
  for (const Case& c : {Case{"preview", {9, 9, 9, 9}, {20, 20, 20, 20}, 0}, Case{"bleed", {9, 9, 9, 9}, {20, 20, 20, 20}, 9},
                        Case{"slug", {9, 9, 9, 9}, {20, 20, 20, 20}, 20}, Case{"slug", {0, 0, 0, 0}, {0, 0, 0, 0}, 0}}) {
    SCOPED_TRACE(c.mode);
    Overlays x;
    doc::Document d = letter();
    d.settings.bleed = c.bleed;
    d.settings.slug = c.slug;
    x.install(std::move(d));
    x.run("view.screenMode", {{"mode", c.mode}});
    const std::optional<ui::Rect> r = page_decor::shown_area(x.app(), x.document(), x.xf(), x.layout().slots[0]);
    ASSERT_TRUE(r);
    // For the bleed case the corners are (-9, -9) and (621, 801) in page points.
    EXPECT_EQ(r->min, x.at({-c.grow, -c.grow}));
    EXPECT_EQ(r->max, x.at({612 + c.grow, 792 + c.grow}));
  }
}

TEST(CanvasPageDecor, DashedSegmentStartsWithADashAndRunsOnAcrossCorners) {
  Shapes s;
  ui::Painter painter(s, 1.0f, frame_testing::k_available);
  // Over a length of 10 the dashes cover 0 to 3 and 6 to 9; the last unit falls in a gap, so there
  // is no third dash.
  page_decor::dashed(painter, {1.0f, {0, 0, 0, 255}}, {0, 0}, {10, 0}, 3, 3);
  ASSERT_EQ(s.prims.size(), 2u);
  EXPECT_EQ(s.prims[0].points.front(), (ui::Vec2{0, 0}));
  EXPECT_EQ(s.prims[0].points.back(), (ui::Vec2{3, 0}));
  EXPECT_EQ(s.prims[1].points.front(), (ui::Vec2{6, 0}));
  EXPECT_EQ(s.prims[1].points.back(), (ui::Vec2{9, 0}));
  // Around a corner at 4: the second dash begins 2 past the corner, not at it.
  s.prims.clear();
  // The first dash ends at 3, and its gap of 3 uses 1 unit before the corner and 2 after it, which
  // puts the next dash at (4, 2).
  const ui::Vec2 corner[3] = {{0, 0}, {4, 0}, {4, 10}};
  page_decor::dashed_path(painter, {1.0f, {0, 0, 0, 255}}, corner, 3, 3);
  ASSERT_GE(s.prims.size(), 2u);
  EXPECT_EQ(s.prims[1].points.front(), (ui::Vec2{4, 2}));
}

}  // namespace
}  // namespace vt::app_ui::canvas
