/*
 * Checks the frame tool at three levels. Most tests feed a gesture to a tool and compare the
 * returned actions as JSON, where element 0 of an action is its type and a preview carries its
 * command at 1 and the arguments at 2. Others call the snapping functions directly with spread
 * coordinates, and the last two run gestures through a session to see undo labels, item counts and
 * the revision. The tool keeps its press and drag between feeds, so several tests leave a gesture
 * without a release and then send keys, read overlays or feed a second gesture to the same tool.
 */
#include "base/json.h"

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "tools/create.h"
#include "tools/frame/frame.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::frame {
namespace {

using base::json::Value;
using engine::Mods;
using engine::ToolKey;
using snap::kit::Board;
using snap::kit::nothing_on;

const Value k_spread0 = Value{{"index", 0}, {"kind", "doc"}};

Value parse(const char* text) { return Value::parse(text); }

// Starts from a view with nothing on, so a guide is the only thing that can move an edge in the
// tests using it.
engine::SnapView guides_only(double zone = 4.0) {
  engine::SnapView v = nothing_on(zone);
  v.snap_to_guides = v.guides = true;
  return v;
}

/// A drag from (0, 0) to the point with the modifiers, the tool's actions as JSON.
Value drag_actions(std::string_view tool_id, const engine::ToolContext& ctx, Mods mods, double x, double y) {
  // A new tool for each call keeps the state of one drag out of the next.
  const auto tool = create(tool_id);
  kit::Gesture g(layout_of(ctx));
  g.with(mods).down(0.0, 0.0).drag(x, y).up(x, y);
  return kit::actions_json(g.feed(*tool, ctx));
}

// Whole action lists are compared, so an extra or missing preview fails as well as a wrong
// rectangle. With Shift the longer side wins: 100 by 50 becomes 100 by 100. With Alt the press
// point is the centre and the drag gives half the size, so the box runs from -100 to 100 and from
// -50 to 50. The line sends its two ends instead of a rectangle.
TEST(FrameTool, DragsPreviewOneCreatingCommandAndCommit) {
  Board b;
  const engine::ToolContext ctx = b.context(nothing_on());
  struct Case {
    const char* what;
    const char* tool;
    Mods mods;
    const char* json;
  };
  const Case cases[] = {
      {"rectangle frame", "rectangleFrame", {},
       R"([["begin","Create Rectangle Frame"],["preview","frame.create",{"content":"graphic","rect":[0.0,0.0,100.0,50.0],"shape":"rectangle","spread":{"index":0,"kind":"doc"}}],["commit"]])"},
      {"shift: a square", "rectangleFrame", {.shift = true},
       R"([["begin","Create Rectangle Frame"],["preview","frame.create",{"content":"graphic","rect":[0.0,0.0,100.0,100.0],"shape":"rectangle","spread":{"index":0,"kind":"doc"}}],["commit"]])"},
      {"option: from the centre", "rectangleFrame", {.alt = true},
       R"([["begin","Create Rectangle Frame"],["preview","frame.create",{"content":"graphic","rect":[-100.0,-50.0,100.0,50.0],"shape":"rectangle","spread":{"index":0,"kind":"doc"}}],["commit"]])"},
      {"ellipse", "ellipse", {},
       R"([["begin","Create Ellipse"],["preview","frame.create",{"content":"unassigned","rect":[0.0,0.0,100.0,50.0],"shape":"ellipse","spread":{"index":0,"kind":"doc"}}],["commit"]])"},
      {"polygon frame", "polygonFrame", {},
       R"([["begin","Create Polygon Frame"],["preview","frame.create",{"content":"graphic","rect":[0.0,0.0,100.0,50.0],"shape":"polygon","spread":{"index":0,"kind":"doc"}}],["commit"]])"},
      {"rectangle", "rectangle", {},
       R"([["begin","Create Rectangle"],["preview","frame.create",{"content":"unassigned","rect":[0.0,0.0,100.0,50.0],"shape":"rectangle","spread":{"index":0,"kind":"doc"}}],["commit"]])"},
      {"line", "line", {},
       R"([["begin","Create Line"],["preview","line.create",{"a":[0.0,0.0],"b":[100.0,50.0],"spread":{"index":0,"kind":"doc"}}],["commit"]])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(drag_actions(c.tool, ctx, c.mods, 100.0, 50.0), parse(c.json));
  }
}

TEST(FrameTool, AShiftLineTurnsToFortyFiveDegreesKeepingItsLength) {
  Board b;
  const Value got = drag_actions("line", b.context(nothing_on()), {.shift = true}, 100.0, 10.0);
  // Stops the test here if the preview is absent, since the next line indexes into it.
  ASSERT_EQ(got.size(), 3u);
  const Value& end = got[1][2]["b"];
  // The drag points about 5.7° off the x axis, which turns to 0°. The length, the root of 100² +
  // 10², or about 100.499, is kept, so x ends beyond the 100 that was dragged.
  EXPECT_NEAR(end[0].get<double>(), std::hypot(100.0, 10.0), 1e-9);
  EXPECT_NEAR(end[0].get<double>(), 100.5, 0.01);
  EXPECT_EQ(end[1].get<double>(), 0.0);
}

TEST(FrameTool, TheDragRectangleSnapsItsMovingEdges) {
  Board b;
  b.guide(doc::Orientation::vertical, 100.0);
  // A guide at 100 with zone 4: 97 snaps (3 away), 95 does not.
  EXPECT_EQ(drag_actions("rectangleFrame", b.context(guides_only()), {}, 97.0, 50.0)[1][2]["rect"],
            Value::array({0.0, 0.0, 100.0, 50.0}));
  EXPECT_EQ(drag_actions("rectangleFrame", b.context(guides_only()), {}, 95.0, 50.0)[1][2]["rect"],
            Value::array({0.0, 0.0, 95.0, 50.0}));
  // Snapping off: the drag as made.
  EXPECT_EQ(drag_actions("rectangleFrame", b.context(nothing_on()), {}, 97.0, 50.0)[1][2]["rect"],
            Value::array({0.0, 0.0, 97.0, 50.0}));
  // Shift: the dominant axis snaps and the square follows it.
  EXPECT_EQ(drag_actions("rectangleFrame", b.context(guides_only()), {.shift = true}, 97.0, 40.0)[1][2]["rect"],
            Value::array({0.0, 0.0, 100.0, 100.0}));
  // Option from the centre at 300: the pointer's edge snaps to the guide at 400, the box stays square about the start.
  b.guide(doc::Orientation::vertical, 400.0);
  // Built by hand because `drag_actions` presses at (0, 0) and this case needs a press at 300.
  const auto tool = create("rectangleFrame");
  const engine::ToolContext ctx = b.context(guides_only());
  kit::Gesture g(layout_of(ctx));
  // The x distance, 98, beats the y distance, 50. The edge at 398 is 2 from the guide and moves to
  // 400, which makes the half side 100 and the box 200 to 400 both ways.
  g.with({.shift = true, .alt = true}).down(300.0, 300.0).drag(398.0, 350.0);
  EXPECT_EQ(kit::actions_json(g.feed(*tool, ctx))[1][2]["rect"], Value::array({200.0, 200.0, 400.0, 400.0}));
}

TEST(FrameTool, ASnappedLengthShowsItsDimensionOnTheBox) {
  Board b;
  b.put_rect({300.0, 500.0, 400.0, 560.0});  // 100 wide
  // A width of 95 is 5 short of the object's 100 and inside the zone of 6, so the right edge goes
  // from 105 to 110. The height of 30 is far from 60, so the bottom edge stays at 40.
  engine::SnapView v = nothing_on(6.0);
  v.smart_guides = v.smart_dimensions = true;
  const engine::ToolContext ctx = b.context(v);
  const DragRect r = snapped_drag_rect(ctx, doc::SpreadRef::doc_spread(0), {}, {10.0, 10.0}, {105.0, 40.0});
  EXPECT_EQ(r.rect, (geom::Rect{10.0, 10.0, 110.0, 40.0}));
  bool guide = false, label = false;
  // Looks for both kinds of overlay anywhere in the list, so their order does not matter.
  for (const engine::Overlay& o : r.overlays) {
    guide |= std::holds_alternative<engine::overlay::Guide>(o);
    label |= std::holds_alternative<engine::overlay::Label>(o);
  }
  EXPECT_TRUE(guide && label);
}

TEST(FrameTool, LineEndsSnapToTargetsLengthsAndAlongTheirOwnDirection) {
  Board b;
  b.guide(doc::Orientation::vertical, 100.0);
  const doc::SpreadRef spread = doc::SpreadRef::doc_spread(0);
  std::vector<engine::Overlay> overlays;
  // A free end 2 from the guide moves onto it.
  EXPECT_EQ(snap_free_line(b.context(guides_only()), spread, overlays, {0.0, 300.0}, {98.0, 310.0}),
            (geom::Point{100.0, 310.0}));
  // A 45° end slides along its own line to the guide: x 97 → 100 moves y by as much.
  const geom::Point slid = snap_shift_line(b.context(guides_only()), spread, overlays, {0.0, 0.0}, {97.0, 97.0});
  // x and y must grow together: moving x alone would reach the guide but break the 45° direction.
  EXPECT_NEAR(slid.x, 100.0, 1e-9);
  EXPECT_NEAR(slid.y, 100.0, 1e-9);
  // A length 5 short of an object's width grows to it along the line, and the dimension mark moves
  // onto the line.
  Board m;
  // A second board without the guide: the matched length also ends at x = 100, so with the guide
  // present the test could not tell which of the two moved the end.
  m.put_rect({300.0, 500.0, 400.0, 560.0});
  engine::SnapView v = nothing_on(6.0);
  v.smart_guides = v.smart_dimensions = true;
  const engine::ToolContext ctx = m.context(v);
  std::vector<engine::Overlay> marks;
  const geom::Point grown = snap_free_line(ctx, spread, marks, {0.0, 300.0}, {95.0, 300.0});
  EXPECT_NEAR(grown.x, 100.0, 1e-9);
  EXPECT_EQ(grown.y, 300.0);
  // The snapping functions take and return spread points, but their marks are in canvas
  // coordinates, so the expected ends are converted before comparing.
  const CanvasLayout& layout = layout_of(ctx);
  bool on_line = false;
  for (const engine::Overlay& o : marks)
    if (const auto* g = std::get_if<engine::overlay::Guide>(&o))
      on_line |= g->from == layout.to_canvas(spread, {0.0, 300.0}) && g->to == layout.to_canvas(spread, grown);
  EXPECT_TRUE(on_line);
  // A separate list, so marks left by the free line cannot satisfy the check on the Shift line.
  std::vector<engine::Overlay> shift_marks;
  const geom::Point shift_grown = snap_shift_line(ctx, spread, shift_marks, {0.0, 300.0}, {95.0, 300.0});
  EXPECT_NEAR(shift_grown.x, 100.0, 1e-9);
  EXPECT_FALSE(shift_marks.empty());
}

TEST(FrameTool, ArrowKeysDuringTheDragMakeAGrid) {
  Board b;
  const engine::ToolContext ctx = b.context(nothing_on());
  FrameTool tool("rectangleFrame");
  kit::Gesture g(layout_of(ctx));
  // No release here: the drag has to be still running for the arrow keys to act on the grid.
  g.down(0.0, 0.0).drag(100.0, 50.0);
  (void)g.feed(tool, ctx);
  const auto step = [&](ToolKey k) { return kit::actions_json(tool.key(ctx, k, {})); };
  // The declarators run in order, so `grid3` holds the first press, which makes 2 columns, and
  // `right2` the second, which makes 3.
  const Value grid3 = step(ToolKey::right), right2 = step(ToolKey::right);
  EXPECT_EQ(grid3[0][1], "frame.grid");
  EXPECT_EQ(right2[0][2]["cols"], 3);
  EXPECT_EQ(right2[0][2]["rows"], 1);
  // An arrow that cannot lower the count is still reported as handled, with no new preview. The
  // home key below gives an empty list instead.
  EXPECT_EQ(step(ToolKey::down), parse(R"([["handled"]])")) << "rows stay at 1";
  EXPECT_EQ(step(ToolKey::left)[0][2]["cols"], 2);
  // Going from 2 columns to 1 returns to the single frame command, whose arguments carry no
  // counts.
  const Value back = step(ToolKey::left);
  EXPECT_EQ(back[0][1], "frame.create");
  EXPECT_FALSE(back[0][2].contains("cols"));
  EXPECT_EQ(step(ToolKey::home), Value::array());
  // Keys before a drag, and with the line tool, do nothing.
  FrameTool idle("rectangleFrame");
  EXPECT_TRUE(idle.key(ctx, ToolKey::right, {}).empty());
}

TEST(FrameTool, AClickAsksForTheSizeAtThePressPoint) {
  Board b;
  const engine::ToolContext ctx = b.context(nothing_on());
  for (const char* id : {"rectangleFrame", "line"}) {
    SCOPED_TRACE(id);
    const auto tool = create(id);
    kit::Gesture g(layout_of(ctx));
    g.down(40.0, 60.0).drag(41.5, 61.0).up(42.0, 60.0);  // 2 pixels: a click
    // The position is the press point (40, 60), not the release at (42, 60), and both sizes are
    // `k_click_size`. There is no begin action, so a click opens no interaction.
    const Value want = Value::array({Value::array(
        {"dialog", "frameSize",
         Value{{"content", std::string(id) == "line" ? "unassigned" : "graphic"},
               {"height", 72.0},
               {"shape", std::string(id) == "line" ? "line" : "rectangle"},
               {"spread", k_spread0},
               {"width", 72.0},
               {"x", 40.0},
               {"y", 60.0}}})});
    EXPECT_EQ(kit::actions_json(g.feed(*tool, ctx)), want);
    EXPECT_FALSE(tool->busy());
  }
}

// The threshold is in screen pixels, so the distance on the page shrinks with the zoom: at zoom 4
// the drag starts 0.75 from the press. Exactly 3 pixels already counts as a drag, while 2.9 does
// not.
TEST(FrameTool, ThreePixelsStartTheDrag) {
  Board b;
  for (const double zoom : {1.0, 4.0}) {
    SCOPED_TRACE(zoom);
    const engine::ToolContext ctx = b.context(nothing_on(), zoom);
    FrameTool tool("rectangle");
    kit::Gesture g(layout_of(ctx));
    g.down(10.0, 10.0).drag(10.0 + 2.9 / zoom, 10.0);
    EXPECT_TRUE(g.feed(tool, ctx).empty());
    // This gesture has no press of its own; it continues the one the tool remembers from the first
    // feed.
    kit::Gesture more(layout_of(ctx));
    more.drag(10.0 + 3.0 / zoom, 10.0);
    EXPECT_EQ(kit::actions_json(more.feed(tool, ctx))[0][0], "begin");
  }
}

TEST(FrameTool, AReleaseWithoutAPressIsIgnored) {
  // The tool switched in while the button was held: no dialog at a stale or default point.
  Board b;
  const engine::ToolContext ctx = b.context(nothing_on());
  FrameTool tool("rectangleFrame");
  kit::Gesture g(layout_of(ctx));
  g.drag(50.0, 50.0).up(60.0, 60.0);
  EXPECT_TRUE(g.feed(tool, ctx).empty());
  // And after a full click, a second release alone does nothing either.
  kit::Gesture twice(layout_of(ctx));
  // The single action expected is the dialog from the first release, which also has to clear the
  // press.
  twice.down(10.0, 10.0).up(10.0, 10.0).up(10.0, 10.0);
  EXPECT_EQ(twice.feed(tool, ctx).size(), 1u);
}

TEST(FrameTool, EscapeCancelsTheDrag) {
  Board b;
  const engine::ToolContext ctx = b.context(nothing_on());
  FrameTool tool("ellipseFrame");
  kit::Gesture g(layout_of(ctx));
  // Escape ends the drag with a cancel, so the release after it must add neither a commit nor a
  // click dialog.
  g.down(0.0, 0.0).drag(80.0, 80.0).key(ToolKey::escape).up(80.0, 80.0);
  const Value got = kit::actions_json(g.feed(tool, ctx));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2], parse(R"(["cancel"])"));
  EXPECT_FALSE(tool.busy());
}

TEST(FrameTool, TheReadoutShowsWidthAndHeightInTheDocumentsUnits) {
  Board b;
  // The two axes get different units so that a swap shows: the width follows the context's unit,
  // the height the document's vertical unit.
  b.d.settings.vertical_units = geom::Unit::millimeters;
  engine::ToolContext ctx = b.context(nothing_on());
  ctx.unit = geom::Unit::points;
  FrameTool tool("rectangleFrame");
  EXPECT_TRUE(tool.overlays(ctx).empty()) << "no readout before the first preview";
  kit::Gesture g(layout_of(ctx));
  g.down(0.0, 0.0).drag(100.0, 72.0);
  (void)g.feed(tool, ctx);
  const auto overlays = tool.overlays(ctx);
  // Must hold before `back()` is called, which is undefined on an empty vector.
  ASSERT_FALSE(overlays.empty());
  const auto* label = std::get_if<engine::overlay::Label>(&overlays.back());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text, "W: " + geom::format_measure_prec(100.0, geom::Unit::points, 2) + "\nH: " +
                             geom::format_measure_prec(72.0, geom::Unit::millimeters, 2));
  EXPECT_EQ(label->at, layout_of(ctx).to_canvas(doc::SpreadRef::doc_spread(0), {100.0, 72.0}));
  EXPECT_EQ(tool.cursor(ctx, {}, {}), engine::Cursor::crosshair);
}

// The two fallbacks differ. The constructor replaces an unknown id with "rectangleFrame", while
// `kind` on its own answers with the line's pair, because "line" is not in its table either.
TEST(FrameTool, UnknownIdsDrawRectangleFrames) {
  EXPECT_EQ(FrameTool("nope").id(), "rectangleFrame");
  EXPECT_EQ(FrameTool::kind("nope"), (Kind{"line", "unassigned"}));
  EXPECT_EQ(FrameTool::kind("ellipseFrame"), (Kind{"ellipse", "graphic"}));
}

// [SECTION] Through the session

TEST(FrameToolSession, AGridDrawnWithArrowsIsOneUndoStepOfSixFrames) {
  kit::ToolSession ts;
  ts.snap = nothing_on();
  Board b;
  ts.open(b.d);
  ts.session.set_tool("rectangleFrame");
  // Counted beforehand so the check depends only on what the gesture adds.
  const std::size_t before = ts.document()->spread(doc::SpreadRef::doc_spread(0))->items.size();
  kit::Gesture g = ts.gesture();
  // Two rights make 3 columns and one up makes 2 rows, so 6 frames are added. The drag and keys
  // all preview within one interaction, hence the single undo label.
  g.down(100.0, 100.0).drag(400.0, 300.0).key(ToolKey::right).key(ToolKey::right).key(ToolKey::up).up(400.0, 300.0);
  for (const std::string& outcome : ts.run(g)) EXPECT_EQ(outcome, "");
  EXPECT_EQ(ts.undo_labels(), (std::vector<std::string>{"Create Rectangle Frame"}));
  EXPECT_EQ(ts.document()->spread(doc::SpreadRef::doc_spread(0))->items.size(), before + 6);
}

TEST(FrameToolSession, AClickQueuesTheSizeDialogAndChangesNothing) {
  kit::ToolSession ts;
  ts.snap = nothing_on();
  Board b;
  ts.open(b.d);
  ts.session.set_tool("ellipse");
  const std::uint64_t revision = ts.revision();
  kit::Gesture g = ts.gesture();
  g.down(100.0, 100.0).up(100.0, 100.0);
  for (const std::string& outcome : ts.run(g)) EXPECT_EQ(outcome, "");
  EXPECT_EQ(ts.revision(), revision);
  EXPECT_TRUE(ts.undo_labels().empty());
  // The dialog action comes out of the session as a UI request, while the revision and the undo
  // list stay as they were.
  EXPECT_EQ(ts.take_ui_requests().size(), 1u);
}

}  // namespace
}  // namespace vt::tools::frame
