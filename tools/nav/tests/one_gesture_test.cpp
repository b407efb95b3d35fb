/*
 * Drives the gap, conveyor and path-type tools with scripted pointer gestures and compares the
 * actions they return, as JSON, with the expected lists. Nothing is executed: the board's document
 * stays as each test set it up, so a tool can be run several times against the same items. Each
 * action is an array that starts with its kind, followed by the command or label and then the
 * arguments.
 */
#include "base/json.h"

#include <functional>

#include <gtest/gtest.h>

#include "doc/threading.h"
#include "tools/create.h"
#include "tools/nav/one_gesture.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::nav {
namespace {

using base::json::Value;
using snap::kit::Board;
using snap::kit::nothing_on;

// The gesture gets the layout of the same context that the tool sees, so steps can be written in
// spread coordinates. The tool belongs to the caller and keeps its state from one run to the next.
Value run(engine::Tool& tool, const Board& b, const std::function<void(kit::Gesture&)>& steps, double zoom = 1.0) {
  const engine::ToolContext ctx = b.context(nothing_on(), zoom);
  kit::Gesture g(layout_of(ctx));
  steps(g);
  return kit::actions_json(g.feed(tool, ctx));
}

// The offsets are totals from the press point, not steps since the last drag: after a press at
// (100, 100) and a drag to (130, 90) they are 30 and -10.
Value gap(double x, double y, double dx, double dy) {
  return Value::array({"preview", "gap.move",
                       Value{{"at", Value::array({x, y})},
                             {"dx", dx},
                             {"dy", dy},
                             {"spread", {{"index", 0}, {"kind", "doc"}}}}});
}

TEST(GapTool, OneInteractionPerDragPastTwoPixels) {
  const Board b;
  GapTool tool;
  EXPECT_EQ(run(tool, b, [](kit::Gesture& g) { g.down(100.0, 100.0).drag(101.0, 100.0).up(101.0, 100.0); }),
            Value::array())
      << "a press that moved a pixel sends nothing";
  // The limit is inclusive: 1.99 pixels send nothing, while exactly 2.0 send the begin and the
  // first preview together. The release adds only the commit.
  EXPECT_EQ(run(tool, b, [](kit::Gesture& g) { g.down(100.0, 100.0).drag(101.99, 100.0).drag(102.0, 100.0).drag(130.0, 90.0).up(130.0, 90.0); }),
            Value::array({Value::array({"begin", "Move Gap"}), gap(100.0, 100.0, 2.0, 0.0), gap(100.0, 100.0, 30.0, -10.0),
                          Value::array({"commit"})}));
  EXPECT_FALSE(tool.busy());
  // The threshold is screen pixels: at zoom 4, half a point is past it.
  EXPECT_EQ(run(tool, b, [](kit::Gesture& g) { g.down(100.0, 100.0).drag(100.5, 100.0); }, 4.0)[0],
            Value::array({"begin", "Move Gap"}));
  EXPECT_EQ(tool.cursor({}, {}, {}), engine::Cursor::crosshair);
}

TEST(GapTool, ATurnedSpreadIsDraggedInItsOwnUnits) {
  Board b;
  b.d.spread_mut(0).pages.front().view_rotation = 1;
  // Made after the rotation is set, since the points below must come from the turned layout.
  const CanvasLayout layout = CanvasLayout::make(b.d, false);
  const geom::Point from = layout.to_canvas(doc::SpreadRef::doc_spread(0), {100.0, 100.0});
  const geom::Point to = layout.to_canvas(doc::SpreadRef::doc_spread(0), {130.0, 100.0});
  ASSERT_NEAR(to.x, from.x, 1e-9) << "the spread's x runs down the canvas";
  GapTool tool;
  // The pointer moves vertically on the canvas, yet the preview must report 30 along the spread's
  // x and 0 along its y.
  const Value a = run(tool, b, [](kit::Gesture& g) { g.down(100.0, 100.0).drag(130.0, 100.0); });
  ASSERT_EQ(a.size(), 2u);
  EXPECT_NEAR(a[1][2]["dx"].get<double>(), 30.0, 1e-9);
  EXPECT_NEAR(a[1][2]["dy"].get<double>(), 0.0, 1e-9);
}

TEST(ConveyorTool, CollectsTheClickedItemAndPlacesOntoTheNearestSpread) {
  Board b;
  const doc::ItemId id = b.put_rect({100.0, 100.0, 200.0, 200.0});
  ConveyorTool collector(false), placer(true);
  EXPECT_EQ(collector.id(), "contentCollector");
  EXPECT_EQ(placer.id(), "contentPlacer");
  EXPECT_EQ(run(collector, b, [](kit::Gesture& g) { g.down(150.0, 150.0).up(150.0, 150.0); }),
            Value::array({Value::array({"execute", "conveyor.collect", Value{{"ids", Value::array({id.value})}}})}));
  EXPECT_EQ(run(collector, b, [](kit::Gesture& g) { g.down(400.0, 400.0).up(400.0, 400.0); }), Value::array());
  const auto place = [](double x, double y, bool keep) {
    return Value::array({Value::array(
        {"execute", "conveyor.place",
         Value{{"keep", keep}, {"spread", {{"index", 0}, {"kind", "doc"}}}, {"x", x}, {"y", y}}})});
  };
  EXPECT_EQ(run(placer, b, [](kit::Gesture& g) { g.down(-200.0, 50.0).up(-200.0, 50.0); }), place(-200.0, 50.0, false))
      << "on the pasteboard beside the spread";
  // There is no release here, so the press alone must send the command; the run above, which has
  // one, still expects a single action. Alt turns "keep" on.
  EXPECT_EQ(run(placer, b, [](kit::Gesture& g) { g.with({.alt = true}).down(300.0, 300.0); }), place(300.0, 300.0, true));
}

TEST(PathTypeTool, ReleasesOnPlainPathsOnlyAndHandsOverToTheTypeTool) {
  Board b;
  const doc::ItemId path = b.put_rect({100.0, 100.0, 200.0, 200.0});
  const doc::ItemId text = b.put_rect({300.0, 100.0, 400.0, 200.0});
  ASSERT_TRUE(doc::give_empty_story(b.d, text));
  doc::Item graphic = b.rect({100.0, 300.0, 200.0, 400.0});
  graphic.content.kind = doc::Graphic{};
  (void)b.put(std::move(graphic));
  doc::Item member = b.rect({300.0, 300.0, 400.0, 400.0});
  member.fill = doc::Fill::of_swatch("[Paper]");
  (void)b.put(b.group({std::move(member)}));
  PathTypeTool tool;
  // One tool serves all the clicks, so a click that sends nothing must not affect the next one.
  const auto click = [&](double x, double y) {
    return run(tool, b, [&](kit::Gesture& g) { g.down(x, y).up(x, y); });
  };
  // The order matters: the command has to run on the path before the type tool takes over.
  EXPECT_EQ(click(150.0, 150.0),
            Value::array({Value::array({"execute", "type.onPath", Value{{"id", path.value}}}), Value::array({"setTool", "type"})}));
  for (const auto& [x, y] : {std::pair{350.0, 150.0}, std::pair{150.0, 350.0}, std::pair{350.0, 350.0}, std::pair{600.0, 700.0}}) {
    SCOPED_TRACE(x + y);
    EXPECT_EQ(click(x, y), Value::array()) << "a text frame, a graphic, a group or nothing";
  }
  EXPECT_EQ(tool.cursor({}, {}, {}), engine::Cursor::text);
  // The ids given to the factory must match what the created tools report about themselves.
  for (const char* id : {"gap", "contentCollector", "contentPlacer", "typeOnPath"}) EXPECT_EQ(create(id)->id(), id);
}

}  // namespace
}  // namespace vt::tools::nav
