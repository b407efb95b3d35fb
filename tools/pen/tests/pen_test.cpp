/*
 * Feeds scripted pointer and key gestures to PenTool and compares the actions it returns, as JSON,
 * with the expected commands. The tests work at two levels. With the bare tool no command is
 * carried out, so a test plays the effect itself by passing a context with another selection to
 * the next feed. Through the session the commands really run, and the tests look at the document,
 * the selection and the undo labels. The tool keeps its anchors from one feed to the next, so the
 * order of feeds matters and cases that must not affect each other build their own tool.
 */
#include "base/json.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/create.h"
#include "tools/pen/pen.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"
#include "tools/tests/path_kit.h"

namespace vt::tools::pen {
namespace {

using base::json::Value;
using engine::ToolKey;
using snap::kit::Board;
using snap::kit::nothing_on;

// Expected and actual actions are compared as parsed values, so spacing and line breaks in the raw
// strings do not matter.
Value parse(const std::string& text) { return Value::parse(text); }

/// The anchors of the one "path.create" or "path.appendAnchor" in the actions.
const Value& sent(const Value& actions, std::size_t k = 0) { return actions.at(k).at(2); }

// A lone anchor is held back in the tool. The release of the second one sends both in a single
// "path.create", so these cases end in one action or in none.
TEST(PenTool, GesturesOnEmptyCanvasGiveTheirActions) {
  Board b;
  const engine::ToolContext ctx = b.context(nothing_on());
  struct Case {
    const char* what;
    std::function<void(kit::Gesture&)> steps;
    const char* json;
  };
  // Handles mirror each other about the pressed point: a press at x 100 dragged to 130 gives out
  // 130 and in 2 * 100 - 130 = 70. Without a drag both handles lie on the point itself. A second
  // Escape or Enter adds nothing, because the first has already ended the drawing.
  const Case cases[] = {
      {"one click: nothing yet", [](kit::Gesture& g) { g.down(100, 100).up(100, 100); }, "[]"},
      {"one click, then Escape clears the selection",
       [](kit::Gesture& g) { g.down(100, 100).up(100, 100).key(ToolKey::escape); },
       R"([["execute","selection.set",{"ids":[]}]])"},
      {"Escape without anchors", [](kit::Gesture& g) { g.key(ToolKey::escape).key(ToolKey::enter); }, "[]"},
      {"Enter ends the drawing like Escape", [](kit::Gesture& g) { g.down(1, 1).up(1, 1).key(ToolKey::enter).key(ToolKey::enter); },
       R"([["execute","selection.set",{"ids":[]}]])"},
      {"other keys do nothing", [](kit::Gesture& g) { g.down(1, 1).up(1, 1).key(ToolKey::left).key(ToolKey::backspace); }, "[]"},
      {"two clicks create the path in click order",
       [](kit::Gesture& g) { g.down(100, 100).up(100, 100).down(200, 150).up(200, 150); },
       R"([["execute","path.create",{"anchors":[{"in":[100.0,100.0],"out":[100.0,100.0],"p":[100.0,100.0]},
           {"in":[200.0,150.0],"out":[200.0,150.0],"p":[200.0,150.0]}],"closed":false,"spread":{"index":0,"kind":"doc"}}]])"},
      {"a drag after the press pulls symmetric handles",
       [](kit::Gesture& g) { g.down(100, 100).drag(130, 100).up(130, 100).down(200, 100).up(200, 100); },
       R"([["execute","path.create",{"anchors":[{"in":[70.0,100.0],"out":[130.0,100.0],"p":[100.0,100.0]},
           {"in":[200.0,100.0],"out":[200.0,100.0],"p":[200.0,100.0]}],"closed":false,"spread":{"index":0,"kind":"doc"}}]])"},
      {"a drag without a press of its own pulls nothing",
       [](kit::Gesture& g) { g.drag(130, 100).up(130, 100).down(100, 100).up(100, 100).drag(150, 150).down(200, 100).up(200, 100); },
       R"([["execute","path.create",{"anchors":[{"in":[100.0,100.0],"out":[100.0,100.0],"p":[100.0,100.0]},
           {"in":[200.0,100.0],"out":[200.0,100.0],"p":[200.0,100.0]}],"closed":false,"spread":{"index":0,"kind":"doc"}}]])"},
      {"double clicks do nothing of their own", [](kit::Gesture& g) { g.double_click(100, 100); }, "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Anchors left by a case such as the single click would otherwise become the first anchor of
    // the next case.
    PenTool tool;
    kit::Gesture g(layout_of(ctx));
    c.steps(g);
    EXPECT_EQ(kit::actions_json(g.feed(tool, ctx)), parse(c.json));
  }
}

// Splits one click over several feeds to look at the tool between events. The press, drag and
// release come from separate Gesture objects, which works because the state of the drag lives in
// the tool.
TEST(PenTool, BusyFromTheFirstAnchorUntilTheDrawingEnds) {
  Board b;
  const engine::ToolContext ctx = b.context(nothing_on());
  PenTool tool;
  EXPECT_FALSE(tool.busy());
  kit::Gesture g(layout_of(ctx));
  (void)g.down(100, 100).feed(tool, ctx);
  EXPECT_TRUE(tool.busy());
  kit::Gesture drag(layout_of(ctx));
  (void)drag.drag(130, 100).feed(tool, ctx);
  ASSERT_EQ(tool.anchors().size(), 1u);
  // PenAnchor lists the point first, then the in handle, then the out handle.
  EXPECT_EQ(tool.anchors()[0], (PenAnchor{{100, 100}, {70, 100}, {130, 100}}));
  kit::Gesture up(layout_of(ctx));
  EXPECT_TRUE(up.up(130, 100).feed(tool, ctx).empty()) << "no command before the release of a second anchor";
  EXPECT_TRUE(tool.busy());
  // finish() drops the held anchor and returns no action, unlike Escape after one click, which
  // also sends "selection.set".
  EXPECT_TRUE(tool.finish().empty());
  EXPECT_FALSE(tool.busy());
  EXPECT_FALSE(tool.drawing());
}

TEST(PenTool, ShiftTurnsTheSegmentToFortyFiveDegreesKeepingItsLengthThenSnaps) {
  Board b;
  b.guide(doc::Orientation::vertical, 150.0);
  struct Case {
    const char* what;
    double x, y;
    bool snapping;
    double want_x, want_y;
  };
  // The cosine and the sine of 45 degrees, so a diagonal segment of length L moves L * r2 along
  // both axes.
  const double r2 = std::sqrt(0.5);
  // The turn keeps the length and picks the nearest multiple of 45 degrees. For (10, 2) the angle
  // is about 11 degrees, so it becomes 0 and x ends at 100 + 10.198. For (10, 9) it is about 42
  // degrees, so it becomes 45 and both coordinates end near 100 + 13.454 * 0.7071 = 109.51.
  const Case cases[] = {
      {"10 right, 2 down: straight right at the same distance", 110, 102, false, 100 + std::hypot(10, 2), 100},
      {"10 right, 9 down: on the diagonal", 110, 109, false, 100 + std::hypot(10, 9) * r2, 100 + std::hypot(10, 9) * r2},
      {"on the first anchor: the vector stays", 100, 100, false, 100, 100},
      // Turned first to (147.1, 100), then 2.9 from the guide: onto it.
      {"turned, then snapped to a guide", 147, 103, true, 150, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::SnapView view = nothing_on();
    // Guides must be both shown and snapped to in the case that wants the guide. In the others the
    // turned point has to arrive unmoved.
    if (c.snapping) view.snap_to_guides = view.guides = true;
    const engine::ToolContext ctx = b.context(view);
    PenTool tool;
    kit::Gesture g(layout_of(ctx));
    // Shift is set after the first click, so it acts on the second anchor alone. In the case that
    // presses on the first anchor again, the vector has length zero and no direction to turn. That
    // press still places a second anchor, since a single anchor can not be closed.
    g.down(100, 100).up(100, 100).with({.shift = true}).down(c.x, c.y).up(c.x, c.y);
    const Value got = kit::actions_json(g.feed(tool, ctx));
    ASSERT_EQ(got.size(), 1u);
    const Value& p = sent(got)["anchors"][1]["p"];
    // The expected values come from square roots, so they are compared with a small tolerance
    // instead of exactly.
    EXPECT_NEAR(p[0].get<double>(), c.want_x, 1e-9);
    EXPECT_NEAR(p[1].get<double>(), c.want_y, 1e-9);
  }
  // 10.2 points, as a user reads it.
  EXPECT_NEAR(std::hypot(10, 2), 10.2, 0.005);
}

TEST(PenTool, HoveringShowsTheRubberBandToTheSnappedPointAndShiftTurnsIt) {
  Board b;
  const engine::ToolContext ctx = b.context(nothing_on());
  const CanvasLayout& layout = layout_of(ctx);
  const doc::SpreadRef s0 = doc::SpreadRef::doc_spread(0);
  PenTool tool;
  kit::Gesture g(layout);
  (void)g.down(100, 100).up(100, 100).with({.shift = true}).hover(110, 102).feed(tool, ctx);
  const std::vector<engine::Overlay> overlays = tool.overlays(ctx);
  // The order is fixed: the rubber band comes first, then the handle line of the last anchor. The
  // checks below pick the overlays by index.
  ASSERT_EQ(overlays.size(), 2u);
  // get_if gives null when the overlay is of another kind, so each result is asserted before it is
  // read.
  const auto* band = std::get_if<engine::overlay::Line>(&overlays[0]);
  ASSERT_NE(band, nullptr);
  EXPECT_TRUE(band->dashed);
  EXPECT_EQ(band->color, k_line_color);
  EXPECT_EQ(band->from, layout.to_canvas(s0, {100, 100}));
  // The band ends at the turned point, not under the pointer: Shift lays (110, 102) flat at the
  // same distance, about x 110.2 and y 100.
  EXPECT_NEAR(band->to.x, layout.to_canvas(s0, {100 + std::hypot(10, 2), 100}).x, 1e-9);
  EXPECT_NEAR(band->to.y, layout.to_canvas(s0, {100, 100}).y, 1e-9);
  const auto* handles = std::get_if<engine::overlay::Line>(&overlays[1]);
  ASSERT_NE(handles, nullptr);
  EXPECT_FALSE(handles->dashed) << "the lone anchor's handle line";
  // While pressed: the handle line of the anchor being placed, no rubber band.
  kit::Gesture press(layout);
  (void)press.down(200, 100).drag(220, 100).feed(tool, ctx);
  const std::vector<engine::Overlay> pressed = tool.overlays(ctx);
  ASSERT_EQ(pressed.size(), 1u);
  const auto* line = std::get_if<engine::overlay::Line>(&pressed[0]);
  ASSERT_NE(line, nullptr);
  // The line runs from the in handle to the out handle. Dragging from 200 to 220 puts the in
  // handle at 2 * 200 - 220 = 180.
  EXPECT_EQ(line->from, layout.to_canvas(s0, {180, 100}));
  EXPECT_EQ(line->to, layout.to_canvas(s0, {220, 100}));
  EXPECT_TRUE(PenTool{}.overlays(ctx).empty()) << "idle without snapping: nothing";
}

TEST(PenTool, APathStaysOnItsSpreadWhileThePointerCrossesAnother) {
  doc::Document d = kit::single_pages(2);
  engine::ToolContext ctx = Board().context(nothing_on());
  // Document and layout are replaced together, since positions on the second spread mean something
  // only in a layout made from the two-page document.
  ctx.document = d;
  ctx.layout = std::make_shared<const CanvasLayout>(CanvasLayout::make(d, false));
  const CanvasLayout& layout = *ctx.layout;
  const doc::SpreadRef s0 = doc::SpreadRef::doc_spread(0), s1 = doc::SpreadRef::doc_spread(1);
  PenTool tool;
  kit::Gesture on0(layout, s0), on1(layout, s1);
  (void)on0.down(100, 700).up(100, 700).feed(tool, ctx);
  on1.down(150, 50).up(150, 50);
  // Guards the premise of the test: the second press really lies over the other spread. Otherwise
  // the checks below would pass without showing anything.
  ASSERT_EQ(layout.spread_at(std::get<engine::PointerEvent>(on1.steps()[0]).pos)->spread, s1);
  const Value got = kit::actions_json(on1.feed(tool, ctx));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(sent(got)["spread"], spread_json(s0));
  // The same canvas position expressed in the coordinates of the first spread. The path keeps the
  // spread of its first anchor, so later anchors are converted to that one, even when they fall
  // outside its page.
  const geom::Point want = layout.to_spread(s0, layout.to_canvas(s1, {150, 50}));
  EXPECT_GT(want.y, 792.0) << "below the first spread's page";
  EXPECT_EQ(sent(got)["anchors"][1]["p"], Value::array({want.x, want.y}));
  // Not drawing, a first anchor on the second spread starts the path there.
  PenTool fresh;
  kit::Gesture g(layout, s1);
  const Value second = kit::actions_json(g.down(10, 10).up(10, 10).down(20, 10).up(20, 10).feed(fresh, ctx));
  EXPECT_EQ(sent(second)["spread"], spread_json(s1));
  EXPECT_EQ(sent(second)["anchors"][0]["p"], Value::array({10.0, 10.0}));
}

// [SECTION] Learning the new path

/// A board with a rectangle (the selection the user had) and a path standing for the one
/// "path.create" makes.
struct Learning {
  // The board has to stay the first member: members are initialised in the order of declaration,
  // and the two items below are put into its document.
  Board b;
  doc::ItemId rect = b.put_rect({300, 300, 400, 400});
  // Its points differ from those the tests click, (100, 600) against (100, 100), so the tool can
  // recognise it by the selection and not by its geometry.
  doc::ItemId made = kit::put_path(b.d, kit::corners({{100, 600}, {200, 600}}));
  // Plays the effect of a command: the tool is shown the selection as it would be at the time of
  // its next event.
  engine::ToolContext with(std::vector<doc::ItemId> selected) const {
    return b.context(nothing_on(), 1.0, doc::Selection::of_items(std::move(selected)));
  }
  Value feed(PenTool& tool, const engine::ToolContext& ctx, const std::function<void(kit::Gesture&)>& steps) const {
    kit::Gesture g(layout_of(ctx));
    steps(g);
    return kit::actions_json(g.feed(tool, ctx));
  }
};

TEST(PenToolLearning, ASelectedFrameNeverReceivesTheSecondAnchor) {
  const Learning l;
  PenTool tool;
  // The rectangle is already selected when the drawing starts. The tool must remember this to tell
  // an old selection from the one that "path.create" leaves behind.
  const Value created = l.feed(tool, l.with({l.rect}), [](kit::Gesture& g) { g.down(100, 100).up(100, 100).down(200, 100).up(200, 100); });
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0][1], "path.create") << "not an anchor appended to the selected rectangle";
  // "path.create" selected the new path: the next event learns it.
  const Value appended = l.feed(tool, l.with({l.made}), [](kit::Gesture& g) { g.down(300, 100).up(300, 100); });
  ASSERT_EQ(appended.size(), 1u);
  EXPECT_EQ(appended[0][1], "path.appendAnchor");
  // The append names the item learnt from the selection, since the actions of "path.create"
  // brought no id back to the tool.
  EXPECT_EQ(sent(appended)["id"], l.made.value);
  EXPECT_EQ(tool.path_item(), l.made);
}

TEST(PenToolLearning, ASelectionThatDidNotChangeStartsThePathOver) {
  const Learning l;
  struct Case {
    const char* what;
    std::vector<doc::ItemId> before, after;
  };
  // The new path is learnt when exactly one item is selected, the document has it and it was not
  // selected before. Each case breaks at least one of these conditions. The anchors are then
  // dropped, because there is no item that a further one could be appended to.
  const Case cases[] = {
      {"nothing selected, nothing selected after", {}, {}},
      {"the rectangle still selected", {l.rect}, {l.rect}},
      {"an item that was selected before is not the new path", {l.rect, l.made}, {l.made}},
      {"two items selected after", {}, {l.rect, l.made}},
      {"an id the document lacks", {}, {doc::ItemId{987654}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PenTool tool;
    (void)l.feed(tool, l.with(c.before), [](kit::Gesture& g) { g.down(100, 100).up(100, 100).down(200, 100).up(200, 100); });
    const engine::ToolContext after = l.with(c.after);
    // A hover is enough to make the tool look at the selection, and giving up the drawing sends no
    // command.
    EXPECT_TRUE(l.feed(tool, after, [](kit::Gesture& g) { g.hover(250, 100); }).empty());
    EXPECT_FALSE(tool.busy()) << "the anchors belonged to no item";
    EXPECT_EQ(tool.path_item(), std::nullopt);
    // The next two clicks make a path of their own.
    const Value again = l.feed(tool, after, [](kit::Gesture& g) { g.down(300, 200).up(300, 200).down(350, 200).up(350, 200); });
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0][1], "path.create");
    // Two anchors and not four: nothing of the abandoned drawing is carried into the new path.
    EXPECT_EQ(sent(again)["anchors"].size(), 2u);
    EXPECT_EQ(sent(again)["anchors"][0]["p"], Value::array({300.0, 200.0}));
  }
}

TEST(PenToolLearning, OnlyTheReleaseAfterCreatingLearns) {
  const Learning l;
  // The second press is not released here, so no "path.create" has been sent and the selected
  // rectangle must not be taken for its result.
  PenTool tool;
  // The drag of the second anchor with a frame selected: nothing is learnt from it.
  (void)l.feed(tool, l.with({l.rect}), [](kit::Gesture& g) { g.down(100, 100).up(100, 100).down(200, 100).drag(220, 110); });
  EXPECT_EQ(tool.path_item(), std::nullopt);
}

// [SECTION] Existing paths

/// An open path along y 100 from x 100 to 300 with a middle anchor at 200, selected or not, and a
/// closed square elsewhere.
struct OnPaths {
  Board b;
  // The middle anchor at 200 lies on the straight line between the ends, so tests can tell hits on
  // an end, on an inner anchor and on a segment apart along one line.
  doc::ItemId open = kit::put_path(b.d, kit::corners({{100, 100}, {200, 100}, {300, 100}}));
  doc::ItemId square = kit::put_path(b.d, kit::corners({{100, 300}, {200, 300}, {200, 400}, {100, 400}}), true);
  engine::ToolContext with(std::vector<doc::ItemId> selected, double zoom = 1.0) const {
    return b.context(nothing_on(), zoom, doc::Selection::of_items(std::move(selected)));
  }
};

TEST(PenTool, HoverTargetsOnExistingPaths) {
  const OnPaths o;
  using K = HoverTarget::Kind;
  struct Case {
    const char* what;
    std::vector<doc::ItemId> selected;
    double x, y;
    HoverTarget want;
  };
  // A target holds the kind, the item, the subpath, the anchor index and whether the path is
  // continued at its last anchor. Ends are tried first, then anchors, then segments: x 297 lies on
  // the segment but within 6 pixels of the end at 300, so it continues the path. Ends of open
  // paths count without a selection, while deleting and adding need the path to be selected.
  const Case cases[] = {
      {"the last anchor of the open path continues it", {}, 300, 104, {K::continue_path, o.open, 0, 2, true}},
      {"its first anchor continues it backwards", {}, 104, 100, {K::continue_path, o.open, 0, 0, false}},
      {"6 pixels is still on the end", {o.open}, 306, 100, {K::continue_path, o.open, 0, 2, true}},
      {"past 6 pixels and unselected: nothing", {}, 306.5, 100, {}},
      {"an end beats the segment it lies on", {o.open}, 297, 100, {K::continue_path, o.open, 0, 2, true}},
      {"a middle anchor of a selected path deletes it", {o.open}, 200, 103, {K::delete_anchor, o.open, 0, 1, false}},
      {"an anchor beats the segment", {o.open}, 204, 100, {K::delete_anchor, o.open, 0, 1, false}},
      {"a segment of a selected path adds", {o.open}, 150, 104, {K::add_anchor, o.open, 0, 0, false}},
      {"an unselected path's middle: nothing", {}, 200, 100, {}},
      {"a closed path's corner is deleted, never continued", {o.square}, 100, 300, {K::delete_anchor, o.square, 0, 0, false}},
      {"only selected paths take deletes", {o.square}, 200, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const engine::ToolContext ctx = o.with(c.selected);
    // A new tool is asked each time, so no drawing in progress has a say in the result.
    EXPECT_EQ(PenTool{}.hover_at(ctx, layout_of(ctx).to_canvas(doc::SpreadRef::doc_spread(0), {c.x, c.y})), c.want);
  }
}

TEST(PenTool, PathsThatCanNotBeContinued) {
  OnPaths o;
  doc::Document& d = o.b.d;
  const doc::ItemId locked = kit::put_path(d, kit::corners({{100, 500}, {200, 500}}));
  d.item_mut(locked)->locked = true;
  const doc::ItemId frame = kit::put_path(d, kit::corners({{100, 600}, {200, 600}}));
  d.item_mut(frame)->content.kind = doc::TextFrame{};
  const engine::ToolContext ctx = o.with({locked, frame});
  // Both paths end at (200, y), where an ordinary open path would be continued. Both are selected
  // as well, so another kind of target is accepted and just continuing is ruled out.
  for (const double y : {500.0, 600.0}) {
    SCOPED_TRACE(y);
    EXPECT_NE(PenTool{}.hover_at(ctx, layout_of(ctx).to_canvas(doc::SpreadRef::doc_spread(0), {200, y})).kind,
              HoverTarget::Kind::continue_path);
  }
}

TEST(PenTool, ContinuingBackwardsRunsAgainstThePathAndExchangesHandles) {
  const OnPaths o;
  const engine::ToolContext ctx = o.with({o.open});
  PenTool tool;
  kit::Gesture g(layout_of(ctx));
  const Value got = kit::actions_json(g.down(100, 100).drag(100, 130).up(100, 130).down(0, 100).up(0, 100).feed(tool, ctx));
  const std::string id = std::to_string(o.open.value);
  // The tool draws from right to left here, against the direction of the path. The drag to (100,
  // 130) pulls the handle on the side of the new anchor, which in path direction is the in handle,
  // and the out handle mirrors it to 70. "at":"start" then puts the new anchor before the first
  // one.
  EXPECT_EQ(got, parse(R"([["execute","path.setAnchor",{"anchor":"first","id":)" + id +
                       R"(,"in":[100.0,130.0],"out":[100.0,70.0],"subpath":0}],
                          ["execute","path.appendAnchor",{"anchor":{"in":[0.0,100.0],"out":[0.0,100.0],"p":[0.0,100.0]},"at":"start","id":)" +
                       id + R"(,"subpath":0}]])"));
  // The far end is the first of the tool's anchors, so it is what closes.
  ASSERT_GE(tool.anchors().size(), 2u);
  EXPECT_EQ(tool.anchors().front().p, (geom::Point{300, 100}));
}

TEST(PenTool, ContinuingForwardsAndClosingOnTheFarEnd) {
  const OnPaths o;
  const engine::ToolContext ctx = o.with({});
  const std::string id = std::to_string(o.open.value);
  PenTool tool;
  kit::Gesture g(layout_of(ctx));
  // The first click takes up the path at its last anchor. The drag at (300, 200) mirrors x 330 to
  // 270. The last press at (101, 101) is about 1.4 pixels from the far end at (100, 100), so it
  // closes the path and adds no anchor there.
  g.down(300, 100).up(300, 100).down(300, 200).drag(330, 200).up(330, 200).down(101, 101).up(101, 101);
  EXPECT_EQ(kit::actions_json(g.feed(tool, ctx)),
            parse(R"([["execute","path.appendAnchor",{"anchor":{"in":[270.0,200.0],"out":[330.0,200.0],"p":[300.0,200.0]},"id":)" + id +
                  R"(,"subpath":0}],["execute","path.close",{"id":)" + id + R"(,"subpath":0}]])"))
      << "a plain click on the end sends nothing; the press on the first anchor closes";
  EXPECT_FALSE(tool.busy());
  EXPECT_FALSE(tool.drawing());
}

TEST(PenTool, ContinueFromRefusesWhatTheDocumentLacks) {
  const OnPaths o;
  PenTool tool;
  (void)tool.continue_from(*o.b.context(nothing_on()).document, doc::ItemId{424242}, 0, true);
  (void)tool.continue_from(*o.b.context(nothing_on()).document, o.open, 1, true);
  // The first call names an item that does not exist and the second a subpath the path does not
  // have, as its single subpath is number 0. Both must leave the tool idle.
  EXPECT_FALSE(tool.drawing());
  (void)tool.continue_from(*o.b.context(nothing_on()).document, o.open, 0, true);
  EXPECT_TRUE(tool.drawing());
  // The tool takes over the two ends alone: the far end, which is where closing happens, and the
  // end it goes on from. The anchor at x 200 is left out, so the size of this list is not the
  // anchor count of the path.
  EXPECT_EQ(tool.anchors(), (std::vector<PenAnchor>{{{100, 100}, {100, 100}, {100, 100}}, {{300, 100}, {300, 100}, {300, 100}}}));
}

TEST(PenTool, CursorsFollowTheHoverTarget) {
  const OnPaths o;
  const engine::ToolContext ctx = o.with({o.open});
  // Serves the zoomed context further down too: the canvas position of a point stays the same
  // there, and what changes with the zoom is the reach of 6 pixels.
  const auto at = [&](double x, double y) { return layout_of(ctx).to_canvas(doc::SpreadRef::doc_spread(0), {x, y}); };
  PenTool tool;
  EXPECT_EQ(tool.cursor(ctx, at(500, 500), {}), engine::Cursor::pen);
  EXPECT_EQ(tool.cursor(ctx, at(300, 100), {}), engine::Cursor::pen_continue);
  EXPECT_EQ(tool.cursor(ctx, at(200, 100), {}), engine::Cursor::pen_delete);
  EXPECT_EQ(tool.cursor(ctx, at(150, 100), {}), engine::Cursor::pen_add);
  // Drawing: only closing is tested; within 6 pixels of the first anchor, once there are two.
  kit::Gesture g(layout_of(ctx));
  (void)g.down(500, 500).up(500, 500).feed(tool, ctx);
  EXPECT_EQ(tool.cursor(ctx, at(500, 500), {}), engine::Cursor::pen) << "one anchor has nothing to close";
  EXPECT_EQ(tool.cursor(ctx, at(200, 100), {}), engine::Cursor::pen) << "no deletes while drawing";
  kit::Gesture second(layout_of(ctx));
  (void)second.down(550, 500).up(550, 500).feed(tool, ctx);
  // Asking for the cursor leaves the drawing alone. The selection has not changed since the path
  // was sent, which a pointer event would answer by dropping the anchors, but here both are still
  // held and closing is offered.
  EXPECT_EQ(tool.cursor(ctx, at(506, 500), {}), engine::Cursor::pen_close);
  EXPECT_EQ(tool.cursor(ctx, at(506.5, 500), {}), engine::Cursor::pen);
  // At zoom 2, 6 pixels are 3 points.
  const engine::ToolContext zoomed = o.with({o.open}, 2.0);
  EXPECT_EQ(tool.cursor(zoomed, at(503, 500), {}), engine::Cursor::pen_close);
  EXPECT_EQ(tool.cursor(zoomed, at(503.5, 500), {}), engine::Cursor::pen);
}

TEST(PenTool, PressesOnASelectedPathDeleteAndAdd) {
  const OnPaths o;
  const engine::ToolContext ctx = o.with({o.open}, 2.0);
  const std::string id = std::to_string(o.open.value);
  PenTool tool;
  kit::Gesture g(layout_of(ctx));
  // At zoom 2, y 101 is 2 pixels off the path and within reach. The first press deletes anchor 1
  // and the second adds on the segment before it. "at" is the pressed point itself, not its
  // nearest point on the path, and the tolerance of 2.5 points is 5 pixels at this zoom. No
  // command is run in between, so the second press still sees all three anchors.
  EXPECT_EQ(kit::actions_json(g.down(200, 101).up(200, 101).down(150, 101).up(150, 101).feed(tool, ctx)),
            parse(R"([["execute","path.deleteAnchor",{"anchor":1,"id":)" + id + R"(,"subpath":0}],
                      ["execute","path.addAnchor",{"at":[150.0,101.0],"id":)" + id + R"(,"tolerance":2.5}]])"));
  // Deleting and adding are finished with the press and start no drawing.
  EXPECT_FALSE(tool.busy());
}

TEST(PenAnchorJson, WritesAllThreePoints) {
  // The out handle differs from the other two points, so a mix-up of the handles would show:
  // PenAnchor has the point first, while the JSON names each point by key.
  EXPECT_EQ(anchor_json({{1, 2}, {1, 2}, {3.5, -4}}), parse(R"({"in":[1.0,2.0],"out":[3.5,-4.0],"p":[1.0,2.0]})"));
}

// [SECTION] Through the session

struct PenSession : ::testing::Test {
  kit::ToolSession ts;
  doc::ItemId rect;
  // The rectangle is selected on purpose, as the tool must not take it for its own path. It lies
  // between 300 and 400 on both axes, away from the points that the tests click, so no press lands
  // on its anchors or segments.
  void SetUp() override {
    doc::Document d = kit::single_pages(1);
    rect = kit::put_path(d, kit::corners({{300, 300}, {400, 300}, {400, 400}, {300, 400}}), true);
    ts.open(std::move(d), doc::Selection::of_items({rect}));
    ts.snap = nothing_on();
    ts.session.set_tool("pen");
  }
  // Null when the spread holds nothing but the rectangle, which is how the undo test sees that the
  // new path is gone.
  [[nodiscard]] const doc::Item* only_new_item() const {
    const doc::Item* found = nullptr;
    for (const auto& item : ts.document()->spread(doc::SpreadRef::doc_spread(0))->items)
      if (item->id != rect) found = found ? nullptr : &*item;
    return found;
  }
};

TEST_F(PenSession, WithARectangleSelectedTheClicksMakeANewPathAndTheRectangleKeepsItsAnchors) {
  kit::Gesture g = ts.gesture();
  g.down(100, 100).up(100, 100).down(200, 100).up(200, 100).down(200, 200).up(200, 200);
  for (const std::string& outcome : ts.run(g)) EXPECT_EQ(outcome, "");
  EXPECT_EQ(ts.document()->item(rect)->path.anchor_count(), 4u) << "the rectangle gained no point";
  const doc::Item* path = only_new_item();
  ASSERT_NE(path, nullptr);
  ASSERT_EQ(path->path.subpaths.size(), 1u);
  const std::vector<geom::Anchor>& anchors = path->path.subpaths[0].anchors;
  ASSERT_EQ(anchors.size(), 3u);
  EXPECT_EQ(anchors[0].point, (geom::Point{100, 100})) << "the first anchor was not lost";
  EXPECT_EQ(anchors[2].point, (geom::Point{200, 200}));
  // Three clicks make two steps, because the first two anchors arrive together in "path.create"
  // and the third is appended.
  EXPECT_EQ(ts.undo_labels(), (std::vector<std::string>{"Create Path", "Add Anchor"})) << "each anchor its own step";
  // The command selected the new path in place of the rectangle. This change is what lets the tool
  // find its path for the third click.
  EXPECT_EQ(ts.state().selection.items, std::vector<doc::ItemId>{path->id});
}

TEST_F(PenSession, AClickOnTheFirstAnchorClosesAndEscapeEndsWithoutCommand) {
  kit::Gesture g = ts.gesture();
  g.down(100, 100).up(100, 100).down(200, 100).up(200, 100).down(200, 200).up(200, 200);
  (void)ts.run(g);
  const CanvasLayout& layout = layout_of(ts.context());
  // About 4.5 points from the first anchor at (100, 100): near enough to close although the
  // pointer is not exactly on it.
  const geom::Point near_first = layout.to_canvas(doc::SpreadRef::doc_spread(0), {104, 102});
  EXPECT_EQ(ts.session.cursor(near_first, {}, ts.view()), engine::Cursor::pen_close);
  kit::Gesture close = ts.gesture();
  close.down(104, 102).up(104, 102);
  (void)ts.run(close);
  const doc::Item* path = only_new_item();
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(path->path.subpaths[0].closed);
  // The closing press adds no anchor of its own at (104, 102).
  EXPECT_EQ(path->path.subpaths[0].anchors.size(), 3u);
  // One step each for creating, appending and closing.
  EXPECT_EQ(ts.undo_labels().size(), 3u);
  // Idle again: the next two clicks are a new path, and Escape after one click clears the selection.
  kit::Gesture next = ts.gesture();
  next.down(500, 500).up(500, 500).key(ToolKey::escape);
  (void)ts.run(next);
  EXPECT_TRUE(ts.state().selection.items.empty());
  EXPECT_EQ(ts.undo_labels().size(), 3u) << "ending the drawing is no document change";
}

TEST_F(PenSession, AfterTheNewPathIsUndoneTheNextClicksStartAnotherPath) {
  kit::Gesture g = ts.gesture();
  g.down(100, 100).up(100, 100).down(200, 100).up(200, 100).down(200, 200).up(200, 200);
  (void)ts.run(g);
  // The first undo takes back the third anchor and the second one the whole path, while the tool
  // still holds anchors for it.
  ASSERT_TRUE(ts.session.execute("edit.undo", Value::object()));
  ASSERT_TRUE(ts.session.execute("edit.undo", Value::object()));
  ASSERT_EQ(only_new_item(), nullptr);
  kit::Gesture again = ts.gesture();
  again.down(100, 500).up(100, 500).down(200, 500).up(200, 500);
  // There is one outcome for each step of the gesture, and two clicks are four steps.
  EXPECT_EQ(ts.run(again), (std::vector<std::string>{"", "", "", ""})) << "no append to the path that is gone";
  const doc::Item* path = only_new_item();
  ASSERT_NE(path, nullptr);
  // Two anchors, the first at the new click: those held for the undone path were dropped and not
  // sent again.
  EXPECT_EQ(path->path.subpaths[0].anchors.size(), 2u);
  EXPECT_EQ(path->path.subpaths[0].anchors[0].point, (geom::Point{100, 500}));
}

TEST_F(PenSession, ContinuingAPathBackwardsAddsBeforeItsFirstAnchor) {
  kit::Gesture g = ts.gesture();
  // Draw an open path and end it, then continue from its first anchor.
  g.down(100, 100).up(100, 100).down(200, 100).up(200, 100).key(ToolKey::escape);
  // Escape has ended the drawing, so this press finds the first anchor of the finished path and
  // continues from there. Without it the press would close the path being drawn.
  g.down(100, 100).drag(100, 130).up(100, 130).down(0, 100).up(0, 100).key(ToolKey::enter);
  for (const std::string& outcome : ts.run(g)) EXPECT_EQ(outcome, "");
  const doc::Item* path = only_new_item();
  ASSERT_NE(path, nullptr);
  const std::vector<geom::Anchor>& anchors = path->path.subpaths[0].anchors;
  ASSERT_EQ(anchors.size(), 3u);
  // The new anchor goes in front, which moves the old first anchor from index 0 to 1.
  EXPECT_EQ(anchors[0].point, (geom::Point{0, 100}));
  EXPECT_EQ(anchors[1].point, (geom::Point{100, 100}));
  EXPECT_EQ(anchors[1].in_handle, (geom::Point{100, 130})) << "the handle pulled toward the new anchor's side";
  EXPECT_EQ(anchors[1].out_handle, (geom::Point{100, 70}));
  EXPECT_EQ(anchors[2].point, (geom::Point{200, 100}));
}

}  // namespace
}  // namespace vt::tools::pen
