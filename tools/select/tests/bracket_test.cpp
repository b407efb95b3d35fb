/*
 * Checks the two brackets that mark where text on a path starts and ends: where they can be hit,
 * which previews a drag of one gives, and how they are drawn. The tests set up an `OnPath` board,
 * wrap it in a tool context and either query `bracket_at` and `path_type_of` directly or send
 * pointer events to a `SelectionTool` and compare the returned actions with golden JSON. Those
 * actions are not applied to the board, so later gestures on one context meet the same brackets,
 * while the tool itself carries its drag state from one feed to the next.
 */
#include "base/json.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/threading.h"
#include "geom/shapes.h"
#include "tools/select/select.h"
#include "tools/select/tests/select_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::select {
namespace {

using base::json::Value;
using kit::Board;
using kit::context;
using kit::feed;
using kit::gesture;
using kit::golden;

/// Text on an open straight path from (100, 300) to (400, 300), 300 long, set from 50 to 250.
struct OnPath {
  Board b;
  doc::ItemId t;
  // `start` and `end` are distances along the path before `xf` applies: the defaults put the
  // brackets at x = 100 + 50 = 150 and x = 100 + 250 = 350. An empty `end` means the path's full
  // length.
  explicit OnPath(double start = 50.0, std::optional<double> end = 250.0, const geom::Affine& xf = {}) {
    doc::Item item = b.rect({0, 0, 1, 1});
    geom::SubPath line;
    line.anchors = {geom::Anchor::corner({100, 300}), geom::Anchor::corner({400, 300})};
    item.path.subpaths = {line};
    item.xf = xf;
    // The item is moved into the board here, so the story and the path options must be set through
    // its id from now on.
    t = b.put(std::move(item));
    if (!doc::give_empty_story(b.d, t)) throw std::logic_error("no story");
    b.d.item_mut(t)->text_frame_mut()->options.path = doc::PathType{.start = start, .end = end};
  }
};

// The reach includes its limit: 309 is exactly 9 from the path and hits, 309.1 misses. Lying on
// the path is not enough, since x = 250 is 100 away from either bracket.
TEST(SelectBracket, TheEndBeforeTheStartWithin9PxOfSelectedUnlockedText) {
  OnPath k;
  const engine::ToolContext ctx = context(k.b, {k.t});
  const auto at = [&](bool direct, double x, double y) { return SelectionTool::bracket_at(ctx, direct, kit::canvas(ctx, x, y)); };
  EXPECT_EQ(at(false, 350, 309), (BracketHit{k.t, true}));
  EXPECT_EQ(at(false, 150, 300 - 9), (BracketHit{k.t, false}));
  EXPECT_EQ(at(false, 150, 309.1), std::nullopt);
  EXPECT_EQ(at(false, 250, 300), std::nullopt) << "on the path between the brackets";
  EXPECT_EQ(SelectionTool::bracket_at(context(k.b), false, kit::canvas(ctx, 350, 300)), std::nullopt) << "not selected";
  // At zoom 4 the 9 px are 2.25 points.
  const engine::ToolContext near = context(k.b, {k.t}, 4.0);
  // The reach is in screen pixels, so it shrinks on the canvas as the zoom grows: 2.2 off the path
  // still hits, 2.3 does not.
  EXPECT_EQ(SelectionTool::bracket_at(near, false, kit::canvas(near, 350, 302.2)), (BracketHit{k.t, true}));
  EXPECT_EQ(SelectionTool::bracket_at(near, false, kit::canvas(near, 350, 302.3)), std::nullopt);
  // Brackets 4 apart: a point between them takes the end.
  OnPath close(100.0, 104.0);
  const engine::ToolContext cctx = context(close.b, {close.t});
  // The brackets lie at x = 200 and 204, so 202 is 2 from both and only the tie rule decides.
  EXPECT_EQ(SelectionTool::bracket_at(cctx, false, kit::canvas(cctx, 202, 300)), (BracketHit{close.t, true}));
  // Locked text has no brackets.
  OnPath locked;
  locked.b.d.item_mut(locked.t)->locked = true;
  EXPECT_EQ(SelectionTool::bracket_at(context(locked.b, {locked.t}), false, kit::canvas(ctx, 350, 300)), std::nullopt);
  // Set from 0, the start bracket lies on the first anchor: the direct tool takes the anchor.
  OnPath from0(0.0, 250.0);
  const engine::ToolContext fctx = context(from0.b, {from0.t});
  EXPECT_EQ(SelectionTool::bracket_at(fctx, false, kit::canvas(fctx, 100, 304)), (BracketHit{from0.t, false}));
  // The same point, 4 from both bracket and anchor, now gives nothing. The end bracket below is 50
  // from the nearest anchor, so the direct tool can still take it.
  EXPECT_EQ(SelectionTool::bracket_at(fctx, true, kit::canvas(fctx, 100, 304)), std::nullopt);
  EXPECT_EQ(SelectionTool::bracket_at(fctx, true, kit::canvas(fctx, 350, 300)), (BracketHit{from0.t, true}));
}

// A missing end and an end of 1000 both come out as the path's length, 300. That length is
// compared with a tolerance, while the start must come through unchanged.
TEST(SelectBracket, TheEndIsThePathsLengthAtMost) {
  for (const std::optional<double> end : {std::optional<double>{}, std::optional<double>{1000.0}}) {
    OnPath k(50.0, end);
    const std::optional<PathTextInfo> info = path_type_of(context(k.b, {k.t}), k.t);
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->end, 300.0, 1e-3);
    EXPECT_EQ(info->start, 50.0);
  }
  Board b;
  const doc::ItemId plain = b.put_rect({0, 0, 10, 10});
  EXPECT_FALSE(path_type_of(context(b, {plain}), plain)) << "not text on a path";
}

TEST(SelectBracket, ADragMovesTheBracketToTheNearestPointOnThePath) {
  OnPath k;
  const engine::ToolContext ctx = context(k.b, {k.t});
  SelectionTool tool(false);
  // The pointer is projected onto the path: (280, 320) gives (280, 300), which is 180 from the
  // first anchor. The second step gives 20, ahead of the start at 50, so the end is not held
  // behind the start. The params carry only the bracket being dragged, and the release adds a
  // commit without another preview.
  EXPECT_EQ(feed(tool, ctx, gesture(ctx).down(350, 305).drag(280, 320).drag(120, 280).up(120, 280)),
            golden(R"([["begin","Move Bracket"],["preview","type.pathOptions",{"end":180.0,"id":$T}],
                       ["preview","type.pathOptions",{"end":20.0,"id":$T}],["commit"]])",
                   {{"T", k.t}}));
  // No release yet: the cursor check that follows needs the drag still running, with the pointer
  // far from both brackets.
  EXPECT_EQ(feed(tool, ctx, gesture(ctx).down(150, 295).drag(170, 295)),
            golden(R"([["begin","Move Bracket"],["preview","type.pathOptions",{"id":$T,"start":70.0}]])", {{"T", k.t}}));
  EXPECT_EQ(tool.cursor(ctx, kit::canvas(ctx, 0, 0), {}), engine::Cursor::path_bracket) << "wherever the pointer is";
  (void)feed(tool, ctx, gesture(ctx).up(170, 295));
  // The end bracket is still at 350 although the first drag committed 20, because the board never
  // received that commit.
  EXPECT_EQ(tool.cursor(ctx, kit::canvas(ctx, 350, 300), {}), engine::Cursor::path_bracket) << "hovering a bracket";
  const Value shifted = feed(tool, ctx, gesture(ctx).with({.shift = true}).down(350, 305));
  EXPECT_NE(shifted, golden(R"([["begin","Move Bracket"]])")) << "shift takes no bracket";
}

// With an x scale of 1 the determinant equals `scale_y`. A pointer position can't be taken back
// through a transform that is flat or nearly so, so the drag must stay silent instead of
// previewing a meaningless distance.
TEST(SelectBracket, NoPreviewThroughAFlatTransform) {
  // The determinant of the path's transform on each side of 1e-12.
  struct Case {
    double scale_y;
    bool previews;
  };
  for (const Case c : {Case{1e-13, false}, Case{1e-11, true}, Case{0.0, false}}) {
    SCOPED_TRACE(c.scale_y);
    OnPath k(50.0, 250.0, geom::Affine::scale_non_uniform(1.0, c.scale_y));
    const engine::ToolContext ctx = context(k.b, {k.t});
    SelectionTool tool(false);
    // The end bracket lies at (350, 300 × scale) on the canvas.
    const geom::Point at = ctx.layout->to_canvas(doc::SpreadRef::doc_spread(0), {350, 300 * c.scale_y});
    // The press starts the drag in all three cases; only the step after it depends on the
    // determinant.
    ASSERT_EQ(tools::kit::actions_json(tool.pointer(ctx, {.pos = at, .clicks = 1, .phase = engine::PointerPhase::down, .mods = {}})),
              golden(R"([["begin","Move Bracket"]])"));
    const engine::Actions step =
        tool.pointer(ctx, {.pos = {at.x - 10, at.y}, .clicks = 0, .phase = engine::PointerPhase::drag, .mods = {}});
    EXPECT_EQ(step.size(), c.previews ? 1u : 0u);
  }
}

TEST(SelectBracket, TwoBracketsFacingEachOtherInTheLayersColour) {
  OnPath k;
  const std::array<std::uint8_t, 3> rgb = k.b.d.layers.front().color;
  const engine::ToolContext ctx = context(k.b, {k.t});
  SelectionTool tool(false);
  const std::vector<engine::Overlay> shown = tool.overlays(ctx);
  // Each bracket is two lines, first the bar, then the tick. The bar runs 9 to either side of the
  // path, from 291 to 309, and the tick leaves its 309 end and is 5.4 long.
  ASSERT_EQ(shown.size(), 4u);
  const auto line = [&](std::size_t k) { return std::get<engine::overlay::Line>(shown[k]); };
  const auto c = [&](double x, double y) { return kit::canvas(ctx, x, y); };
  const auto same = [](geom::Point a, geom::Point b) { return std::hypot(a.x - b.x, a.y - b.y) < 1e-9; };
  // The start bracket across the path at 150, its tick pointing right towards the end ...
  EXPECT_PRED2(same, line(0).from, c(150, 291));
  EXPECT_PRED2(same, line(0).to, c(150, 309));
  EXPECT_PRED2(same, line(1).from, c(150, 309));
  EXPECT_PRED2(same, line(1).to, c(155.4, 309));
  // ... and the end bracket at 350 with its tick pointing left.
  EXPECT_PRED2(same, line(2).from, c(350, 291));
  // Mirrored from the start bracket: 350 − 5.4 = 344.6.
  EXPECT_PRED2(same, line(3).to, c(344.6, 309));
  for (std::size_t n = 0; n < 4; ++n) {
    EXPECT_EQ(line(n).color, (engine::overlay::Rgb{rgb[0], rgb[1], rgb[2]}));
    EXPECT_FALSE(line(n).dashed);
  }
  EXPECT_TRUE(tool.overlays(context(k.b)).empty()) << "only for selected text";
}

}  // namespace
}  // namespace vt::tools::select
