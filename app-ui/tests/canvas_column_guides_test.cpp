// Column guides dragged on the canvas: the gutter previews live and lands as one undo step, Escape
// leaves the document and its revision as they were, a click commits nothing, ruler guides and page
// items take the pointer first, and the gutter snaps to guides or, with Shift, to the ruler's ticks.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cmath>

#include "app-ui/canvas/column_guides.h"
#include "app-ui/canvas/guides.h"
#include "app-ui/tests/canvas_rulers_kit.h"
#include "doc/document.h"

namespace vt::app_ui::canvas::frame_testing {
namespace {

const doc::SpreadRef k_spread0 = doc::SpreadRef::doc_spread(0);

/// One Letter page with two columns (a 12-point gutter), column guides unlocked, at zoom 1.
struct Columned : GuideFrame {
  Columned() {
    run("layout.marginsAndColumns", {{"columns", 2}, {"gutter", 12}});
    run("view.lockColumnGuides", {{"on", false}});
    // The step an edit leaves waiting counts from here on.
    app().session.finish_pending();
    const doc::Page& p = page();
    left = p.column_rects()[0].x1;
    middle = (p.margin_rect().y0 + p.margin_rect().y1) * 0.5;
  }
  [[nodiscard]] const doc::Page& page() { return document().spread(k_spread0)->pages[0]; }
  [[nodiscard]] double gutter_left() { return page().column_rects()[0].x1; }
  [[nodiscard]] ui::Vec2 at_gutter(double dx = 0.0) { return on_spread(left + dx, middle); }
  double left = 0.0;
  double middle = 0.0;
};

TEST(CanvasColumnGuides, DraggingAGutterPreviewsEachMoveAndCommitsOneStep) {
  Columned t;
  const std::string before = t.inspect();
  const ui::Vec2 on = t.at_gutter();
  t.frame({move(on.x, on.y), press(on.x, on.y)});
  ASSERT_TRUE(column_guides::drag_of(t.f.tk, 0));
  t.frame({move(on.x + 20, on.y)});
  EXPECT_NEAR(t.gutter_left(), t.left + 20, 1e-3);
  t.frame({move(on.x + 45, on.y)});
  EXPECT_NEAR(t.gutter_left(), t.left + 45, 1e-3);
  EXPECT_TRUE(t.state().interaction.has_value());
  t.frame({release(on.x + 45, on.y)});
  EXPECT_FALSE(column_guides::drag_of(t.f.tk, 0));
  EXPECT_FALSE(t.state().interaction.has_value());
  EXPECT_NEAR(t.gutter_left(), t.left + 45, 1e-3);
  EXPECT_TRUE(t.presses().empty());
  t.expect_one_step_back_to(before);
}

TEST(CanvasColumnGuides, EscapeCancelsTheDragLeavingDocumentAndRevisionUnchanged) {
  Columned t;
  const std::string before = t.inspect();
  const std::uint64_t revision = t.state().revision;
  const ui::Vec2 on = t.at_gutter();
  t.frame({move(on.x, on.y), press(on.x, on.y)});
  t.frame({move(on.x + 30, on.y)});
  ASSERT_NE(t.inspect(), before);
  t.frame({key("Escape")});
  EXPECT_EQ(t.inspect(), before);
  EXPECT_EQ(t.state().revision, revision);
  EXPECT_FALSE(column_guides::drag_of(t.f.tk, 0));
  // The rest of the press changes nothing either.
  t.frame({move(on.x + 60, on.y)});
  t.frame({release(on.x + 60, on.y)});
  EXPECT_EQ(t.inspect(), before);
}

TEST(CanvasColumnGuides, AClickWithoutMovementPreviewsNothingAndAddsNoStep) {
  Columned t;
  const std::string before = t.inspect();
  const std::size_t log = t.log_size();
  const std::size_t steps = t.state().history.undo.size();
  const ui::Vec2 on = t.at_gutter(1.0);
  t.frame({move(on.x, on.y), press(on.x, on.y)});
  t.frame({release(on.x, on.y)});
  EXPECT_TRUE(t.commands_since(log).empty());
  EXPECT_EQ(t.inspect(), before);
  EXPECT_EQ(t.state().history.undo.size(), steps);
}

TEST(CanvasColumnGuides, ARulerGuideAtTheGutterWinsUnlessRulerGuidesAreLockedAndAnItemAlwaysWins) {
  Columned t;
  const ui::Vec2 on = t.at_gutter();
  EXPECT_TRUE(column_guides::column_guide_at(t.app(), t.xf(), on.x, on.y));
  t.run("guide.add", {{"orientation", "vertical"}, {"position", t.left}, {"page", 0}});
  EXPECT_FALSE(column_guides::column_guide_at(t.app(), t.xf(), on.x, on.y));
  t.app().state.guides_locked = true;
  EXPECT_EQ(column_guides::column_guide_at(t.app(), t.xf(), on.x, on.y),
            (column_guides::ColumnHit{k_spread0, 0, 0, t.left}));
  t.rectangle({t.left - 30, t.middle - 30, t.left + 30, t.middle + 30});
  EXPECT_FALSE(column_guides::column_guide_at(t.app(), t.xf(), on.x, on.y));
  t.app().state.guides_locked = false;
  EXPECT_FALSE(column_guides::column_guide_at(t.app(), t.xf(), on.x, on.y));
}

TEST(CanvasColumnGuides, APressOnAGutterWithARulerGuideThereDragsTheRulerGuide) {
  Columned t;
  t.run("guide.add", {{"orientation", "vertical"}, {"position", t.left}, {"page", 0}});
  t.run("guide.deselect", Json::object());
  const std::size_t log = t.log_size();
  const ui::Vec2 on = t.at_gutter();
  t.drag(on, {{on.x + 20, on.y}, {on.x + 40, on.y}}, k_ctrl);
  const auto ids = t.ids_since(log);
  EXPECT_EQ(ids, (std::vector<std::string>{"guide.select", "guide.move"}));
  EXPECT_NEAR(t.gutter_left(), t.left, 1e-9);
}

TEST(CanvasColumnGuides, NoDragStartsWhenLockedOutOfNormalViewWithoutGuidesOrWithAnotherTool) {
  for (int variant = 0; variant < 5; ++variant) {
    SCOPED_TRACE(variant);
    Columned t;
    if (variant == 0) t.run("view.lockColumnGuides", {{"on", true}});
    if (variant == 1) t.app().state.screen_mode = state::ScreenMode::preview;
    if (variant == 2) t.app().state.guides = false;
    if (variant == 3) t.app().session.set_tool("rectangle");
    if (variant == 4) t.app().session.set_tool("directSelection");
    const ui::Vec2 on = t.at_gutter();
    EXPECT_EQ(column_guides::column_guide_at(t.app(), t.xf(), on.x, on.y).has_value(), variant == 4);
  }
}

TEST(CanvasColumnGuides, TheGutterSnapsToARulerGuideByEitherEdgeAndToTicksWithShift) {
  struct Case {
    const char* name;
    double guide;   // a vertical ruler guide's x, relative to the gutter's left edge
    double wanted;  // the drag, relative to the same
    ui::Modifiers mods;
    double landed;
  };
  const Case cases[] = {
      {"left edge onto a guide", 42.0, 40.0, {}, 42.0},
      {"right edge onto a guide", 54.0 + 12.0, 52.0, {}, 54.0},
      {"nothing near", 200.0, 40.0, {}, 40.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Columned t;
    t.run("guide.add", {{"orientation", "vertical"}, {"position", t.left + c.guide}, {"page", 0}});
    t.run("guide.deselect", Json::object());
    const ui::Vec2 on = t.at_gutter();
    t.drag(on, {{on.x + 10, on.y}, t.at_gutter(c.wanted)}, c.mods);
    EXPECT_NEAR(t.gutter_left(), t.left + c.landed, 1e-3);
  }
  // Shift: picas at zoom 1 tick every 10 points from the page's left edge.
  Columned t;
  const double x0 = t.document().spread(k_spread0)->bounds().x0;
  const ui::Vec2 on = t.at_gutter();
  t.drag(on, {{on.x + 10, on.y}, t.at_gutter(23.0)}, k_shift);
  EXPECT_NEAR(t.gutter_left(), x0 + 10.0 * std::round((t.left + 23.0 - x0) / 10.0), 1e-3);
}

TEST(CanvasColumnGuides, ShiftDoesNotSnapOnASpreadTurnedAQuarter) {
  Columned t;
  const column_guides::ColumnDrag drag{k_spread0, std::nullopt, t.state().uid, 0, 0, 0.0, {}};
  EXPECT_NE(column_guides::snap_gutter(t.app(), drag, true, t.left + 3.0, 1.0), t.left + 3.0);
  t.run("layout.rotateSpreadView", {{"spread", 0}, {"angle", 90}});
  EXPECT_FALSE(column_guides::spread_x_across(t.app(), k_spread0));
  EXPECT_EQ(column_guides::snap_gutter(t.app(), drag, true, t.left + 3.0, 1.0), t.left + 3.0);
}

// Whatever the previews on the way (refused ones past the margins included, with and without
// Shift), a drag lands where one "layout.moveColumnGuide" to its last snapped edge puts the gutter
// on the document as it was, in at most one step; Escape leaves the columns as they were.
RC_GTEST_PROP(CanvasColumnGuides, ADragEndsAsOneMoveToItsLastEdgeComputedAfresh, ()) {
  const auto count = *rc::gen::inRange<std::size_t>(1, 9);
  const auto moves = *rc::gen::container<std::vector<int>>(count, rc::gen::inRange(-400, 400));
  const bool shift = *rc::gen::arbitrary<bool>();
  const bool escape = *rc::gen::arbitrary<bool>();
  Columned t;
  const doc::Columns columns = t.page().columns;
  const std::size_t steps = t.state().history.undo.size();
  const ui::Vec2 on = t.at_gutter();
  t.frame({move(on.x, on.y), press(on.x, on.y, 0, shift ? k_shift : ui::Modifiers{})});
  RC_ASSERT(column_guides::drag_of(t.f.tk, 0) != nullptr);
  for (const int dx : moves) t.frame({move(on.x + static_cast<float>(dx), on.y)});
  const ui::Vec2 last{on.x + static_cast<float>(moves.back()), on.y};
  const column_guides::ColumnDrag drag = *column_guides::drag_of(t.f.tk, 0);
  const geom::Point spread_at = engine::CanvasLayout::make(*t.state().interaction->doc, false)
                                    .to_spread(k_spread0, t.xf().to_canvas(last));
  const double edge = column_guides::snap_gutter(t.app(), drag, shift, spread_at.x - drag.grab, t.xf().zoom);
  const ui::Modifiers held = shift ? k_shift : ui::Modifiers{};
  t.frame({escape ? ui::InputEvent(key("Escape", true, held))
                  : ui::InputEvent(release(last.x, last.y, 0, held))});
  RC_ASSERT(column_guides::drag_of(t.f.tk, 0) == nullptr);
  RC_ASSERT(!t.state().interaction.has_value());
  if (escape) {
    RC_ASSERT(t.page().columns == columns);
    RC_ASSERT(t.state().history.undo.size() == steps);
    return;
  }
  Columned fresh;
  const std::size_t fresh_steps = fresh.state().history.undo.size();
  (void)fresh.app().run("layout.moveColumnGuide", Json{{"page", 0}, {"gutter", 0}, {"position", edge}});
  RC_ASSERT(t.page().columns == fresh.page().columns);
  RC_ASSERT(t.inspect() == fresh.inspect());
  const std::size_t added = t.state().history.undo.size() - steps;
  const std::size_t added_fresh = fresh.state().history.undo.size() - fresh_steps;
  RC_ASSERT(added == added_fresh);
  RC_ASSERT(added <= 1u);
}

TEST(CanvasColumnGuides, ThePointerOverAGutterShowsTheResizeCursorAcrossTheSpreadsX) {
  Columned t;
  const ui::Vec2 on = t.at_gutter();
  t.frame({move(on.x, on.y)});
  EXPECT_EQ(choose_cursor(t.app(), t.f.tk, t.xf(), on), engine::Cursor::resize_h);
  const ui::Vec2 off = t.at_gutter(-20.0);
  t.frame({move(off.x, off.y)});
  EXPECT_NE(choose_cursor(t.app(), t.f.tk, t.xf(), off), engine::Cursor::resize_h);
  // A quarter turn of the spread runs its x down the screen.
  t.run("layout.rotateSpreadView", {{"spread", 0}, {"angle", 90}});
  const ui::Vec2 turned = t.at_gutter();
  t.frame({move(turned.x, turned.y)});
  EXPECT_EQ(choose_cursor(t.app(), t.f.tk, t.xf(), turned), engine::Cursor::resize_v);
}

}  // namespace
}  // namespace vt::app_ui::canvas::frame_testing
