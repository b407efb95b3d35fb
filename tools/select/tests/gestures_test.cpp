/*
 * Drives SelectionTool with scripted pointer and key input on small boards and compares the
 * actions it emits, as JSON, with expected lists. A gesture is built against a ToolContext, feed
 * passes it to the tool and returns the actions, and golden fills $ names in the expected text
 * from an id map. The commands are compared, not carried out, so a context reused for a second
 * gesture still has its first selection and the items have not moved. The tool itself does keep
 * state between feeds: a drag left open, or a loaded text cursor, carries over to the next call.
 * Tests that reuse one tool therefore finish or cancel a gesture before starting another, unless
 * the open state is what they look at.
 */
#include "base/json.h"

#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/threading.h"
#include "tools/select/select.h"
#include "tools/select/tests/select_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::select {
namespace {

using base::json::Value;
using engine::Mods;
using engine::ToolKey;
using kit::Board;
using kit::context;

using kit::feed;
using kit::gesture;
using kit::golden;

/// Rectangles A (100–200) and B (300–400) on a row, a graphic frame G (100–250 below them) with a
/// 100 × 50 graphic at (110, 320), and a text frame T inside a group further down.
struct Desk {
  // The board owns the document; the ids below are handles into it, valid for as long as this Desk
  // keeps the items.
  Board b;
  doc::ItemId a, bb, g, t, member, group;
  Desk() {
    a = b.put_rect({100, 100, 200, 200});
    bb = b.put_rect({300, 100, 400, 200});
    g = b.put(kit::graphic_frame(b, {100, 300, 250, 450}, 100, 50, geom::Affine::translate({110, 320})));
    doc::Item text = b.rect({100, 500, 200, 600});
    // The ids of the two members are read here, before the items are moved into the group, because
    // a moved-from item must not be read afterwards.
    t = text.id;
    doc::Item other = b.rect({300, 500, 400, 600});
    member = other.id;
    group = b.put(b.group({std::move(text), std::move(other)}));
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed
    // setup throws and ends the test that builds the Desk.
    if (!doc::give_empty_story(b.d, t)) throw std::logic_error("no story");
  }
  // The keys are the names that golden strings write after a dollar sign: $G becomes the id of the
  // graphic frame, $P that of the group.
  std::map<std::string, doc::ItemId> ids() const { return {{"A", a}, {"B", bb}, {"G", g}, {"T", t}, {"M", member}, {"P", group}}; }
};

// [SECTION] The press order

TEST(SelectPress, TheFirstRuleThatAppliesDecides) {
  Desk k;
  // One press and the actions it must give at once. The selection and the content flag go into the
  // context, direct picks the tool variant, and the point is in spread coordinates at zoom 1.
  struct Case {
    const char* what;
    bool direct;
    std::vector<doc::ItemId> selected;
    bool content;
    Mods mods;
    geom::Point at;
    const char* want;
  };
  // Many points are chosen so that several rules could claim them. (175, 375) is the centre of G,
  // where the grabber sits, while (240, 440) is inside G but outside its graphic, which ends at
  // (210, 370), so it reaches the frame alone. An empty list means that the press waits for a drag
  // or a release, not that it was ignored.
  const Case cases[] = {
      // The content handle's corner (210, 370) lies on the frame too (rule 10).
      {"content handle before the item", false, {k.g}, true, {}, {210, 370}, R"([["begin","Resize Content"]])"},
      {"content handle in direct mode too", true, {k.g}, true, {}, {210, 370}, R"([["begin","Resize Content"]])"},
      // 4 px outside A's corner on both axes: the rotate zone (5.66 px) and the handle square both
      // hold; the handle wins because rotating needs no handle under the pointer.
      {"handle before rotate", false, {k.a}, false, {}, {96, 96}, R"([["begin","Resize"]])"},
      {"rotate zone beside the item", false, {k.a}, false, {}, {190, 90}, R"([["begin","Rotate"]])"},
      // B's left edge is 10 px right of A's top-right corner at 200: outside A (rotate), on nothing.
      {"rotate before the empty canvas", false, {k.a}, false, {}, {210, 95}, R"([["begin","Rotate"]])"},
      {"no rotation in direct mode", true, {k.a}, false, {}, {210, 95}, R"([["execute","selection.set",{"ids":[]}]])"},
      {"direct: a corner is an anchor, not a handle", true, {k.a}, false, {}, {100, 100}, R"([["begin","Move Anchor"]])"},
      {"no resize in direct mode", true, {k.a}, false, {}, {150, 100}, R"([])"},
      {"the grabber takes the content", false, {k.g}, false, {}, {175, 375},
       R"([["execute","selection.set",{"content":true,"ids":[$G]}]])"},
      {"the grabber again: already content", false, {k.g}, true, {}, {175, 375}, R"([])"},
      {"no grabber with shift: the item rule", false, {k.g}, false, {.shift = true}, {175, 375}, R"([])"},
      {"empty canvas deselects", false, {k.a}, false, {}, {500, 700}, R"([["execute","selection.set",{"ids":[]}]])"},
      {"empty canvas with shift keeps", false, {k.a}, false, {.shift = true}, {500, 700}, R"([])"},
      {"an unselected item replaces", false, {k.a}, false, {}, {350, 150},
       R"([["execute","selection.set",{"content":false,"ids":[$B]}]])"},
      {"shift adds an unselected item at once", false, {k.a}, false, {.shift = true}, {350, 150},
       R"([["execute","selection.toggle",{"id":$B}]])"},
      {"a group member selects the group", false, {}, false, {}, {350, 550},
       R"([["execute","selection.set",{"content":false,"ids":[$P]}]])"},
      // The direct tool takes the member under the pointer, never its group.
      {"direct: a group member, not the group", true, {}, false, {}, {350, 550},
       R"([["execute","selection.set",{"content":true,"ids":[$M]}]])"},
      {"direct: shift adds the member", true, {k.a}, false, {.shift = true}, {350, 550},
       R"([["execute","selection.toggle",{"id":$M}]])"},
      {"direct: an anchor of an unselected member", true, {k.group}, false, {}, {300, 500},
       R"([["execute","selection.set",{"ids":[$M]}],["begin","Move Anchor"]])"},
      {"direct on one of two selected", true, {k.a, k.bb}, false, {}, {150, 150},
       R"([["execute","selection.set",{"content":true,"ids":[$A]}]])"},
      {"direct on a selected frame with content", true, {k.g}, false, {}, {240, 440},
       R"([["execute","selection.set",{"content":true,"ids":[$G]}]])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new tool for each row, since the gesture has no release and would leave its press state to
    // the next case.
    SelectionTool tool(c.direct);
    const engine::ToolContext ctx = context(k.b, c.selected, 1.0, c.content);
    EXPECT_EQ(feed(tool, ctx, gesture(ctx).with(c.mods).down(c.at.x, c.at.y)), golden(c.want, k.ids()));
    // The tool is busy after a press even when it emitted nothing, as on the empty canvas with
    // shift.
    EXPECT_TRUE(tool.busy());
  }
}

// The view rotation changes where a corner appears on screen, not which corner it is. With q = 1
// the spread's top-left corner shows at the place of handle 2, yet the stored handle must be 0,
// because the resize is worked out in spread coordinates.
TEST(SelectPress, AResizeKeepsTheHandleInTheSpreadsOrientation) {
  for (std::uint8_t q = 0; q < 4; ++q) {
    SCOPED_TRACE(static_cast<int>(q));
    Board b;
    b.d.spread_mut(0).pages[0].view_rotation = q;
    // The sides differ, 200 by 100, so bounds with width and height swapped by a quarter turn
    // would not pass the comparison below.
    const doc::ItemId id = b.put_rect({100, 100, 300, 200});
    const engine::ToolContext ctx = context(b, {id});
    SelectionTool tool(false);
    // The spread's top-left corner shows on the canvas where handle 2q lies.
    (void)feed(tool, ctx, gesture(ctx).down(100, 100));
    // The pointer refers into the tool's own state, so it is read before any further input could
    // replace that state.
    const auto* r = std::get_if<drag::Resizing>(&tool.state());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->handle, 0);
    EXPECT_EQ(r->bounds, (geom::Rect{100, 100, 300, 200}));
  }
}

TEST(SelectPress, TheDirectToolDragsAnchorsAndHandles) {
  Board b;
  // The rectangle is only a carrier: its outline is replaced by the open path below, and the
  // transform then shifts it down by 300.
  doc::Item path = b.rect({0, 0, 1, 1});
  geom::SubPath sub;
  // In item coordinates the first anchor is at (100, 100) with its outgoing handle at (110, 100).
  // After the shift they are pressed at (100, 400) and (110, 400).
  sub.anchors = {geom::Anchor::with_handles({100, 100}, {90, 100}, {110, 100}), geom::Anchor::corner({200, 150})};
  path.path.subpaths = {sub};
  path.xf = geom::Affine::translate({0, 300});
  const doc::ItemId p = b.put(std::move(path));
  const doc::ItemId other = b.put_rect({300, 100, 400, 200});
  const std::map<std::string, doc::ItemId> ids{{"P", p}, {"O", other}};
  const engine::ToolContext selected = context(b, {p});
  SelectionTool tool(true);
  // The two numbers in each anchors entry are the subpath and the anchor within it, and the
  // offsets run from the press: (100, 400) to (110, 420) gives 10 and 20.
  EXPECT_EQ(feed(tool, selected, gesture(selected).down(100, 400).drag(110, 420).up(110, 420)),
            golden(R"([["begin","Move Anchor"],["preview","path.moveAnchors",{"anchors":[[0,0]],"dx":10.0,"dy":20.0,"id":$P}],["commit"]])", ids));
  // The handle is still found at (110, 400), because the move committed by the previous gesture
  // was never applied to the path. The extra handle key is what separates this command from an
  // anchor move.
  EXPECT_EQ(feed(tool, selected, gesture(selected).down(110, 400).drag(115, 400).up(115, 400)),
            golden(R"([["begin","Move Direction Handle"],["preview","path.moveAnchors",{"anchors":[[0,0]],"dx":5.0,"dy":0.0,"handle":"out","id":$P}],["commit"]])", ids));
  // The result includes the item's transform: anchor 1 at (200, 150) comes back as (200, 450).
  EXPECT_EQ(anchor_spread_point(b.d, p, 0, 1), (std::pair{doc::SpreadRef::doc_spread(0), geom::Point{200, 450}}));
  // An index past the end gives no value: the path has one subpath, and that subpath has two
  // anchors.
  EXPECT_EQ(anchor_spread_point(b.d, p, 1, 0), std::nullopt);
  EXPECT_EQ(anchor_spread_point(b.d, p, 0, 2), std::nullopt);
  // Unselected: a press on its corner point selects it and starts the anchor move in one step.
  const engine::ToolContext none = context(b, {other});
  EXPECT_EQ(feed(tool, none, gesture(none).down(300, 100).drag(300, 90).up(300, 90)),
            golden(R"([["begin","Move Anchor"],
                       ["preview","path.moveAnchors",{"anchors":[[0,0]],"dx":0.0,"dy":-10.0,"id":$O}],["commit"]])", ids))
      << "the selected rectangle's own corner";
  const engine::ToolContext nothing = context(b);
  // An anchor move begins on the press itself, without waiting for the drag threshold, so a plain
  // click still has to close it with a commit although nothing was previewed.
  EXPECT_EQ(feed(tool, nothing, gesture(nothing).down(400, 200).up(400, 200)),
            golden(R"([["execute","selection.set",{"ids":[$O]}],["begin","Move Anchor"],["commit"]])", ids));
  SelectionTool plain(false);
  EXPECT_EQ(feed(plain, nothing, gesture(nothing).down(400, 200).up(400, 200)),
            golden(R"([["execute","selection.set",{"content":false,"ids":[$O]}]])", ids))
      << "the selection tool selects the item";
}

// Cursors are asked for with no button down, so they show what a press at that point would start.
// Only the last part looks at a tool in the middle of a resize.
TEST(SelectCursor, ByHandleZoneAndTool) {
  Board b;
  const doc::ItemId id = b.put_rect({100, 100, 300, 200});
  const doc::ItemId frame = b.put(kit::graphic_frame(b, {400, 100, 500, 200}, 10, 10));
  const engine::ToolContext ctx = context(b, {id});
  SelectionTool tool(false);
  // Points are written in spread coordinates and converted here, as the tool expects canvas
  // positions.
  const auto at = [&](SelectionTool& t, double x, double y) { return t.cursor(ctx, kit::canvas(ctx, x, y), {}); };
  using engine::Cursor;
  // Indexed by handle number, with 0 at the top-left corner and 1 in the middle of the top edge.
  // Handles four apart share a cursor.
  const Cursor by_handle[8] = {Cursor::resize_nw_se, Cursor::resize_v, Cursor::resize_ne_sw, Cursor::resize_h,
                               Cursor::resize_nw_se, Cursor::resize_v, Cursor::resize_ne_sw, Cursor::resize_h};
  const std::array<geom::Point, 8> points = handles({100, 100, 300, 200});
  for (std::size_t h = 0; h < 8; ++h) EXPECT_EQ(at(tool, points[h].x, points[h].y), by_handle[h]) << h;
  // Ten pixels out from the corner on both axes is past the handle but still in the rotate zone;
  // the same distance inwards is plain item.
  EXPECT_EQ(at(tool, 90, 90), Cursor::rotate);
  EXPECT_EQ(at(tool, 110, 110), Cursor::arrow);
  // This frame is not selected, and (450, 150) is its centre: the grabber answers to hovering
  // alone.
  EXPECT_EQ(at(tool, 450, 150), Cursor::hand) << "the grabber of the frame under the pointer";
  SelectionTool direct(true);
  // The direct tool has no resize or rotate cursors here: at (100, 100), where the loop above got
  // a resize cursor, it shows its hollow arrow.
  EXPECT_EQ(at(direct, 600, 600), Cursor::arrow_hollow);
  EXPECT_EQ(at(direct, 100, 100), Cursor::arrow_hollow) << "an anchor";
  EXPECT_EQ(at(direct, 420, 180), Cursor::hand);
  (void)frame;
  // Resizing on a spread turned a quarter: the state's handle names the cursor.
  Board turned;
  turned.d.spread_mut(0).pages[0].view_rotation = 1;
  const doc::ItemId t = turned.put_rect({100, 100, 300, 200});
  const engine::ToolContext tctx = context(turned, {t});
  SelectionTool resizing(false);
  (void)feed(resizing, tctx, gesture(tctx).down(200, 100));
  // The gesture stops after the press, so the tool is still resizing when the cursor is asked for.
  ASSERT_TRUE(std::holds_alternative<drag::Resizing>(resizing.state()));
  EXPECT_EQ(std::get<drag::Resizing>(resizing.state()).handle, 1);
  EXPECT_EQ(resizing.cursor(tctx, kit::canvas(tctx, 200, 100), {}), Cursor::resize_v);
  // The other tool is idle, so it goes by the handle's place on screen, whereas the resizing one
  // goes by the handle number kept in its state.
  EXPECT_EQ(tool.cursor(tctx, kit::canvas(tctx, 200, 100), {}), Cursor::resize_h) << "on screen the handle is a side one";
}

// [SECTION] Threshold, release and marquee

TEST(SelectDrag, ThreePixelsMakeADragAtEveryZoom) {
  for (const double zoom : {1.0, 4.0}) {
    SCOPED_TRACE(zoom);
    Desk k;
    const engine::ToolContext ctx = context(k.b, {k.a}, zoom);
    // One screen pixel in spread units. At zoom 4 it is 0.25, so the drags below cover 0.725 and
    // 0.775 units, one on each side of the threshold of 0.75.
    const double px = 1.0 / zoom;
    SelectionTool still(false);
    EXPECT_EQ(feed(still, ctx, gesture(ctx).down(150, 150).drag(150 + 2.9 * px, 150).up(150 + 2.9 * px, 150)),
              golden("[]"));
    SelectionTool moves(false);
    // The release is back at the press point, yet the list is only begin, preview and commit: the
    // release neither adds a preview nor takes the drag back.
    const Value moved = feed(moves, ctx, gesture(ctx).down(150, 150).drag(150 + 3.1 * px, 150).up(150, 150));
    ASSERT_EQ(moved.size(), 3u) << moved.dump();
    EXPECT_EQ(moved[0], golden(R"(["begin","Move"])"));
    EXPECT_EQ(moved[1][1], "transform.move");
    // Compared with a tolerance because 150 + 3.1 * px loses digits in floating point, so
    // subtracting the start does not return exactly the same number.
    EXPECT_NEAR(moved[1][2]["dx"].get<double>(), 3.1 * px, 1e-9);
    EXPECT_EQ(moved[2], golden(R"(["commit"])"));
  }
}

TEST(SelectDrag, MovesPreviewFromThePressAndDuplicateWithAlt) {
  Desk k;
  const engine::ToolContext ctx = context(k.b, {k.a});
  SelectionTool tool(false);
  // Each preview holds the whole offset from the press, not the step since the last one: the
  // second drag point gives (20, 0), not (10, -5). A preview therefore replaces the one before it.
  EXPECT_EQ(feed(tool, ctx, gesture(ctx).down(150, 150).drag(160, 155).drag(170, 150).up(170, 150)),
            golden(R"([["begin","Move"],["preview","transform.move",{"copy":false,"dx":10.0,"dy":5.0}],
                       ["preview","transform.move",{"copy":false,"dx":20.0,"dy":0.0}],["commit"]])"));
  EXPECT_FALSE(tool.busy());
  EXPECT_EQ(feed(tool, ctx, gesture(ctx).with({.alt = true}).down(150, 150).drag(150, 170).up(150, 170)),
            golden(R"([["begin","Duplicate"],["preview","transform.move",{"copy":true,"dx":0.0,"dy":20.0}],["commit"]])"));
  // Shift is set after the press here. Held during the press it would also ask for a toggle on
  // release; during the drag it only drops the smaller offset, so (10, 20) becomes (0, 20).
  EXPECT_EQ(feed(tool, ctx, gesture(ctx).down(150, 150).with({.shift = true}).drag(160, 170).up(160, 170)),
            golden(R"([["begin","Move"],["preview","transform.move",{"copy":false,"dx":0.0,"dy":20.0}],["commit"]])"))
      << "shift keeps the larger axis";
  // In content mode the drag first leaves it.
  const engine::ToolContext content = context(k.b, {k.a}, 1.0, true);
  EXPECT_EQ(feed(tool, content, gesture(content).down(150, 150).drag(160, 150).up(160, 150)),
            golden(R"([["execute","selection.set",{"ids":[$A]}],["begin","Move"],
                       ["preview","transform.move",{"copy":false,"dx":10.0,"dy":0.0}],["commit"]])",
                   k.ids()));
  // On the selected graphic, in content mode, the content moves.
  const engine::ToolContext graphic = context(k.b, {k.g}, 1.0, true);
  // The press at (150, 340) is inside the graphic, which covers (110, 320) to (210, 370), and
  // clear of the grabber at (175, 375).
  EXPECT_EQ(feed(tool, graphic, gesture(graphic).down(150, 340).drag(150, 350).up(150, 350)),
            golden(R"([["begin","Move Content"],["preview","transform.move",{"content":true,"dx":0.0,"dy":10.0,"ids":[$G]}],["commit"]])",
                   k.ids()));
}

TEST(SelectDrag, ResizeAndRotatePreviewTheirCommands) {
  Desk k;
  const engine::ToolContext ctx = context(k.b, {k.a});
  SelectionTool tool(false);
  // The bottom-right handle moves while the opposite corner stays at (100, 100). The command
  // carries both the starting and the wanted bounds.
  EXPECT_EQ(feed(tool, ctx, gesture(ctx).down(200, 200).drag(250, 220).up(250, 220)),
            golden(R"([["begin","Resize"],["preview","transform.resize",{"content":false,"distribute":false,
                       "from":[100.0,100.0,200.0,200.0],"to":[100.0,100.0,250.0,220.0]}],["commit"]])"));
  // Shift keeps the proportions by using the larger factor for both sides: the pointer asks for
  // 150 / 100 = 1.5 across and 120 / 100 = 1.2 down, so both become 1.5 and the box ends at (250,
  // 250).
  EXPECT_EQ(feed(tool, ctx, gesture(ctx).with({.shift = true}).down(200, 200).drag(250, 220).up(250, 220)),
            golden(R"([["begin","Resize"],["preview","transform.resize",{"content":false,"distribute":false,
                       "from":[100.0,100.0,200.0,200.0],"to":[100.0,100.0,250.0,250.0]}],["commit"]])"));
  // From the right of the top-right corner, a quarter turn clockwise on screen about (150, 150).
  const Value turned = feed(tool, ctx, gesture(ctx).down(210, 90).drag(210, 210).up(210, 210));
  ASSERT_EQ(turned.size(), 3u);
  EXPECT_EQ(turned[0], golden(R"(["begin","Rotate"])"));
  EXPECT_NEAR(turned[1][2]["angle"].get<double>(), -90.0, 1e-9);
  const Value snapped = feed(tool, ctx, gesture(ctx).with({.shift = true}).down(210, 90).drag(230, 150).up(230, 150));
  // An exact comparison works here because the angle has been rounded to a whole multiple of 45,
  // unlike the free angle above.
  EXPECT_EQ(snapped[1][2]["angle"].get<double>(), -45.0) << "shift rounds to 45°";
  // The graphic's content handle sets the content's bounds.
  const engine::ToolContext content = context(k.b, {k.g}, 1.0, true);
  // The handle is the graphic's corner, 110 + 100 and 320 + 50. Both sides grow by 1.5, to 150 by
  // 75, with the top-left corner fixed.
  EXPECT_EQ(feed(tool, content, gesture(content).down(210, 370).drag(260, 395).up(260, 395)),
            golden(R"([["begin","Resize Content"],["preview","transform.set",{"bounds":[110.0,320.0,260.0,395.0],
                       "content":true,"ids":[$G]}],["commit"]])",
                   k.ids()));
}

// A press on an item that is already selected may turn into a move of the whole selection, so
// toggling it or making it the key object has to wait until the release shows that no drag took
// place.
TEST(SelectRelease, ToggleAndKeyOnlyOnAReleaseWithoutADrag) {
  Desk k;
  const engine::ToolContext two = context(k.b, {k.a, k.bb});
  SelectionTool tool(false);
  EXPECT_EQ(feed(tool, two, gesture(two).with({.shift = true}).down(150, 150).up(150, 150)),
            golden(R"([["execute","selection.toggle",{"id":$A}]])", k.ids()));
  // The release is one pixel off the press, below the threshold, and still counts as a click.
  EXPECT_EQ(feed(tool, two, gesture(two).down(350, 150).up(351, 150)),
            golden(R"([["execute","selection.key",{"id":$B}]])", k.ids()));
  const Value dragged = feed(tool, two, gesture(two).down(350, 150).drag(360, 150).up(360, 150));
  EXPECT_EQ(dragged.size(), 3u) << "a move, no key object";
  EXPECT_EQ(dragged[2], golden(R"(["commit"])"));
  const engine::ToolContext one = context(k.b, {k.a});
  EXPECT_EQ(feed(tool, one, gesture(one).down(150, 150).up(150, 150)), golden("[]")) << "the only selected item";
}

TEST(SelectRelease, MarqueesSelectItemsElseGuidesElseNothing) {
  Desk k;
  // The guide stands at x = 550, to the right of A, B and G, so a marquee can reach it without
  // touching an item.
  k.b.guide(doc::Orientation::vertical, 550.0);
  engine::ToolContext ctx = context(k.b, {k.a});
  ctx.snap.guides = true;
  SelectionTool tool(false);
  // The first action comes from the press on empty canvas, the second from the release. A starts
  // at 100 and the marquee at 120, so a partial overlap is enough to select.
  EXPECT_EQ(feed(tool, ctx, gesture(ctx).down(450, 250).drag(120, 50).up(150, 150)),
            golden(R"([["execute","selection.set",{"ids":[]}],["execute","selection.set",{"add":false,"ids":[$A,$B]}]])",
                   k.ids()))
      << "the marquee runs from its start to the last drag point, bottom-right to top-left";
  // With shift the press leaves the selection alone and the release adds to it, so there is a
  // single action.
  EXPECT_EQ(feed(tool, ctx, gesture(ctx).with({.shift = true}).down(450, 250).drag(350, 180).up(350, 180)),
            golden(R"([["execute","selection.set",{"add":true,"ids":[$B]}]])", k.ids()));
  // This marquee runs from 500 to 560 and crosses the guide but no item. The next one stops at
  // 540, short of the guide, and sends an empty selection.
  EXPECT_EQ(feed(tool, ctx, gesture(ctx).down(500, 240).drag(560, 260).up(560, 260)),
            golden(R"([["execute","selection.set",{"ids":[]}],
                       ["execute","guide.select",{"add":false,"guides":[{"index":0,"page":0,"spread":{"index":0,"kind":"doc"}}]}]])"));
  EXPECT_EQ(feed(tool, ctx, gesture(ctx).down(500, 240).drag(540, 260).up(540, 260)),
            golden(R"([["execute","selection.set",{"ids":[]}],["execute","selection.set",{"add":false,"ids":[]}]])"));
  // The context still names A as selected, whatever the marquees above have asked for, and that is
  // what brings up the corner switch.
  const std::vector<engine::Overlay> idle = tool.overlays(ctx);
  ASSERT_EQ(idle.size(), 1u) << "idle: only the lone rectangle's live-corner switch";
  EXPECT_TRUE(std::holds_alternative<engine::overlay::LiveCornerWidget>(idle.front()));
  (void)feed(tool, ctx, gesture(ctx).down(500, 240).drag(480, 200));
  const std::vector<engine::Overlay> shown = tool.overlays(ctx);
  ASSERT_EQ(shown.size(), 2u) << "the marquee, then the switch";
  const auto* m = std::get_if<engine::overlay::Marquee>(&shown[0]);
  ASSERT_TRUE(m);
  // The overlay is in canvas coordinates, so the spread points are converted before comparing.
  EXPECT_EQ(m->rect, geom::Rect::from_points(kit::canvas(ctx, 480, 200), kit::canvas(ctx, 500, 240)));
}

// [SECTION] Double clicks

TEST(SelectDoubleClick, Shortcuts) {
  Desk k;
  SelectionTool tool(false);
  const engine::ToolContext a = context(k.b, {k.a});
  struct Fit {
    double x, y;
    const char* axis;
  };
  // A corner fits both directions. The middle of the top or bottom edge fits the height, and the
  // middle of the right edge the width.
  for (const Fit f : {Fit{100, 100, "both"}, Fit{150, 100, "height"}, Fit{200, 150, "width"}, Fit{150, 200, "height"}}) {
    SCOPED_TRACE(f.axis);
    EXPECT_EQ(feed(tool, a, gesture(a).down(f.x, f.y, 2)),
              golden(std::string(R"([["execute","object.fit",{"axis":")") + f.axis + R"(","mode":"fitFrameToContent"}]])"));
    // The fit is complete with the press; no release is needed to return to idle.
    EXPECT_FALSE(tool.busy());
  }
  // A quarter-turned frame swaps the side handles' axes.
  Board turned;
  doc::Item item = turned.rect({-50, -25, 50, 25});
  // The frame is 100 by 50 around its own origin. Turned a quarter and moved to (200, 200) it
  // covers (175, 150) to (225, 250), so the top middle on the spread, (200, 150), belongs to one
  // of the frame's own vertical sides and fits the width.
  item.xf = geom::Affine::translate({200, 200}) * geom::Affine::rotate(std::numbers::pi / 2.0);
  const doc::ItemId tid = turned.put(std::move(item));
  const engine::ToolContext tctx = context(turned, {tid});
  EXPECT_EQ(feed(tool, tctx, gesture(tctx).down(200, 150, 2)),
            golden(R"([["execute","object.fit",{"axis":"width","mode":"fitFrameToContent"}]])"));
  SelectionTool direct(true);
  EXPECT_EQ(feed(direct, a, gesture(a).down(150, 100, 2)), golden("[]")) << "the direct tool fits nothing";

  const engine::ToolContext none = context(k.b);
  const Value caret = golden(R"([["setTool","type"],["execute","text.placeCaret",{"frame":$T,"point":[150.0,550.0]}]])", k.ids());
  EXPECT_EQ(feed(tool, none, gesture(none).down(150, 550, 2)), caret) << "the frame inside the group";
  EXPECT_EQ(feed(direct, none, gesture(none).double_click(150, 550)), caret);

  // The point is in the frame but below the graphic and off the grabber, so it is the double click
  // itself that enters content mode. The same gesture leaves the mode again when the context
  // already has it, as the next check shows.
  EXPECT_EQ(feed(tool, none, gesture(none).down(175, 440, 2)),
            golden(R"([["execute","selection.set",{"content":true,"ids":[$G]}]])", k.ids()));
  const engine::ToolContext g = context(k.b, {k.g}, 1.0, true);
  EXPECT_EQ(feed(tool, g, gesture(g).down(245, 440, 2)),
            golden(R"([["execute","selection.set",{"content":false,"ids":[$G]}]])", k.ids()));

  EXPECT_EQ(feed(tool, none, gesture(none).down(350, 550, 2)),
            golden(R"([["execute","selection.set",{"content":false,"ids":[$P]}]])", k.ids()))
      << "a group: an ordinary press";
  (void)feed(tool, none, gesture(none).up(350, 550));
  // The release above ended the ordinary press. The separate event then finds no text frame under
  // the pointer, as M has no story, and adds nothing.
  EXPECT_EQ(feed(tool, none, gesture(none).double_click(350, 550)), golden("[]"));
  EXPECT_FALSE(tool.busy());
}

// [SECTION] Keys

TEST(SelectKeys, NudgesDeleteAndEscape) {
  Desk k;
  k.b.d.settings.keyboard_increment = 1.0;
  SelectionTool tool(false);
  const engine::ToolContext a = context(k.b, {k.a});
  // Keys go straight to the tool with no pointer gesture, so the context alone decides what they
  // act on.
  const auto keys = [&](const engine::ToolContext& ctx, ToolKey key, Mods mods = {}) {
    return tools::kit::actions_json(tool.key(ctx, key, mods));
  };
  // Shift multiplies the step by ten: an increment of 1 moves by 10, and 2.5 further down moves by
  // 25.
  EXPECT_EQ(keys(a, ToolKey::right, {.shift = true}),
            golden(R"([["execute","transform.move",{"copy":false,"dx":10.0,"dy":0.0}]])"));
  // Up is negative because y grows downwards on the spread.
  EXPECT_EQ(keys(a, ToolKey::up), golden(R"([["execute","transform.move",{"copy":false,"dx":0.0,"dy":-1.0}]])"));
  EXPECT_EQ(keys(a, ToolKey::left, {.alt = true}),
            golden(R"([["execute","transform.move",{"copy":true,"dx":-1.0,"dy":0.0}]])"));
  k.b.d.settings.keyboard_increment = 2.5;
  // The context is built again after the setting has changed, so that the nudge uses the new
  // increment.
  const engine::ToolContext step = context(k.b, {k.a});
  EXPECT_EQ(keys(step, ToolKey::down, {.shift = true}),
            golden(R"([["execute","transform.move",{"copy":false,"dx":0.0,"dy":25.0}]])"));
  EXPECT_EQ(keys(a, ToolKey::delete_key), golden(R"([["execute","edit.clear",{}]])"));
  EXPECT_EQ(keys(a, ToolKey::backspace), golden(R"([["execute","edit.clear",{}]])"));
  EXPECT_EQ(keys(a, ToolKey::escape), golden(R"([["execute","selection.set",{"ids":[]}]])"));
  EXPECT_EQ(keys(a, ToolKey::enter), golden("[]"));

  engine::ToolContext guides = context(k.b);
  // The guide selection is written directly into the context, with no items beside it. Arrows and
  // Escape then switch to the guide commands, while delete keeps the same command as for items.
  guides.selection.guides = {{doc::SpreadRef::doc_spread(0), 0, 0}};
  EXPECT_EQ(keys(guides, ToolKey::escape), golden(R"([["execute","guide.deselect",{}]])"));
  EXPECT_EQ(keys(guides, ToolKey::delete_key), golden(R"([["execute","edit.clear",{}]])"));
  EXPECT_EQ(keys(guides, ToolKey::right), golden(R"([["execute","guide.moveBy",{"dx":2.5,"dy":0.0}]])"));
  EXPECT_EQ(keys(context(k.b), ToolKey::escape), golden("[]")) << "nothing selected: the canvas decides";
}

TEST(SelectKeys, EscapeMidDragCancelsAndDoesNothingElse) {
  Desk k;
  SelectionTool tool(false);
  const engine::ToolContext a = context(k.b, {k.a});
  // After the cancel the button is still down, but the later drag point and the release emit
  // nothing, so the cancelled move cannot start again or be committed.
  EXPECT_EQ(feed(tool, a, gesture(a).down(150, 150).drag(170, 150).key(ToolKey::escape).drag(190, 150).up(190, 150)),
            golden(R"([["begin","Move"],["preview","transform.move",{"copy":false,"dx":20.0,"dy":0.0}],["cancel"]])"));
  EXPECT_FALSE(tool.busy());
  (void)feed(tool, a, gesture(a).down(150, 150).drag(170, 150));
  // The key is reported as handled, so it is used up without a command, and the drag stays open
  // afterwards.
  EXPECT_EQ(tools::kit::actions_json(tool.key(a, ToolKey::delete_key, {})), golden(R"([["handled"]])"))
      << "no command runs inside the open interaction";
  EXPECT_TRUE(tool.busy());
}

// [SECTION] The loaded text cursor

TEST(SelectLoaded, APortPressLoadsAndAltKeepsItLoaded) {
  Board b;
  const doc::ItemId from = b.put_rect({100, 100, 200, 200});
  const doc::ItemId to = b.put_rect({300, 100, 400, 200});
  // Both rectangles get a story, which makes them text frames that a thread can link.
  ASSERT_TRUE(doc::give_empty_story(b.d, from));
  ASSERT_TRUE(doc::give_empty_story(b.d, to));
  const engine::ToolContext ctx = context(b, {from});
  SelectionTool tool(false);
  // The out port sits 12 px up the right edge.
  EXPECT_EQ(feed(tool, ctx, gesture(ctx).down(200, 188).up(200, 188)), golden("[]"));
  ASSERT_TRUE(tool.loaded());
  EXPECT_EQ(tool.loaded()->frame(), from);
  EXPECT_EQ(tool.cursor(ctx, kit::canvas(ctx, 350, 150), {}), engine::Cursor::thread_link);
  // The click on the second frame threads the two. Without alt that would also unload the cursor;
  // with it, further frames can be clicked in turn.
  const Value threaded = feed(tool, ctx, gesture(ctx).with({.alt = true}).down(350, 150).up(350, 150));
  ASSERT_EQ(threaded.size(), 1u) << threaded.dump();
  EXPECT_EQ(threaded[0][1], "text.thread");
  EXPECT_TRUE(tool.loaded()) << "alt keeps it";
  (void)feed(tool, ctx, gesture(ctx).with({.shift = true, .alt = true}).down(350, 150).up(350, 150));
  EXPECT_FALSE(tool.loaded()) << "alt with shift does not";
  (void)feed(tool, ctx, gesture(ctx).down(200, 188).up(200, 188));
  // While the cursor is loaded, Escape only unloads it and leaves the selection as it is.
  EXPECT_EQ(tools::kit::actions_json(tool.key(ctx, ToolKey::escape, {})), golden(R"([["cancel"]])"));
  EXPECT_FALSE(tool.loaded());
  EXPECT_EQ(tools::kit::actions_json(tool.key(ctx, ToolKey::escape, {})),
            golden(R"([["execute","selection.set",{"ids":[]}]])"))
      << "a second Escape deselects";
}

}  // namespace
}  // namespace vt::tools::select
