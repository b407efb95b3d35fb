// Floating windows drawn inside the main window, headless: their size within the limits and the
// screen, the title bar's move, minimise and close, the frame's eight resize handles, the stacking
// order a press changes, and the input a window keeps from what lies beneath it.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <limits>

#include "ui/docking/hits.h"
#include "ui/docking/render/renderer.h"
#include "ui/ids.h"
#include "ui/layers.h"
#include "ui/memory.h"
#include "ui/tests/dock_harness.h"

namespace vt::ui::docking {
namespace {

using namespace vt::ui::testing;
using hits::Hit;
using hits::ResizeEdge;

// The harness draws its docking area under this id, and the lookups here build their keys from it,
// so the two must agree: with another id `stacking` would find no window and the drag state would
// be sought under the wrong key.
constexpr WidgetId k_area = 0xD0C;

// `root` goes in verbatim, so it must already be JSON, and `id` is written unquoted, as a number.
// Doubled braces are how fmt prints a single one.
std::string window_json(std::string_view id, std::string_view root, Bounds r, bool minimized = false) {
  return fmt::format(R"({{"id": {}, "root": {}, "rect": [{}, {}, {}, {}], "minimized": {}}})", id, root, r.x, r.y,
                     r.width, r.height, minimized);
}
// `panels` is the inside of a JSON array, names with their quotes, such as "c", "d". The first of
// them is the active tab.
std::string tabs_json(std::string_view panels) { return fmt::format(R"({{"Tabs": {{"panels": [{}], "active": 0}}}})", panels); }
// Callers join several windows with a comma themselves; an empty `windows` gives a layout with no
// floating window.
std::string layout_json(std::string_view windows, std::string_view main = R"("a", "b")") {
  return fmt::format(R"({{"root": {}, "floating": [{}]}})", tabs_json(main), windows);
}
/// The main tree's group of a and b under one window of c and d at `r`.
std::string one_window(Bounds r = {100, 100, 300, 200}, bool minimized = false) {
  // The tests below address this window as "c", its first panel, and not by the 7.
  return layout_json(window_json("7", tabs_json(R"("c", "d")"), r, minimized));
}

// A drag can report a rectangle on several frames, and the last one is where the window ends up.
// Empty when nothing moved, which the tests for a refused or finished move rely on.
std::optional<Bounds> last_move(const std::vector<Action>& actions) {
  std::optional<Bounds> out;
  for (const Action& a : actions)
    if (const auto* m = std::get_if<Action::MoveFloating>(&a.kind)) out = m->rect;
  return out;
}

// Compares the whole action with its payload: SetMinimized{"c", true} does not match
// SetMinimized{"c", false}.
bool has(const std::vector<Action>& actions, const Action& want) {
  return std::find(actions.begin(), actions.end(), want) != actions.end();
}

// Each press and release gets a frame of its own, after one that brings the pointer there.
// `d.last` holds only the latest frame, so the actions are gathered after each of the four. They
// are not applied to the layout; that is left to the caller.
std::vector<Action> double_click(DockHarness& d, Vec2 p) {
  std::vector<Action> out;
  d.frame({move_to(p)});
  for (auto e : {press(p), release(p), press(p), release(p)}) {
    d.frame({e});
    out.insert(out.end(), d.last.actions.begin(), d.last.actions.end());
  }
  return out;
}

// Place in the middle band's drawing order, higher being nearer the viewer. The id is built from
// the window's first panel, so the name to pass changes when the tabs are reordered. A window the
// toolkit has no place for yields SIZE_MAX, above any real index.
std::size_t stacking(DockHarness& d, std::string_view first) {
  return display_index(d.h.tk, {Band::middle, dock_id(k_area, "floating", first)}).value_or(SIZE_MAX);
}

// A renderer with no toolkit behind it, for asking about geometry directly. It points at the
// content and style beside it, so a copy would still point into the original; they are declared
// first and so outlive it.
struct Drawing {
  FakeContent content;
  DockStyle style;
  render::Renderer r;
  Drawing() {
    r.style = &style;
    r.content = &content;
    r.screen_rect = {{0, 0}, {1200, 900}};
  }
};

TEST(FloatingWindow, IsDrawnWithinItsPanelsLimitsAndTheScreen) {
  Drawing t;
  t.content.limits_of["c"] = Limits{{100, 50}, {900, 800}};
  Floating w = Floating::single({"c"}, 0, {50, 10, 5000, 60});
  // Width: the panel's maximum; height: the panel's minimum with the strip and the chrome.
  const float chrome = t.style.title_height + render::k_window_handle_band;
  // The stored width of 5000 is cut to 900, from 50 to 950. The stored height of 60 is too little
  // for 18 of chrome, 26 of strip and the panel's 50, so the bottom lands at 10 + 94 = 104.
  EXPECT_EQ(t.r.window_rect(w), (Rect{{50, 10}, {950, 10 + chrome + 50 + t.style.header_height}}));
  // Without a maximum the screen area bounds it, and it moves inside.
  t.content.limits_of["c"] = Limits{{100, 50}, {k_max_coordinate, k_max_coordinate}};
  // The limits have just changed, so nothing the sizer worked out from the old ones may carry over
  // into the next measurement.
  t.r.sizer.reset();
  // A window as wide as the screen has no room to start at 50, so it shifts left to 0.
  EXPECT_EQ(t.r.window_rect(w).min.x, 0.0f);
  EXPECT_EQ(t.r.window_rect(w).width(), 1200.0f);
  EXPECT_EQ(t.r.window_body(w).min.y, 10 + chrome);

  // Minimised: a title bar (with the handle band when movable) and the tab strip, whatever its
  // stored height; any other root leaves only the title bar.
  w.rect = {50, 10, 300, 500};
  w.minimized = true;
  // 44 points, less than the panel's minimum height of 50: a hidden body's limits do not count.
  EXPECT_EQ(t.r.window_rect(w).height(), 14.0f + 4.0f + 26.0f);
  t.r.locked = true;
  // A locked layout has no resize handles, so the 4 points of their band go as well.
  EXPECT_EQ(t.r.window_rect(w).height(), 14.0f + 26.0f);
  t.r.locked = false;
  Floating stack = Floating::make(Node{Stack{{StackEntry{"c", true, std::nullopt}}}}, {50, 10, 300, 500});
  stack.minimized = true;
  EXPECT_EQ(t.r.window_rect(stack).height(), 14.0f + 4.0f);
  // Measuring a minimised window leaves its stored height alone; that is the height restoring goes
  // back to.
  EXPECT_EQ(w.rect.height, 500.0f);

  // Stored wholly off the main window, on either side, it is drawn on it.
  for (const Bounds off : {Bounds{-5000, -4000, 300, 200}, Bounds{90000, 70000, 300, 200}}) {
    w = Floating::single({"c"}, 0, off);
    // The width stays 300, so the window is shifted and not cut: from -5000 its left edge comes to
    // 0, from 90000 it can be at most 1200 - 300 = 900.
    const Rect got = t.r.window_rect(w);
    EXPECT_GE(got.min.x, 0.0f);
    EXPECT_GE(got.min.y, 0.0f);
    EXPECT_LE(got.max.x, 1200.0f);
    EXPECT_LE(got.max.y, 900.0f);
    EXPECT_EQ(got.width(), 300.0f);
  }
}

TEST(FloatingWindow, TheTitleBarMovesItByTheDraggedDistanceWithinTheScreen) {
  DockHarness d(one_window());
  d.frame();
  const auto title = d.region(Hit::on(Hit::Kind::title, "c"));
  ASSERT_TRUE(title);
  const Vec2 p = middle(*title);
  EXPECT_EQ(last_move(d.drag(p, {50, 30})), (Bounds{150, 130, 300, 200}));
  // Let go over nothing that takes it: the host hears where, and the move is over.
  ASSERT_TRUE(d.last.window_dropped);
  // The window is named by its first panel, and the point is the pointer's at release, not the
  // window's corner.
  EXPECT_EQ(*d.last.window_dropped, std::pair(PanelId("c"), Vec2{p.x + 50, p.y + 30}));
  EXPECT_FALSE(d.h.tk.memory().temporary<GroupDrag>(dock_key(k_area, keys::group_drag)));
  // Dragged past the main window's edge it stops at it.
  d.frame();
  // The first drag was never applied to the layout, so the window is drawn at 100, 100 again and
  // `p` is still on its title. 100 + 700 would be 800; it stops at 500, where its right edge meets
  // 800.
  EXPECT_EQ(last_move(d.drag(p, {700, 0})), (Bounds{500, 100, 300, 200}));
}

TEST(FloatingWindow, EscapeStopsTheTitleBarsMove) {
  DockHarness d(one_window());
  d.frame();
  const Vec2 p = middle(*d.region(Hit::on(Hit::Kind::title, "c")));
  d.frame({move_to(p)});
  d.frame({press(p)});
  d.frame({move_to({p.x + 20, p.y})});
  ASSERT_EQ(last_move(d.last.actions), (Bounds{120, 100, 300, 200}));
  // The window goes back to where the move began.
  d.frame({move_to({p.x + 40, p.y}), key("Escape")});
  // The pointer moved another 20 points in the same frame as the key, yet the starting rectangle
  // is reported: Escape wins over the movement.
  EXPECT_EQ(last_move(d.last.actions), (Bounds{100, 100, 300, 200}));
  d.apply();
  d.frame({move_to({p.x + 60, p.y})});
  // The button has not been released, so the move must not pick up again from a press that is
  // still held.
  EXPECT_FALSE(last_move(d.last.actions)) << "the move is over";
}

// The same drag by -20, -20 enlarges the window at its left and top edges and shrinks it at the
// right and bottom ones, so both directions are covered.
TEST(FloatingWindow, EachResizeHandleMovesOnlyItsOwnEdges) {
  struct Case {
    ResizeEdge edge;
    // Which edge the handle holds on each axis: -1 for left or top, 1 for right or bottom, 0 for
    // an axis that must stay as it is.
    int dx, dy;
  };
  const Case cases[] = {{ResizeEdge::left, -1, 0},        {ResizeEdge::right, 1, 0},      {ResizeEdge::bottom, 0, 1},
                        {ResizeEdge::bottom_left, -1, 1}, {ResizeEdge::bottom_right, 1, 1}, {ResizeEdge::top, 0, -1},
                        {ResizeEdge::top_left, -1, -1},   {ResizeEdge::top_right, 1, -1}};
  const Vec2 by{-20, -20};
  for (const Case& c : cases) {
    SCOPED_TRACE(hits::edge_name(c.edge));
    // A fresh window for each handle, so that no case starts from the result of another.
    DockHarness d(one_window());
    d.frame();
    const auto handle = d.region(Hit::on(Hit::Kind::resize, "c", c.edge));
    ASSERT_TRUE(handle);
    // Starts as the window's own corners. For `top_right` the drag gives min.y 80 and max.x 380,
    // hence the rectangle 100, 80, 280, 220.
    Rect want{{100, 100}, {400, 300}};
    if (c.dx < 0) want.min.x += by.x;
    if (c.dx > 0) want.max.x += by.x;
    if (c.dy < 0) want.min.y += by.y;
    if (c.dy > 0) want.max.y += by.y;
    EXPECT_EQ(last_move(d.drag(middle(*handle), by)), (Bounds{want.min.x, want.min.y, want.width(), want.height()}));
  }
}

TEST(FloatingWindow, AResizeFollowsThePointerFarFromTheWindow) {
  DockHarness d(one_window());
  d.frame();
  const auto left = d.region(Hit::on(Hit::Kind::resize, "c", ResizeEdge::left));
  ASSERT_TRUE(left);
  const Vec2 p = middle(*left);
  d.frame({move_to(p)});
  d.frame({press(p)});
  d.frame({move_to({p.x + 100, p.y})});
  // The right edge stays at 400, so what the left edge moves is taken from the width: 300 - 100 =
  // 200.
  ASSERT_EQ(last_move(d.last.actions), (Bounds{200, 100, 200, 200}));
  // Far past the right edge the left edge stops at the narrowest frame, 40 points.
  d.frame({move_to({p.x + 500, p.y})});
  // The pointer asks for a left edge at 600, beyond the fixed right edge at 400; 400 - 40 = 360 is
  // as far as it goes.
  EXPECT_EQ(last_move(d.last.actions), (Bounds{360, 100, 40, 200}));
}

TEST(FloatingWindow, ADoubleClickOnTheTitleMinimisesAndRestores) {
  DockHarness d(one_window());
  d.frame();
  const Vec2 p = middle(*d.region(Hit::on(Hit::Kind::title, "c")));
  const std::vector<Action> actions = double_click(d, p);
  ASSERT_TRUE(has(actions, Action{Action::SetMinimized{"c", true}}));
  // `double_click` only collects, so the layout is brought up to date here; without it the next
  // frame would draw the window still open.
  for (const Action& a : actions) ASSERT_TRUE(d.layout.apply(a));
  ASSERT_TRUE(d.layout.floating[0].minimized);
  d.frame();
  // Collapsed to the title bar, its handle band and the tab strip.
  EXPECT_EQ(d.region(Hit::on(Hit::Kind::resize, "c", ResizeEdge::bottom_right))->max.y, 100.0f + 14 + 4 + 26);
  // Past the toolkit's double-click time, so the next press starts a new count.
  for (int i = 0; i < 40; ++i) d.frame();
  // The same point still hits the title bar, since collapsing moves only the bottom edge.
  const std::vector<Action> again = double_click(d, p);
  ASSERT_TRUE(has(again, Action{Action::SetMinimized{"c", false}}));
  for (const Action& a : again) ASSERT_TRUE(d.layout.apply(a));
  d.frame();
  // Restored at the size it had.
  EXPECT_EQ(d.region(Hit::on(Hit::Kind::resize, "c", ResizeEdge::bottom_right))->max.y, 300.0f);
}

TEST(FloatingWindow, RightToLeftItsTabsStartAtTheWindowsRightEdge) {
  DockHarness d(one_window());
  d.style.right_to_left = true;
  d.frame();
  d.frame();
  const auto c = d.region(Hit::on(Hit::Kind::tab, "c")), dd = d.region(Hit::on(Hit::Kind::tab, "d"));
  ASSERT_TRUE(c && dd);
  EXPECT_EQ(c->max.x, 400.0f);
  // The second tab lies to the left of the first; one point of overlap is tolerated where they
  // meet.
  EXPECT_LT(dd->max.x, c->min.x + 1);
  EXPECT_GE(dd->min.x, 100.0f);
  // The window itself stays where the layout puts it, its close button at the left.
  const auto title = d.region(Hit::on(Hit::Kind::title, "c")), close = d.region(Hit::on(Hit::Kind::close, "c"));
  ASSERT_TRUE(title && close);
  EXPECT_EQ(title->max.x, 400.0f);
  EXPECT_GT(close->min.x, 100.0f);
  EXPECT_LE(close->max.x, title->min.x);
}

TEST(FloatingWindow, TheCloseButtonClosesTheWindow) {
  DockHarness d(one_window());
  d.frame();
  const auto close = d.region(Hit::on(Hit::Kind::close, "c"));
  ASSERT_TRUE(close);
  // Compares the full list: the click yields the close and nothing else, no move or tab change
  // beside it.
  EXPECT_EQ(d.click(middle(*close)), std::vector<Action>{Action{Action::CloseWindow{"c"}}});
}

TEST(FloatingWindow, AWindowOfFixedPanelsStillMinimisesButNeitherMovesNorCloses) {
  DockHarness d(one_window());
  // Both panels lose every permission, so neither of them can grant the window anything.
  for (const char* p : {"c", "d"}) d.content.permissions_of[p] = Permissions{false, false, false, false, false};
  d.frame();
  d.frame();
  EXPECT_FALSE(d.region(Hit::on(Hit::Kind::close, "c")));
  EXPECT_FALSE(d.region(Hit::on(Hit::Kind::resize, "c", ResizeEdge::bottom_right)));
  const auto title = d.region(Hit::on(Hit::Kind::title, "c"));
  ASSERT_TRUE(title);
  EXPECT_FALSE(last_move(d.drag(middle(*title), {50, 30})));
  d.frame();
  // The refused drag left the title bar where it was, so the point found before it still serves.
  EXPECT_TRUE(has(double_click(d, middle(*title)), Action{Action::SetMinimized{"c", true}}));
}

TEST(FloatingWindow, APressRaisesAWindowAboveTheOthersAndTheOrderHolds) {
  DockHarness d(layout_json(window_json("7", tabs_json(R"("c")"), {100, 100, 300, 200}) + ", " +
                            window_json("8", tabs_json(R"("e")"), {200, 150, 300, 200})));
  d.frame();
  // New windows stack in layout order.
  ASSERT_LT(stacking(d, "c"), stacking(d, "e"));
  (void)d.click({150, 250});
  // The click at 150, 250 lies in the first window only, as the second starts at x = 200. These
  // frames carry no input: the raised window has to stay on top although the layout still lists it
  // first.
  d.frame();
  d.frame();
  EXPECT_GT(stacking(d, "c"), stacking(d, "e"));
  // The host's raise request puts a window on top as well.
  d.area.raise = PanelId("e");
  d.frame();
  // The request stands for a single frame; the order it made must outlast it.
  d.area.raise.reset();
  d.frame();
  EXPECT_GT(stacking(d, "e"), stacking(d, "c"));
}

// A window's toolkit id comes from its first panel, so a new first tab gives it a new id. It must
// inherit the old one's place and not be stacked as a window that has just appeared.
TEST(FloatingWindow, ReorderingAWindowsTabsKeepsItsPlaceInTheStack) {
  DockHarness d(layout_json(window_json("7", tabs_json(R"("c", "d")"), {100, 100, 300, 200}) + ", " +
                            window_json("8", tabs_json(R"("e")"), {200, 150, 300, 200})));
  d.frame();
  ASSERT_LT(stacking(d, "c"), stacking(d, "e"));
  // The window is now named by d, a name the toolkit has never seen.
  std::get<Tabs>(d.layout.floating[0].root.kind).panels = {"d", "c"};
  d.frame();
  d.frame();
  EXPECT_LT(stacking(d, "d"), stacking(d, "e"));
  // The old name must be gone from the hit regions, or one window would answer to two.
  EXPECT_EQ(d.region(Hit::on(Hit::Kind::title, "c")), std::nullopt);
  EXPECT_TRUE(d.region(Hit::on(Hit::Kind::title, "d")));
}

TEST(FloatingWindow, APressOnAWindowNeverReachesTheTabsBeneathIt) {
  // Without the window, a click on tab b activates it.
  DockHarness open(layout_json(""));
  open.frame();
  // Taken where nothing covers the tab. The main tree is the same in both harnesses, so the point
  // lies over b in the second one too, there beneath the window.
  const Vec2 b = middle(*open.region(Hit::on(Hit::Kind::tab, "b")));
  ASSERT_TRUE(has(open.click(b), Action{Action::Activate{"b"}}));

  DockHarness d(one_window({0, 0, 400, 300}));
  d.frame();
  const auto actions = d.click(b);
  EXPECT_FALSE(has(actions, Action{Action::Activate{"b"}}));
  // Focus is checked apart from the action, since a press could reach the panel by either way.
  EXPECT_NE(d.last.focused, std::optional(PanelId("b")));
}

TEST(FloatingWindow, ShrinkingTheMainWindowKeepsEveryWindowOnIt) {
  DockHarness d(one_window({500, 350, 300, 200}));
  // The window spans 500 to 800 by 350 to 550. The first size holds it as stored, the second
  // forces it to shift, the third is just its own 300 by 200, and the fourth is smaller, so it has
  // to shrink as well.
  for (const auto& [w, h] : {std::pair{800.0f, 600.0f}, {600.0f, 400.0f}, {300.0f, 200.0f}, {150.0f, 100.0f}}) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    d.rect = {{0, 0}, {w, h}};
    d.frame();
    d.frame();
    const auto title = d.region(Hit::on(Hit::Kind::title, "c"));
    ASSERT_TRUE(title);
    EXPECT_GE(title->min.x, 0.0f);
    EXPECT_GE(title->min.y, 0.0f);
    EXPECT_LE(title->max.x, w);
    EXPECT_LE(title->max.y, h);
    // The title bar and this corner together stand for the window's extent: one shows that its top
    // is reachable, the other that its far edges are on screen.
    const auto corner = d.region(Hit::on(Hit::Kind::resize, "c", ResizeEdge::bottom_right));
    ASSERT_TRUE(corner);
    EXPECT_LE(corner->max.x, w);
    EXPECT_LE(corner->max.y, h);
  }
}

TEST(FloatingWindow, OnlyTheWindowBeingMovedOverATargetTurnsTranslucent) {
  DockHarness d(one_window());
  // Separate from the harness's renderer: only the harness's memory is used, and the shared area
  // id makes this one read the keys written below.
  render::Renderer r;
  r.area = k_area;
  Memory& m = d.h.tk.memory();
  const auto set = [&](std::string_view panel, GroupDrag::Kind kind, bool lit) {
    // Writes the state a real drag would leave, without pointer input. No frame runs between this
    // and the reads.
    m.set_temporary(dock_key(k_area, keys::group_drag), GroupDrag{PanelId(panel), {PanelId(panel)}, {}, {}, {}, kind});
    m.set_temporary(dock_key(k_area, keys::group_drag_highlighted), lit);
  };
  set("c", GroupDrag::Kind::window_move, true);
  EXPECT_EQ(r.drag_opacity(d.h.tk, "c"), 0.75f);
  // The highlight is on, but another window is the one being dragged.
  EXPECT_EQ(r.drag_opacity(d.h.tk, "e"), 1.0f);
  set("c", GroupDrag::Kind::window_move, false);
  EXPECT_EQ(r.drag_opacity(d.h.tk, "c"), 1.0f);
  set("c", GroupDrag::Kind::group_move, true);
  // Dragging a group out of the window is not moving the window, so it stays opaque even over a
  // target.
  EXPECT_EQ(r.drag_opacity(d.h.tk, "c"), 1.0f);
}

TEST(FloatingWindow, AWindowUnderTheDragBlocksDropsBeneathIt) {
  render::Renderer r;
  // Listed from back to front: the window of e overlaps the one of c and is the upper. Each entry
  // has the panels, the whole frame, and the frame without its 18 points of chrome, such as 100 to
  // 118.
  r.frame.window_hits = {{{"c", "d"}, {{100, 100}, {400, 300}}, {{100, 118}, {400, 300}}},
                         {{"e"}, {{200, 150}, {500, 350}}, {{200, 168}, {500, 350}}}};
  targets::DropTarget t;
  t.anchor = "c";
  t.tabs = {{"c", {{100, 118}, {150, 144}}}, {"d", {{150, 118}, {200, 144}}}};
  t.rect = {{100, 118}, {400, 300}};
  // Only the window of c has a target, so a point over the window of e has none of its own to use.
  r.targets.push_back(t);
  constexpr float k_inf = std::numeric_limits<float>::infinity();
  // The refusal expected over a window that offers no target. Its rectangle has min at plus and
  // max at minus infinity, so it contains no point.
  const targets::DropProposal blocked{"x", Placement{Placement::Tab{}}, {{k_inf, k_inf}, {-k_inf, -k_inf}}, std::nullopt,
                                      true};
  struct Case {
    const char* name;
    std::vector<PanelId> dragged;
    bool window_move;
    Vec2 p;
    // Whether a window lies under the pointer, leaving out the one being moved. Over a window with
    // no proposal, its own target is left to decide.
    bool over;
    std::optional<targets::DropProposal> proposal;
  };
  // At 300, 200 both windows lie under the pointer. Dragging x is blocked by the upper one, though
  // the target of c covers the point too; moving the upper window itself looks past it, and that
  // target applies. At 150, 105 the pointer is above 118, on the title bar and outside the target.
  const std::vector<Case> cases = {
      {"no window there", {"x"}, false, {50, 50}, false, std::nullopt},
      {"the window's own target applies", {"x"}, false, {150, 250}, true, std::nullopt},
      {"its title bar swallows the drop", {"x"}, false, {150, 105}, true, blocked},
      {"the upper window wins, without a target", {"x"}, false, {300, 200}, true, blocked},
      {"the moved window is looked through", {"e"}, true, {300, 200}, true, std::nullopt},
      {"the edge included", {"x"}, false, {100, 100}, true, blocked},
      {"nothing dragged proposes nothing", {}, false, {150, 105}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const render::WindowBlock got = r.window_block(c.dragged, c.window_move, c.p);
    EXPECT_EQ(got.over_window, c.over);
    EXPECT_EQ(got.proposal, c.proposal);
  }
}

}  // namespace
}  // namespace vt::ui::docking
