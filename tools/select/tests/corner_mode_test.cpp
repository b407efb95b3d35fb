/*
 * Checks the selection tool's live corners: a switch on a selected rectangle turns corner mode on,
 * and four diamonds then change the corner options by dragging or Option-clicking. The mode lives
 * in the tool, as `corners_item`, and not in the context, so a test has to press the switch before
 * it can reach a diamond. Gestures go through `feed`, whose returned actions are compared with
 * golden JSON and never reach the board, so each gesture starts again from square corners. Escape,
 * another selection or a press on empty canvas ends the mode.
 */
#include "base/json.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/select/select.h"
#include "tools/select/tests/select_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::select {
namespace {

using base::json::Value;
using engine::ToolKey;
using kit::Board;
using kit::context;
using kit::count;
using kit::feed;
using kit::gesture;
using kit::golden;

/// A lone rectangle 100–200 × 100–150, selected: its switch is at (200, 111.5), and in corner mode
/// its diamonds at (112, 100), (188, 100), (188, 150) and (112, 150).
struct Lone {
  Board b;
  doc::ItemId r;
  Lone() { r = b.put_rect({100, 100, 200, 150}); }
  // Fills in the `$R` of the golden JSON.
  std::map<std::string, doc::ItemId> ids() const { return {{"R", r}}; }
};

TEST(SelectCorners, TheSwitchTurnsCornerModeOnAndEscapeOff) {
  Lone k;
  const engine::ToolContext ctx = context(k.b, {k.r});
  SelectionTool tool(false);
  EXPECT_EQ(count<engine::overlay::LiveCornerWidget>(tool.overlays(ctx)), 1u);
  EXPECT_EQ(count<engine::overlay::LiveCornerDiamond>(tool.overlays(ctx)), 0u) << "diamonds only in corner mode";
  EXPECT_EQ(tool.cursor(ctx, kit::canvas(ctx, 200, 111.5), {}), engine::Cursor::arrow);
  // The switch reaches 5 px at zoom 1: 4.9 below its centre hits, 5.1 misses. The diamonds are
  // held to the same reach further down, at 104.9 and 105.1.
  EXPECT_TRUE(tool.widget_at(ctx, kit::canvas(ctx, 200, 111.5 + 4.9)));
  EXPECT_FALSE(tool.widget_at(ctx, kit::canvas(ctx, 200, 111.5 + 5.1)));
  EXPECT_FALSE(tool.diamond_at(ctx, kit::canvas(ctx, 112, 100))) << "no diamonds before corner mode";
  // The press is (3, 1.5) off the switch's centre, about 3.4 away and so within reach. Corner mode
  // starts on the press itself, before any release, and opens no drag, which is why the tool isn't
  // busy afterwards.
  EXPECT_EQ(feed(tool, ctx, gesture(ctx).down(203, 113)), golden(R"([["handled"]])"));
  EXPECT_EQ(tool.corners_item(), k.r);
  EXPECT_FALSE(tool.busy());
  (void)feed(tool, ctx, gesture(ctx).up(203, 113));
  const std::vector<engine::Overlay> shown = tool.overlays(ctx);
  EXPECT_EQ(count<engine::overlay::LiveCornerDiamond>(shown), 4u);
  EXPECT_EQ(count<engine::overlay::LiveCornerWidget>(shown), 0u);
  EXPECT_EQ(tool.cursor(ctx, kit::canvas(ctx, 188, 150), {}), engine::Cursor::arrow) << "over a diamond";
  ASSERT_TRUE(tool.diamond_at(ctx, kit::canvas(ctx, 112, 104.9)));
  EXPECT_EQ(tool.diamond_at(ctx, kit::canvas(ctx, 112, 104.9))->diamond, 0u);
  EXPECT_FALSE(tool.diamond_at(ctx, kit::canvas(ctx, 112, 105.1)));
  EXPECT_FALSE(tool.widget_at(ctx, kit::canvas(ctx, 200, 111.5))) << "no switch in corner mode";
  // Escape ends corner mode and keeps the selection; a second one deselects.
  EXPECT_EQ(tools::kit::actions_json(tool.key(ctx, ToolKey::escape, {})), golden(R"([["handled"]])"));
  // The first Escape is used up by the mode, so the second finds none and falls through to
  // clearing the selection.
  EXPECT_FALSE(tool.corners_item());
  EXPECT_EQ(tools::kit::actions_json(tool.key(ctx, ToolKey::escape, {})),
            golden(R"([["execute","selection.set",{"ids":[]}]])"));
  // The direct tool has no live corners.
  SelectionTool direct(true);
  EXPECT_EQ(count<engine::overlay::LiveCornerWidget>(direct.overlays(ctx)), 0u);
  EXPECT_FALSE(direct.widget_at(ctx, kit::canvas(ctx, 200, 111.5)));
}

// One tool goes through every gesture here, so the test also shows that corner mode outlasts a
// committed drag, a cancelled one and an Option-click.
TEST(SelectCorners, DiamondDragsAndOptionClicks) {
  Lone k;
  const engine::ToolContext ctx = context(k.b, {k.r});
  SelectionTool tool(false);
  (void)feed(tool, ctx, gesture(ctx).down(200, 111.5).up(200, 111.5));
  ASSERT_EQ(tool.corners_item(), k.r);
  // Corner 0's diamond dragged 8 along the top edge: a radius of 0 + 8 on all four.
  const std::string eight = R"({"corners":[{"shape":"rounded","size":8.0},{"shape":"rounded","size":8.0},
                               {"shape":"rounded","size":8.0},{"shape":"rounded","size":8.0}],"ids":[$R]})";
  // The size is the old radius plus the pointer's travel, not its distance from the corner: a
  // diamond is drawn 12 in even at radius 0, yet the first step gives 116 − 112 = 4. The 10 and 30
  // moved downwards don't count for this diamond.
  EXPECT_EQ(feed(tool, ctx, gesture(ctx).down(112, 100).drag(116, 110).drag(120, 130).up(120, 130)),
            golden(R"([["begin","Corner Options"],["preview","object.cornerOptions",)" +
                       std::string(R"({"corners":[{"shape":"rounded","size":4.0},{"shape":"rounded","size":4.0},
                               {"shape":"rounded","size":4.0},{"shape":"rounded","size":4.0}],"ids":[$R]})") +
                       R"(],["preview","object.cornerOptions",)" + eight + R"(],["commit"]])",
                   k.ids()));
  EXPECT_EQ(tool.corners_item(), k.r) << "still in corner mode";
  // With shift only that corner; the cursor during the drag is the arrow.
  const Value one = feed(tool, ctx, gesture(ctx).with({.shift = true}).down(188, 150).drag(170, 150));
  // `one[1]` is the first preview after the begin, and its element 2 holds the params. Corner 2 is
  // at the bottom right, so moving left is inward: 188 − 170 = 18. The params still list all four
  // corners, the others with their old values.
  EXPECT_EQ(one[1][2]["corners"][2], golden(R"({"shape":"rounded","size":18.0})"));
  EXPECT_EQ(one[1][2]["corners"][0], golden(R"({"shape":"none","size":0.0})"));
  EXPECT_EQ(tool.cursor(ctx, kit::canvas(ctx, 0, 0), {}), engine::Cursor::arrow);
  // The shift drag was left without a release, so Escape cancels that drag and leaves the mode on;
  // the Option-click below still finds its diamond.
  EXPECT_EQ(tools::kit::actions_json(tool.key(ctx, ToolKey::escape, {})), golden(R"([["cancel"]])"));
  // Option-click cycles that corner, Option+Shift all four.
  const Value cycled = feed(tool, ctx, gesture(ctx).with({.alt = true}).down(188, 100));
  // A single action on the press, with no begin or commit around it: the click is complete at once
  // and leaves no drag open.
  ASSERT_EQ(cycled.size(), 1u);
  EXPECT_EQ(cycled[0][1], "object.cornerOptions");
  EXPECT_EQ(cycled[0][2]["corners"][1], golden(R"({"shape":"rounded","size":12.0})"));
  EXPECT_EQ(cycled[0][2]["corners"][0], golden(R"({"shape":"none","size":0.0})"));
  EXPECT_FALSE(tool.busy());
  const Value all = feed(tool, ctx, gesture(ctx).with({.shift = true, .alt = true}).down(188, 100));
  // The click before changed nothing on the board, so the cycle starts from no shape again and
  // gives 12, not the next shape.
  for (std::size_t n = 0; n < 4; ++n) EXPECT_EQ(all[0][2]["corners"][n], golden(R"({"shape":"rounded","size":12.0})"));
}

TEST(SelectCorners, CornerModeEndsWhenTheSelectionChangesOrOnEmptyCanvas) {
  Lone k;
  const doc::ItemId other = k.b.put_rect({300, 300, 400, 400});
  const engine::ToolContext ctx = context(k.b, {k.r});
  SelectionTool tool(false);
  (void)feed(tool, ctx, gesture(ctx).down(200, 111.5).up(200, 111.5));
  ASSERT_EQ(tool.corners_item(), k.r);
  // The same board with another item selected. A hover is enough to end the mode, because the tool
  // compares its corner item with the selection on pointer events and not just on presses.
  const engine::ToolContext elsewhere = context(k.b, {other});
  (void)feed(tool, elsewhere, gesture(elsewhere).hover(10, 10));
  EXPECT_FALSE(tool.corners_item()) << "any pointer event with another selection";
  (void)feed(tool, ctx, gesture(ctx).down(200, 111.5).up(200, 111.5));
  ASSERT_EQ(tool.corners_item(), k.r);
  (void)feed(tool, ctx, gesture(ctx).down(500, 700).up(500, 700));
  // The context still has the rectangle selected, so here the press itself ends the mode; (500,
  // 700) lies outside both items.
  EXPECT_FALSE(tool.corners_item()) << "a press on empty canvas";
}

}  // namespace
}  // namespace vt::tools::select
