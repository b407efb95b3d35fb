/*
 * Drives the pencil, smooth and erase tools with scripted gestures and compares what they return,
 * as JSON, with the commands expected at the release. Most tests go through feed, which replays
 * steps given in a spread's coordinates on one tool and gathers its actions; a gesture left
 * without its release keeps the tool busy, so its recorded points and overlays can be looked at.
 * Each such test builds its own context from a board or document and a zoom, because pixel limits
 * become shorter in points as the zoom grows. The last test runs whole gestures through a session,
 * where the commands really change the document.
 */
#include "base/json.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/create.h"
#include "tools/pencil/pencil.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"
#include "tools/tests/path_kit.h"

namespace vt::tools::pencil {
namespace {

using base::json::Value;
using snap::kit::Board;
using snap::kit::nothing_on;

// Expected text is compared as parsed values, so a case may break its JSON over several lines
// without the spaces counting.
Value parse(const std::string& text) { return Value::parse(text); }

// Replays the steps on a tool the caller owns and returns the actions as one JSON array, empty
// when the tool sent nothing. The tool keeps its state afterwards, which is how a test reaches the
// middle of a stroke: it leaves out the release. Coordinates in the steps belong to the given
// spread, not to the canvas.
Value feed(engine::Tool& tool, const engine::ToolContext& ctx, const std::function<void(kit::Gesture&)>& steps,
           doc::SpreadRef spread = doc::SpreadRef::doc_spread(0)) {
  kit::Gesture g(layout_of(ctx), spread);
  steps(g);
  return kit::actions_json(g.feed(tool, ctx));
}

// Each case checks the whole action list, so an extra action fails as surely as a wrong anchor. A
// corner anchor shows its in and out handles at the point itself. In the case with two presses,
// the points (0,0) and (50,50) must leave no trace in the path.
TEST(PencilTool, StrokesGiveOnePathAtTheRelease) {
  Board b;
  struct Case {
    const char* what;
    double zoom;
    std::function<void(kit::Gesture&)> steps;
    const char* json;
  };
  const Case cases[] = {
      {"a straight drag fits to its two ends", 1.0,
       [](kit::Gesture& g) { g.down(100, 100).drag(150, 100).drag(200, 100).up(200, 100); },
       R"([["execute","path.create",{"anchors":[{"in":[100.0,100.0],"out":[100.0,100.0],"p":[100.0,100.0]},
           {"in":[200.0,100.0],"out":[200.0,100.0],"p":[200.0,100.0]}],"closed":false,"spread":{"index":0,"kind":"doc"}}]])"},
      {"press and release without moving: one anchor, nothing sent", 1.0,
       [](kit::Gesture& g) { g.down(100, 100).up(100, 100); }, "[]"},
      // The steps under a pixel are dropped, but the release is kept however close.
      {"the release point is always kept", 1.0,
       [](kit::Gesture& g) { g.down(100, 100).drag(100.5, 100).up(100.75, 100); },
       R"([["execute","path.create",{"anchors":[{"in":[100.0,100.0],"out":[100.0,100.0],"p":[100.0,100.0]},
           {"in":[100.75,100.0],"out":[100.75,100.0],"p":[100.75,100.0]}],"closed":false,"spread":{"index":0,"kind":"doc"}}]])"},
      {"a drag without a press sends nothing", 1.0, [](kit::Gesture& g) { g.drag(100, 100).drag(200, 100).up(300, 100); }, "[]"},
      {"hover and double clicks do nothing", 1.0, [](kit::Gesture& g) { g.hover(100, 100).double_click(100, 100); }, "[]"},
      {"a new press starts the stroke over", 1.0,
       [](kit::Gesture& g) { g.down(0, 0).drag(50, 50).down(100, 100).drag(150, 100).up(200, 100); },
       R"([["execute","path.create",{"anchors":[{"in":[100.0,100.0],"out":[100.0,100.0],"p":[100.0,100.0]},
           {"in":[200.0,100.0],"out":[200.0,100.0],"p":[200.0,100.0]}],"closed":false,"spread":{"index":0,"kind":"doc"}}]])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new tool for each case, so that a stroke left open by one can't leak into the next.
    PencilTool tool;
    EXPECT_EQ(feed(tool, b.context(nothing_on(), c.zoom), c.steps), parse(c.json));
    // The stroke must be over whether or not a command was sent, also when there was no press at
    // all.
    EXPECT_FALSE(tool.busy());
  }
}

// The distance is measured from the last point kept, not from the last event. At zoom 2 the step
// to 100.5 is exactly one pixel and is kept, 100.75 is then only half a pixel further and is
// dropped, and 101 is kept again. At zoom 1 nothing before 101 is far enough from 100.
TEST(PencilTool, StepsUnderOneScreenPixelAreDropped) {
  Board b;
  const doc::SpreadRef s0 = doc::SpreadRef::doc_spread(0);
  for (const double zoom : {1.0, 2.0}) {
    SCOPED_TRACE(zoom);
    const engine::ToolContext ctx = b.context(nothing_on(), zoom);
    const CanvasLayout& layout = layout_of(ctx);
    PencilTool tool;
    (void)feed(tool, ctx, [](kit::Gesture& g) { g.down(100, 100).drag(100.25, 100).drag(100.5, 100).drag(100.75, 100).drag(101, 100); });
    // There is no release, so the stroke is still open and its points can be read.
    EXPECT_TRUE(tool.busy());
    // One pixel is one point at zoom 1 and half a point at zoom 2.
    std::vector<geom::Point> want = {layout.to_canvas(s0, {100, 100})};
    // Recorded points are in canvas coordinates, hence the conversion of each expected one.
    if (zoom == 2.0) want.push_back(layout.to_canvas(s0, {100.5, 100}));
    want.push_back(layout.to_canvas(s0, {101, 100}));
    EXPECT_EQ(tool.points(), want);
  }
}

// The limit is in screen pixels: a bump of 0.75 points at zoom 2 is 1.5 pixels and vanishes,
// leaving the two ends, while 1.25 points is 2.5 pixels and needs a third anchor. The same pixel
// sizes at zoom 1 must give the same counts.
TEST(PencilTool, TheFitHoldsWithinTwoScreenPixels) {
  Board b;
  struct Case {
    double bump, zoom;
    std::size_t anchors;
  };
  // A straight drag with one point off the line by `bump` points: within 2 pixels it is fitted away.
  const Case cases[] = {{1.5, 1.0, 2}, {2.5, 1.0, 3}, {0.75, 2.0, 2}, {1.25, 2.0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bump << " at zoom " << c.zoom);
    PencilTool tool;
    const Value got = feed(tool, b.context(nothing_on(), c.zoom), [&](kit::Gesture& g) {
      g.down(100, 100).drag(125, 100).drag(150, 100 + c.bump).drag(175, 100).up(200, 100);
    });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][2]["anchors"].size(), c.anchors);
  }
}

// Alt is set just before the release and not during the drag, so only its state at that moment can
// decide whether the path closes.
TEST(PencilTool, AltAtTheReleaseClosesThePath) {
  Board b;
  const engine::ToolContext ctx = b.context(nothing_on());
  for (const bool alt : {false, true}) {
    SCOPED_TRACE(alt);
    PencilTool tool;
    const Value got = feed(tool, ctx, [&](kit::Gesture& g) {
      g.down(100, 100).drag(200, 100).drag(200, 200).drag(100, 200).with({.alt = alt}).up(100, 150);
    });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][2]["closed"], alt);
    // The stroke turns two square corners, far outside the tolerance, so two anchors can't
    // describe it.
    EXPECT_GE(got[0][2]["anchors"].size(), 3u);
  }
}

TEST(PencilTool, TheStrokeKeepsTheSpreadItBeganOn) {
  doc::Document d = kit::single_pages(2);
  engine::ToolContext ctx = Board().context(nothing_on());
  // Document and layout are replaced together; the layout has to be made from the same document
  // for the second spread to have a place on the canvas.
  ctx.document = d;
  ctx.layout = std::make_shared<const CanvasLayout>(CanvasLayout::make(d, false));
  PencilTool tool;
  const Value got = feed(
      tool, ctx, [](kit::Gesture& g) { g.down(10, 20).drag(50, 20).up(90, 20); }, doc::SpreadRef::doc_spread(1));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][2]["spread"], spread_json(doc::SpreadRef::doc_spread(1)));
  EXPECT_EQ(got[0][2]["anchors"][0]["p"], Value::array({10.0, 20.0})) << "in that spread's coordinates";
  EXPECT_EQ(got[0][2]["anchors"][1]["p"], Value::array({90.0, 20.0}));
}

// The stroke is never released here, since the preview exists only while one is in progress. The
// overlays are then asked for twice from the same stroke, with only the context's layer changed,
// which shows that the colour is looked up on each call and not stored at the press.
TEST(PencilTool, ThePreviewTakesTheActiveLayersColour) {
  Board b;
  doc::Layer& layer = *b.d.layer_mut(b.d.default_layer());
  layer.color = {10, 200, 30};
  engine::ToolContext ctx = b.context(nothing_on());
  ctx.layer = b.d.default_layer();
  PencilTool tool;
  EXPECT_TRUE(tool.overlays(ctx).empty()) << "idle";
  (void)feed(tool, ctx, [](kit::Gesture& g) { g.down(100, 100).drag(150, 120).drag(200, 100); });
  const std::vector<engine::Overlay> overlays = tool.overlays(ctx);
  ASSERT_EQ(overlays.size(), 1u);
  const auto* path = std::get_if<engine::overlay::Path>(&overlays[0]);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->color, (engine::overlay::Rgb{10, 200, 30}));
  EXPECT_FALSE(path->dashed);
  EXPECT_EQ(path->path.elements().size(), 3u) << "a polyline through the recorded points";
  // An id that no layer has, to reach the fallback colour.
  ctx.layer = doc::LayerId{777777};
  const std::vector<engine::Overlay> unknown = tool.overlays(ctx);
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(std::get<engine::overlay::Path>(unknown[0]).color, k_pencil_color);
}

// [SECTION] Smooth and erase

/// Two paths along y 100 and y 200.
struct TwoPaths {
  // Must stay the first member: the two ids below are initialised by adding paths to this board's
  // document, and members are initialised in the order they are declared.
  Board b;
  doc::ItemId first = kit::put_path(b.d, kit::corners({{100, 100}, {200, 100}, {300, 100}}));
  doc::ItemId second = kit::put_path(b.d, kit::corners({{100, 200}, {200, 200}, {300, 200}}));
  engine::ToolContext with(std::vector<doc::ItemId> selected, double zoom = 1.0) const {
    return b.context(nothing_on(), zoom, doc::Selection::of_items(std::move(selected)));
  }
};

// The target is settled at the press. In the first case the press lies on the second path, yet the
// selected first one is used; in the third the press hits nothing, so crossing the second path
// later doesn't matter. Repeated points are passed on as they came, unlike the pencil's. The
// tolerance is six pixels in points: 6 at zoom 1, 3 at zoom 2.
TEST(PathDragTool, DragsGoToTheirCommandAtTheRelease) {
  const TwoPaths t;
  const std::string first = std::to_string(t.first.value), second = std::to_string(t.second.value);
  struct Case {
    const char* what;
    const char* tool;
    std::vector<doc::ItemId> selected;
    double zoom;
    std::function<void(kit::Gesture&)> steps;
    std::string json;
  };
  const Case cases[] = {
      {"smooth with two selected works on the first, over the other", "smooth", {t.first, t.second}, 1.0,
       [](kit::Gesture& g) { g.down(120, 200).drag(150, 201).drag(150, 201).up(180, 200); },
       R"([["execute","path.smooth",{"id":)" + first +
           R"(,"points":[[120.0,200.0],[150.0,201.0],[150.0,201.0],[180.0,200.0]],"tolerance":6.0}]])"},
      {"erase on the item under the press", "erase", {}, 2.0,
       [](kit::Gesture& g) { g.down(120, 200).drag(150, 200).up(180, 200); },
       R"([["execute","path.erase",{"id":)" + second + R"(,"points":[[120.0,200.0],[150.0,200.0],[180.0,200.0]],"tolerance":3.0}]])"},
      {"erase with nothing selected and nothing under the press", "erase", {}, 1.0,
       [](kit::Gesture& g) { g.down(120, 150).drag(120, 200).drag(200, 200).up(250, 200); }, "[]"},
      {"a release without a press", "smooth", {t.first}, 1.0, [](kit::Gesture& g) { g.drag(1, 1).up(2, 2); }, "[]"},
      {"a press on nothing gives up the drag before it", "erase", {}, 1.0,
       [](kit::Gesture& g) { g.down(120, 200).drag(150, 200).down(120, 150).up(130, 150); }, "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made by name through the factory, so the case also covers that both ids are known there.
    const auto tool = create(c.tool);
    EXPECT_EQ(feed(*tool, t.with(c.selected, c.zoom), c.steps), parse(c.json));
    EXPECT_FALSE(tool->busy());
  }
}

// The drag stays open so that its overlay can be read. Two recorded points give two path elements,
// and the end of the second must be the last pointer position, carried from spread to canvas
// coordinates.
TEST(PathDragTool, TheDragShowsDashedInTheModesColour) {
  const TwoPaths t;
  const engine::ToolContext ctx = t.with({t.first});
  const CanvasLayout& layout = layout_of(ctx);
  for (const auto& [mode, color] : {std::pair{DragMode::smooth, k_smooth_color}, std::pair{DragMode::erase, k_erase_color}}) {
    PathDragTool tool(mode);
    EXPECT_TRUE(tool.overlays(ctx).empty());
    (void)feed(tool, ctx, [](kit::Gesture& g) { g.down(100, 150).drag(200, 150); });
    EXPECT_TRUE(tool.busy());
    const std::vector<engine::Overlay> overlays = tool.overlays(ctx);
    ASSERT_EQ(overlays.size(), 1u);
    const auto& path = std::get<engine::overlay::Path>(overlays[0]);
    EXPECT_TRUE(path.dashed);
    EXPECT_EQ(path.color, color);
    ASSERT_EQ(path.path.elements().size(), 2u);
    EXPECT_EQ(*path.path.elements()[1].end_point(), layout.to_canvas(doc::SpreadRef::doc_spread(0), {200, 150}));
  }
}

// [SECTION] Through the session

TEST(PencilSession, WithAFrameSelectedAStrokeMakesANewPathAndEraseCutsIt) {
  kit::ToolSession ts;
  doc::Document d = kit::single_pages(1);
  const doc::ItemId frame = kit::put_path(d, kit::corners({{300, 300}, {400, 300}, {400, 400}, {300, 400}}), true);
  ts.open(std::move(d), doc::Selection::of_items({frame}));
  ts.session.set_tool("pencil");
  kit::Gesture g = ts.gesture();
  g.down(100, 100);
  // A zigzag 20 points high that repeats every 40: at x 140 the y is 120, at x 160 it is back at
  // 100. That is too rough to be fitted with a single segment.
  for (int x = 102; x <= 300; x += 2) g.drag(x, 100 + (x % 40 < 20 ? x % 20 : 20 - x % 20));
  g.up(300, 100);
  for (const std::string& outcome : ts.run(g)) EXPECT_EQ(outcome, "");
  // The selected frame must not have been extended or replaced by the stroke.
  EXPECT_EQ(ts.document()->item(frame)->path.anchor_count(), 4u);
  ASSERT_EQ(ts.state().selection.items.size(), 1u);
  const doc::ItemId stroke = ts.state().selection.items.front();
  ASSERT_NE(stroke, frame);
  const doc::Item* made = ts.document()->item(stroke);
  ASSERT_NE(made, nullptr);
  EXPECT_GE(made->path.anchor_count(), 3u);
  // The whole stroke, about a hundred pointer events, is one step to undo.
  EXPECT_EQ(ts.undo_labels(), std::vector<std::string>{"Create Path"});
  // The new path is selected: erase works on it, across its middle.
  ts.session.set_tool("erase");
  kit::Gesture cut = ts.gesture();
  // These points follow the zigzag around its turn at (200,100): the stroke itself passes through
  // (190,110) and (210,110).
  cut.down(190, 110).drag(200, 102).up(210, 110);
  for (const std::string& outcome : ts.run(cut)) EXPECT_EQ(outcome, "");
  EXPECT_EQ(ts.undo_labels().size(), 2u);
  EXPECT_NE(ts.document()->item(frame), nullptr);
}

}  // namespace
}  // namespace vt::tools::pencil
