/*
 * Tests the page tool on a two-page document by feeding it gestures and reading back its actions,
 * cursors and overlays. The tool only returns actions, so the document keeps its size even after a
 * resize preview. The selection is passed in with each context and does not change by itself: a
 * test that needs a selected page or object must supply it. Most cases use a fresh tool, because
 * hover and resize state stays in it between events.
 */
#include "base/json.h"

#include <variant>

#include <gtest/gtest.h>

#include "doc/parents.h"
#include "doc/tests/page_kit.h"
#include "tools/create.h"
#include "tools/nav/page.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::nav {
namespace {

using base::json::Value;
using snap::kit::nothing_on;

/// Two single pages of 600 × 800, one spread each; the first has an object-based liquid rule and
/// holds a square at (100, 100)–(200, 200). Gestures are in the first spread's coordinates.
struct Pages {
  snap::kit::Board b;
  doc::ItemId square;

  Pages() {
    b.d = kit::single_pages(2, 600.0, 800.0);
    b.d.settings.baseline_grid.increment = 0.0;
    b.d.spread_mut(0).pages[0].liquid = doc::LiquidRule::object_based;
    square = b.put_rect({100.0, 100.0, 200.0, 200.0});
  }
  // Page 0 here is the page that the commands call 1.
  [[nodiscard]] doc::Selection page_selected(std::vector<doc::ItemId> items = {}) const {
    doc::Selection s = doc::Selection::of_items(std::move(items));
    s.page = 0;
    return s;
  }
  [[nodiscard]] engine::ToolContext ctx(const doc::Selection& sel, double zoom = 1.0) const {
    return b.context(nothing_on(), zoom, sel);
  }
  [[nodiscard]] kit::Gesture gesture() const { return kit::Gesture(CanvasLayout::make(b.d, false)); }
  // For calls that take a canvas point directly, such as cursor and control_at; a gesture converts
  // its own points. The layout is made anew on each call, so it follows changes to the document.
  [[nodiscard]] geom::Point canvas(double x, double y) const {
    return CanvasLayout::make(b.d, false).to_canvas(doc::SpreadRef::doc_spread(0), {x, y});
  }
  Value run(PageTool& tool, const kit::Gesture& g, const doc::Selection& sel) const {
    return kit::actions_json(g.feed(tool, ctx(sel)));
  }
};

// The anchor is the point that stays fixed, counted row by row over a 3 × 3 grid: 0 is the top
// left, 3 the middle left, 5 the middle right, 7 the bottom middle and 8 the bottom right. It lies
// opposite the dragged handle, so dragging the right side gives 3.
Value page_size(double w, double h, int anchor) {
  return Value::array({"preview", "layout.pageSize",
                       Value{{"pages", Value::array({1})}, {"width", w}, {"height", h}, {"anchor", anchor}}});
}

TEST(PageTool, AHandleDragPreviewsTheSizeAndKeepsItOnlyWhenAltWasHeld) {
  const Pages p;
  const doc::Selection sel = p.page_selected();
  struct Case {
    const char* what;
    engine::Mods press, drag, release;
    double height;
    const char* end;
  };
  // Alt counts from any one event of the gesture, even if it is up again at the release. Shift
  // scales the other side by the same ratio: 700 / 600 applied to 800 gives about 933.3.
  const Case cases[] = {
      {"plain: the page snaps back", {}, {}, {}, 800.0, "cancel"},
      {"Alt at the press", {.alt = true}, {}, {}, 800.0, "commit"},
      {"Alt during the drag", {}, {.alt = true}, {}, 800.0, "commit"},
      {"Alt at the release", {}, {}, {.alt = true}, 800.0, "commit"},
      {"Shift keeps the proportion", {}, {.shift = true}, {}, 800.0 * 700.0 / 600.0, "cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageTool tool;
    kit::Gesture g = p.gesture();
    g.with(c.press).down(600.0, 400.0).with(c.drag).drag(700.0, 400.0).with(c.release).up(700.0, 400.0);
    const Value a = p.run(tool, g, sel);
    // Begin, one preview and the end: the release at the last drag point adds no second preview.
    ASSERT_EQ(a.size(), 3u) << a.dump();
    EXPECT_EQ(a[0], Value::array({"begin", "Resize Page"}));
    EXPECT_EQ(a[1][2]["width"].get<double>(), 700.0);
    EXPECT_NEAR(a[1][2]["height"].get<double>(), c.height, 1e-9);
    EXPECT_EQ(a[1][2]["anchor"], 3);
    EXPECT_EQ(a[2], Value::array({c.end}));
    EXPECT_FALSE(tool.busy());
  }
}

TEST(PageTool, HandlesFixTheOppositePointAndNeverShrinkBelowOnePoint) {
  const Pages p;
  const doc::Selection sel = p.page_selected();
  struct Case {
    geom::Point handle, to;
    engine::Mods mods;
    Value want;
  };
  // In the first case the left handle goes far past the right edge: 600 - 5000 would be negative,
  // so the width stops at 1. In the first Shift case the ratios are 660 / 600 = 1.1 and 820 / 800
  // = 1.025; 1.1 wins, and the height becomes 880. In the second they are 1.02 and 1.1, so the
  // height leads and the width becomes 660.
  const Case cases[] = {
      {{0.0, 400.0}, {5000.0, 400.0}, {}, page_size(1.0, 800.0, 5)},
      {{300.0, 0.0}, {300.0, -80.0}, {}, page_size(600.0, 880.0, 7)},
      {{0.0, 0.0}, {-60.0, -40.0}, {}, page_size(660.0, 840.0, 8)},
      // A corner with Shift follows the ratio farther from 1.
      {{600.0, 800.0}, {660.0, 820.0}, {.shift = true}, page_size(660.0, 880.0, 0)},
      {{600.0, 800.0}, {612.0, 880.0}, {.shift = true}, page_size(660.0, 880.0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want.dump());
    PageTool tool;
    kit::Gesture g = p.gesture();
    g.down(c.handle.x, c.handle.y).with(c.mods).drag(c.to.x, c.to.y);
    // Index 1 is the preview, after the begin; without a release no commit or cancel follows.
    const Value got = p.run(tool, g, sel)[1];
    EXPECT_EQ(got[1], "layout.pageSize");
    for (const char* key : {"width", "height"}) EXPECT_NEAR(got[2][key].get<double>(), c.want[2][key].get<double>(), 1e-9);
    EXPECT_EQ(got[2]["anchor"], c.want[2]["anchor"]);
    EXPECT_EQ(got[2]["pages"], Value::array({1}));
  }
}

TEST(PageTool, HandlesAnswerWithinFivePixelsAndTheCentreIsNone) {
  const Pages p;
  const doc::Selection sel = p.page_selected();
  for (const double zoom : {1.0, 2.0}) {
    SCOPED_TRACE(zoom);
    const engine::ToolContext ctx = p.ctx(sel, zoom);
    PageTool tool;
    // The reach is in screen pixels and includes its limit: at zoom 2, five pixels are 2.5 points.
    // A tenth of a pixel more gives the arrow.
    EXPECT_EQ(tool.cursor(ctx, p.canvas(600.0 + 5.0 / zoom, 400.0), {}), engine::Cursor::resize_h);
    EXPECT_EQ(tool.cursor(ctx, p.canvas(600.0 + 5.1 / zoom, 400.0), {}), engine::Cursor::arrow);
    EXPECT_EQ(tool.cursor(ctx, p.canvas(0.0, 0.0), {}), engine::Cursor::resize_nw_se);
    EXPECT_EQ(tool.cursor(ctx, p.canvas(600.0, 0.0), {}), engine::Cursor::resize_ne_sw);
    EXPECT_EQ(tool.cursor(ctx, p.canvas(300.0, 800.0), {}), engine::Cursor::resize_v);
    EXPECT_EQ(tool.cursor(ctx, p.canvas(300.0, 400.0), {}), engine::Cursor::arrow) << "the centre";
  }
  PageTool tool;
  kit::Gesture centre = p.gesture();
  // Starting at the centre must not begin a resize. It counts as a press on the page, which holds
  // no object there and is already selected, so nothing is sent.
  centre.down(300.0, 400.0).drag(350.0, 400.0).up(350.0, 400.0);
  EXPECT_EQ(p.run(tool, centre, sel), Value::array()) << "the page is selected already";
}

TEST(PageTool, ClicksSelectPagesAndObjectsOnObjectBasedPages) {
  Pages p;
  const auto click = [&](double x, double y, const doc::Selection& sel) {
    PageTool tool;
    kit::Gesture g = p.gesture();
    g.down(x, y).up(x, y);
    return p.run(tool, g, sel);
  };
  // The page is counted from 1, or null to clear the selection. An empty id list leaves no object
  // selected.
  const auto select = [](Value page, std::vector<doc::ItemId> ids) {
    Value list = Value::array();
    for (const doc::ItemId id : ids) list.push_back(id.value);
    return Value::array({Value::array({"execute", "layout.selectPage", Value{{"page", page}, {"ids", list}}})});
  };
  EXPECT_EQ(click(-300.0, 400.0, {}), Value::array()) << "pasteboard, nothing selected";
  EXPECT_EQ(click(-300.0, 400.0, p.page_selected()), select(nullptr, {}));
  EXPECT_EQ(click(150.0, 150.0, {}), select(1, {p.square})) << "page and object in one";
  EXPECT_EQ(click(150.0, 150.0, p.page_selected({p.square})), Value::array()) << "nothing would change";
  // A click on a bare part of the selected page still sends the command, because the object has to
  // be deselected.
  EXPECT_EQ(click(300.0, 600.0, p.page_selected({p.square})), select(1, {}));
  // The second page is not object-based: its objects are not selected with it.
  (void)p.b.put(p.b.rect({100.0, 100.0, 200.0, 200.0}), doc::SpreadRef::doc_spread(1));
  PageTool tool;
  // The same numbers now mean the second spread, so the click lands inside the rectangle just
  // added there.
  kit::Gesture g(CanvasLayout::make(p.b.d, false), doc::SpreadRef::doc_spread(1));
  g.down(150.0, 150.0).up(150.0, 150.0);
  EXPECT_EQ(p.run(tool, g, {}), select(2, {}));
}

TEST(PageTool, ADoubleClickAsksForThePageSizeDialog) {
  const Pages p;
  PageTool tool;
  kit::Gesture g = p.gesture();
  // The first double click is on the page, the second on the pasteboard; only the first may
  // produce a dialog. No page is selected, so the page comes from the pointer position.
  g.double_click(10.0, 10.0).double_click(-300.0, 10.0);
  EXPECT_EQ(p.run(tool, g, {}),
            Value::parse(R"([["dialog","cmd:layout.pageSize",{"height":800.0,"pages":[1],"width":600.0}]])"));
}

TEST(PageTool, TheLiquidControlsToggleTheSelectedObjectsSettings) {
  const Pages p;
  const doc::Selection sel = p.page_selected({p.square});
  const engine::ToolContext ctx = p.ctx(sel);
  const std::optional<LiquidTarget> t = PageTool::liquid_target(ctx);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->liquid, (doc::ObjectLiquid{.resize_width = true, .resize_height = true})) << "none stored";
  struct Case {
    geom::Point at;
    const char* key;
    bool value;
  };
  // The square's centre is (150, 150): pins 14 pixels outside its edges, switches 10 inside.
  const Case cases[] = {{{150.0, 86.0}, "pinTop", true},     {{214.0, 150.0}, "pinRight", true},
                        {{150.0, 214.0}, "pinBottom", true}, {{86.0, 150.0}, "pinLeft", true},
                        {{160.0, 150.0}, "resizeWidth", false}, {{150.0, 140.0}, "resizeHeight", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    PageTool tool;
    EXPECT_EQ(tool.cursor(ctx, p.canvas(c.at.x, c.at.y), {}), engine::Cursor::hand);
    kit::Gesture g = p.gesture();
    g.down(c.at.x, c.at.y);
    // The command names only the setting that was clicked, so the other five are not sent.
    Value want{{"ids", Value::array({p.square.value})}};
    want[c.key] = c.value;
    EXPECT_EQ(p.run(tool, g, sel), Value::array({Value::array({"execute", "liquid.object", want})}));
  }
  // Nothing answers 6 pixels and a little beyond a control; a page not object-based has no target.
  EXPECT_FALSE(PageTool::control_at(ctx, p.canvas(150.0, 86.0 - 6.1)));
  doc::Selection on_second = sel;
  on_second.page = 1;
  EXPECT_FALSE(PageTool::liquid_target(p.ctx(on_second))) << "the second page is not object-based";
}

TEST(PageTool, OverlaysShowThePageItsRuleThePinsATipAndTheSizeWhileResizing) {
  Pages p;
  doc::ObjectLiquid pinned;
  // A stored record is used as it stands: its unset width switch shows as not flexible, unlike an
  // object with none stored, which resizes both ways.
  pinned.pin_top = true;
  p.b.d.spread_mut(0).items.front().make_mut().extras.make_mut().liquid = pinned;
  // The item was changed directly in its spread, so the index is dropped before a context looks
  // the item up.
  p.b.d.forget_item_index();
  const doc::Selection sel = p.page_selected({p.square});
  const engine::ToolContext ctx = p.ctx(sel);
  PageTool tool;
  kit::Gesture hover = p.gesture();
  // A hover sends no action, but the tool remembers the control under the pointer, and the tip
  // among the overlays depends on that.
  hover.hover(150.0, 86.0);
  EXPECT_TRUE(hover.feed(tool, ctx).empty());
  const auto overlays = tool.overlays(ctx);
  ASSERT_EQ(overlays.size(), 4u);
  const geom::Rect page{p.canvas(0.0, 0.0).x, p.canvas(0.0, 0.0).y, p.canvas(600.0, 800.0).x, p.canvas(600.0, 800.0).y};
  EXPECT_EQ(std::get<engine::overlay::HandleBox>(overlays[0]).rect, page);
  EXPECT_EQ(std::get<engine::overlay::Hint>(overlays[1]).text, "Object-Based");
  const auto& pins = std::get<engine::overlay::LiquidPins>(overlays[2]);
  EXPECT_EQ(pins.pinned, (std::array<bool, 4>{true, false, false, false}));
  EXPECT_FALSE(pins.width_flexible);
  EXPECT_EQ(std::get<engine::overlay::Tip>(overlays[3]).text,
            "Object is pinned relative to the page edge. Click to release.");
  // While resizing, the size in the document's ruler units (picas by default).
  kit::Gesture resize = p.gesture();
  resize.down(600.0, 400.0).drag(700.0, 400.0);
  (void)resize.feed(tool, ctx);
  const auto during = tool.overlays(ctx);
  ASSERT_FALSE(during.empty());
  // The label reads the document, which this test never changes, so it shows 600 × 800 although
  // the drag reached 700: 600 / 12 is 50 picas, and 800 / 12 is 66 picas and 8 points.
  EXPECT_EQ(std::get<engine::overlay::Label>(during.back()).text, "W: 50p0\nH: 66p8");
  EXPECT_TRUE(tool.overlays(p.ctx({})).empty()) << "no page selected";
}

TEST(ObjectBased, ThroughTheParentPage) {
  doc::Document d = kit::single_pages(1);
  EXPECT_FALSE(object_based(d, 0));
  EXPECT_FALSE(object_based(d, 5)) << "no such page";
  const doc::SpreadId parent = doc::add_parent(d, doc::page_kit::k_single, "B", "Liquid", 1, doc::Margins::uniform(10), 12);
  d.spread_mut(0).pages[0].parent = parent;
  d.spread_mut(0).pages[0].liquid = doc::LiquidRule::controlled_by_parent;
  // Following a parent is not enough; the parent page's own rule decides.
  EXPECT_FALSE(object_based(d, 0));
  d.parent_mut(*doc::parent_index(d, parent)).pages[0].liquid = doc::LiquidRule::object_based;
  EXPECT_TRUE(object_based(d, 0));
  EXPECT_EQ(create("page")->id(), "page");
}

}  // namespace
}  // namespace vt::tools::nav
