// The transform, page, gap and view tools through the session with the core's commands: what the
// gestures leave in the document, its undo history and the interface requests.

#include "base/json.h"

#include <cmath>
#include <variant>

#include <gtest/gtest.h>

#include "geom/decompose.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools {
namespace {

using base::json::Value;

// Two 100-point squares with a 60-point gap between them. `b` must be declared before the ids,
// whose initialisers put items on it. Once `open` has run, results are read from the session's
// document and not from `b.d`.
struct Desk : ::testing::Test {
  kit::ToolSession ts;
  snap::kit::Board b;
  doc::ItemId square = b.put_rect({100.0, 100.0, 200.0, 200.0});
  doc::ItemId right = b.put_rect({260.0, 100.0, 360.0, 200.0});

  // Snapping is off so that drags land on exact numbers. The closing check guards against a tool
  // name the session did not take.
  void open(std::string_view tool, doc::Selection sel) {
    ts.snap = snap::kit::nothing_on();
    ts.open(b.d, std::move(sel));
    ts.session.set_tool(tool);
    ASSERT_EQ(ts.session.tool->id(), tool);
  }
  void run(const kit::Gesture& g) {
    // An empty outcome stands for a command that went through; any other text is reported as the
    // failure.
    for (const std::string& outcome : ts.run(g)) EXPECT_EQ(outcome, "");
  }
  [[nodiscard]] geom::Rect bounds(doc::ItemId id) const { return ts.document()->item(id)->bounds(); }
};

TEST_F(Desk, AScaleDragPressedLevelWithTheCentreScalesOneAxis) {
  open("scale", doc::Selection::of_items({square}));
  kit::Gesture g = ts.gesture();
  // 100 points right of the centre and level with it, dragged to 150: the documented example.
  g.down(250.0, 150.0).drag(300.0, 150.0).up(300.0, 150.0);
  run(g);
  const geom::Rect r = bounds(square);
  // The press is 100 from the centre and the drag ends at 150, so the width grows by 1.5. The
  // vertical distance is 0, which leaves the height alone.
  EXPECT_NEAR(r.width(), 150.0, 1e-9);
  EXPECT_NEAR(r.height(), 100.0, 1e-9);
  EXPECT_NEAR(r.center().x, 150.0, 1e-9) << "about the selection's centre";
  EXPECT_EQ(ts.undo_labels(), std::vector<std::string>{"Scale"});
}

TEST_F(Desk, RotateAndShearDragsTurnAndSlantTheSelection) {
  open("rotate", doc::Selection::of_items({square}));
  kit::Gesture turn = ts.gesture();
  // From right of the centre to straight above it, y growing downwards.
  turn.down(250.0, 150.0).drag(150.0, 50.0).up(150.0, 50.0);
  run(turn);
  EXPECT_NEAR(geom::decompose::decompose(ts.document()->item(square)->xf).rotation, 90.0, 1e-6)
      << "a quarter turn counter-clockwise on screen";
  ts.session.set_tool("shear");
  kit::Gesture slant = ts.gesture();
  // A quarter turn leaves the square's bounds as they were, so the press is again 100 below the
  // centre. Moving 100 sideways gives 45 degrees and adds 100 to the width.
  slant.down(150.0, 250.0).drag(250.0, 250.0).up(250.0, 250.0);
  run(slant);
  EXPECT_EQ(ts.undo_labels(), (std::vector<std::string>{"Rotate", "Shear"}));
  EXPECT_NEAR(bounds(square).width(), 200.0, 1e-6) << "slanted 45 degrees about its centre";
}

TEST_F(Desk, APageHandleDragKeepsTheSizeOnlyWithAlt) {
  doc::Selection sel;
  sel.page = 0;
  open("page", sel);
  kit::Gesture plain = ts.gesture();
  plain.down(612.0, 396.0).drag(712.0, 396.0).up(712.0, 396.0);
  run(plain);
  EXPECT_EQ(ts.document()->page(0)->width, 612.0) << "a plain drag snaps back";
  EXPECT_TRUE(ts.undo_labels().empty());
  kit::Gesture with_alt = ts.gesture();
  // Alt is set only after the drag, so it is the modifiers at the release that decide whether the
  // new width stays.
  with_alt.down(612.0, 396.0).drag(712.0, 396.0).with({.alt = true}).up(712.0, 396.0);
  run(with_alt);
  EXPECT_EQ(ts.document()->page(0)->width, 712.0);
  EXPECT_EQ(ts.undo_labels(), std::vector<std::string>{"Resize Page"});
  // A double click asks for the dialog; a click on the pasteboard clears the page.
  kit::Gesture dialog = ts.gesture();
  dialog.double_click(300.0, 300.0).down(-300.0, 300.0).up(-300.0, 300.0);
  run(dialog);
  const std::vector<engine::UiRequest> requests = ts.take_ui_requests();
  // The double click accounts for the single request; the click on the pasteboard only changes the
  // selection.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(std::get<engine::ui_request::OpenDialog>(requests[0]).name, "cmd:layout.pageSize");
  EXPECT_FALSE(ts.state().selection.page);
}

TEST_F(Desk, AGapDragIsOneUndoStepResizingBothSides) {
  open("gap", {});
  kit::Gesture g = ts.gesture();
  // The 60-point gap between the squares, dragged 20 points right.
  g.down(230.0, 150.0).drag(240.0, 150.0).drag(250.0, 150.0).up(250.0, 150.0);
  run(g);
  // Both edges move by the full 20 points, 200 to 220 and 260 to 280, so the gap stays 60 wide.
  // The two drag steps still make one entry in the history.
  EXPECT_NEAR(bounds(square).x1, 220.0, 1e-9);
  EXPECT_NEAR(bounds(right).x0, 280.0, 1e-9);
  EXPECT_EQ(ts.undo_labels(), std::vector<std::string>{"Move Gap"});
}

TEST_F(Desk, HandAndZoomLeaveViewRequestsAndNoUndoStep) {
  open("zoom", {});
  kit::Gesture click = ts.gesture();
  click.down(100.0, 100.0).up(100.0, 100.0);
  run(click);
  ts.session.set_tool("hand");
  kit::Gesture pan = ts.gesture();
  pan.down(100.0, 100.0).drag(110.0, 100.0).up(110.0, 100.0);
  run(pan);
  std::vector<Value> views;
  // `std::get` throws on any other kind of request, so this line also checks that both are view
  // requests.
  for (const engine::UiRequest& r : ts.take_ui_requests()) views.push_back(*std::get<engine::ui_request::View>(r).params);
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0]["factor"], 2.0);
  // The pan is the distance the pointer moved, 110 − 100 across and nothing down.
  EXPECT_EQ(views[1], Value::parse(R"({"pan":[10.0,0.0]})"));
  EXPECT_TRUE(ts.undo_labels().empty());
}

}  // namespace
}  // namespace vt::tools
