/*
 * Feeds pointer gestures to the gradient tool and compares the actions it returns with expected
 * JSON. Most cases take a small board, record a gesture against that board's layout and run it
 * through a fresh tool under a chosen selection and zoom. The last case sends its pointer events
 * one by one, so that it can look at the tool's state and overlays between them.
 */
#include "base/json.h"

#include <variant>

#include <gtest/gtest.h>

#include "tools/create.h"
#include "tools/gradient/gradient.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::gradient {
namespace {

using base::json::Value;
using snap::kit::Board;
using snap::kit::nothing_on;

// A board with two loose rectangles and a group around a third. The board has to stay the first
// member: a and c are initialised by calls on it, and members are initialised in declaration
// order.
struct Two {
  Board b;
  doc::ItemId a = b.put_rect({100.0, 100.0, 200.0, 200.0});
  doc::ItemId c = b.put_rect({300.0, 100.0, 400.0, 200.0});
  doc::ItemId member, group;
  Two() {
    // The id is read before the item is moved into the group; afterwards m may no longer be relied
    // on.
    doc::Item m = b.rect({100.0, 400.0, 200.0, 500.0});
    member = m.id;
    group = b.put(b.group({std::move(m)}));
  }

  // The tool comes by value, so a run leaves no drag behind in the caller's tool.
  Value run(GradientTool tool, const kit::Gesture& g, const doc::Selection& sel, double zoom = 1.0) const {
    return kit::actions_json(g.feed(tool, b.context(nothing_on(), zoom, sel)));
  }
  kit::Gesture gesture() const { return kit::Gesture(CanvasLayout::make(b.d, false)); }
};

// Builds the expected preview action. The ids form an array, so their order has to match as well.
Value preview(std::string_view command, std::vector<doc::ItemId> ids, geom::Point from, geom::Point to) {
  Value list = Value::array();
  for (const doc::ItemId id : ids) list.push_back(id.value);
  return Value::array({"preview", command,
                       Value{{"ids", list}, {"from", Value::array({from.x, from.y})}, {"to", Value::array({to.x, to.y})}}});
}

TEST(GradientTool, ADragPreviewsTheVectorOverTheSelectionFromAnywhere) {
  const Two t;
  kit::Gesture g = t.gesture();
  // The press lies outside all the rectangles, so the targets can only come from the selection.
  g.down(500.0, 600.0).drag(520.0, 640.0).up(520.0, 640.0);
  EXPECT_EQ(t.run(GradientTool{}, g, doc::Selection::of_items({t.a, t.c})),
            Value::array({Value::array({"begin", "Gradient"}),
                          preview("object.gradient", {t.a, t.c}, {500.0, 600.0}, {520.0, 640.0}),
                          Value::array({"commit"})}));
  EXPECT_EQ(t.run(GradientTool::feather(), g, doc::Selection::of_items({t.a})),
            Value::array({Value::array({"begin", "Gradient Feather"}),
                          preview("object.gradientFeather", {t.a}, {500.0, 600.0}, {520.0, 640.0}),
                          Value::array({"commit"})}));
}

TEST(GradientTool, WithNothingSelectedTheItemUnderThePressIsTheTargetAsItsTopLevelItem) {
  const Two t;
  kit::Gesture over_member = t.gesture();
  // The point (150, 450) is inside the member's rectangle, yet the expected id is the group's.
  over_member.down(150.0, 450.0).drag(180.0, 450.0);
  EXPECT_EQ(t.run(GradientTool{}, over_member, {})[1], preview("object.gradient", {t.group}, {150.0, 450.0}, {180.0, 450.0}));
  kit::Gesture on_page = t.gesture();
  // The drag ends inside a, but the press found no target, so not even a begin is expected.
  on_page.down(500.0, 600.0).drag(150.0, 150.0).up(150.0, 150.0);
  EXPECT_EQ(t.run(GradientTool{}, on_page, {}), Value::array()) << "the targets are fixed at the press";
}

TEST(GradientTool, ShiftTurnsTheVectorToEighthTurnsKeepingItsLength) {
  const Two t;
  kit::Gesture g = t.gesture();
  g.with({.shift = true}).down(100.0, 100.0).drag(200.0, 130.0);
  // Action 1 follows the begin, and its element 2 holds the parameters.
  const Value p = t.run(GradientTool{}, g, doc::Selection::of_items({t.a}))[1][2];
  // The vector (100, 30) is about 104.4 long and points 16.7 degrees off the x axis. That is under
  // 22.5, so it turns to 0 degrees and ends at x 204.4 with y still 100.
  EXPECT_NEAR(p["to"][0].get<double>(), 100.0 + 104.4030650891055, 1e-9);
  EXPECT_NEAR(p["to"][1].get<double>(), 100.0, 1e-9);
}

TEST(GradientTool, ABareClickCancelsAndTwoPixelsMakeAVector) {
  const Two t;
  const doc::Selection sel = doc::Selection::of_items({t.a});
  for (const double zoom : {1.0, 4.0}) {
    SCOPED_TRACE(zoom);
    // One screen pixel in canvas units. At zoom 4 it is 0.25, so the limit of 2 pixels is a drag
    // of 0.5.
    const double px = 1.0 / zoom;
    kit::Gesture short_drag = t.gesture();
    short_drag.down(150.0, 150.0).drag(150.0 + 1.99 * px, 150.0).up(150.0 + 1.99 * px, 150.0);
    EXPECT_EQ(t.run(GradientTool{}, short_drag, sel, zoom), Value::parse(R"([["begin","Gradient"],["cancel"]])"));
    kit::Gesture two = t.gesture();
    // Exactly 2 pixels already counts: the limit itself is long enough.
    two.down(150.0, 150.0).drag(150.0 + 2.0 * px, 150.0).up(150.0 + 2.0 * px, 150.0);
    const Value a = t.run(GradientTool{}, two, sel, zoom);
    // Stops here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[1][0], "preview");
    EXPECT_EQ(a[2], Value::array({"commit"}));
  }
}

TEST(GradientTool, TheVectorStaysInThePressSpreadAndIsDrawnWhileDragging) {
  Two t;
  // The new document replaces the one the fixture filled, so the test puts its own rectangle and
  // uses that id.
  t.b.d = kit::single_pages(2);
  t.b.d.settings.baseline_grid.increment = 0.0;
  const doc::ItemId id = t.b.put_rect({100.0, 100.0, 200.0, 200.0});
  const engine::ToolContext ctx = t.b.context(nothing_on(), 1.0, doc::Selection::of_items({id}));
  const CanvasLayout& layout = layout_of(ctx);
  GradientTool tool;
  const geom::Point start = layout.to_canvas(doc::SpreadRef::doc_spread(0), {100.0, 700.0});
  const geom::Point end = layout.to_canvas(doc::SpreadRef::doc_spread(1), {100.0, 100.0});
  EXPECT_TRUE(tool.overlays(ctx).empty());
  engine::PointerEvent e;
  e.pos = start;
  (void)tool.pointer(ctx, e);
  // The tool is busy from the press on, before any movement.
  EXPECT_TRUE(tool.busy());
  e.pos = end;
  e.phase = engine::PointerPhase::drag;
  // The preview is the first action of the drag because the begin already went out with the press.
  const Value p = kit::actions_json(tool.pointer(ctx, e))[0][2];
  // The second spread lies 792 + 72 points lower: in spread 0 the end is 964 points down.
  EXPECT_EQ(p["to"], Value::array({100.0, 100.0 + 792.0 + 72.0}));
  const auto overlays = tool.overlays(ctx);
  ASSERT_EQ(overlays.size(), 1u);
  const auto& line = std::get<engine::overlay::Line>(overlays[0]);
  // The overlay line is in canvas coordinates, while the previewed vector above is in those of the
  // press spread.
  EXPECT_EQ(line.from, start);
  EXPECT_EQ(line.to, end);
  EXPECT_FALSE(line.dashed);
  EXPECT_EQ(create("gradientSwatch")->id(), "gradientSwatch");
  EXPECT_EQ(create("gradientFeather")->id(), "gradientFeather");
}

}  // namespace
}  // namespace vt::tools::gradient
