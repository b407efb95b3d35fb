// The page tool in a session: a handle drag resizes the page through "layout.pageSize", and the
// page's objects follow its liquid rule, kept only when Alt was held.

#include "base/json.h"

#include <utility>

#include <gtest/gtest.h>

#include "doc/document.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::nav {
namespace {

TEST(PageToolSession, AHandleDragMovesThePagesObjectsByItsScaleRule) {
  struct Case {
    const char* what;
    engine::Mods mods;
    double width;
    geom::Rect square, beside;
  };
  // The right handle dragged from 600 to 300: half the width, the same height, so the square
  // halves about the page's centre, which moves from (300, 400) to (150, 400); so does the square
  // on the pasteboard beside it.
  const Case cases[] = {
      {"Alt keeps the size", {.alt = true}, 300.0, {50.0, 250.0, 100.0, 300.0}, {350.0, 250.0, 400.0, 300.0}},
      {"plain: the page and its objects snap back", {}, 600.0, {100.0, 100.0, 200.0, 200.0},
       {700.0, 100.0, 800.0, 200.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    snap::kit::Board b;
    b.d = kit::single_pages(2, 600.0, 800.0);
    b.d.settings.baseline_grid.increment = 0.0;
    b.d.spread_mut(0).pages[0].liquid = doc::LiquidRule::scale;
    const doc::ItemId square = b.put_rect({100.0, 100.0, 200.0, 200.0});
    const doc::ItemId beside = b.put_rect({700.0, 100.0, 800.0, 200.0});
    kit::ToolSession ts;
    ts.snap = snap::kit::nothing_on();
    doc::Selection sel;
    sel.page = 0;
    ts.open(b.d, sel);
    ts.session.set_tool("page");
    kit::Gesture g = ts.gesture();
    g.with(c.mods).down(600.0, 400.0).drag(450.0, 400.0).drag(300.0, 400.0).up(300.0, 400.0);
    for (const std::string& outcome : ts.run(g)) EXPECT_EQ(outcome, "");
    const doc::Document& d = *ts.session.active()->doc;
    EXPECT_EQ(d.page(0)->width, c.width);
    for (const auto& [id, want] : {std::pair{square, c.square}, std::pair{beside, c.beside}}) {
      const geom::Rect got = d.item(id)->bounds();
      EXPECT_NEAR(got.x0, want.x0, 1e-9);
      EXPECT_NEAR(got.y0, want.y0, 1e-9);
      EXPECT_NEAR(got.x1, want.x1, 1e-9);
      EXPECT_NEAR(got.y1, want.y1, 1e-9);
    }
  }
}

}  // namespace
}  // namespace vt::tools::nav
