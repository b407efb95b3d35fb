// Ruler guides as frame scripts: new guides out of each ruler onto a page or the pasteboard, with
// the page tool, with and without snapping; selecting and toggling; moving one guide or a group;
// deleting by dragging back onto a ruler; the hit tolerance; the readout's text and placement.
// Every gesture that changes the document is one undo step back to what "document.inspect" read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app-ui/canvas/guides.h"
#include "app-ui/tests/canvas_rulers_kit.h"
#include "doc/document.h"

namespace vt::app_ui::canvas::frame_testing {
namespace {

const doc::SpreadRef k_spread0 = doc::SpreadRef::doc_spread(0);

/// One Letter page in view at zoom 1 with three horizontal guides at y 100, 200, 300, none selected.
struct WithGuides : GuideFrame {
  // The guides are added in order of y, so index 1 is the guide at y 200; tests below rely on
  // these indices when they name a guide or compare a selection. The deselect comes last, after
  // the adds, so a test starts from an empty selection whatever adding a guide does to it.
  WithGuides() {
    for (const double y : {100.0, 200.0, 300.0})
      run("guide.add", {{"orientation", "horizontal"}, {"position", y}, {"page", 0}});
    run("guide.deselect", Json::object());
  }
  // Looks the page up anew at each call, so a test that calls it after a command or an undo reads
  // the current positions.
  [[nodiscard]] const std::vector<doc::Guide>& guides() {
    return document().spread(k_spread0)->pages[0].guides;
  }
  // Returns a copy, so a result kept by a test doesn't follow later selection changes.
  [[nodiscard]] std::vector<doc::GuideSel> selected() { return state().selection.guides; }
};

// One drag out of a ruler: where it starts and ends, and what the resulting command must say about
// the page and the liquid flag.
struct NewGuideCase {
  const char* name;
  bool from_top;
  geom::Point drop;  // spread coordinates
  const char* tool;
  // Expected outcome, not input: true when the drop should give a page guide, false when it should
  // give one across the spread.
  bool on_page;
  // Expected outcome: true only for the page tool dropping on the page. The same tool over the
  // pasteboard gives false.
  bool liquid;
};

TEST(CanvasGuides, ANewGuideFromEitherRulerLandsAsOneAddWithItsPageOrAcrossTheSpread) {
  const NewGuideCase cases[] = {
      {"top onto the page", true, {200, 250}, "selection", true, false},
      {"top onto the pasteboard", true, {-60, 250}, "selection", false, false},
      {"left onto the page", false, {250, 200}, "selection", true, false},
      {"left onto the pasteboard", false, {250, -40}, "selection", false, false},
      {"page tool onto the page", true, {200, 250}, "page", true, true},
      {"page tool onto the pasteboard", false, {-60, 250}, "page", false, false},
  };
  for (const NewGuideCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own frame, so neither the guide nor the tool of one case reaches the
    // next.
    GuideFrame t;
    t.app().session.set_tool(c.tool);
    const std::string before = t.inspect();
    const std::size_t log = t.log_size();
    // A coordinate of 7 falls inside the ruler strip: y 7 presses the top ruler, x 7 the left one.
    const ui::Vec2 from = c.from_top ? ui::Vec2{400, 7} : ui::Vec2{7, 400};
    // Ctrl turns snapping off, so the recorded position can be compared with the raw drop point.
    t.drag(from, {{300, 300}, t.on_spread(c.drop.x, c.drop.y)}, k_ctrl);
    const auto calls = t.commands_since(log);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "guide.add");
    const Json& p = calls[0].second;
    const bool vertical = !c.from_top;
    EXPECT_EQ(p["orientation"], vertical ? "vertical" : "horizontal");
    // The position is measured across the guide, so it is y for a horizontal guide and x for a
    // vertical one. A drop at {200, 250} from the top ruler gives 250, while a drop at {250, 200}
    // from the left ruler gives 250 from its x.
    EXPECT_NEAR(p["position"].get<double>(), vertical ? c.drop.x : c.drop.y, 1e-3);
    // This value is the x of the drop in both orientations, so for a vertical guide it equals the
    // position.
    EXPECT_NEAR(p["at"].get<double>(), c.drop.x, 1e-3);
    EXPECT_EQ(p["spreadGuide"], !c.on_page);
    EXPECT_EQ(p["liquid"], c.liquid);
    // For a spread guide the key must be absent altogether, not present with a null or a negative
    // index.
    EXPECT_EQ(p.contains("page"), c.on_page);
    EXPECT_EQ(p["spread"], Json({{"kind", "doc"}, {"index", 0}}));
    EXPECT_TRUE(t.presses().empty());
    t.expect_one_step_back_to(before);
  }
}

TEST(CanvasGuides, ANewGuideLetGoOnARulerOrWhileGuidesAreLockedOrHiddenAddsNothing) {
  // Variant 0 lets go on the ruler, 1 locks the guides and 2 hides them.
  for (const int variant : {0, 1, 2}) {
    SCOPED_TRACE(variant);
    GuideFrame t;
    if (variant == 1) t.app().state.guides_locked = true;
    if (variant == 2) t.app().state.guides = false;
    const std::size_t log = t.log_size();
    const std::uint64_t revision = t.state().revision;
    // Variant 0 leaves the ruler, reaches the canvas and comes back, so the place of release
    // decides. The other two end at a spot on the page where a guide would otherwise be added, so
    // only the flag can prevent it.
    const ui::Vec2 back = variant == 0 ? ui::Vec2{400, 8} : t.on_spread(200, 250);
    t.drag({400, 7}, {{400, 300}, back});
    EXPECT_TRUE(t.commands_since(log).empty());
    // The revision is checked as well as the log, which catches a change to the document made
    // without a logged command.
    EXPECT_EQ(t.state().revision, revision);
  }
}

struct SnapCase {
  const char* name;
  ui::Modifiers mods;
  bool snapping;
  double expected;  // the margin, the raw drop, or the nearest minor tick
};

TEST(CanvasGuides, ADroppedGuideSnapsToTheMarginByDefaultToTicksWithShiftAndNotAtAllWithCmd) {
  // Only supplies the geometry for the expected values; each case below drags in a fresh frame of
  // the same kind.
  GuideFrame probe;
  const double margin = probe.document().spread(k_spread0)->pages[0].margin_rect().x0;
  // Close enough to the margin to be caught by snapping, yet off it, so a snapped and an unsnapped
  // result can be told apart.
  const double raw = margin + 2.5;
  // Picas at zoom 1: majors of 5 picas in six divisions, a tick every 10 points from the page edge.
  const double x0 = probe.document().spread(k_spread0)->bounds().x0;
  // Ticks count from the spread's left edge, so that edge is subtracted before rounding and added
  // back afterwards. With a margin 36 points in, for instance, the raw drop would be at 38.5 and
  // the nearest tick at 40.
  const double tick = x0 + 10.0 * std::round((raw - x0) / 10.0);
  const SnapCase cases[] = {
      {"smart snapping", {}, true, margin},
      {"snapping off", {}, false, raw},
      {"shift: ruler ticks", k_shift, true, tick},
      {"cmd: none", k_ctrl, true, raw},
  };
  for (const SnapCase& c : cases) {
    SCOPED_TRACE(c.name);
    GuideFrame t;
    // Both settings change together, so the second case shows the result with neither active and
    // says nothing about either one alone.
    t.app().state.smart_guides = c.snapping;
    t.app().state.snap_to_guides = c.snapping;
    t.drag({7, 400}, {{300, 400}, t.on_spread(raw, 400)}, c.mods);
    const auto& guides = t.document().spread(k_spread0)->pages[0].guides;
    ASSERT_EQ(guides.size(), 1u);
    EXPECT_NEAR(guides[0].position, c.expected, 1e-3);
  }
}

TEST(CanvasGuides, APressSelectsAShiftClickTogglesOnReleaseAndAShiftDragSelectsNothing) {
  WithGuides t;
  const ui::Vec2 on = t.on_spread(300, 200);
  std::size_t log = t.log_size();
  // The only drag point is the press point itself, which makes this a plain click.
  t.drag(on, {on});
  EXPECT_EQ(t.ids_since(log), std::vector<std::string>{"guide.select"});
  EXPECT_EQ(t.selected(), (std::vector<doc::GuideSel>{{k_spread0, 0, 1}}));
  // Shift-click on the selected guide: nothing at the press, a toggle at the release.
  log = t.log_size();
  // Press and release go in separate frames so that the log can be read between them.
  t.frame({move(on.x, on.y), press(on.x, on.y, 0, k_shift)});
  EXPECT_TRUE(t.commands_since(log).empty());
  // Two points off on each axis is about 2.8 in all, still under the click distance, so the
  // release counts as a click.
  t.frame({release(on.x + 2, on.y + 2, 0, k_shift)});
  const auto toggled = t.commands_since(log);
  ASSERT_EQ(toggled.size(), 1u);
  EXPECT_EQ(toggled[0].second["toggle"], true);
  EXPECT_TRUE(t.selected().empty());
  // A Shift press that turns into a drag moves the guide, in one step, and selects nothing.
  const std::string before = t.inspect();
  log = t.log_size();
  // The guide was toggled off just above, so this drag starts on an unselected guide and must
  // leave it unselected.
  t.drag(on, {{on.x, on.y + 20}, {on.x, on.y + 40}}, k_shift);
  EXPECT_EQ(t.ids_since(log), std::vector<std::string>{"guide.move"});
  EXPECT_TRUE(t.selected().empty());
  EXPECT_TRUE(t.presses().empty());
  // Only a change from 200 is required; the exact landing place is left open.
  EXPECT_NE(t.guides()[1].position, 200.0);
  t.expect_one_step_back_to(before);
}

TEST(CanvasGuides, DraggingOneOfThreeSelectedGuidesMovesAllInOneStep) {
  WithGuides t;
  for (const std::size_t i : {0, 1, 2}) t.run("guide.select", {{"page", 0}, {"index", i}, {"add", true}});
  ASSERT_EQ(t.selected().size(), 3u);
  const std::string before = t.inspect();
  const std::size_t log = t.log_size();
  const ui::Vec2 on = t.on_spread(300, 200);
  // The press lands on a guide that is already selected. It must keep the group as it is: a select
  // command here would add a second log entry and fail the count below.
  t.drag(on, {{on.x, on.y + 10}, {on.x, on.y + 30}});
  const auto calls = t.commands_since(log);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, "guide.moveBy");
  EXPECT_NEAR(calls[0].second["dy"].get<double>(), 30.0, 1e-3);
  // The guides at 100, 200 and 300 end at 130, 230 and 330, so their spacing is kept.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(t.guides()[i].position, 100.0 * (i + 1) + 30.0, 1e-3);
  t.expect_one_step_back_to(before);
}

TEST(CanvasGuides, DraggingAGuideOntoARulerDeletesItOrTheWholeSelectedGroup) {
  for (const bool group : {false, true}) {
    SCOPED_TRACE(group);
    WithGuides t;
    // Selected beforehand, so that the drag runs nothing but the deletion.
    for (const std::size_t i : {0, 2})
      if (i == 0 || group) t.run("guide.select", {{"page", 0}, {"index", i}, {"add", true}});
    const std::string before = t.inspect();
    const std::size_t log = t.log_size();
    // Guide 0 is grabbed because it is selected in both variants.
    const ui::Vec2 on = t.on_spread(300, 100);
    t.drag(on, {{on.x, 60}, {on.x, 7}});
    const auto calls = t.commands_since(log);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.back().first, "guide.delete");
    // A group deletion carries no arguments and so acts on the selection, while a single one names
    // its guide by spread, page and index.
    EXPECT_EQ(calls.back().second,
              group ? Json::object()
                    : Json({{"spread", {{"kind", "doc"}, {"index", 0}}}, {"page", 0}, {"index", 0}}));
    // The group holds guides 0 and 2, which leaves guide 1 alone; the single deletion leaves two.
    EXPECT_EQ(t.guides().size(), group ? 1u : 2u);
    t.expect_one_step_back_to(before);
  }
}

TEST(CanvasGuides, AGuideIsHitWithinThreeScreenPointsAtAnyZoomAndThroughAQuarterTurn) {
  for (const double zoom : {1.0, 4.0}) {
    for (const std::uint8_t turns : {0, 1}) {
      SCOPED_TRACE(zoom + turns * 10);
      WithGuides t;
      t.app().view_mut()->zoom = zoom;
      t.app().view_mut()->rotation = turns;
      // Runs a frame with the new zoom and rotation before the transform is read from it.
      t.frame();
      const engine::CanvasLayout layout = engine::CanvasLayout::make(t.document(), false);
      const Xf xf = t.xf();
      const auto at = [&](double off) {
        // The offset is in screen points, so it is divided by the zoom to get spread units: 2.9 at
        // zoom 4 is 0.725. The layout and the transform then apply the turn, so the same offset
        // tests a guide that runs down the screen.
        const ui::Vec2 s = xf.to_screen(layout.to_canvas(k_spread0, {300, 200 + off / zoom}));
        return guides::guide_at(t.app(), xf, s.x, s.y);
      };
      EXPECT_EQ(at(2.9), (guides::GuideHit{k_spread0, 0, 1, false}));
      EXPECT_EQ(at(-2.9), (guides::GuideHit{k_spread0, 0, 1, false}));
      // Together with the hits at 2.9, these misses pin the tolerance between 2.9 and 3.2 on both
      // sides of the line.
      EXPECT_FALSE(at(3.2));
      EXPECT_FALSE(at(-3.2));
    }
  }
}

TEST(CanvasGuides, AGuideOnALockedOrGuideLessLayerIsNoTarget) {
  for (const char* flag : {"locked", "showGuides"}) {
    SCOPED_TRACE(flag);
    WithGuides t;
    const ui::Vec2 on = t.on_spread(300, 200);
    // Proves that the point hits before the layer changes, so the miss afterwards comes from the
    // flag.
    ASSERT_TRUE(guides::guide_at(t.app(), t.xf(), on.x, on.y));
    const doc::LayerId layer = *t.guides()[1].layer;
    // The two flags block in opposite senses: locked is set to true, showGuides to false.
    t.run("layer.set", {{"id", layer.value}, {flag, std::string_view(flag) == "locked"}});
    EXPECT_FALSE(guides::guide_at(t.app(), t.xf(), on.x, on.y));
  }
}

TEST(CanvasGuides, TheGuidesInMotionAppearOnlyPastTheClickDistanceInsideTheCanvas) {
  WithGuides t;
  const ui::Vec2 on = t.on_spread(300, 200);
  // The drag state is filled in by hand instead of through pointer events, so the distance limit
  // can be tested on its own.
  guides::GuideDrag drag;
  drag.spread = k_spread0;
  drag.page = 0;
  drag.index = 1;
  drag.pointer_known = true;
  // Keeps snapping out of the result, so the offset equals the pointer's travel.
  drag.mods.command = true;
  const guides::GuidePress press{on, false};
  const ui::Rect canvas = *t.app().canvas_rect;
  // A travel of exactly 3 is still a click; 3.5 is a move.
  for (const auto& [dy, moves] : {std::pair{3.0f, false}, std::pair{3.5f, true}}) {
    drag.pointer = {on.x, on.y + dy};
    const auto m = guides::moving_guides(t.app(), t.xf(), canvas, drag, press);
    ASSERT_EQ(m.has_value(), moves) << dy;
    if (m) {
      EXPECT_EQ(m->guides, (std::vector<doc::GuideSel>{{k_spread0, 0, 1}}));
      EXPECT_NEAR(m->dy, dy, 1e-3);
      EXPECT_EQ(m->dx, 0.0);
    }
  }
  // One point left of the canvas but 20 down, so the click distance is passed and only the
  // position outside the canvas can stop the drawing.
  drag.pointer = {canvas.min.x - 1.0f, on.y + 20};
  EXPECT_FALSE(guides::moving_guides(t.app(), t.xf(), canvas, drag, press));
}

TEST(CanvasGuides, TheReadoutGivesTheSnappedPositionFromTheZeroPointInTheRulerUnit) {
  GuideFrame t;
  // Moves the horizontal zero to x 72, so the pointer at x 144 must read 72. The vertical zero
  // stays at 0, so y 300 reads 300.
  t.run("view.zeroPoint", {{"at", Json::array({72.0, 0.0})}});
  guides::GuideDrag drag;
  drag.vertical = true;
  drag.pointer_known = true;
  drag.pointer = t.on_spread(144, 300);
  drag.mods.command = true;
  EXPECT_EQ(guides::guide_readout(t.app(), t.xf(), drag),
            "X: " + geom::format_measure(72.0, geom::Unit::picas));
  drag.vertical = false;
  // Only the vertical unit changes, and the Y readout has to follow it.
  t.run("document.preferences", {{"verticalUnits", "millimeters"}});
  EXPECT_EQ(guides::guide_readout(t.app(), t.xf(), drag),
            "Y: " + geom::format_measure(300.0, geom::Unit::millimeters));
  // With no known pointer there is nothing to measure, so the result is empty rather than a
  // reading of the old position.
  drag.pointer_known = false;
  EXPECT_FALSE(guides::guide_readout(t.app(), t.xf(), drag));
}

TEST(CanvasGuides, WhileANewGuideIsDraggedTheCanvasDrawsItsLineAndTheReadoutBesideThePointer) {
  GuideFrame t;
  const ui::Vec2 at = t.on_spread(200, 250);
  t.frame({move(400, 7), press(400, 7, 0, k_ctrl)});
  // The press went in a frame of its own, so this traces a drag already under way.
  const Traced during = t.traced_frame({move(at.x, at.y)});
  const ui::Rect canvas = *t.app().canvas_rect;
  // Exact comparison works because Ctrl keeps the line at the pointer's own y; its ends must meet
  // both sides of the canvas.
  const auto line = std::ranges::find_if(during.lines, [&](const Traced::Line& l) {
    return l.a.y == at.y && l.b.y == at.y && l.a.x == canvas.min.x && l.b.x == canvas.max.x;
  });
  EXPECT_NE(line, during.lines.end());
  const auto readout =
      std::ranges::find_if(during.texts, [](const Traced::Text& s) { return s.text.starts_with("Y: "); });
  ASSERT_NE(readout, during.texts.end());
  EXPECT_EQ(readout->text, "Y: " + geom::format_measure(250.0, geom::Unit::picas));
  // Right of and below the pointer by the gap, inside the box's padding.
  EXPECT_GT(readout->at.x, at.x + guides::k_readout_gap);
  EXPECT_GT(readout->at.y, at.y + guides::k_readout_gap);
  t.frame({release(at.x, at.y, 0, k_ctrl)});
  // Traces a further frame after the one that handled the release, when the drag has ended.
  const Traced after = t.traced_frame();
  EXPECT_TRUE(
      std::ranges::none_of(after.texts, [](const Traced::Text& s) { return s.text.starts_with("Y: "); }));
}

TEST(CanvasGuides, TheReadoutBoxKeepsTwelveFromThePointerThreeFromTheEdgesAndFlipsNearTheRight) {
  const ui::Rect canvas{{15, 15}, {990, 690}};
  struct Case {
    ui::Vec2 pointer;
    ui::Vec2 corner;
  };
  // A box of 50 × 20: it fits right of x while x + 12 + 50 + 3 ≤ 990.
  const Case cases[] = {
      {{100, 100}, {112, 112}}, {{925, 100}, {937, 112}}, {{926, 100}, {864, 112}},
      {{100, 655}, {112, 667}}, {{100, 656}, {112, 624}}, {{10, 10}, {22, 22}},
  };
  for (const Case& c : cases) {
    // At x 925 the box ends at 987 and just fits; at 926 it flips to the left, 926 - 12 - 50 =
    // 864. Vertically, 655 + 12 + 20 + 3 = 690 fits, while 656 flips above the pointer to 624.
    const ui::Vec2 at = guides::readout_at(canvas, c.pointer.x, c.pointer.y, 50, 20);
    EXPECT_FLOAT_EQ(at.x, c.corner.x) << c.pointer.x << "," << c.pointer.y;
    EXPECT_FLOAT_EQ(at.y, c.corner.y) << c.pointer.x << "," << c.pointer.y;
  }
  // Wider than the canvas: held at the left edge plus the margin.
  EXPECT_FLOAT_EQ(guides::readout_at({{0, 0}, {40, 40}}, 20, 20, 100, 10).x, 3.0f);
}

}  // namespace
}  // namespace vt::app_ui::canvas::frame_testing
