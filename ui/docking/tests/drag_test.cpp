// Dragging tabs, groups, columns and windows, headless: where a release lands (strips, zones, new
// docks, the top edge, out of the window), what refuses or cancels a drop, and what the previews
// paint, recorded through the real painter.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "ui/docking/hits.h"
#include "ui/docking/json.h"
#include "ui/docking/render/renderer.h"
#include "ui/docking/tests/layouts.h"
#include "ui/ids.h"
#include "ui/memory.h"
#include "ui/tests/dock_harness.h"

namespace vt::ui::docking {
namespace {

using namespace vt::ui::testing;
using hits::Hit;

// The tests look up the drag record in the toolkit's temporary memory under a key made from this
// id. It has to be the id the harness shows its dock area with: under another id the lookup finds
// nothing, and the checks that a drag has ended would hold whatever happened.
constexpr WidgetId k_area = 0xD0C;

// `panels` is pasted in as the inside of a JSON array, so the caller writes the quotes and commas:
// R"("a", "x")" gives {"Tabs": {"panels": ["a", "x"], "active": 0}}. The doubled braces are fmt's
// way to print single ones.
std::string tabs_json(std::string_view panels, int active = 0) {
  return fmt::format(R"({{"Tabs": {{"panels": [{}], "active": {}}}}})", panels, active);
}
// The even ratio is only a filler in expected layouts: same_arrangement passes over split sizes,
// so a wanted tree need not predict the size a drop gives the new pane.
std::string hsplit_json(const std::string& a, const std::string& b) {
  return fmt::format(R"({{"Split": {{"axis": "Horizontal", "size": {{"Ratio": 0.5}}, "first": {}, "second": {}}}}})", a, b);
}
// `first` is the upper pane, so a panel dropped at the top edge is expected as the first child.
std::string vsplit_json(const std::string& a, const std::string& b) {
  return fmt::format(R"({{"Split": {{"axis": "Vertical", "size": {{"Ratio": 0.5}}, "first": {}, "second": {}}}}})", a, b);
}
// `floating` is the inside of the window list: several window objects joined by commas, or nothing
// for an empty list.
std::string layout_json(const std::string& root, std::string_view floating = "") {
  return fmt::format(R"({{"root": {}, "floating": [{}]}})", root, floating);
}
// A dock with one column holding one group, its first panel shown. Width 200 matters where the
// text is a starting layout; in an expected layout it is not compared, since same_arrangement
// ignores column widths.
std::string dock_json(std::string_view side, std::string_view panels) {
  return fmt::format(R"({{"Dock": {{"side": "{}", "columns": [{{"groups": [{{"panels": [{}], "active": 0}}], "width": 200, "iconic": false, "iconic_width": null}}]}}}})",
                     side, panels);
}
Layout read(const std::string& json) { return read_layout(json).value(); }

/// [a, x] beside [b].
const std::string k_pair = layout_json(hsplit_json(tabs_json(R"("a", "x")"), tabs_json(R"("b")")));

/// Presses at `from`, moves to `to` over two frames and releases there; every frame's actions.
std::vector<Action> drag_to(DockHarness& d, Vec2 from, Vec2 to, std::vector<InputEvent> before_release = {},
                            const std::function<void()>& meanwhile = [] {}) {
  std::vector<Action> out;
  // The stop halfway gives the drag a frame of movement before it arrives, so the frame that
  // reaches `to` already has a drag under way.
  const Vec2 half{(from.x + to.x) / 2, (from.y + to.y) / 2};
  std::vector<std::vector<InputEvent>> frames{{move_to(from)}, {press(from)}, {move_to(half)}, {move_to(to)}};
  // This becomes frame 4, between the arrival at `to` and the release. Without events it is still
  // run, as an idle frame in which the pointer rests on the target.
  frames.push_back(std::move(before_release));
  frames.push_back({release(to)});
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // Runs after frame 3 has shown the pointer at `to` and before frame 4 is drawn, so a change
    // made here meets a drag in progress and the renderer has one frame to notice it before the
    // release in frame 5.
    if (i == 4) meanwhile();
    d.frame(std::move(frames[i]));
    // Actions are gathered frame by frame because `last` describes the latest frame. They are only
    // collected here: this function does not call apply(), so the caller decides when the layout
    // changes.
    out.insert(out.end(), d.last.actions.begin(), d.last.actions.end());
  }
  return out;
}

// Where something was drawn in the last frame, so a frame must have run first. A region that is
// not there is reported as a failure and answered with an empty rectangle; ASSERT_TRUE cannot be
// used, because it returns without a value and this function has to return one.
Rect region(DockHarness& d, Hit hit) {
  const auto r = d.region(hit);
  EXPECT_TRUE(r);
  return r.value_or(Rect{});
}

TEST(TabDrag, AReleaseDoesWhatTheProposalUnderThePointerSays) {
  struct Case {
    const char* name;
    std::function<Vec2(DockHarness&)> to;
    std::optional<std::string> after;  // none: nothing changes
  };
  // Measured from b's tab as drawn instead of a fixed x, since the tab's width depends on its
  // label. 30 points past the right edge, at the tab's own height, is still the strip but no
  // longer a tab, so the drop appends.
  const auto strip_past_b = [](DockHarness& d) {
    const Rect t = region(d, Hit::on(Hit::Kind::tab, "b"));
    return Vec2{t.max.x + 30, middle(t).y};
  };
  // The points assume an area of 800 by 600 whose halves meet near x 400. So x 420 is just inside
  // b's left side, 3 and 797 lie 3 points from the area's sides, and y 1 touches its top. Where a
  // joins b, `active` is 1 because the dropped tab becomes the shown one, and same_arrangement
  // does compare the active tab.
  const std::vector<Case> cases = {
      {"onto b's strip past its last tab", strip_past_b,
       layout_json(hsplit_json(tabs_json(R"("x")"), tabs_json(R"("b", "a")", 1)))},
      {"a zone beside b", [](DockHarness&) { return Vec2{420, 300}; },
       layout_json(hsplit_json(tabs_json(R"("x")"), hsplit_json(tabs_json(R"("a")"), tabs_json(R"("b")"))))},
      {"a new dock at the left edge", [](DockHarness&) { return Vec2{3, 300}; },
       layout_json(hsplit_json(dock_json("Start", R"("a")"), hsplit_json(tabs_json(R"("x")"), tabs_json(R"("b")"))))},
      {"a new dock at the right edge", [](DockHarness&) { return Vec2{797, 300}; },
       layout_json(hsplit_json(hsplit_json(tabs_json(R"("x")"), tabs_json(R"("b")")), dock_json("End", R"("a")")))},
      {"the top edge", [](DockHarness&) { return Vec2{600, 1}; },
       layout_json(vsplit_json(tabs_json(R"("a")"), hsplit_json(tabs_json(R"("x")"), tabs_json(R"("b")"))))},
      {"back onto its own place in its strip",
       [](DockHarness& d) {
         const Rect t = region(d, Hit::on(Hit::Kind::tab, "a"));
         return Vec2{t.min.x + 6, middle(t).y};
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each case, so neither the layout nor a remembered drag passes from one
    // case to the next.
    DockHarness d(k_pair);
    // The first frame only draws; it is what makes the tab regions available to region() and to
    // c.to below.
    d.frame();
    const Rect tab = region(d, Hit::on(Hit::Kind::tab, "a"));
    const Vec2 from{tab.min.x + 4, middle(tab).y};
    // A copy, because apply() changes d.layout in place and the case that changes nothing is
    // compared with the start.
    const Layout before = d.layout;
    (void)drag_to(d, from, c.to(d));
    d.apply();
    const Layout want = c.after ? read(*c.after) : before;
    EXPECT_TRUE(same_arrangement(d.layout, want)) << kit::dump(d.layout) << "\nwanted\n" << kit::dump(want);
    // The record must be gone after the release. One left behind would let the next frame go on
    // with a drag whose button is already up.
    EXPECT_FALSE(d.h.tk.memory().temporary<Drag>(dock_key(k_area, keys::drag))) << "the drag is over";
  }
}

TEST(TabDrag, OutsideTheWindowItFloatsWithItsTitleBarUnderThePointer) {
  DockHarness d(k_pair);
  d.frame();
  const Rect tab = region(d, Hit::on(Hit::Kind::tab, "a"));
  const Vec2 from{tab.min.x + 10, middle(tab).y};
  // x 900 is 100 points beyond the right edge of the 800-wide window, at a height inside it, so
  // only the horizontal position makes this an outside release.
  const auto actions = drag_to(d, from, {900, 300});
  // The list covers all six frames of the drag, so this also says that the frames before the
  // release reported nothing. It is an ASSERT because the next line indexes the list.
  ASSERT_EQ(actions.size(), 1u);
  const auto* f = std::get_if<Action::Float>(&actions[0].kind);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->panel, "a");
  // Clamped into the screen; the drag began below the strip, so the grab sits at the strip's bottom.
  EXPECT_LE(f->rect.x + f->rect.width, 800.0f);
  // The title bar is header_height high and its bottom is held at the pointer's height, so the
  // window's top lies that much above y 300.
  EXPECT_EQ(f->rect.y, 300.0f - d.style.header_height);
  EXPECT_LE(f->rect.height, 320.0f) << "no measurement above 320";
  d.apply();
  ASSERT_EQ(d.layout.floating.size(), 1u);
  EXPECT_TRUE(d.layout.floating[0].contains("a"));
}

// Each case ends in a release that must not alter the tree, for a different reason: too short a
// movement, permissions that refuse every outcome, or a locked surface.
TEST(TabDrag, ClicksRefusalsAndALockedSurfaceChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(DockHarness&)> setup;
    // An offset from the press point, not a position, since the tab's place is known only after
    // the first frame.
    Vec2 by;
  };
  // From a tab near the top left corner, {500, 287} lands inside b's pane, {500, 0} stays at the
  // height of the strips and reaches b's, and {0, 700} leaves the 600-high window at the bottom,
  // where an unlocked panel would float. {1, 1} is a distance of about 1.41, under the limit of 2.
  const std::vector<Case> cases = {
      {"a release under 2 points from the start is a click", [](DockHarness&) {}, {1, 1}},
      {"b takes no tabs and no splits, a may not float",
       [](DockHarness& d) {
         // The flags are given by position. The fourth lets a panel's group take tabs and the
         // fifth lets it be split; for a, the second flag is the one that lets it float.
         // Reordering the members of Permissions would silently change what this case refuses.
         d.content.permissions_of["b"] = {true, true, true, false, false};
         d.content.permissions_of["a"] = {true, false, true, true, true};
       },
       {500, 287}},
      {"a locked surface", [](DockHarness& d) { d.area.locked = true; }, {500, 0}},
      {"a locked surface, out of the window", [](DockHarness& d) { d.area.locked = true; }, {0, 700}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockHarness d(k_pair);
    // Before the first frame, so that the permissions or the lock hold from the first drawing on.
    c.setup(d);
    d.frame();
    const Rect tab = region(d, Hit::on(Hit::Kind::tab, "a"));
    const Vec2 from{tab.min.x + 4, middle(tab).y};
    const Layout before = d.layout;
    const auto actions = drag_to(d, from, {from.x + c.by.x, from.y + c.by.y});
    // Pressing a tab may report Activate, which is no move. Since a is already the shown tab of
    // its group, applying it leaves even the active index as it was.
    for (const Action& a : actions) EXPECT_TRUE(std::holds_alternative<Action::Activate>(a.kind));
    d.apply();
    EXPECT_TRUE(same_arrangement(d.layout, before)) << kit::dump(d.layout);
  }
}

TEST(TabDrag, AReleaseUnderTwoPointsFromWhereTheDragBeganIsAClick) {
  // The values sit on either side of the limit. 2.0 itself counts as a drag, so the comparison is
  // strict, and 600 + 2 is exact in a float, so rounding cannot push that case below the limit.
  for (const float dx : {1.9f, 2.0f}) {
    SCOPED_TRACE(dx);
    DockHarness d(k_pair);
    d.frame();
    const Rect tab = region(d, Hit::on(Hit::Kind::tab, "a"));
    // The pointer jumps from the tab to b in one step, without drag_to's halfway stop, because the
    // drag begins at the first place the pointer moves to after the press. The distance is
    // measured from there and not from the press, which lies hundreds of points away.
    const Vec2 from{tab.min.x + 4, middle(tab).y}, over_b{600, 300};
    // The drag begins at b's centre, where the tab would join b's group.
    for (auto events : {std::vector<InputEvent>{move_to(from)}, {press(from)}, {move_to(over_b)}, {move_to({over_b.x + dx, over_b.y})},
                        {release({over_b.x + dx, over_b.y})}})
      d.frame(std::move(events));
    d.apply();
    // Both panels having the same place means they share a tab group. This must be true for 2.0,
    // where the drop joins a to b, and false for 1.9.
    EXPECT_EQ(d.layout.place("a") == d.layout.place("b"), dx >= 2.0f) << kit::dump(d.layout);
  }
}

TEST(TabDrag, EscapeFocusLossAndALayoutChangedUnderTheDragCancelIt) {
  struct Case {
    const char* name;
    std::vector<InputEvent> events;
    std::function<void(DockHarness&)> meanwhile;
  };
  // The cancel arrives in three ways: as an input event in the frame before the release, as a
  // changed fact about the window, and as an edit made straight on the layout, past the dragging
  // code.
  const std::vector<Case> cases = {
      {"Escape", {key("Escape")}, [](DockHarness&) {}},
      {"the window lost the focus", {}, [](DockHarness& d) { d.h.facts.focused = false; }},
      {"someone else closed a panel", {}, [](DockHarness& d) { (void)d.layout.apply(Action::Close{"x"}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockHarness d(k_pair);
    d.frame();
    const Rect tab = region(d, Hit::on(Hit::Kind::tab, "a"));
    // Not const, because it is taken again once `meanwhile` has run. Closing x is a change of its
    // own that has to survive; only the drop must be absent.
    Layout before = d.layout;
    // {420, 300} is the zone beside b that splits b's pane in an ordinary drag, so an unchanged
    // layout here comes from the cancel and not from a place that takes no drop.
    const auto actions = drag_to(d, {tab.min.x + 4, middle(tab).y}, {420, 300}, c.events, [&] {
      c.meanwhile(d);
      before = d.layout;
    });
    // Checked after the release frame, so it shows that neither the cancel nor the button going up
    // left a record behind.
    EXPECT_FALSE(d.h.tk.memory().temporary<Drag>(dock_key(k_area, keys::drag)));
    for (const Action& a : actions) EXPECT_FALSE(std::holds_alternative<Action::Move>(a.kind)) << "no drop";
    d.apply();
    EXPECT_TRUE(same_arrangement(d.layout, before));
  }
}

// [SECTION] Groups, columns and windows

TEST(GroupDrag, GroupsColumnsAndWindowsMoveAsOneUnit) {
  struct Case {
    const char* name;
    std::string layout;
    Hit handle;
    Vec2 to;
    std::string after;
  };
  // Window 7 shows c and covers x 300 to 600 and y 200 to 400. Its title is found through its
  // shown panel c.
  const std::string window = R"({"id": 7, "root": )" + tabs_json(R"("c", "d")") + R"(, "rect": [300, 200, 300, 200], "minimized": false})";
  // Each wanted layout also shows what becomes of the place left behind. Moving [a, x] below b
  // empties the left half, so the horizontal split goes and only the new vertical one remains; a
  // column moved across takes its old dock with it; and the window that docks is gone from the
  // floating list.
  const std::vector<Case> cases = {
      {"a group below another", k_pair, Hit::on(Hit::Kind::drag_bar, "a"), {600, 560},
       layout_json(vsplit_json(tabs_json(R"("b")"), tabs_json(R"("a", "x")")))},
      {"a group to a new dock", k_pair, Hit::on(Hit::Kind::drag_bar, "a"), {797, 300},
       layout_json(hsplit_json(tabs_json(R"("b")"), dock_json("End", R"("a", "x")")))},
      {"a column to the other side",
       layout_json(hsplit_json(dock_json("Start", R"("p")"), tabs_json(R"("a")"))), Hit::on(Hit::Kind::column_bar, "p"),
       {797, 300}, layout_json(hsplit_json(tabs_json(R"("a")"), dock_json("End", R"("p")")))},
      {"a window into a new dock", layout_json(tabs_json(R"("a")"), window), Hit::on(Hit::Kind::title, "c"), {3, 300},
       layout_json(hsplit_json(dock_json("Start", R"("c", "d")"), tabs_json(R"("a")")))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockHarness d(c.layout);
    d.frame();
    // The middle of a bar or title is well away from neighbouring handles, so the press picks up
    // the whole unit and not a single tab.
    const Rect h = region(d, c.handle);
    (void)drag_to(d, middle(h), c.to);
    d.apply();
    const Layout want = read(c.after);
    EXPECT_TRUE(same_arrangement(d.layout, want)) << kit::dump(d.layout) << "\nwanted\n" << kit::dump(want);
    // Units are remembered under a key of their own, apart from the record of a single dragged
    // tab, so this is a different lookup from the one in the tab tests.
    EXPECT_FALSE(d.h.tk.memory().temporary<GroupDrag>(dock_key(k_area, keys::group_drag)));
  }
}

TEST(GroupDrag, AGroupDroppedOntoItselfIsUnchangedAndEscapeCancels) {
  // [a, x] takes the left half; b and c share the right one.
  const std::string three = layout_json(hsplit_json(tabs_json(R"("a", "x")"), hsplit_json(tabs_json(R"("b")"), tabs_json(R"("c")"))));
  {
    DockHarness d(three);
    d.frame();
    const Rect bar = region(d, Hit::on(Hit::Kind::drag_bar, "a"));
    const Layout before = d.layout;
    (void)drag_to(d, middle(bar), {middle(bar).x - 40, 300});
    d.apply();
    EXPECT_TRUE(same_arrangement(d.layout, before)) << "onto its own rectangle: unchanged";
  }
  {
    DockHarness d(three);
    d.frame();
    const Rect bar = region(d, Hit::on(Hit::Kind::drag_bar, "a"));
    const Layout before = d.layout;
    (void)drag_to(d, middle(bar), {797, 300}, {key("Escape")});
    d.apply();
    EXPECT_TRUE(same_arrangement(d.layout, before)) << "cancelled";
    EXPECT_FALSE(d.h.tk.memory().temporary<GroupDrag>(dock_key(k_area, keys::group_drag)));
  }
  {
    // Released out of the window the group floats.
    DockHarness d(three);
    d.frame();
    const Rect bar = region(d, Hit::on(Hit::Kind::drag_bar, "a"));
    (void)drag_to(d, middle(bar), {500, 700});
    d.apply();
    ASSERT_EQ(d.layout.floating.size(), 1u);
    // The window holds the whole group in its old order, not just the panel the bar was found by.
    EXPECT_EQ(d.layout.floating[0].panels(), (std::vector<std::string_view>{"a", "x"}));
  }
}

TEST(WindowDrag, AWindowLetGoDocksWhereItsProposalSaysElseStaysWhereItWasMoved) {
  struct Case {
    const char* name;
    std::string root;
    std::function<Vec2(DockHarness&)> to;
    /// The layout after the drop; none: the window stays floating, moved to the pointer.
    std::optional<std::string> after;
    // Held only in the release event; the frames before it carry no modifier.
    Modifiers held{};
    bool allow_native = true;
  };
  const std::string window = R"({"id": 7, "root": )" + tabs_json(R"("c", "d")") + R"(, "rect": [300, 200, 300, 200], "minimized": false})";
  // Window 8 covers x 20 to 270 and y 330 to 530, so the point {145, 450} used below falls inside
  // its group, clear of its edges.
  const std::string other = R"({"id": 8, "root": )" + tabs_json(R"("e")") + R"(, "rect": [20, 330, 250, 200], "minimized": false})";
  const std::string pair = hsplit_json(tabs_json(R"("a", "x")"), tabs_json(R"("b")"));
  const std::string docked = hsplit_json(tabs_json(R"("a")"), dock_json("End", R"("p")"));
  // Wraps a fixed point as a function of the harness, so that fixed and measured targets share one
  // field. The point is captured by value because the lambda outlives the call.
  const auto at = [](Vec2 p) { return [p](DockHarness&) { return p; }; };
  const auto strip_past_b = [](DockHarness& d) {
    const Rect t = region(d, Hit::on(Hit::Kind::tab, "b"));
    return Vec2{t.max.x + 30, middle(t).y};
  };
  // One point inside the left side of p's tab, which marks the inner edge of a dock at the right.
  // The new column therefore goes on the side towards the main tree.
  const auto column_edge = [](DockHarness& d) { return Vec2{region(d, Hit::on(Hit::Kind::tab, "p")).min.x + 1, 300}; };
  const std::vector<Case> cases = {
      {"onto b's strip past its last tab", pair, strip_past_b,
       layout_json(hsplit_json(tabs_json(R"("a", "x")"), tabs_json(R"("b", "c", "d")", 1)), other)},
      {"the top edge", pair, at({600, 1}), layout_json(vsplit_json(tabs_json(R"("c", "d")"), pair), other)},
      // Columns run from the outer edge in; the window's width becomes the column's.
      {"a dock column's inner edge", docked, column_edge,
       layout_json(hsplit_json(tabs_json(R"("a")"),
                               R"({"Dock": {"side": "End", "columns": [{"groups": [{"panels": ["p"], "active": 0}], "width": 200, "iconic": false, "iconic_width": null}, {"groups": [{"panels": ["c", "d"], "active": 0}], "width": 300, "iconic": false, "iconic_width": null}]}})"),
                   other)},
      {"into the other window's group", pair, at({145, 450}),
       layout_json(pair, R"({"id": 8, "root": )" + tabs_json(R"("e", "c", "d")", 1) + R"(, "rect": [20, 330, 250, 200], "minimized": false})")},
      // A whole window takes no split or centre drop on the main tree's groups.
      {"a zone of a docked group", pair, at({700, 300}), std::nullopt},
      {"a new dock, Ctrl held", pair, at({3, 300}), std::nullopt, Modifiers{.ctrl = true}},
      {"a new dock, desktop windows off", pair, at({3, 300}), std::nullopt, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockHarness d(layout_json(c.root, window + ", " + other));
    d.style.allow_native = c.allow_native;
    d.frame();
    const Vec2 from = middle(region(d, Hit::on(Hit::Kind::title, "c")));
    // Worked out before the drag starts, while the regions still show the undisturbed layout; the
    // window moves in the frames that follow.
    const Vec2 to = c.to(d);
    const Layout before = d.layout;
    std::vector<std::vector<InputEvent>> frames{{move_to(from)}, {press(from)}, {move_to({(from.x + to.x) / 2, (from.y + to.y) / 2})},
                                                {move_to(to)}, {event::PointerButton{to, 0, false, c.held}}};
    // Unlike drag_to, this applies the actions after every frame. A dragged window follows the
    // pointer through the layout itself, so each frame has to start from the position the last one
    // gave it.
    for (auto& events : frames) {
      d.frame(std::move(events));
      d.apply();
    }
    // `before` has the window at its starting rectangle, yet still matches after a move, because
    // same_arrangement ignores window rectangles. The position is checked separately below.
    const Layout want = c.after ? read(*c.after) : before;
    EXPECT_TRUE(same_arrangement(d.layout, want)) << kit::dump(d.layout) << "\nwanted\n" << kit::dump(want);
    EXPECT_FALSE(d.h.tk.memory().temporary<GroupDrag>(dock_key(k_area, keys::group_drag))) << "the drag is over";
    if (c.after) {
      EXPECT_FALSE(d.last.window_dropped) << "docked, not let go as a window";
      continue;
    }
    // Left floating where the move put it, kept on the main window, and the host hears where it
    // was let go.
    EXPECT_EQ(d.last.window_dropped, std::optional(std::pair(PanelId("c"), to)));
    // Keeps front() below from reading an empty list or the wrong window when an earlier
    // expectation has failed; ends this case only.
    if (d.layout.floating.size() != 2) continue;
    const Floating& moved = d.layout.floating.front();
    // The window moves by the pointer's travel and is then kept inside 800 by 600. With the
    // title's middle at x 450, a release at 3 gives 300 + 3 - 450 = -147, held at 0, and one at
    // 700 gives 550, held at 800 - 300 = 500.
    EXPECT_FLOAT_EQ(moved.rect.x, std::clamp(300 + to.x - from.x, 0.0f, 800.0f - 300));
    EXPECT_FLOAT_EQ(moved.rect.y, std::clamp(200 + to.y - from.y, 0.0f, 600.0f - 200));
  }
}

// [SECTION] Proposals on their own

struct Frame {
  FakeContent content;
  DockStyle style;
  Layout layout;
  render::Renderer r;
  // The renderer gets pointers to this object's own members, so a Frame must stay where it was
  // built: a copied or moved one would still point into the old object. Assigning a new value to
  // `layout` keeps the pointers good.
  explicit Frame(const std::string& json) : layout(read(json)) {
    r.style = &style;
    r.content = &content;
    r.layout = &layout;
    r.shown = &layout;
    // Worked out from the layout once. A test that replaces `layout` has to set this again, or the
    // renderer would look panels up where they no longer are.
    r.places = layout.places();
    r.area_rect = r.screen_rect = {{0, 0}, {800, 600}};
  }
  // Records a drop target as a drawn group would. Tabs are 60 wide and 26 high from the left: for
  // {"a", "x"} at x 0, a covers 0 to 60 and x 60 to 120. The strip runs the full width, so the
  // part past the last tab still belongs to it.
  void target(std::string_view anchor, Rect rect, std::vector<std::string> tabs) {
    targets::DropTarget t;
    t.anchor = PanelId(anchor);
    float x = rect.min.x;
    for (const auto& p : tabs) {
      t.tabs.emplace_back(p, Rect{{x, rect.min.y}, {x + 60, rect.min.y + 26}});
      x += 60;
    }
    t.rect = rect;
    t.strip = Rect{rect.min, {rect.max.x, rect.min.y + 26}};
    // Read at the time of the call, so permissions_of has to be filled in before the target is
    // added.
    const Permissions p = content.permissions(anchor);
    t.splittable = p.split_target;
    t.joinable = p.tab_target;
    r.targets.push_back(std::move(t));
  }
};

TEST(Proposals, ARefusedDropIsNeverProposedAndLeavesTheLayoutAsItWas) {
  Frame f(k_pair);
  f.content.permissions_of["b"] = {true, true, true, true, false};
  f.target("a", {{0, 0}, {398, 600}}, {"a", "x"});
  f.target("b", {{402, 0}, {800, 600}}, {"b"});
  const Layout before = f.layout;
  // Splitting b is refused by its permissions; the strip still takes tabs.
  const auto beside = f.r.checked(Action::Move{"a", "b", Placement::Split{Zone::left}});
  EXPECT_EQ(beside.outcome, render::Checked::Outcome::refused);
  // a already stands directly before x, so the move is allowed but changes nothing. That is a
  // different outcome from a refusal.
  EXPECT_EQ(f.r.checked(Action::Move{"a", "x", Placement::Tab{PanelId("x")}}).outcome,
            render::Checked::Outcome::unchanged);
  // {600, 300} is almost the centre of b's rectangle, which runs from 402 to 800. Split with the
  // centre zone means joining the group, and this uses the tab permission b still has.
  const auto q = f.r.tab_proposal("a", {600, 300});
  ASSERT_TRUE(q);
  EXPECT_EQ(q->placement, Placement{Placement::Split{Zone::center}}) << "the whole group instead of a side";
  EXPECT_FALSE(q->unchanged);
  // Compared with ==, which is stricter than same_arrangement: trying out a drop must not touch
  // even the sizes in the real layout.
  EXPECT_EQ(f.layout, before);
  // A locked surface allows no moves at all.
  f.r.locked = true;
  EXPECT_EQ(f.r.checked(Action::Move{"a", "b", Placement::Tab{}}).outcome, render::Checked::Outcome::refused);
  // {3, 300} lies in the left new-dock strip and would get a proposal if the surface were not
  // locked.
  EXPECT_FALSE(f.r.dock_tab_proposal("a", {3, 300}));
}

TEST(Proposals, DockDropsInsideATabStripCountOnlyNearTheirLine) {
  Frame f(k_pair);
  // Only this target is recorded. Its strip covers y 0 to 26, so the points at y 13 are inside it
  // and the one at y 300 is below.
  f.target("a", {{0, 0}, {398, 600}}, {"a", "x"});
  struct Case {
    Vec2 p;
    bool dock;
  };
  // The new-dock strip is 28 wide at x 0; its line 4 wide.
  for (const Case& c : std::vector<Case>{{{3, 13}, true}, {{8, 13}, true}, {{9, 13}, false}, {{20, 300}, true}}) {
    SCOPED_TRACE(fmt::format("{} {}", c.p.x, c.p.y));
    // Inside the strip the drop counts up to x 8 and stops at 9, which leaves the rest of the
    // strip to tabs. Below the strip the whole 28-point width counts, so x 20 is accepted there.
    EXPECT_EQ(f.r.dock_drop({}, c.p).has_value(), c.dock);
  }
  f.style.free_zones = false;
  EXPECT_FALSE(f.r.dock_drop({}, {3, 300})) << "no new-dock strips without free zones";
}

TEST(Proposals, TheTopEdgeBandIsAQuarterOfASmallArea) {
  // A main tree 64 high: the band is a quarter of it, 16, not 28.
  // Small panes, so that the new quarter-high pane leaves room.
  Frame f(k_pair);
  f.style.min_body_height = 1;
  f.style.header_height = 2;
  f.r.area_rect = {{0, 0}, {800, 64}};
  // The four edges' areas have to be supplied by hand, because no drawing has filled them in. Each
  // covers the whole area and lists the main tree's panels.
  f.r.frame.edge_areas = std::array<render::EdgeArea, 4>{};
  for (render::EdgeArea& e : *f.r.frame.edge_areas) {
    e.rect = f.r.area_rect;
    e.panels = {"a", "x", "b"};
  }
  const PanelId a("a");
  // 64 / 4 = 16, and the limit itself still belongs to the band: y 16 is accepted and 17 is not.
  EXPECT_TRUE(f.r.edge_proposal({&a, 1}, {400, 16}));
  EXPECT_FALSE(f.r.edge_proposal({&a, 1}, {400, 17}));
  f.r.area_rect = {{0, 0}, {800, 600}};
  // The edge areas hold their own copy of the rectangle, so they must follow the new area. A
  // quarter of 600 is 150, more than 28, so the fixed 28 limits the band from here on.
  for (render::EdgeArea& e : *f.r.frame.edge_areas) e.rect = f.r.area_rect;
  EXPECT_TRUE(f.r.edge_proposal({&a, 1}, {400, 28}));
  EXPECT_FALSE(f.r.edge_proposal({&a, 1}, {400, 29}));
  EXPECT_FALSE(f.r.edge_proposal({&a, 1}, {3, 300})) << "left and right only with plain drops";
}

RC_GTEST_PROP(Proposals, AFramesRememberedTrialsAnswerAsATrialMadeAfresh, ()) {
  // The frame tries each drop once and answers again from memory, in any order.
  Frame f(k_pair);
  f.layout = *kit::valid_layout();
  f.r.places = f.layout.places();
  const std::vector<std::string_view> ids = f.layout.panels();
  // Discards layouts without panels, since the index ranges below would be empty.
  RC_PRE(!ids.empty());
  const auto locked = *rc::gen::arbitrary<bool>();
  f.r.locked = locked;
  const auto picks = *rc::gen::container<std::vector<std::pair<std::size_t, std::size_t>>>(
      rc::gen::pair(rc::gen::inRange<std::size_t>(0, ids.size()), rc::gen::inRange<std::size_t>(0, ids.size())));
  const std::array<Placement, 4> placements{Placement::Tab{}, Placement::Split{Zone::left}, Placement::Split{Zone::bottom},
                                            Placement::Edge{Zone::top}};
  // Goes through the picks twice: the second round repeats every question and must get the same
  // answer from memory. With no picks the loop does not run, so the remainder by picks.size() is
  // not taken with zero.
  for (std::size_t k = 0; k < picks.size() * 2; ++k) {
    const auto [i, j] = picks[k % picks.size()];
    // The placement follows from the pair, so a repeated pair is the very same action. Indices 1
    // and 2 give 3, the top edge. Both indices may be equal, which also tries moving a panel next
    // to itself.
    const Action a = Action::Move{PanelId(ids[i]), PanelId(ids[j]), placements[(i + j) % placements.size()]};
    // The reference answer, made anew each time from the layout and the permissions. Locking goes
    // through locked() here, as the renderer's own flag has to have the same effect.
    const auto fresh = trial_apply(f.layout, a, [&](std::string_view p) {
      const Permissions h = f.content.permissions(p);
      return locked ? h.locked() : h;
    });
    const render::Checked c = f.r.checked(a);
    const auto want = !fresh ? render::Checked::Outcome::refused
                      : same_arrangement(*fresh, f.layout) ? render::Checked::Outcome::unchanged
                                                            : render::Checked::Outcome::changes;
    RC_ASSERT(c.outcome == want);
    // An action is handed out only for a drop that changes something; a refused or unchanged one
    // carries none.
    RC_ASSERT(c.action.has_value() == (want == render::Checked::Outcome::changes));
  }
}

/// The frame's drop targets as the drawing records them: each drawn tab group with a 26-point strip.
void target_drawn_groups(Frame& f) {
  render::Sizer sizer(f.style, f.content);
  for (const render::DrawnLeaf& l : f.r.drawn_groups(f.layout, sizer)) {
    const auto* t = std::get_if<Tabs>(&l.node->kind);
    // Other kinds of leaf get no target. The check for an empty group also keeps size() - 1 below
    // from wrapping round.
    if (!t || t->panels.empty()) continue;
    std::vector<std::string> tabs(t->panels.begin(), t->panels.end());
    // The shown panel names the group, with an active index past the end brought back to the last
    // panel.
    f.target(t->panels[std::min(t->active, t->panels.size() - 1)], l.rect, tabs);
  }
}

RC_GTEST_PROP(Proposals, AFramesRememberedAnswersEqualAFreshFramesAlongAPointerPath, ()) {
  // One frame asked along a whole path, its memory filling with other places' trials, answers each
  // place as a frame asked only there.
  const Layout layout = *kit::valid_layout();
  const std::vector<std::string_view> ids = layout.panels();
  RC_PRE(!ids.empty());
  const PanelId panel(ids[*rc::gen::inRange<std::size_t>(0, ids.size())]);
  const bool simple = *rc::gen::arbitrary<bool>();
  const bool locked = *rc::gen::arbitrary<bool>();
  const auto path = *rc::gen::container<std::vector<std::pair<int, int>>>(
      rc::gen::pair(rc::gen::inRange(0, 800), rc::gen::inRange(0, 600)));
  // Builds on the heap because a Frame must not move. The layout, its places and the style are set
  // before the targets are drawn from them, so every frame made here starts out the same.
  const auto make = [&] {
    auto f = std::make_unique<Frame>(k_pair);
    f->layout = layout;
    f->r.places = f->layout.places();
    f->r.locked = locked;
    f->style.simple_drops = simple;
    target_drawn_groups(*f);
    return f;
  };
  GroupDrag group;
  group.panel = panel;
  // A panel whose group cannot be determined is dragged as a group of one, so every generated
  // layout still gives a usable drag.
  group.panels = layout.members(panel, Unit::group).value_or(std::vector<PanelId>{panel});
  // Two proposals are equal if both are absent, or if they do the same action at the same drop.
  // Anything else they carry is not compared.
  const auto same = [](const std::optional<render::DockProposal>& a, const std::optional<render::DockProposal>& b) {
    return a.has_value() == b.has_value() && (!a || (a->action == b->action && a->drop == b->drop));
  };
  // Made once and kept for the whole path, while `fresh` is rebuilt for each point and so has no
  // earlier trials to draw on. A difference means an answer was remembered under too coarse a key.
  const auto remembering = make();
  for (const auto& [x, y] : path) {
    const Vec2 p{float(x), float(y)};
    const auto fresh = make();
    RC_ASSERT(remembering->r.tab_proposal(panel, p) == fresh->r.tab_proposal(panel, p));
    RC_ASSERT(same(remembering->r.dock_tab_proposal(panel, p), fresh->r.dock_tab_proposal(panel, p)));
    RC_ASSERT(remembering->r.group_proposal(group, p) == fresh->r.group_proposal(group, p));
    RC_ASSERT(same(remembering->r.dock_group_proposal(group, p), fresh->r.dock_group_proposal(group, p)));
  }
}

// [SECTION] Previews

struct Op {
  enum class Kind : std::uint8_t { polyline, fill, text };
  Kind kind;
  Rgba8 colour;
  std::vector<Vec2> points;
  float width = 0;
  std::string text{};
};

// Stands in for the graphics backend and keeps the calls in painting order. Triangles are filed as
// fills, and images and clips are dropped, so the list can include shapes that a clip would have
// hidden.
struct Recording final : PaintTarget {
  std::vector<Op> ops;
  void polyline(std::span<const Vec2> p, Rgba8 c, float w, bool) override {
    ops.push_back({Op::Kind::polyline, c, {p.begin(), p.end()}, w, {}});
  }
  void convex_fill(std::span<const Vec2> p, Rgba8 c) override { ops.push_back({Op::Kind::fill, c, {p.begin(), p.end()}}); }
  void triangles(std::span<const Vec2> p, Rgba8 c) override { ops.push_back({Op::Kind::fill, c, {p.begin(), p.end()}}); }
  void image(TextureId, Rect, Rect, Rgba8, Alpha) override {}
  void push_clip(Rect) override {}
  void pop_clip() override {}
  /// Ten points a byte.
  void text(Vec2 pos, float, Rgba8 c, std::string_view t) override { ops.push_back({Op::Kind::text, c, {pos}, 0, std::string(t)}); }
  // Counts bytes, not characters: the ellipsis is one character but three bytes in UTF-8 and so
  // measures 30. The label tests depend on this.
  Vec2 measure(float size, std::string_view t) override { return {10.0f * float(t.size()), size}; }
  [[nodiscard]] std::size_t count(Op::Kind k, Rgba8 c) const {
    return std::size_t(std::count_if(ops.begin(), ops.end(), [&](const Op& o) { return o.kind == k && o.colour == c; }));
  }
};

// Premultiplied, so no colour channel may exceed the alpha of 200.
constexpr Premul k_accent{200, 100, 40, 200};

TEST(Preview, ResultOutlinesFillAtEightPercentAndStrokeInFull) {
  Recording rec;
  Painter painter(rec, 1.0f, {{0, 0}, {800, 600}});
  render::preview::tab_outline(painter, {{10, 10}, {110, 60}}, k_accent);
  // 8 percent of each channel, rounded: 200 gives 16, 100 gives 8, 40 gives 3.2 and so 3. Alpha is
  // scaled along with the colours, which keeps the result premultiplied.
  EXPECT_EQ(render::preview::scaled(k_accent, 8), (Premul{16, 8, 3, 16}));
  EXPECT_EQ(rec.count(Op::Kind::fill, to_straight(Premul{16, 8, 3, 16})), 1u);
  // The stroke may reach the target as a line or as filled shapes, so either form counts.
  EXPECT_GE(rec.count(Op::Kind::fill, to_straight(k_accent)) + rec.count(Op::Kind::polyline, to_straight(k_accent)), 1u);
  EXPECT_EQ(render::preview::scaled({255, 255, 255, 255}, 60), (Premul{153, 153, 153, 153}));
  // 30 percent of 255 is 76.5, which rounds up to 77.
  EXPECT_EQ(render::preview::scaled({255, 255, 255, 255}, 30), (Premul{77, 77, 77, 77}));
}

TEST(Preview, PlainDropsShowTheHoveredGroupsZonesWithTheActiveOneFilled) {
  Frame f(k_pair);
  f.style.simple_drops = true;
  f.style.accent = k_accent;
  f.target("a", {{0, 0}, {398, 600}}, {"a", "x"});
  f.target("b", {{402, 0}, {800, 600}}, {"b"});
  Recording rec;
  Painter painter(rec, 1.0f, {{0, 0}, {800, 600}});
  // 8 points inside b's left edge at 402 and half way down, so the left zone is the hovered one.
  const Vec2 p{410, 300};
  const auto q = f.r.tab_proposal("a", p);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->placement, Placement{Placement::Split{Zone::left}});
  f.r.paint_tab_proposal(painter, Drag{"a", {20, 13}, {{0, 0}, {398, 600}}, {20, 13}, false}, q, p);
  // The recorder sees straight colours while the style holds premultiplied ones, so the expected
  // values take the same conversion before they are compared.
  const Rgba8 fill = to_straight(render::preview::scaled(k_accent, 30));
  const Rgba8 outline = to_straight(render::preview::scaled(k_accent, 60));
  EXPECT_EQ(rec.count(Op::Kind::fill, fill), 1u) << "only the left zone is filled";
  // Four sides, the centre and the strip.
  EXPECT_EQ(rec.count(Op::Kind::polyline, outline), 6u);
  const auto filled = std::find_if(rec.ops.begin(), rec.ops.end(), [&](const Op& o) { return o.colour == fill; });
  ASSERT_NE(filled, rec.ops.end());
  for (const Vec2 v : filled->points) EXPECT_LE(v.x, 402.0f + 40.0f) << "the left trapezoid";
}

// Titles the host shows in another order (right to left) are cut at their logical end.
TEST(Preview, AGhostsShownLabelsAreCutInLogicalOrder) {
  Frame f(k_pair);
  f.style.text_color = {1, 2, 3, 255};
  f.style.simple_drops = true;
  f.content.permissions_of["a"] = {true, true, true, true, true};
  // Overrides both steps of making a label: the text in logical order and its form on screen. The
  // cut has to fall between the two.
  struct Reversed : FakeContent {
    std::string logical_label(std::string_view p) override { return p == "a" ? "alpha" : "bcdefghij"; }
    std::string shown(std::string_view s) override { return reversed_characters(s); }
  } labels;
  f.r.content = &labels;
  Recording rec;
  Painter painter(rec, 1.0f, {{0, 0}, {800, 600}});
  // 47 points left for the second label: "b" and the mark.
  const GroupDrag g{"a", {"a", "x"}, {0, 0, 145, 200}, {5, 5}, {{0, 0}, {145, 200}}, GroupDrag::Kind::group_move};
  f.r.places.clear();
  (void)f.r.paint_group_drag(painter, g, true, {400, 400});
  std::vector<std::string> texts;
  for (const Op& o : rec.ops)
    if (o.kind == Op::Kind::text) texts.push_back(o.text);
  // The room ends at 145 - 12 = 133 and the second label starts at 12 + 50 + 24 = 86, leaving 47.
  // "b" with the mark takes 40 and a second letter would need 50. Cutting first and reversing
  // afterwards puts the mark in front. The literal is in two parts because the b would otherwise
  // be read as one more hex digit of \xA6.
  EXPECT_EQ(texts, (std::vector<std::string>{"ahpla", "\xE2\x80\xA6" "b"}));
}

TEST(Preview, AGhostsLabelsAreCutToTheRoomLeft) {
  struct Case {
    float width;
    std::vector<std::string> labels;
  };
  // Labels start 12 in and stop 12 short of the right edge, 24 apart; ten points a byte.
  const std::vector<Case> cases = {
      {300, {"alpha", "beta"}},
      {133, {"alpha", "\xE2\x80\xA6"}},
      {24, {}},
  };
  // At 300 wide the labels fit with room to spare. At 133 the second has 133 - 12 - 86 = 35 left:
  // one letter and the mark need 40, so the mark stands alone at 30. At 24 the two margins use up
  // the whole width and nothing is written.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Frame f(k_pair);
    f.style.text_color = {1, 2, 3, 255};
    f.style.simple_drops = true;
    f.content.permissions_of["a"] = {true, true, true, true, true};
    struct Labels : FakeContent {
      std::string label(std::string_view p, const DockStyle&) override { return p == "a" ? "alpha" : "beta"; }
    } labels;
    f.r.content = &labels;
    Recording rec;
    Painter painter(rec, 1.0f, {{0, 0}, {800, 600}});
    const GroupDrag g{"a", {"a", "x"}, {0, 0, c.width, 200}, {5, 5}, {{0, 0}, {c.width, 200}}, GroupDrag::Kind::group_move};
    f.r.places.clear();  // the ghost keeps the drag's own size
    (void)f.r.paint_group_drag(painter, g, true, {400, 400});
    std::vector<std::string> texts;
    for (const Op& o : rec.ops)
      if (o.kind == Op::Kind::text) texts.push_back(o.text);
    EXPECT_EQ(texts, c.labels);
  }
}

TEST(Preview, TheUndockHintNamesCtrlBelowThePointerWithinTheScreen) {
  Frame f(k_pair);
  Recording rec;
  Painter painter(rec, 1.0f, {{0, 0}, {800, 600}});
  f.r.paint_float_hint(painter, {400, 300});
  EXPECT_TRUE(rec.ops.empty()) << "off unless the style asks";
  f.style.float_hint = true;
  f.r.paint_float_hint(painter, {400, 300});
  f.r.paint_float_hint(painter, {799, 590});
  std::vector<Op> texts;
  for (const Op& o : rec.ops)
    if (o.kind == Op::Kind::text) texts.push_back(o);
  ASSERT_EQ(texts.size(), 2u);
  // 19 characters at ten points each give the width of 190 used below.
  EXPECT_EQ(texts[0].text, "Hold Ctrl to undock");
  // 190 wide and 12 high, centred 28 below the pointer inside a box padded by 12 by 6.
  EXPECT_EQ(texts[0].points[0], (Vec2{400 - 95, 300 + 28 - 6}));
  // The padding is a total, so half the box is (190 + 12) / 2 = 101 by (12 + 6) / 2 = 9.
  // Unclamped, the text would start at {704, 612}, off the screen; the centre is held at {699,
  // 591} instead, and the text starts at {604, 585}.
  EXPECT_EQ(texts[1].points[0], (Vec2{800 - 101 - 95, 600 - 9 - 6})) << "kept inside the screen";
}

}  // namespace
}  // namespace vt::ui::docking
