// Tab groups, headless: the strip fitting with the host's extra tabs, the cut of a tab's text, and
// the gestures of tabs and group handles found through the named hit regions.

#include <gtest/gtest.h>

#include <functional>

#include <cmath>

#include "ui/docking/chrome.h"
#include "ui/docking/hits.h"
#include "ui/docking/render/renderer.h"
#include "ui/ids.h"
#include "ui/memory.h"
#include "ui/tests/dock_harness.h"

namespace vt::ui::docking {
namespace {

using namespace vt::ui::testing;
using hits::Hit;
using render::fit_with_extra;

// Runs tab groups without a window: group_layout builds a layout as JSON text, a DockHarness loads
// it, and frame() draws it with that frame's input events. The rectangles to aim at come from the
// regions a drawn frame leaves behind, so a test draws once before it looks one up. What a gesture
// did is read from the frame's actions, its focused panel or the drag records in the toolkit's
// temporary memory. Tests that need the changed layout call apply() and go on from there. The
// first three tests use no harness and call the fitting and text cutting directly.
TEST(FitWithExtra, GrantsTheExtraTabsWhatTheStripLeaves) {
  struct Case {
    const char* name;
    std::vector<float> widths;
    float strip, extra;
    std::vector<std::size_t> shown;
    float granted;
  };
  // In the overflow case 180 points of tabs meet a strip of 150. One 60-point tab stays and 22
  // more points are taken, so the extra tabs get 68 of the 70 they ask for. With a strip of 0 the
  // active tab is still listed and the extra gets 0, not a negative width.
  const std::vector<Case> cases = {
      {"no extra: the plain fit", {60, 60}, 200, 0, {0, 1}, 0},
      {"room for all: the extra tabs get their width", {60, 60}, 200, 50, {0, 1}, 50},
      {"overflow: the tabs refit beside the minimum, the rest to the extra", {60, 60, 60}, 150, 70, {0}, 150 - 60 - 22},
      {"no room at all", {60}, 0, 30, {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const render::StripFit f = fit_with_extra(c.widths, 0, c.strip, c.extra, 54);
    std::vector<std::size_t> shown;
    // The fit lists pairs of a tab's index and its width; only the indices are compared here.
    for (const auto& [i, w] : f.fit.shown) shown.push_back(i);
    EXPECT_EQ(shown, c.shown);
    EXPECT_NEAR(f.extra, c.granted, 1e-4);
  }
  // Without extra tabs it is exactly the kit's fit.
  const std::vector<float> w{80, 90, 100};
  // The whole fit is compared, widths included, with the second tab active, so a strip without
  // extra tabs cannot drift from the plain one.
  EXPECT_EQ(fit_with_extra(w, 1, 150, 0, 54).fit, tabs::fit(w, 1, 150, 54, render::k_overflow_button));
}

TEST(Truncated, CutsBetweenCharactersAndSaysSo) {
  // Ten points a character, "…" one character.
  auto width = [](std::string_view s) {
    float n = 0;
    // A UTF-8 continuation byte has the top bits 10 and adds nothing, so a character counts once
    // however many bytes it has: "é" is two bytes and "…" three, and each measures 10.
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 10.0f : 0.0f;
    return n;
  };
  struct Case {
    std::string_view text;
    float max;
    std::string_view out;
    bool cut;
  };
  // "abcdef" is 60 wide: in 40 three letters and the mark fit exactly, in 39.9 only two letters
  // do. The two-byte letters show that a cut does not split a character. In 5 not even the mark
  // fits, so the text is empty but still counts as cut, while an empty text in 0 does not.
  for (const Case c : {Case{"abc", 30, "abc", false}, Case{"abcdef", 40, "abc\xE2\x80\xA6", true},
                       Case{"abcdef", 39.9f, "ab\xE2\x80\xA6", true}, Case{"\xC3\xA9\xC3\xA9\xC3\xA9", 20, "\xC3\xA9\xE2\x80\xA6", true},
                       Case{"abc", 5, "", true}, Case{"", 0, "", false}}) {
    const auto t = chrome::truncated(c.text, c.max, width);
    EXPECT_EQ(t.text, c.out) << c.text << " in " << c.max;
    EXPECT_EQ(t.cut, c.cut) << c.text << " in " << c.max;
  }
}

// A text shown in another order or form is cut in logical order and measured as shown: a
// right-to-left title keeps its first letters, with the mark at its left.
TEST(Truncated, ShapedTextsAreCutAtTheirLogicalEnd) {
  auto width = [](std::string_view s) {
    float n = 0;
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 10.0f : 0.0f;
    return n;
  };
  // Characters in reverse, as a right-to-left line is drawn.
  auto reversed = [](std::string_view s) { return reversed_characters(s); };
  // "ab" drawn as one narrower glyph.
  auto ligated = [](std::string_view s) {
    std::string out(s);
    // Each replacement makes the text one byte shorter, so the loop ends.
    for (std::size_t at; (at = out.find("ab")) != std::string::npos;) out.replace(at, 2, "X");
    return out;
  };
  struct Case {
    std::string_view text;
    float max;
    // Maps a logical text to the text as drawn; the expected result is in the drawn form.
    std::function<std::string(std::string_view)> shape;
    std::string_view out;
    bool cut;
  };
  // In 40 points the logical start "abc" and the mark fit, and reversing them puts the mark first.
  // "ababab" measures 60 as written but 30 as three glyphs, so it stays whole in 30; in 25, "X…"
  // takes 20 and one more letter would make 30. The expected string is written in two pieces
  // because the letters c, b and a after \xA6 would be read as more hex digits.
  const Case cases[] = {{"abcdef", 60, reversed, "fedcba", false},
                        {"abcdef", 40, reversed, "\xE2\x80\xA6" "cba", true},
                        {"ababab", 30, ligated, "XXX", false},
                        {"ababab", 25, ligated, "X\xE2\x80\xA6", true},
                        {"abc", 5, reversed, "", true}};
  for (const Case& c : cases) {
    const auto t = chrome::truncated(c.text, c.max, width, c.shape);
    EXPECT_EQ(t.text, c.out) << c.text << " in " << c.max;
    EXPECT_EQ(t.cut, c.cut) << c.text << " in " << c.max;
  }
}

// Takes the panels as a quoted, comma-separated list and makes the first one active. With
// dock_group, a complete JSON object, the tabs become the first half of a horizontal split whose
// second half is a dock at the end side with that one group in its column. The pieces are pasted
// in unchecked, so they must be valid JSON.
std::string group_layout(std::string_view tabs, std::string_view dock_group = "") {
  std::string root = R"({"Tabs": {"panels": [)" + std::string(tabs) + R"(], "active": 0}})";
  if (!dock_group.empty())
    root = R"({"Split": {"axis": "Horizontal", "size": {"Ratio": 0.5}, "first": )" + root +
           R"(, "second": {"Dock": {"side": "End", "columns": [{"groups": [)" + std::string(dock_group) +
           R"(], "width": 260, "iconic": false, "iconic_width": null}]}}}})";
  return R"({"root": )" + root + R"(, "floating": []})";
}

// Empty when the last frame drew no such region, which is how the tests check that a part is
// absent.
std::optional<Rect> region(DockHarness& d, const Hit& hit) { return d.region(hit); }
Vec2 centre(Rect r) { return middle(r); }
std::vector<Action> click(DockHarness& d, Vec2 p, std::uint8_t button = 0) { return d.click(p, button); }

// The host's blocked rectangles keep presses from the tabs and bodies under them; a press outside
// them still acts.
TEST(TabGroup, PressesInsideBlockedRectanglesReachNothing) {
  DockHarness d(group_layout(R"("a", "b", "c")"));
  d.frame();
  const auto tab_b = region(d, Hit::on(Hit::Kind::tab, "b"));
  ASSERT_TRUE(tab_b);
  const Vec2 body{centre(*tab_b).x, tab_b->max.y + 80};
  // Reaches from just outside the tab to 10 points below the body point, so one rectangle covers
  // both places that are pressed.
  const Rect cover{{tab_b->min.x - 1, tab_b->min.y - 1}, {tab_b->max.x + 1, body.y + 10}};
  // The panel a press focused, from the press's own frame.
  const auto pressed = [&](Vec2 p) {
    // The move gets a frame of its own before the press, so the pointer is already in place when
    // the button goes down. The release ends the gesture, so the next call starts with the button
    // up.
    d.frame({move_to(p)});
    const std::optional<PanelId> focused = d.frame({press(p)}).focused;
    d.frame({release(p)});
    return focused;
  };
  d.area.blocked = {cover};
  EXPECT_TRUE(click(d, centre(*tab_b)).empty());
  EXPECT_EQ(pressed(centre(*tab_b)), std::nullopt);
  EXPECT_EQ(pressed(body), std::nullopt);
  // Blocked elsewhere, the same presses act.
  d.area.blocked = {Rect{{700, 500}, {790, 590}}};
  EXPECT_EQ(click(d, centre(*tab_b)), std::vector<Action>{Action{Action::Activate{"b"}}});
  // The click only reports the activation. It has to be applied and drawn before b's body lies
  // under the body point and can take the focus.
  d.apply();
  d.frame();
  EXPECT_EQ(pressed(body), PanelId("b"));
}

TEST(TabGroup, AClickOnATabActivatesItAndFocusesItsPanel) {
  DockHarness d(group_layout(R"("a", "b", "c")"));
  d.frame();
  const auto tab_b = region(d, Hit::on(Hit::Kind::tab, "b"));
  ASSERT_TRUE(tab_b);
  const auto actions = click(d, centre(*tab_b));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], Action{Action::Activate{"b"}});
  EXPECT_EQ(d.last.focused, PanelId("b"));
  // Tabs sit left to right from the header's start, the drag bar after them, the border on top.
  const auto tab_a = region(d, Hit::on(Hit::Kind::tab, "a"));
  // The bar and the border belong to the group and are looked up by its first panel.
  const auto bar = region(d, Hit::on(Hit::Kind::drag_bar, "a"));
  const auto border = region(d, Hit::on(Hit::Kind::border, "a"));
  ASSERT_TRUE(tab_a && bar && border);
  EXPECT_EQ(tab_a->min.x, 0.0f);
  EXPECT_EQ(tab_a->max.x, tab_b->min.x);
  EXPECT_LT(tab_b->max.x, bar->min.x);
  EXPECT_EQ(bar->max.x, 800.0f);
  EXPECT_EQ(border->max.y - border->min.y, render::k_drag_border);
}

TEST(TabGroup, APressBetweenWholePointsReachesTheTab) {
  // The toolkit floors the pointer's position: the press must not wait for a position it never has.
  DockHarness d(group_layout(R"("a", "b")"));
  d.frame();
  const Rect b = *region(d, Hit::on(Hit::Kind::tab, "b"));
  // The fractions .5 and .25 make sure that the position is not a whole number, wherever the
  // layout puts the tab's centre.
  const auto actions = click(d, {std::floor(centre(b).x) + 0.5f, std::floor(centre(b).y) + 0.25f});
  EXPECT_EQ(actions, std::vector<Action>{Action{Action::Activate{"b"}}});
}

TEST(TabGroup, RightToLeftPutsTheFirstTabAtTheRightEnd) {
  DockHarness d(group_layout(R"("a", "b")"));
  d.style.right_to_left = true;
  d.frame();
  const auto a = region(d, Hit::on(Hit::Kind::tab, "a")), b = region(d, Hit::on(Hit::Kind::tab, "b"));
  ASSERT_TRUE(a && b);
  // The mirror of the left-to-right strip: the tabs start at 800 and run left, and the drag bar
  // ends at 0.
  EXPECT_EQ(a->max.x, 800.0f);
  EXPECT_EQ(b->max.x, a->min.x);
  EXPECT_EQ(region(d, Hit::on(Hit::Kind::drag_bar, "a"))->min.x, 0.0f);
}

TEST(TabGroup, APressThatMovesPastTheThresholdDragsTheTabAShorterOneClicks) {
  // One distance lies half a point below the threshold and one a full point above it; each gets a
  // fresh harness so that no state carries over.
  for (const float by : {render::k_tab_drag_threshold - 0.5f, render::k_tab_drag_threshold + 1.0f}) {
    DockHarness d(group_layout(R"("a", "b")"));
    d.frame();
    const Vec2 p = centre(*region(d, Hit::on(Hit::Kind::tab, "b")));
    const Vec2 q{p.x + by, p.y};
    std::vector<Action> actions;
    bool dragging = false;
    // One event a frame, in the order of a real gesture. Actions are collected from all four
    // frames, because the click's activation may come in a different frame from the drag.
    for (auto e : {std::vector<InputEvent>{move_to(p)}, std::vector<InputEvent>{press(p)},
                   std::vector<InputEvent>{move_to(q)}, std::vector<InputEvent>{release(q)}}) {
      d.frame(std::move(e));
      actions.insert(actions.end(), d.last.actions.begin(), d.last.actions.end());
      // Looked up after each frame and kept in dragging, so the answer survives if the record is
      // gone once the button is released.
      if (const Drag* drag = d.h.tk.memory().temporary<Drag>(dock_key(0xD0C, keys::drag)))
        dragging = drag->panel == "b";
    }
    const bool past = by >= render::k_tab_drag_threshold;
    EXPECT_EQ(dragging, past) << by;
    // A press is either a click or a drag: past the threshold the lone activation must be missing,
    // below it nothing else may be reported.
    EXPECT_EQ(actions == std::vector<Action>{Action{Action::Activate{"b"}}}, !past) << by;
  }
}

TEST(TabGroup, TheBorderOverTheTabsTopMovesTheWholeGroup) {
  DockHarness d(group_layout(R"("a", "b")"));
  d.frame();
  const Rect b = *region(d, Hit::on(Hit::Kind::tab, "b"));
  // One point below the tab's top edge, where the border lies over the tab; the tab's own centre
  // would start a tab drag instead.
  const Vec2 p{centre(b).x, b.min.y + 1};
  d.frame({move_to(p)});
  d.frame({press(p)});
  d.frame({move_to({p.x + 10, p.y + 10})});
  // The group's drag has its own record with all its panels in tab order, and the record for a
  // single tab must stay empty.
  const GroupDrag* g = d.h.tk.memory().temporary<GroupDrag>(dock_key(0xD0C, keys::group_drag));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->panels, (std::vector<PanelId>{"a", "b"}));
  EXPECT_FALSE(d.h.tk.memory().temporary<Drag>(dock_key(0xD0C, keys::drag)));
  // Locked, nothing starts.
  DockHarness locked(group_layout(R"("a", "b")"));
  locked.area.locked = true;
  locked.frame();
  // The point found in the first harness is used again: both have the same layout, so the border
  // is at the same place.
  locked.frame({move_to(p)});
  locked.frame({press(p)});
  locked.frame({move_to({p.x + 10, p.y + 10})});
  EXPECT_FALSE(locked.h.tk.memory().temporary<GroupDrag>(dock_key(0xD0C, keys::group_drag)));
}

TEST(TabGroup, ADockGroupExpandsByOneClickAndADoubleClickThatExpandedItDoesNotCollapseIt) {
  const std::string minimised = R"({"panels": ["p", "q"], "active": 0, "minimized": true, "height": null})";
  DockHarness d(group_layout(R"("main")", minimised));
  d.frame();
  const Vec2 q = centre(*region(d, Hit::on(Hit::Kind::tab, "q")));
  d.frame({move_to(q)});
  d.frame({press(q)});
  d.frame({release(q)});
  // The order counts: the clicked tab is activated first, then the group is expanded, named by
  // that tab.
  EXPECT_EQ(d.last.actions, (std::vector<Action>{Action{Action::Activate{"q"}}, Action{Action::SetMinimized{"q", false}}}));
  // The second press must meet the group already expanded, as it does in a running program;
  // otherwise the test would only repeat the first click.
  d.apply();
  d.frame({press(q)});
  std::vector<Action> second = d.last.actions;
  d.frame({release(q)});
  second.insert(second.end(), d.last.actions.begin(), d.last.actions.end());
  EXPECT_EQ(second, std::vector<Action>{Action{Action::Activate{"q"}}}) << "the double-click's first click expanded it";

  // On an expanded dock group a double-click collapses; on a main-tree group it only activates.
  const std::string expanded = R"({"panels": ["p", "q"], "active": 0, "minimized": false, "height": null})";
  for (const bool dock : {true, false}) {
    // The layout holds a main group and an expanded dock group at once, so the two runs differ
    // only in the tab that is clicked.
    DockHarness e(group_layout(R"("main", "other")", expanded));
    e.frame();
    const Vec2 t = centre(*region(e, dock ? Hit::on(Hit::Kind::tab, "p") : Hit::on(Hit::Kind::tab, "main")));
    std::vector<Action> all;
    // Two full clicks at one point with no apply() between them, so the group is still expanded at
    // the second one.
    for (auto ev : {std::vector<InputEvent>{move_to(t)}, std::vector<InputEvent>{press(t)},
                    std::vector<InputEvent>{release(t)}, std::vector<InputEvent>{press(t)},
                    std::vector<InputEvent>{release(t)}}) {
      e.frame(std::move(ev));
      all.insert(all.end(), e.last.actions.begin(), e.last.actions.end());
    }
    // Searched for among all the actions, since the clicks report activations as well.
    const bool collapsed = std::find(all.begin(), all.end(), Action{Action::SetMinimized{"p", true}}) != all.end();
    EXPECT_EQ(collapsed, dock);
  }
}

TEST(TabGroup, MiddleClickClosesOnlyWhenTheStyleAsks) {
  for (const bool on : {false, true}) {
    DockHarness d(group_layout(R"("a", "b")"));
    d.style.middle_click_close = on;
    d.frame();
    // Button 2 is the middle one; the default 0 is the primary button.
    const auto actions = click(d, centre(*region(d, Hit::on(Hit::Kind::tab, "b"))), 2);
    const bool closed = std::find(actions.begin(), actions.end(), Action{Action::Close{"b"}}) != actions.end();
    EXPECT_EQ(closed, on);
  }
}

TEST(TabGroup, TheWheelStepsThroughTheTabsByWholeLines) {
  struct Case {
    const char* name;
    // The vertical deltas in points, each sent as an event of its own within one frame.
    std::vector<float> deltas;
    Modifiers mods;
    std::size_t active;
    std::optional<PanelId> to;
  };
  // A step takes 40 points: 20 and 20 make one, a single 20 none. Positive deltas go to the
  // previous tab and negative ones to the next. Minus 400 would be ten steps, but from b only one
  // tab is left, so the result is a single activation of c.
  const std::vector<Case> cases = {
      {"two 20-point events: one line back", {20, 20}, {}, 1, "a"},
      {"half a line: nothing yet", {20}, {}, 1, std::nullopt},
      {"toward the user: the next tab", {-40}, {}, 1, "c"},
      {"stops at the last tab", {-400}, {}, 1, "c"},
      {"with control: nothing", {40}, {.ctrl = true}, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockHarness d(group_layout(R"("a", "b", "c")"));
    // Set in the loaded layout before the first frame, because group_layout starts with tab 0
    // active.
    std::get<Tabs>(d.layout.root->kind).active = c.active;
    d.style.wheel_tabs = true;
    d.frame();
    // The wheel works over the bar as well as over a tab. The bar is found under "a", the first
    // panel, even though another tab is active.
    const Vec2 p = centre(*region(d, Hit::on(Hit::Kind::drag_bar, "a")));
    d.frame({move_to(p)});
    std::vector<InputEvent> wheel;
    for (const float dy : c.deltas) wheel.push_back(event::Scroll{{0, dy}, WheelUnit::point, WheelPhase::move, WheelSource::precise, c.mods});
    d.frame(wheel);
    if (c.to) EXPECT_EQ(d.last.actions, std::vector<Action>{Action{Action::Activate{*c.to}}});
    else EXPECT_TRUE(d.last.actions.empty());
  }
  // Small trackpad deltas add up across frames.
  DockHarness d(group_layout(R"("a", "b", "c")"));
  std::get<Tabs>(d.layout.root->kind).active = 2;
  d.style.wheel_tabs = true;
  d.frame();
  const Vec2 p = centre(*region(d, Hit::on(Hit::Kind::drag_bar, "a")));
  d.frame({move_to(p)});
  std::vector<Action> all;
  // Four frames of 10 points make 40, so exactly one step back from c to b is reported over all of
  // them. A remainder dropped at the end of a frame would give none.
  for (int i = 0; i < 4; ++i) {
    d.frame({event::Scroll{{0, 10}, WheelUnit::point, WheelPhase::move, WheelSource::precise, {}}});
    all.insert(all.end(), d.last.actions.begin(), d.last.actions.end());
  }
  EXPECT_EQ(all, std::vector<Action>{Action{Action::Activate{"b"}}});
}

TEST(TabGroup, TabsThatDoNotFitGoToTheOverflowButton) {
  DockHarness d(group_layout(R"("alpha", "beta", "gamma", "delta", "epsilon")"));
  // Narrows the whole dock area, which makes the strip too short for the five tabs.
  d.rect.max.x = 200;
  d.frame();
  d.frame();
  const auto overflow = region(d, Hit::on(Hit::Kind::overflow, "alpha"));
  ASSERT_TRUE(overflow);
  EXPECT_NEAR(overflow->width(), render::k_overflow_button, 1e-4);
  EXPECT_TRUE(region(d, Hit::on(Hit::Kind::tab, "alpha"))) << "the active tab stays";
  EXPECT_FALSE(region(d, Hit::on(Hit::Kind::tab, "epsilon")));
  // Wide enough, every tab is drawn and there is no button.
  d.rect.max.x = 800;
  d.frame();
  EXPECT_FALSE(region(d, Hit::on(Hit::Kind::overflow, "alpha")));
  EXPECT_TRUE(region(d, Hit::on(Hit::Kind::tab, "epsilon")));
}

TEST(TabGroup, AGroupWithoutMovingClosingOrJoiningHasNoHeader) {
  DockHarness d(group_layout(R"("canvas")"));
  d.content.permissions_of["canvas"] = Permissions{false, false, false, false, true};
  d.frame();
  // With no header there is nothing to press, yet the panel's content is still drawn.
  EXPECT_TRUE(d.area.hit_rects(d.h.tk).empty());
  EXPECT_EQ(d.content.drawn, std::vector<std::string>{"canvas"});
  // Closable alone: a header with one tab whose handles do not move it.
  d.content.permissions_of["canvas"] = Permissions{false, false, true, false, true};
  d.frame();
  EXPECT_TRUE(region(d, Hit::on(Hit::Kind::tab, "canvas")));
}

}  // namespace
}  // namespace vt::ui::docking
