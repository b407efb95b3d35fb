/*
 * Drives the rotate, scale and shear tools with scripted drags and checks the parameters of the
 * preview they send. Most gestures are given as offsets from the selection's centre, the point the
 * tools measure from, so that each expected angle or factor can be worked out from the two
 * offsets. A press yields a begin action, a drag a preview and a release a commit; the helpers
 * stop before the release, which leaves the preview as the second action. Snapping is off unless a
 * test switches the smart guides on and places an unselected item to snap to. The last test covers
 * the helpers for the selection's bounds and stroke allowance.
 */
#include "base/json.h"

#include <cmath>
#include <numbers>
#include <variant>

#include <gtest/gtest.h>

#include "tools/context.h"
#include "tools/create.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"
#include "tools/xform/xform.h"

namespace vt::tools::xform {
namespace {

using base::json::Value;
using snap::kit::Board;
using snap::kit::nothing_on;

/// One selected 100-point square centred on (150, 150); gestures in spread coordinates.
struct Square {
  Board b;
  doc::ItemId id = b.put_rect({100.0, 100.0, 200.0, 200.0});

  [[nodiscard]] engine::ToolContext ctx(const engine::SnapView& view = nothing_on(), double zoom = 1.0) const {
    return b.context(view, zoom, doc::Selection::of_items({id}));
  }
  /// The actions of a press at `from` and one drag to `to`, both given from the centre.
  Value drag(std::string_view tool_id, geom::Vec2 from, geom::Vec2 to, engine::Mods mods = {},
             const engine::SnapView& view = nothing_on(), double zoom = 1.0) const {
    // Every call makes its own context and tool, so no drag sees what an earlier one left behind.
    const engine::ToolContext c = ctx(view, zoom);
    XformTool tool(tool_id);
    kit::Gesture g(layout_of(c));
    // The modifiers are set before the press and so hold for the press and the drag alike.
    g.with(mods).down(150.0 + from.x, 150.0 + from.y).drag(150.0 + to.x, 150.0 + to.y);
    return kit::actions_json(g.feed(tool, c));
  }
  /// The last preview's parameters.
  Value params(std::string_view tool_id, geom::Vec2 from, geom::Vec2 to, engine::Mods mods = {},
               const engine::SnapView& view = nothing_on(), double zoom = 1.0) const {
    const Value a = drag(tool_id, from, to, mods, view, zoom);
    // Anything but a begin followed by a preview gives a null value, which the callers'
    // `is_object` check reports instead of indexing into a wrong shape.
    if (a.size() != 2 || a[1][0] != "preview") return Value();
    return a[1][2];
  }
};

TEST(XformTool, APressBeginsWithTheToolsLabelAndTheReleaseCommits) {
  const Square s;
  for (const auto& [id, label] : {std::pair{"rotate", "Rotate"}, std::pair{"scale", "Scale"}, std::pair{"shear", "Shear"}}) {
    SCOPED_TRACE(id);
    const engine::ToolContext c = s.ctx();
    XformTool tool(id);
    EXPECT_EQ(tool.id(), id);
    kit::Gesture g(layout_of(c));
    g.down(250.0, 250.0).drag(260.0, 270.0).up(260.0, 270.0);
    const Value a = kit::actions_json(g.feed(tool, c));
    // One begin, one preview for the single drag, one commit.
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], Value::array({"begin", label}));
    EXPECT_EQ(a[2], Value::array({"commit"}));
    EXPECT_FALSE(tool.busy());
    // The ids here are plain character pointers; the `string_view` makes this compare the text and
    // not the addresses. Only rotate has a cursor of its own.
    EXPECT_EQ(tool.cursor(c, {}, {}), id == std::string_view("rotate") ? engine::Cursor::rotate : engine::Cursor::crosshair);
  }
}

TEST(XformTool, WithoutASelectionNothingHappens) {
  Board b;
  (void)b.put_rect({100.0, 100.0, 200.0, 200.0});
  const engine::ToolContext c = b.context(nothing_on());
  XformTool tool("scale");
  kit::Gesture g(layout_of(c));
  g.down(250.0, 250.0).drag(260.0, 270.0).up(260.0, 270.0);
  // Not even a begin action is sent, so an empty selection opens no interaction.
  EXPECT_TRUE(g.feed(tool, c).empty());
}

TEST(XformTool, RotationIsThePointersTurnCounterClockwiseForTheCommand) {
  const Square s;
  struct Case {
    const char* what;
    geom::Vec2 from, to;
    bool shift;
    // The command counts counter-clockwise as positive while y grows downwards on screen, so a
    // drag from the right to below the centre expects −90.
    double angle;
  };
  // The radians are 50, 22.6 and 22.4 degrees. Shift rounds to multiples of 45, so the step lies
  // at 22.5: 22.6 goes up to 45 and 22.4 falls back to 0.
  const Case cases[] = {
      {"a quarter turn clockwise on screen", {100.0, 0.0}, {0.0, 100.0}, false, -90.0},
      {"a quarter turn counter-clockwise", {100.0, 0.0}, {0.0, -100.0}, false, 90.0},
      {"Shift takes 50 degrees to 45", {100.0, 0.0}, {100.0 * std::cos(0.8726646), 100.0 * std::sin(0.8726646)}, true, -45.0},
      {"Shift takes 22.6 degrees to 45", {100.0, 0.0}, {100.0 * std::cos(0.3944444), 100.0 * std::sin(0.3944444)}, true, -45.0},
      {"Shift takes 22.4 degrees to 0", {100.0, 0.0}, {100.0 * std::cos(0.3909538), 100.0 * std::sin(0.3909538)}, true, 0.0},
      {"Shift takes -22.6 degrees to -45", {100.0, 0.0}, {100.0 * std::cos(0.3944444), -100.0 * std::sin(0.3944444)}, true, 45.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Value p = s.params("rotate", c.from, c.to, {.shift = c.shift});
    ASSERT_TRUE(p.is_object());
    EXPECT_NEAR(p["angle"].get<double>(), c.angle, 1e-6);
  }
}

TEST(XformTool, RotationSnapsToAnotherItemsAngleButNotToASelectedOne) {
  // The selected square stands upright; another item is turned 30 degrees, a second selected one 60.
  Square s;
  doc::Item turned = s.b.rect({300.0, 300.0, 350.0, 350.0});
  turned.xf = geom::Affine::rotate_about(30.0 / 57.29577951308232, {325.0, 325.0});
  (void)s.b.put(std::move(turned));
  doc::Item steep = s.b.rect({400.0, 300.0, 450.0, 350.0});
  steep.xf = geom::Affine::rotate_about(60.0 / 57.29577951308232, {425.0, 325.0});
  const doc::ItemId steep_id = s.b.put(std::move(steep));
  engine::SnapView view = nothing_on();
  // Everything starts switched off; these two alone let the rotation look at other items' angles.
  view.smart_guides = view.smart_dimensions = true;
  // The 60-degree item is part of the selection, so it turns with the drag and must not attract
  // it.
  const engine::ToolContext c = s.b.context(view, 1.0, doc::Selection::of_items({s.id, steep_id}));
  // Returns the previewed angle and whether the tool draws anything. The gesture has no release,
  // so the overlays are read while the drag is still going on.
  const auto angle_after = [&](double degrees_ccw) {
    XformTool tool("rotate");
    kit::Gesture g(layout_of(c));
    const double r = degrees_ccw / 57.29577951308232;
    // Pressed 100 points right of the selection's centre, turned on a circle of radius 100.
    const geom::Rect bounds = *selection_bounds(c);
    // The selection's bounds are in canvas coordinates and gestures take spread coordinates, hence
    // the conversion.
    const geom::Point centre = layout_of(c).to_spread(doc::SpreadRef::doc_spread(0), bounds.center());
    // The sine is subtracted because y grows downwards, which makes `degrees_ccw`
    // counter-clockwise on screen.
    g.down(centre.x + 100.0, centre.y).drag(centre.x + 100.0 * std::cos(r), centre.y - 100.0 * std::sin(r));
    const Value a = kit::actions_json(g.feed(tool, c));
    const bool labelled = !tool.overlays(c).empty();
    return std::pair{a[1][2]["angle"].get<double>(), labelled};
  };
  const auto [near_30, label_30] = angle_after(28.5);
  EXPECT_NEAR(near_30, 30.0, 1e-9) << "pulled onto the turned item's angle";
  EXPECT_TRUE(label_30);
  // 58.5 is as far from 60 as 28.5 was from 30, so the selection is the only reason that this one
  // does not snap.
  const auto [near_60, label_60] = angle_after(58.5);
  EXPECT_NEAR(near_60, 58.5, 1e-9) << "a selected item is no target";
  EXPECT_FALSE(label_60);
  // Five degrees away from the turned item, the angle passes through unchanged and no label is
  // drawn.
  const auto [far, far_label] = angle_after(25.0);
  EXPECT_NEAR(far, 25.0, 1e-9) << "outside the zone nothing snaps";
  EXPECT_FALSE(far_label);
}

TEST(XformTool, ScaleIsComponentwiseFromTheCentreAndFlipsAcrossIt) {
  const Square s;
  struct Case {
    const char* what;
    geom::Vec2 from, to;
    engine::Mods mods;
    double sx, sy;
  };
  // Each factor is the drag's offset over the press's, axis by axis: 150 / 100 = 1.5 and 55 / 50 =
  // 1.1. An axis pressed less than 3 pixels from the centre is level and keeps factor 1; otherwise
  // the jitter case would give 2 / 0.5 = 4. Shift uses one positive factor for both axes and
  // leaves a level axis out of the choice, so (100, 1) to (50, 40) gives 0.5 and not 40.
  const Case cases[] = {
      {"outwards", {100.0, 50.0}, {150.0, 55.0}, {}, 1.5, 1.1},
      {"across the centre", {100.0, 50.0}, {-50.0, 50.0}, {}, -0.5, 1.0},
      {"Shift takes the larger factor for both", {100.0, 50.0}, {150.0, 55.0}, {.shift = true}, 1.5, 1.5},
      {"Shift keeps the factors positive", {100.0, 50.0}, {-50.0, 25.0}, {.shift = true}, 0.5, 0.5},
      // The formula makes the level axis 0 here, which "transform.scale" refuses.
      {"a press level with the centre keeps that axis", {100.0, 0.0}, {150.0, 0.0}, {}, 1.5, 1.0},
      {"jitter under 3 pixels is level", {100.0, 0.5}, {150.0, 2.0}, {}, 1.5, 1.0},
      {"3 pixels measure", {100.0, 3.0}, {150.0, 6.0}, {}, 1.5, 2.0},
      {"just under 3 pixels is level", {100.0, 2.99}, {150.0, 6.0}, {}, 1.5, 1.0},
      {"with Shift a level axis takes the other's factor", {100.0, 1.0}, {50.0, 40.0}, {.shift = true}, 0.5, 0.5},
      {"level both ways is no scale", {1.0, 1.0}, {80.0, 90.0}, {}, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Value p = s.params("scale", c.from, c.to, c.mods);
    ASSERT_TRUE(p.is_object());
    EXPECT_NEAR(p["sx"].get<double>(), c.sx, 1e-9);
    EXPECT_NEAR(p["sy"].get<double>(), c.sy, 1e-9);
  }
  // The level band is screen pixels: at zoom 2 it is 1.5 points, so 2.99 points measure.
  EXPECT_NEAR(s.params("scale", {100.0, 2.99}, {150.0, 5.98}, {}, nothing_on(), 2.0)["sy"].get<double>(), 2.0, 1e-9);
}

// The angle is the arctangent of the sideways movement over the press's vertical distance from the
// centre, taken as positive and at least 20.
TEST(XformTool, ShearDividesByTheVerticalLeverOfAtLeast20) {
  const Square s;
  struct Case {
    geom::Vec2 from, to;
    double angle;
  };
  // The first two presses are 10 from the centre but divide by 20, so moving 20 gives 45 degrees
  // above and below alike. In the fourth, −20 / 40 gives −26.57. The last also moves 10 down,
  // which changes nothing.
  const Case cases[] = {
      {{0.0, 10.0}, {20.0, 10.0}, 45.0},
      {{0.0, -10.0}, {20.0, -10.0}, 45.0},
      {{0.0, 40.0}, {40.0, 40.0}, 45.0},
      {{5.0, 40.0}, {-15.0, 40.0}, -26.56505117707799},
      {{0.0, 20.0}, {20.0, 30.0}, 45.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from.y);
    EXPECT_NEAR(s.params("shear", c.from, c.to)["angle"].get<double>(), c.angle, 1e-9);
  }
}

/// A 100-point square with a 10-point stroke, selected, and an unstroked 160 × 37 target.
struct Stroked {
  Board b;
  doc::ItemId id;
  explicit Stroked(double weight = 10.0) {
    doc::Item square = b.rect({100.0, 100.0, 200.0, 200.0});
    // A weight of 0 leaves the square without a stroke, for the comparison where no allowance is
    // added.
    if (weight > 0.0) {
      square.stroke = doc::Stroke{};
      square.stroke.make_mut().weight = weight;
    }
    id = b.put(std::move(square));
    (void)b.put_rect({300.0, 500.0, 460.0, 537.0});
  }
  Value params(geom::Vec2 from, geom::Vec2 to, engine::Mods mods = {}) const {
    // The smart guides are on here, so the 160 × 37 rectangle, which is not selected, can lend its
    // sizes to the drag.
    engine::SnapView view = nothing_on();
    view.smart_guides = view.smart_dimensions = true;
    const engine::ToolContext c = b.context(view, 1.0, doc::Selection::of_items({id}));
    XformTool tool("scale");
    kit::Gesture g(layout_of(c));
    // The selection's canvas bounds are the path's: centred on (150, 150).
    g.with(mods).down(150.0 + from.x, 150.0 + from.y).drag(150.0 + to.x, 150.0 + to.y);
    const Value a = kit::actions_json(g.feed(tool, c));
    // Taken before any release, while the snap's guides are still up. The member is mutable so
    // that this const method can record it.
    overlays = tool.overlays(c).size();
    return a[1][2];
  }
  mutable std::size_t overlays = 0;
};

TEST(XformTool, ScaledSizesSnapWithTheStrokeIncluded) {
  const Stroked s;
  EXPECT_EQ(scale_stroke_pad(s.b.d, doc::Selection::of_items({s.id})), (geom::Vec2{10.0, 10.0}));
  // 148 wide plus 10 of stroke draws 158, within the zone of the target's 160: the path becomes 150.
  Value p = s.params({100.0, 100.0}, {148.0, 10.0});
  EXPECT_NEAR(p["sx"].get<double>(), 1.5, 1e-9);
  EXPECT_NEAR(p["sy"].get<double>(), 0.1, 1e-9) << "20 drawn is near no height";
  EXPECT_GT(s.overlays, 0u) << "the dimension guides";
  // Across the centre the snapped size keeps the flip.
  p = s.params({100.0, 100.0}, {-148.0, 50.0});
  // The size is matched without its sign: 148 + 10 snaps to 160, the path becomes 150, and the
  // factor gets its minus back.
  EXPECT_NEAR(p["sx"].get<double>(), -1.5, 1e-9);
  EXPECT_NEAR(p["sy"].get<double>(), 0.5, 1e-9);
  // Without the stroke 148 is 12 from 160: nothing snaps.
  const Stroked plain(0.0);
  EXPECT_NEAR(plain.params({100.0, 100.0}, {148.0, 50.0})["sx"].get<double>(), 1.48, 1e-9);
  // With Shift the dominant axis snaps and the other follows its proportion.
  p = s.params({100.0, 100.0}, {148.0, 60.0}, {.shift = true});
  // Shift first makes both factors 1.48, the larger of 1.48 and 0.6. The snapped 1.5 must then
  // reach both axes, or the proportion would be lost.
  EXPECT_NEAR(p["sx"].get<double>(), 1.5, 1e-9);
  EXPECT_NEAR(p["sy"].get<double>(), 1.5, 1e-9);
}

TEST(XformTool, ALevelAxisDoesNotSnap) {
  // The square's height is 100; dragged level, the height must stay even beside a 97-point target.
  Board b;
  const doc::ItemId id = b.put_rect({100.0, 100.0, 200.0, 200.0});
  (void)b.put_rect({300.0, 500.0, 450.0, 597.0});
  engine::SnapView view = nothing_on();
  view.smart_guides = view.smart_dimensions = true;
  const engine::ToolContext c = b.context(view, 1.0, doc::Selection::of_items({id}));
  XformTool tool("scale");
  kit::Gesture g(layout_of(c));
  // The press is level with the centre, so only the width follows the pointer, from 100 to 150.
  g.down(250.0, 150.0).drag(300.0, 150.0);
  const Value p = kit::actions_json(g.feed(tool, c))[1][2];
  EXPECT_NEAR(p["sx"].get<double>(), 1.5, 1e-9) << "150 wide: the target's width";
  // The height of 100 is only 3 away from the target's 97 and would become 0.97 if it took part in
  // snapping. The check is the tighter one because a level axis has to stay at 1.
  EXPECT_DOUBLE_EQ(p["sy"].get<double>(), 1.0);
}

// [SECTION] The helpers

TEST(SelectionSpreadBounds, OnlyTopLevelItemsOfOneSpreadCount) {
  Board b;
  // Two spreads are needed, as bounds on different spreads share no coordinate system.
  b.d = kit::single_pages(2);
  b.d.settings.baseline_grid.increment = 0.0;
  const doc::ItemId a = b.put_rect({10.0, 20.0, 30.0, 40.0});
  const doc::ItemId c = b.put_rect({50.0, 0.0, 60.0, 100.0});
  const doc::ItemId other = b.put(b.rect({0.0, 0.0, 5.0, 5.0}), doc::SpreadRef::doc_spread(1));
  doc::Item member = b.rect({200.0, 200.0, 210.0, 210.0});
  // The id is kept now, because the item is moved into the group on the next line.
  const doc::ItemId member_id = member.id;
  (void)b.put(b.group({std::move(member)}));
  using S = doc::Selection;
  // The result is the union of both rectangles: x from 10 to 60 and y from 0 to 100.
  EXPECT_EQ(selection_spread_bounds(b.d, S::of_items({a, c})),
            (SpreadBounds{doc::SpreadRef::doc_spread(0), {10.0, 0.0, 60.0, 100.0}}));
  EXPECT_EQ(selection_spread_bounds(b.d, S::of_items({other})),
            (SpreadBounds{doc::SpreadRef::doc_spread(1), {0.0, 0.0, 5.0, 5.0}}));
  EXPECT_FALSE(selection_spread_bounds(b.d, S::of_items({a, other}))) << "two spreads";
  // One unsuitable item is enough to leave the whole selection without bounds; it is not skipped
  // in favour of the others.
  EXPECT_FALSE(selection_spread_bounds(b.d, S::of_items({a, member_id}))) << "a group member";
  EXPECT_FALSE(selection_spread_bounds(b.d, S::of_items({a, doc::ItemId{999}}))) << "a missing item";
  EXPECT_FALSE(selection_spread_bounds(b.d, S{}));
  // The stroke allowance exists only for a single selected item; several give zero and not a sum
  // or a maximum.
  EXPECT_EQ(scale_stroke_pad(b.d, S::of_items({a, c})), (geom::Vec2{0.0, 0.0})) << "two items have no pad";
  EXPECT_EQ(scale_stroke_pad(b.d, S::of_items({a})), (geom::Vec2{0.0, 0.0})) << "no stroke";
}

}  // namespace
}  // namespace vt::tools::xform
