#include "base/json.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/document_json.h"
#include "geom/decompose.h"
#include "tools/context.h"
#include "tools/select/select.h"
#include "tools/select/tests/select_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::select {
namespace {

using base::json::Value;
using engine::Mods;
using kit::Board;
using kit::context;
using kit::feed;
using kit::gesture;
using kit::golden;

constexpr double k_radians = std::numbers::pi / 180.0;

engine::SnapView guides_on() {
  engine::SnapView v = kit::nothing_on();
  v.snap_to_guides = v.guides = true;
  return v;
}

engine::SnapView smart_on() {
  engine::SnapView v = kit::nothing_on();
  v.smart_guides = v.align_edges = v.smart_dimensions = true;
  return v;
}

/// The last preview of the actions, as [command, params]; null without one.
Value last_preview(const Value& actions) {
  Value out;
  for (const Value& a : actions)
    if (a[0] == "preview") out = Value::array({a[1], a[2]});
  return out;
}

/// Numbers equal within 1e-9, everything else exactly.
bool near(const Value& a, const Value& b) {
  if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) <= 1e-9;
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
      if (!near(a[k], b[k])) return false;
    return true;
  }
  if (a.is_object() && b.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!b.contains(it.key()) || !near(it.value(), b[it.key()])) return false;
    return true;
  }
  return a == b;
}

/// A at 100–200 selected; B at 350–450 across, below A and out of its alignment, or level with it;
/// ruler guides at x = 95, 205 and 405 and at y = 203.
struct Guided {
  Board b;
  doc::ItemId a, bb;
  explicit Guided(bool level = false) {
    a = b.put_rect({100, 100, 200, 200});
    bb = level ? b.put_rect({350, 100, 450, 200}) : b.put_rect({350, 300, 450, 400});
    b.guide(doc::Orientation::vertical, 95.0);
    b.guide(doc::Orientation::vertical, 205.0);
    b.guide(doc::Orientation::vertical, 405.0);
    b.guide(doc::Orientation::horizontal, 203.0);
  }
};

// [SECTION] The steps' edge cases

TEST(SelectDragStep, EdgeCases) {
  struct Case {
    const char* what;
    bool two;  // A and B selected, else A
    engine::SnapView view;
    Mods mods;
    geom::Point down, to;
    const char* want;
  };
  const engine::SnapView off = kit::nothing_on();
  // With two items B is level with A, so the selection spans 100–450 by 100–200.
  const Case cases[] = {
      {"shift: a tie moves vertically", false, off, {.shift = true}, {150, 150}, {160, 160},
       R"(["transform.move",{"copy":false,"dx":0.0,"dy":10.0}])"},
      {"shift keeps the larger component", false, off, {.shift = true}, {150, 150}, {163, 158},
       R"(["transform.move",{"copy":false,"dx":13.0,"dy":0.0}])"},
      {"guides pull both axes", false, guides_on(), {}, {150, 150}, {152, 150},
       R"(["transform.move",{"copy":false,"dx":5.0,"dy":3.0}])"},
      {"the command key moves without snapping", false, guides_on(), {.cmd = true}, {150, 150}, {152, 150},
       R"(["transform.move",{"copy":false,"dx":2.0,"dy":0.0}])"},
      {"the shift lock snaps only the free axis", false, guides_on(), {.shift = true}, {150, 150}, {152, 151},
       R"(["transform.move",{"copy":false,"dx":5.0,"dy":0.0}])"},
      {"without alt the moved item is no target", false, smart_on(), {}, {150, 150}, {252, 150},
       R"(["transform.move",{"copy":false,"dx":102.0,"dy":0.0}])"},
      {"with alt the item left in place attracts the copy", false, smart_on(), {.alt = true}, {150, 150}, {252, 150},
       R"(["transform.move",{"copy":true,"dx":100.0,"dy":0.0}])"},
      {"the command key in a resize scales content and still snaps", false, guides_on(), {.cmd = true}, {200, 150},
       {203, 150}, R"(["transform.resize",{"content":true,"distribute":false,"from":[100.0,100.0,200.0,200.0],"to":[100.0,100.0,205.0,200.0]}])"},
      {"space with one item neither distributes nor stops snapping", false, guides_on(), {.space = true}, {200, 150},
       {203, 150}, R"(["transform.resize",{"content":false,"distribute":false,"from":[100.0,100.0,200.0,200.0],"to":[100.0,100.0,205.0,200.0]}])"},
      {"space with two items distributes unsnapped", true, guides_on(), {.space = true}, {450, 150}, {403, 150},
       R"(["transform.resize",{"content":false,"distribute":true,"from":[100.0,100.0,450.0,200.0],"to":[100.0,100.0,403.0,200.0]}])"},
      {"two items without space snap", true, guides_on(), {}, {450, 150}, {403, 150},
       R"(["transform.resize",{"content":false,"distribute":false,"from":[100.0,100.0,450.0,200.0],"to":[100.0,100.0,405.0,200.0]}])"},
      // About the centre 150: the right edge at 203 snaps to 205, so both sides move 2 more.
      {"alt: twice the offset", false, guides_on(), {.alt = true}, {200, 150}, {203, 150},
       R"(["transform.resize",{"content":false,"distribute":false,"from":[100.0,100.0,200.0,200.0],"to":[95.0,100.0,205.0,200.0]}])"},
      // Pulling the left edge: the offset counts negative, the width still grows to reach 205 − 100.
      {"alt from the left edge", false, guides_on(), {.alt = true}, {100, 150}, {98, 150},
       R"(["transform.resize",{"content":false,"distribute":false,"from":[100.0,100.0,200.0,200.0],"to":[95.0,100.0,205.0,200.0]}])"},
      // The bottom-right corner to (203, 206): height dominates (×1.06), so only y is offered: the
      // bottom edge snaps to 203 and the width follows; the right edge at 206 would have met 205.
      {"shift offers only the dominant axis", false, guides_on(), {.shift = true}, {200, 200}, {203, 206},
       R"(["transform.resize",{"content":false,"distribute":false,"from":[100.0,100.0,200.0,200.0],"to":[100.0,100.0,203.0,203.0]}])"},
      // (203, 201): width dominates, the right edge snaps to 205 and the height follows it.
      {"shift rescales both sides from the snapped one", false, guides_on(), {.shift = true}, {200, 200}, {203, 201},
       R"(["transform.resize",{"content":false,"distribute":false,"from":[100.0,100.0,200.0,200.0],"to":[100.0,100.0,205.0,205.0]}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Guided g(c.two);
    engine::ToolContext ctx = context(g.b, c.two ? std::vector{g.a, g.bb} : std::vector{g.a});
    ctx.snap = c.view;
    SelectionTool tool(false);
    // Out past the threshold first; the last step alone decides the preview.
    const Value actions =
        feed(tool, ctx, gesture(ctx).with(c.mods).down(c.down.x, c.down.y).drag(c.down.x + 30, c.down.y + 40).drag(c.to.x, c.to.y));
    EXPECT_PRED2(near, last_preview(actions), golden(c.want)) << actions.dump();
  }
}

TEST(SelectDragStep, AStrokedItemMatchesOtherWidthsByWhatItShows) {
  Board b;
  // A's 4-point stroke makes it show 104 wide; B shows 130.
  doc::Item stroked = b.rect({100, 100, 200, 200});
  stroked.stroke = doc::Stroke{};
  stroked.stroke.make_mut().weight = 4.0;
  const doc::ItemId a = b.put(std::move(stroked));
  (void)b.put_rect({300, 300, 430, 400});
  engine::ToolContext ctx = context(b, {a});
  ctx.snap = smart_on();
  ctx.snap.align_edges = false;
  SelectionTool tool(false);
  // Dragged 125 wide, A would show 129: within reach of 130, so it grows by 1. Counting its box
  // alone (125 against 130) it would not match.
  const Value actions = feed(tool, ctx, gesture(ctx).down(200, 150).drag(225, 150));
  EXPECT_PRED2(near, last_preview(actions)[1]["to"], golden("[100.0,100.0,226.0,200.0]")) << actions.dump();
  EXPECT_FALSE(tool.feedback().empty()) << "the matched width's guide";
}

TEST(SelectDragStep, ShiftRotatesInStepsOf45) {
  Board b;
  // A flat item, so a press level with its centre lies in the rotate zone of its right corners and
  // the start angle is exactly 0.
  const doc::ItemId id = b.put_rect({100, 145, 200, 155});
  const engine::ToolContext ctx = context(b, {id});
  struct Case {
    double degrees;  // on screen, clockwise positive
    double want;
  };
  // No pointer position gives exactly 22.5° in floating point, so the halves are met a hair past.
  const Case cases[] = {{22.5 + 1e-9, -45.0}, {-(22.5 + 1e-9), 45.0}, {22.4, 0.0}, {67.6, -90.0}, {-112.6, 135.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    SelectionTool tool(false);
    const double a = c.degrees * k_radians;
    const Value actions = feed(tool, ctx, gesture(ctx).with({.shift = true}).down(210, 150).drag(150 + 80 * std::cos(a), 150 + 80 * std::sin(a)));
    ASSERT_EQ(actions[0], golden(R"(["begin","Rotate"])"));
    EXPECT_EQ(last_preview(actions)[1]["angle"].get<double>(), c.want);
  }
}

TEST(SelectDragStep, RotationSnapsToAnotherItemsRotationAndTheCommitReachesIt) {
  Board b;
  const doc::ItemId id = b.put_rect({100, 145, 200, 155});
  doc::Item other = b.rect({300, 300, 400, 350});
  other.xf = geom::Affine::rotate_about(30.0 * k_radians, {350, 325});
  const doc::ItemId ref = b.put(std::move(other));
  tools::kit::ToolSession ts;
  ts.snap = smart_on();
  ts.open(b.d, doc::Selection::of_items({id}));
  // Counter-clockwise on screen by 28.5°, within the zone of 30° at that radius.
  const double a = -28.5 * k_radians;
  tools::kit::Gesture g = ts.gesture().down(210, 150).drag(150 + 80 * std::cos(a), 150 + 80 * std::sin(a));
  SelectionTool tool(false);
  const Value actions = tools::kit::actions_json(g.feed(tool, ts.context()));
  EXPECT_NEAR(last_preview(actions)[1]["angle"].get<double>(), 30.0, 1e-9);
  ASSERT_FALSE(tool.feedback().empty()) << "the matched angle's label";
  EXPECT_TRUE(std::holds_alternative<engine::overlay::Label>(tool.feedback().front()));
  EXPECT_EQ(tool.overlays(ts.context()).size(), tool.feedback().size()) << "a rotation shows its feedback";
  // Without snapping the angle is the one dragged.
  engine::ToolContext plain = ts.context();
  plain.snap = kit::nothing_on();
  SelectionTool unsnapped(false);
  EXPECT_NEAR(last_preview(tools::kit::actions_json(g.feed(unsnapped, plain)))[1]["angle"].get<double>(), 28.5, 1e-9);

  for (const std::string& outcome : ts.run(g.up(0, 0))) EXPECT_EQ(outcome, "");
  const double turned = geom::decompose::decompose(ts.document()->item(id)->xf).rotation;
  EXPECT_NEAR(turned, geom::decompose::decompose(ts.document()->item(ref)->xf).rotation, 1e-9);
  EXPECT_EQ(ts.undo_labels(), (std::vector<std::string>{"Rotate"}));
}

TEST(SelectDragStep, MovesAcrossSpreadsButContentStaysHome) {
  Board b;
  b.d = tools::kit::single_pages(2);
  const doc::ItemId a = b.put_rect({100, 100, 200, 200});
  const doc::ItemId g = b.put(kit::graphic_frame(b, {300, 300, 400, 400}, 50, 50, geom::Affine::translate({310, 310})));
  const doc::SpreadRef s0 = doc::SpreadRef::doc_spread(0), s1 = doc::SpreadRef::doc_spread(1);
  const engine::ToolContext ctx = context(b, {a});
  const CanvasLayout& layout = layout_of(ctx);
  ASSERT_NE(layout.slot(s1), nullptr);
  // (150, 160) of the second spread, in the first spread's coordinates, as the gesture takes them.
  const geom::Point there = layout.to_spread(s0, layout.to_canvas(s1, {150, 160}));
  ASSERT_EQ(layout.spread_at(layout.to_canvas(s1, {150, 160}))->spread, s1);
  SelectionTool tool(false);
  // The item keeps its place under the pointer: pressed at its centre, it lands 10 lower there.
  EXPECT_EQ(last_preview(feed(tool, ctx, gesture(ctx).down(150, 150).drag(there.x, there.y))),
            golden(R"(["transform.move",{"copy":false,"dx":0.0,"dy":10.0,"toSpread":{"index":1,"kind":"doc"}}])"));
  (void)feed(tool, ctx, gesture(ctx).up(there.x, there.y));
  EXPECT_EQ(last_preview(feed(tool, ctx, gesture(ctx).down(150, 150).drag(170, 150))),
            golden(R"(["transform.move",{"copy":false,"dx":20.0,"dy":0.0}])"))
      << "no \"toSpread\" within the origin";
  (void)feed(tool, ctx, gesture(ctx).up(170, 150));
  // The content of G dragged onto the second spread stays on the first: the plain canvas delta.
  const engine::ToolContext content = context(b, {g}, 1.0, true);
  const Value moved = last_preview(feed(tool, content, gesture(content).down(340, 340).drag(there.x, there.y)));
  EXPECT_EQ(moved[0], "transform.move");
  EXPECT_FALSE(moved[1].contains("toSpread"));
  EXPECT_EQ(moved[1]["content"], true);
  EXPECT_NEAR(moved[1]["dy"].get<double>(), there.y - 340, 1e-9);
}

TEST(SelectDragStep, TheShiftLockFollowsTheSpreadsTurn) {
  for (std::uint8_t q = 0; q < 4; ++q) {
    SCOPED_TRACE(static_cast<int>(q));
    Board b;
    b.d.spread_mut(0).pages[0].view_rotation = q;
    const doc::ItemId id = b.put_rect({100, 100, 200, 200});
    const CanvasLayout layout = CanvasLayout::make(b.d, false);
    // A screen drag of (2, 1) with shift keeps the screen's x, whichever spread axis that is.
    const geom::Vec2 d = layout.delta_to_spread(doc::SpreadRef::doc_spread(0), 2, 0);
    const bool along_x = std::fabs(d.x) > 1.0;
    const double sign = along_x ? d.x : d.y;
    // A guide 2 beyond where that axis's leading edge lands, and one within reach on the other axis.
    const double lead = sign > 0 ? 204.0 : 96.0;
    b.guide(along_x ? doc::Orientation::vertical : doc::Orientation::horizontal, lead);
    b.guide(along_x ? doc::Orientation::horizontal : doc::Orientation::vertical, 202.0);
    engine::ToolContext ctx = context(b, {id});
    ctx.snap = guides_on();
    const geom::Point start = layout_of(ctx).to_canvas(doc::SpreadRef::doc_spread(0), {150, 150});
    engine::PointerEvent down{.pos = start, .clicks = 1, .phase = engine::PointerPhase::down, .mods = {.shift = true}};
    engine::PointerEvent drag = down;
    drag.pos = {start.x + 2, start.y + 1};
    drag.phase = engine::PointerPhase::drag;
    SelectionTool tool(false);
    (void)tool.pointer(ctx, down);
    engine::PointerEvent away = drag;
    away.pos = {start.x + 30, start.y + 40};
    (void)tool.pointer(ctx, away);
    const Value params = last_preview(tools::kit::actions_json(tool.pointer(ctx, drag)))[1];
    EXPECT_EQ(params[along_x ? "dx" : "dy"].get<double>(), sign > 0 ? 4.0 : -4.0);
    EXPECT_EQ(params[along_x ? "dy" : "dx"].get<double>(), 0.0);
  }
}

// [SECTION] Resizing by each handle on turned spreads and turned items

TEST(SelectDragStep, EveryHandleOnEveryQuarterTurnAndOnATurnedItem) {
  for (int turned_item = 0; turned_item < 2; ++turned_item)
    for (std::uint8_t q = 0; q < 4; ++q)
      for (std::uint8_t h = 0; h < 8; ++h) {
        SCOPED_TRACE(testing::Message() << "item turned " << turned_item << ", q " << int(q) << ", handle " << int(h));
        Board b;
        b.d.spread_mut(0).pages[0].view_rotation = q;
        doc::Item item = b.rect({100, 100, 300, 200});
        if (turned_item) item.xf = geom::Affine::rotate_about(30.0 * k_radians, {200, 150});
        const geom::Rect from = item.bounds();
        const doc::ItemId id = b.put(std::move(item));
        const engine::ToolContext ctx = context(b, {id});
        const CanvasLayout& layout = layout_of(ctx);
        const doc::SpreadRef s0 = doc::SpreadRef::doc_spread(0);
        const geom::Point press = handles(*selection_bounds(ctx))[h];
        const geom::Point pointer{press.x + 7, press.y + 11};
        // The handle on screen is the spread's handle (h − 2q) mod 8.
        const std::uint8_t spread_h = static_cast<std::uint8_t>((h + 8 - 2 * q) % 8);
        const geom::Point at = layout.to_spread(s0, press);
        EXPECT_NEAR(at.x, handles(from)[spread_h].x, 1e-9);
        EXPECT_NEAR(at.y, handles(from)[spread_h].y, 1e-9);
        // The edges that handle pulls follow the pointer in spread coordinates; the others stay.
        const geom::Point p = layout.to_spread(s0, pointer);
        geom::Rect want = from;
        if (spread_h == 0 || spread_h == 6 || spread_h == 7) want.x0 = p.x;
        if (spread_h >= 2 && spread_h <= 4) want.x1 = p.x;
        if (spread_h <= 2) want.y0 = p.y;
        if (spread_h >= 4 && spread_h <= 6) want.y1 = p.y;
        engine::PointerEvent e{.pos = press, .clicks = 1, .phase = engine::PointerPhase::down, .mods = {}};
        SelectionTool tool(false);
        ASSERT_EQ(tools::kit::actions_json(tool.pointer(ctx, e)), golden(R"([["begin","Resize"]])"));
        e.pos = pointer;
        e.phase = engine::PointerPhase::drag;
        const Value params = last_preview(tools::kit::actions_json(tool.pointer(ctx, e)))[1];
        EXPECT_PRED2(near, params["from"], rect_json(from));
        EXPECT_PRED2(near, params["to"], rect_json(want));
      }
}

// [SECTION] Steps never add up

/// The selected A (100–200) of a plain spread, driven through the session with snapping off.
struct Driven {
  Board b;
  doc::ItemId a;
  Driven() { a = b.put_rect({100, 100, 200, 200}); }
  void open(tools::kit::ToolSession& ts) const {
    ts.snap = kit::nothing_on();
    ts.open(b.d, doc::Selection::of_items({a}));
  }
};

std::string document_text(const tools::kit::ToolSession& ts) { return base::json::to_text(*ts.document()); }

RC_GTEST_PROP(SelectDragStep, ADragCommitsWhatOneCommandWithTheFinalPointerGives, ()) {
  const bool resize = *rc::gen::arbitrary<bool>();
  const bool shift = !resize && *rc::gen::arbitrary<bool>();
  const auto h = static_cast<std::uint8_t>(*rc::gen::inRange(0, 8));
  const auto offsets = *rc::gen::container<std::vector<std::pair<int, int>>>(
      rc::gen::pair(rc::gen::inRange(-40, 41), rc::gen::inRange(-40, 41)));
  // The last drag point is the one the release keeps; at least 3 px out, so the gesture runs.
  const int last_x = *rc::gen::inRange(3, 41) * (*rc::gen::arbitrary<bool>() ? 1 : -1);
  const int last_y = *rc::gen::inRange(-40, 41);
  Driven k;
  const geom::Point start = resize ? handles({100, 100, 200, 200})[h] : geom::Point{150, 150};
  tools::kit::ToolSession ts;
  k.open(ts);
  tools::kit::Gesture g = ts.gesture().with({.shift = shift}).down(start.x, start.y);
  for (const auto& [ox, oy] : offsets) g.drag(start.x + ox, start.y + oy);
  const geom::Point last{start.x + last_x, start.y + last_y};
  g.drag(last.x, last.y).up(last.x, last.y);
  for (const std::string& outcome : ts.run(g)) RC_ASSERT(outcome.empty());

  tools::kit::ToolSession once;
  k.open(once);
  double dx = last.x - start.x, dy = last.y - start.y;
  if (resize) {
    geom::Rect to{100, 100, 200, 200};
    if (h == 0 || h == 6 || h == 7) to.x0 = last.x;
    if (h >= 2 && h <= 4) to.x1 = last.x;
    if (h <= 2) to.y0 = last.y;
    if (h >= 4 && h <= 6) to.y1 = last.y;
    RC_ASSERT(once.session
                  .execute("transform.resize", Value{{"from", Value::array({100.0, 100.0, 200.0, 200.0})},
                                                     {"to", Value::array({to.x0, to.y0, to.x1, to.y1})},
                                                     {"content", false},
                                                     {"distribute", false}})
                  .has_value());
  } else {
    if (shift) (std::fabs(dx) > std::fabs(dy) ? dy : dx) = 0.0;
    RC_ASSERT(once.session.execute("transform.move", Value{{"dx", dx}, {"dy", dy}, {"copy", false}}).has_value());
  }
  RC_ASSERT(document_text(ts) == document_text(once));
  RC_ASSERT(ts.undo_labels() == std::vector<std::string>{resize ? "Resize" : "Move"});
}

// [SECTION] Anchors

TEST(SelectDragStep, AnAnchorPointSnapsAndADirectionHandleDoesNot) {
  Board b;
  // Its left edge lines up with x = 104.
  (void)b.put_rect({104, 300, 154, 350});
  doc::Item path = b.rect({0, 0, 1, 1});
  geom::SubPath sub;
  sub.anchors = {geom::Anchor::with_handles({100, 100}, {90, 100}, {110, 100}), geom::Anchor::corner({150, 150})};
  path.path.subpaths = {sub};
  const doc::ItemId p = b.put(std::move(path));
  engine::ToolContext ctx = context(b, {p});
  ctx.snap = smart_on();
  SelectionTool tool(true);
  EXPECT_EQ(last_preview(feed(tool, ctx, gesture(ctx).down(100, 100).drag(102, 97))),
            golden(R"(["path.moveAnchors",{"anchors":[[0,0]],"dx":4.0,"dy":-3.0,"id":)" + std::to_string(p.value) + "}]"));
  EXPECT_FALSE(tool.feedback().empty());
  (void)feed(tool, ctx, gesture(ctx).up(102, 97));
  EXPECT_TRUE(tool.feedback().empty()) << "a release clears the feedback";
  EXPECT_EQ(last_preview(feed(tool, ctx, gesture(ctx).down(110, 100).drag(112, 97))),
            golden(R"(["path.moveAnchors",{"anchors":[[0,0]],"dx":2.0,"dy":-3.0,"handle":"out","id":)" +
                   std::to_string(p.value) + "}]"));
  EXPECT_TRUE(tool.feedback().empty());
}

}  // namespace
}  // namespace vt::tools::select
