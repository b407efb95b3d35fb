#include "base/json.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "tools/context.h"
#include "tools/select/select.h"
#include "tools/select/tests/select_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::select {
namespace {

using engine::Cursor;
using engine::Mods;
using kit::Board;
using kit::context;
using kit::count;
using kit::feed;
using kit::gesture;

/// The resize cursor of each handle, 0 top-left, then clockwise.
constexpr Cursor k_resize[8] = {Cursor::resize_nw_se, Cursor::resize_v, Cursor::resize_ne_sw, Cursor::resize_h,
                                Cursor::resize_nw_se, Cursor::resize_v, Cursor::resize_ne_sw, Cursor::resize_h};

/// A at 100–200 and B at 350–450 × 300–400, and a frame G at 100–250 × 500–650 holding a 50 × 50
/// graphic at (110, 510).
struct Scene {
  Board b;
  doc::ItemId a, bb, g;
  Scene() {
    a = b.put_rect({100, 100, 200, 200});
    bb = b.put_rect({350, 300, 450, 400});
    g = b.put(kit::graphic_frame(b, {100, 500, 250, 650}, 50, 50, geom::Affine::translate({110, 510})));
  }
};

engine::SnapView smart_on() {
  engine::SnapView v = kit::nothing_on();
  v.smart_guides = v.align_edges = true;
  return v;
}

// [SECTION] Cursors

TEST(SelectView, TheCursorByStateAndZone) {
  Scene k;
  struct Case {
    const char* what;
    bool direct;
    std::vector<doc::ItemId> selected;
    bool content;
    /// The gesture so far, in spread coordinates; the cursor is asked at `probe`.
    std::function<void(tools::kit::Gesture&)> so_far;
    geom::Point probe;
    Cursor want;
  };
  const auto none = [](tools::kit::Gesture&) {};
  const Case cases[] = {
      {"idle inside the selection", false, {k.a}, false, none, {150, 150}, Cursor::arrow},
      {"idle on empty canvas", false, {k.a}, false, none, {500, 700}, Cursor::arrow},
      {"idle just outside a corner", false, {k.a}, false, none, {90, 90}, Cursor::rotate},
      {"idle over a frame's grabber", false, {}, false, none, {175, 575}, Cursor::hand},
      {"idle on the selected content", false, {k.g}, true, none, {120, 520}, Cursor::hand},
      {"idle on a content handle", false, {k.g}, true, none, {160, 560}, Cursor::resize_nw_se},
      {"moving", false, {k.a}, false, [](auto& g) { g.down(150, 150).drag(180, 150); }, {180, 150}, Cursor::move},
      {"moving content", false, {k.g}, true, [](auto& g) { g.down(120, 520).drag(150, 520); }, {150, 520},
       Cursor::hand_grab},
      {"resizing content keeps its handle", false, {k.g}, true, [](auto& g) { g.down(160, 535).drag(190, 600); },
       {190, 600}, Cursor::resize_h},
      {"rotating", false, {k.a}, false, [](auto& g) { g.down(90, 90).drag(150, 50); }, {150, 50}, Cursor::rotate},
      {"a marquee over a handle shows the zone", false, {k.a}, false, [](auto& g) { g.down(500, 700).drag(200, 200); },
       {200, 200}, Cursor::resize_nw_se},
      {"a marquee elsewhere", false, {k.a}, false, [](auto& g) { g.down(500, 700).drag(480, 680); }, {480, 680},
       Cursor::arrow},
      {"pressed, not yet dragged", false, {k.a}, false, [](auto& g) { g.down(150, 150); }, {100, 100},
       Cursor::resize_nw_se},
      {"the direct tool mid-gesture", true, {k.a}, false, [](auto& g) { g.down(100, 100).drag(120, 100); },
       {120, 100}, Cursor::arrow_hollow},
      {"the direct tool over a graphic frame", true, {}, false, none, {240, 640}, Cursor::hand},
      {"the direct tool on empty canvas", true, {}, false, none, {500, 700}, Cursor::arrow_hollow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const engine::ToolContext ctx = context(k.b, c.selected, 1.0, c.content);
    SelectionTool tool(c.direct);
    tools::kit::Gesture g = gesture(ctx);
    c.so_far(g);
    (void)g.feed(tool, ctx);
    EXPECT_EQ(tool.cursor(ctx, kit::canvas(ctx, c.probe.x, c.probe.y), {}), c.want);
  }
}

TEST(SelectView, TheDirectToolShowsTheHandOverAGroupedGraphicFrame) {
  Board b;
  std::vector<doc::Item> members;
  members.push_back(kit::graphic_frame(b, {100, 100, 250, 250}, 50, 50, geom::Affine::translate({110, 110})));
  members.push_back(b.rect({300, 100, 400, 200}));
  (void)b.put(b.group(std::move(members)));
  const engine::ToolContext ctx = context(b);
  SelectionTool tool(true);
  EXPECT_EQ(tool.cursor(ctx, kit::canvas(ctx, 240, 240), {}), Cursor::hand) << "the member holds a graphic";
  EXPECT_EQ(tool.cursor(ctx, kit::canvas(ctx, 350, 150), {}), Cursor::arrow_hollow) << "a plain member";
}

TEST(SelectView, ResizeCursorsTurnWithTheSpread) {
  for (std::uint8_t q = 0; q < 4; ++q)
    for (std::uint8_t h = 0; h < 8; ++h) {
      SCOPED_TRACE(testing::Message() << "q " << int(q) << ", handle on screen " << int(h));
      Board b;
      b.d.spread_mut(0).pages[0].view_rotation = q;
      const doc::ItemId id = b.put_rect({100, 100, 300, 200});
      const engine::ToolContext ctx = context(b, {id});
      const geom::Point at = handles(*selection_bounds(ctx))[h];
      SelectionTool tool(false);
      // Hovering, the handle is the one seen on screen.
      EXPECT_EQ(tool.cursor(ctx, at, {}), k_resize[h]);
      // Dragging, it is the spread's handle, so on a turned spread the cursor turns with it.
      (void)tool.pointer(ctx, {.pos = at, .clicks = 1, .phase = engine::PointerPhase::down, .mods = {}});
      (void)tool.pointer(ctx, {.pos = {at.x + 20, at.y + 20}, .clicks = 0, .phase = engine::PointerPhase::drag, .mods = {}});
      ASSERT_TRUE(std::holds_alternative<drag::Resizing>(tool.state()));
      EXPECT_EQ(tool.cursor(ctx, {at.x + 20, at.y + 20}, {}), k_resize[(h + 8 - 2 * q) % 8]);
    }
}

// The summary of the selection a tool keeps between frames belongs to one document and selection:
// a frame with another document or another selection reads the handles where they now are.
TEST(SelectView, TheCursorFollowsTheDocumentAndTheSelectionFromFrameToFrame) {
  Scene k;
  const engine::ToolContext before = context(k.b, {k.a});
  ASSERT_TRUE(k.b.d.update_item(k.a, [](doc::Item& it) { it.xf = geom::Affine::translate({50, 0}); }));
  const engine::ToolContext moved = context(k.b, {k.a});
  const engine::ToolContext other = context(k.b, {k.bb});
  SelectionTool tool(false);
  const geom::Point old_corner = kit::canvas(before, 100, 100), new_corner = kit::canvas(moved, 150, 100);
  EXPECT_EQ(tool.cursor(before, old_corner, {}), Cursor::resize_nw_se);
  EXPECT_EQ(tool.cursor(moved, old_corner, {}), Cursor::arrow);
  EXPECT_EQ(tool.cursor(moved, new_corner, {}), Cursor::resize_nw_se);
  EXPECT_NE(tool.cursor(other, new_corner, {}), Cursor::resize_nw_se);
  EXPECT_EQ(tool.cursor(before, old_corner, {}), Cursor::resize_nw_se);
}

// Over random frames (items moved, other selections, earlier frames shown again, alone or with
// another selection) the tool that
// kept its summary answers every cursor as a tool seeing the frame for the first time does.
RC_GTEST_PROP(SelectView, AKeptSummaryAnswersAsAFreshTool, ()) {
  Scene k;
  const std::vector<doc::ItemId> all = {k.a, k.bb, k.g};
  std::vector<engine::ToolContext> frames;
  SelectionTool kept(false);
  const int steps = *rc::gen::inRange(1, 10);
  for (int step = 0; step < steps; ++step) {
    // 0 moves an item, 2 shows an earlier frame again, 3 an earlier frame's document and layout
    // with another selection.
    const int what = *rc::gen::inRange(0, 4);
    if (what == 0) {
      const doc::ItemId id = all[*rc::gen::inRange<std::size_t>(0, all.size())];
      const double dx = *rc::gen::inRange(-40, 40), dy = *rc::gen::inRange(-40, 40);
      RC_ASSERT(k.b.d.update_item(id, [&](doc::Item& it) { it.xf = it.xf.then_translate({dx, dy}); }));
    }
    std::vector<doc::ItemId> selected;
    for (const doc::ItemId id : all)
      if (*rc::gen::arbitrary<bool>()) selected.push_back(id);
    if (what >= 2 && !frames.empty()) {
      engine::ToolContext again = frames[*rc::gen::inRange<std::size_t>(0, frames.size())];
      if (what == 3) again.selection = doc::Selection::of_items(selected);
      frames.push_back(std::move(again));
    } else {
      frames.push_back(context(k.b, selected));
    }
    const engine::ToolContext& ctx = frames.back();
    SelectionTool fresh(false);
    for (int p = 0; p < 12; ++p) {
      const geom::Point at = kit::canvas(ctx, *rc::gen::inRange(80, 480) * 1.0, *rc::gen::inRange(80, 680) * 1.0);
      RC_ASSERT(kept.cursor(ctx, at, {}) == fresh.cursor(ctx, at, {}));
    }
    // The handles of the selection's box, where a stale box answers differently.
    for (const doc::ItemId id : ctx.selection.items) {
      const doc::Item* it = ctx.document->item(id);
      RC_ASSERT(it != nullptr);
      const std::optional<geom::Rect> r = it->bounds_under(geom::Affine{});  // the scene's items are top level
      RC_ASSERT(r.has_value());
      for (const geom::Point corner : {geom::Point{r->x0, r->y0}, geom::Point{r->x1, r->y1}}) {
        const geom::Point at = kit::canvas(ctx, corner.x, corner.y);
        RC_ASSERT(kept.cursor(ctx, at, {}) == fresh.cursor(ctx, at, {}));
      }
    }
  }
}

// [SECTION] Overlays

TEST(SelectView, OverlaysByState) {
  Scene k;
  engine::ToolContext ctx = context(k.b, {k.a});
  ctx.snap = smart_on();
  SelectionTool tool(false);
  // A lone rectangle shows its live-corner switch last in every state.
  const auto only_switch = [](const std::vector<engine::Overlay>& list) {
    return list.size() == 1 && std::holds_alternative<engine::overlay::LiveCornerWidget>(list.back());
  };
  EXPECT_TRUE(only_switch(tool.overlays(ctx))) << "idle";
  (void)feed(tool, ctx, gesture(ctx).down(150, 150));
  EXPECT_TRUE(only_switch(tool.overlays(ctx))) << "pressed";
  // A's left edge at 352 meets B's at 350: the smart guide is the feedback, then the switch.
  (void)feed(tool, ctx, gesture(ctx).drag(402, 150));
  ASSERT_EQ(count<engine::overlay::Guide>(tool.feedback()), 1u);
  EXPECT_EQ(tool.overlays(ctx).size(), tool.feedback().size() + 1);
  EXPECT_EQ(count<engine::overlay::Guide>(tool.overlays(ctx)), 1u);
  // Away from every target the feedback of the earlier step is gone, not kept.
  (void)feed(tool, ctx, gesture(ctx).drag(420, 170));
  EXPECT_TRUE(tool.feedback().empty());
  (void)feed(tool, ctx, gesture(ctx).drag(402, 150).up(402, 150));
  EXPECT_TRUE(tool.feedback().empty()) << "cleared on release";
  EXPECT_TRUE(only_switch(tool.overlays(ctx)));

  // Resizing: A's right edge to 248 meets G's at 250.
  (void)feed(tool, ctx, gesture(ctx).down(200, 150).drag(248, 150));
  EXPECT_EQ(count<engine::overlay::Guide>(tool.overlays(ctx)), 1u);
  (void)tool.key(ctx, engine::ToolKey::escape, {});
  EXPECT_TRUE(tool.feedback().empty()) << "cleared by Escape";
  EXPECT_TRUE(only_switch(tool.overlays(ctx)));

  // A content move: the moved frame's outline first, then the feedback (the content's left edge
  // at 348 meets B's at 350), then the frame's live-corner switch.
  engine::ToolContext content = context(k.b, {k.g}, 1.0, true);
  content.snap = smart_on();
  (void)feed(tool, content, gesture(content).down(120, 520).drag(358, 520));
  const std::vector<engine::Overlay> moving = tool.overlays(content);
  ASSERT_EQ(moving.size(), 1 + tool.feedback().size() + 1);
  EXPECT_TRUE(std::holds_alternative<engine::overlay::LiveCornerWidget>(moving.back()));
  ASSERT_FALSE(tool.feedback().empty());
  ASSERT_TRUE(std::holds_alternative<engine::overlay::ContentGhost>(moving.front()));
  EXPECT_EQ(std::get<engine::overlay::ContentGhost>(moving.front()).item, k.g);
  EXPECT_EQ(count<engine::overlay::Guide>(moving), count<engine::overlay::Guide>(tool.feedback()));
  (void)feed(tool, content, gesture(content).up(358, 520));

  // Resizing the content: its outline, never feedback, and the switch.
  (void)feed(tool, content, gesture(content).down(160, 535).drag(200, 535));
  const std::vector<engine::Overlay> resizing = tool.overlays(content);
  ASSERT_EQ(resizing.size(), 2u);
  EXPECT_EQ(std::get<engine::overlay::ContentGhost>(resizing.front()).item, k.g);
  (void)feed(tool, content, gesture(content).up(200, 535));

  // A marquee drawn up and to the left is still smaller corner first.
  const engine::ToolContext empty = context(k.b);
  (void)feed(tool, empty, gesture(empty).down(500, 720).drag(480, 700));
  const std::vector<engine::Overlay> marquee = tool.overlays(empty);
  ASSERT_EQ(marquee.size(), 1u);
  EXPECT_EQ(std::get<engine::overlay::Marquee>(marquee.front()).rect,
            geom::Rect::from_points(kit::canvas(empty, 480, 700), kit::canvas(empty, 500, 720)));
}

}  // namespace
}  // namespace vt::tools::select
