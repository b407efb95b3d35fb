// Separate desktop panel windows without a toolkit: the session from the environment, activity,
// the stacking order, placement tracking around its wait, size limits, the title bar's close
// button, the end of a window move, and the input plug-in over event lists.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "ui/docking/render/input.h"
#include "ui/docking/render/native.h"
#include "ui/docking/render/renderer.h"
#include "ui/tests/dock_harness.h"

namespace vt::ui::docking::render::native {
namespace {

// The returned lookup owns its map, so it may outlive the argument it was built from. A name
// missing from the map gives nullopt, while one set to nothing gives an empty string, so the cases
// can tell the two apart.
Env env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    // The map has no transparent comparison, so the view needs a real string for the search.
    const auto at = vars.find(std::string(name));
    if (at == vars.end()) return std::nullopt;
    return at->second;
  };
}

TEST(NativeSession, FromTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> vars;
    Session want;
  };
  // An empty variable counts as unset: in the third row the empty WAYLAND_DISPLAY is passed over
  // and DISPLAY decides, and in the fourth nothing is left to decide.
  const Case cases[] = {
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, Session::wayland},
      {{{"WAYLAND_SOCKET", "5"}}, Session::wayland},
      {{{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":1"}}, Session::other},
      {{{"WAYLAND_DISPLAY", ""}, {"WAYLAND_SOCKET", ""}, {"DISPLAY", ""}}, Session::unknown},
      {{}, Session::unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(env_session(env_of(c.vars)), c.want);
}

TEST(NativeSession, WaylandWaitsForTheMainWindowsPositionOnceARun) {
  // Carried by reference through the calls below, so their order matters: it stays false until a
  // frame reports the outer rectangle and is never reset here.
  bool seen = false;
  EXPECT_FALSE(wayland(Session::other, {}, seen));
  EXPECT_FALSE(wayland(Session::unknown, {}, seen));
  EXPECT_FALSE(seen);
  // An unknown session is judged by what the window reports: a pixel density without an outer
  // rectangle counts as Wayland, while the empty report three lines up does not.
  EXPECT_TRUE(wayland(Session::unknown, {.outer_rect = false, .pixel_density = true}, seen));
  EXPECT_TRUE(wayland(Session::wayland, {}, seen));
  EXPECT_FALSE(wayland(Session::wayland, {.outer_rect = true}, seen));
  EXPECT_TRUE(seen);
  // Once reported, a later frame without the rectangle keeps desktop windows.
  EXPECT_FALSE(wayland(Session::wayland, {}, seen));

  // The first argument overrules even an explicit "on". Otherwise "on" and "off" decide by
  // themselves, and only an unset choice follows the last argument, which turns native windows off
  // when true.
  EXPECT_FALSE(native_mode(true, NativeChoice::on, false));
  EXPECT_TRUE(native_mode(false, NativeChoice::on, true));
  EXPECT_FALSE(native_mode(false, NativeChoice::off, false));
  EXPECT_TRUE(native_mode(false, NativeChoice::unset, false));
  EXPECT_FALSE(native_mode(false, NativeChoice::unset, true));
}

TEST(NativeActivity, PanelWindowsStayOnTopAQuarterSecondAfterTheFocusGoes) {
  // No window has reported a focus state yet, which counts as focused. A single reported false
  // with no true beside it is enough to end that.
  const std::optional<bool> none[] = {std::nullopt, std::nullopt};
  const std::optional<bool> unfocused[] = {false, std::nullopt};
  const std::optional<bool> one[] = {false, true};
  EXPECT_TRUE(app_focused(false, none));
  EXPECT_FALSE(app_focused(false, unfocused));
  EXPECT_TRUE(app_focused(false, one));
  EXPECT_TRUE(app_focused(true, unfocused));

  // While focused, the old time 1.0 is replaced by the current 10.0, and no repaint is asked for
  // because nothing is running out.
  const Activity focused = activity(true, 1.0, 10.0);
  EXPECT_TRUE(focused.recent);
  EXPECT_EQ(focused.last_focused, 10.0);
  EXPECT_FALSE(focused.repaint_after);

  // 0.24 s have passed of the 0.25 s allowed, so a repaint is due in the remaining 0.01 s. Without
  // it an idle program would draw no frame in which the windows stop being on top. At 0.26 s the
  // time is over and no repaint is needed.
  const Activity just = activity(false, 10.0, 10.24);
  EXPECT_TRUE(just.recent);
  ASSERT_TRUE(just.repaint_after);
  EXPECT_NEAR(*just.repaint_after, 0.01, 1e-9);
  EXPECT_FALSE(activity(false, 10.0, 10.26).recent);
  EXPECT_FALSE(activity(false, 10.0, 10.26).repaint_after);
  // Never seen focused: counted from now.
  EXPECT_TRUE(activity(false, std::nullopt, 5.0).recent);
}

TEST(NativeStacking, OrderAndCovering) {
  const Bounds r{10, 10, 200, 100};
  const Bounds bad{std::numeric_limits<float>::quiet_NaN(), 0, 10, 10};
  struct Case {
    const char* name;
    // An empty entry stands for the main window, so one list orders it together with the desktop
    // windows.
    Order order;
    // As the rows use them, the three flags are: focused now, focused before, and pressed. Focus
    // raises the main window only when it is new, a press also when it already had the focus.
    MainFocus main;
    std::vector<DesktopWindow> windows;
    Order want_order;
    // The front-to-back order without the main window and without windows that have no finite
    // rectangle. Such a window still keeps its position in want_order.
    std::vector<WindowId> want_desktop;
    // How many entries of the desktop list cover the main window: panel windows do so wherever
    // they are in the order, normal windows (last flag true) only when above it.
    std::size_t want_covering;
  };
  // Raising moves one entry and leaves the others in their relative order: with 1, main, 2 and
  // window 2 focused the result is 2, 1, main.
  const Case cases[] = {
      {"new windows go on top of a fresh list, the main window last",
       {}, {}, {{1, false, r, false}, {2, false, r, false}}, {2, 1, std::nullopt}, {2, 1}, 2},
      {"windows no longer shown are dropped",
       {3, std::nullopt, 1}, {true, true, false}, {{1, false, r, false}}, {std::nullopt, 1}, {1}, 1},
      {"a newly focused main window goes first",
       {1, 2, std::nullopt}, {true, false, false}, {{1, false, r, false}, {2, false, r, false}},
       {std::nullopt, 1, 2}, {1, 2}, 2},
      {"a press in the focused main window raises it",
       {1, std::nullopt}, {true, true, true}, {{1, false, r, true}}, {std::nullopt, 1}, {1}, 0},
      {"a focused window is raised",
       {1, std::nullopt, 2}, {true, true, false}, {{1, false, r, false}, {2, true, r, true}},
       {2, 1, std::nullopt}, {2, 1}, 2},
      {"a normal window below the main window does not cover it",
       {std::nullopt, 1}, {true, true, false}, {{1, false, r, true}}, {std::nullopt, 1}, {1}, 0},
      {"a panel window always covers",
       {std::nullopt, 1}, {true, true, false}, {{1, false, r, false}}, {std::nullopt, 1}, {1}, 1},
      {"a window without a finite rectangle is left out",
       {1, 2, std::nullopt}, {}, {{1, false, bad, false}, {2, false, std::nullopt, false}},
       {1, 2, std::nullopt}, {}, 0},
  };
  for (const Case& c : cases) {
    const Stacking s = map_desktop(c.order, c.main, c.windows);
    EXPECT_EQ(s.order, c.want_order) << c.name;
    std::vector<WindowId> ids;
    // Only the ids are compared; the rectangles that map_desktop passes along are not checked
    // here.
    for (const auto& [id, rect] : s.desktop) ids.push_back(id);
    EXPECT_EQ(ids, c.want_desktop) << c.name;
    EXPECT_EQ(s.covering, c.want_covering) << c.name;
  }
}

TEST(NativePlace, ToleranceAndDeadline) {
  const Bounds asked{100, 100, 300, 200};
  // A difference of exactly half a point in any direction is still the same place; 0.6 is not. A
  // NaN counts as different, so an unreadable size can't pass for an arrived window.
  EXPECT_FALSE(differs(asked, {100.5f, 99.5f, 300.5f, 200}));
  EXPECT_TRUE(differs(asked, {100.6f, 100, 300, 200}));
  EXPECT_TRUE(differs(asked, {100, 100, 300, std::numeric_limits<float>::quiet_NaN()}));

  struct Case {
    float off;
    double after;
    bool adopted, pending;
  };
  // Sent at t = 1; the deadline is 1.5.
  const Case cases[] = {
      {0.4f, 0.4, false, false}, {0.4f, 0.6, false, false}, {0.6f, 0.4, false, true}, {0.6f, 0.6, true, false},
  };
  // With an offset of 0.4 the window has arrived, so the wait ends and the asked rectangle stays.
  // With 0.6 the answer depends on time: at 1.4 the wait goes on, at 1.6 the deadline of 1.5 has
  // passed and the real rectangle is adopted.
  for (const Case& c : cases) {
    // A fresh place for each row, because track changes it.
    Place p = sent(asked, 1.0);
    EXPECT_DOUBLE_EQ(p.deadline, 1.5);
    const Bounds real{asked.x + c.off, asked.y, asked.width, asked.height};
    EXPECT_FALSE(track(p, real, {0, 0}, 1.0 + c.after));
    // Within the tolerance the place keeps the asked numbers and not the real ones, so small
    // rounding does not add up over frames.
    EXPECT_EQ(p.rect == real, c.adopted) << c.off << " after " << c.after;
    EXPECT_EQ(p.pending, c.pending) << c.off << " after " << c.after;
  }

  // Not pending: the user moved the window, which is adopted at once.
  Place still = sent(asked, 0.0);
  // sent leaves the place waiting, so the wait is ended by hand to reach the state after arrival.
  still.pending = false;
  const Bounds moved{300, 200, 300, 200};
  EXPECT_FALSE(track(still, moved, {0, 0}, 0.1));
  EXPECT_EQ(still.rect, moved);
}

TEST(NativePlace, DecorationCorrectedOnceAndCollapsedHeightKept) {
  const Bounds asked{100, 100, 300, 200};
  const Vec2 offset{2, 24};
  Place p = sent(asked, 0.0);
  // The frame went where the content was asked to go.
  const Bounds real{102, 124, 300, 200};
  // The real position is off by (2, 24), exactly the decoration offset, so track returns a second
  // request with the offset taken away: (100 - 2, 100 - 24) = (98, 76).
  const std::optional<Vec2> again = track(p, real, offset, 0.1);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, (Vec2{98, 76}));
  // The corrected flag is what stops a loop: the same real position a moment later brings no
  // further request, even though the place is still waiting.
  EXPECT_TRUE(p.corrected && p.pending);
  EXPECT_FALSE(track(p, real, offset, 0.2));
  // A small offset is no decoration.
  Place q = sent(asked, 0.0);
  // The window is 0.9 too low, which is past the tolerance, yet an offset of 0.3 is too small to
  // ask for a correction.
  EXPECT_FALSE(track(q, {100.3f, 100.3f + 0.6f, 300, 200}, {0.3f, 0.3f}, 0.1));

  Place c = sent(asked, 0.0);
  // While collapsed, the height of 42 is not compared with the 200 asked for. The window counts as
  // arrived, and the rectangle keeps 200 so that the full height is still known on opening.
  c.minimized = true;
  EXPECT_FALSE(track(c, {100, 100, 300, 42}, {0, 0}, 0.1));
  EXPECT_FALSE(c.pending);
  EXPECT_EQ(c.rect, asked);
}

TEST(NativePlace, CollapsedLimitsSentOnlyOnChange) {
  // A collapsed window is 18 points high, plus the 24 given when the second flag is set, hence 42.
  // An expanded window has no collapsed height at all.
  ASSERT_EQ(collapsed_height(true, true, 24.0f), 42.0f);
  EXPECT_EQ(collapsed_height(true, false, 24.0f), 18.0f);
  EXPECT_FALSE(collapsed_height(false, true, 24.0f));

  Place p = sent({0, 0, 300, 200}, 0.0);
  // Cleared so that the check for pending further down proves that limits_change started a new
  // wait itself.
  p.pending = false;
  EXPECT_FALSE(limits_change(p, std::nullopt, 1.0));
  const std::optional<SizeLimits> collapse = limits_change(p, 42.0f, 1.0);
  ASSERT_TRUE(collapse);
  // Equal smallest and largest heights pin the window at 42 points, while the width stays free
  // from 160 up to a limit that no desktop reaches.
  EXPECT_EQ(*collapse, (SizeLimits{{160, 42}, Vec2{1'000'000, 42}}));
  EXPECT_TRUE(p.minimized && p.pending);
  EXPECT_DOUBLE_EQ(p.deadline, 1.5);
  EXPECT_FALSE(limits_change(p, 42.0f, 2.0));
  // Still collapsed, but the height went from 42 to 50, so new limits are due. An unchanged
  // height, as in the call before, sends nothing.
  const std::optional<SizeLimits> taller = limits_change(p, 50.0f, 2.0);
  ASSERT_TRUE(taller);
  EXPECT_EQ(taller->max, (Vec2{1'000'000, 50}));
  const std::optional<SizeLimits> open = limits_change(p, std::nullopt, 3.0);
  ASSERT_TRUE(open);
  // Opening lifts the largest size altogether and leaves only the smallest, 160 by 100.
  EXPECT_EQ(*open, (SizeLimits{{160, 100}, std::nullopt}));
  EXPECT_FALSE(p.minimized);
}

// Which change of the layout reaches the window: main window at (1000, 50) on the desktop, the
// window's place (1100, 150, 300, 200), i.e. (100, 100) inside it.
TEST(NativePlace, OnlyWhatTheLayoutChangedReachesTheWindow) {
  const Vec2 main{1000, 50};
  const Bounds place{1100, 150, 300, 200};
  // The first rectangle is relative to the main window, the second is on the desktop. Both
  // describe the same place here, since 1100 - 1000 = 100 and 150 - 50 = 100.
  const LayoutSeen steady{{100, 100, 300, 200}, place};
  struct Case {
    const char* name;
    std::optional<LayoutSeen> last;
    LayoutSeen now;
    // Empty means that the window is left alone and its place must stay as it was.
    std::optional<Bounds> sent;
  };
  // A change counts only if it leads to another place. Moving to (150, 120) gives (1000 + 150, 50
  // + 120) = (1150, 170), which is sent. Going from (90, 90) to (100, 100) gives (1100, 150),
  // where the window already is, so nothing is sent.
  const Case cases[] = {
      {"nothing changed", steady, steady, std::nullopt},
      {"first frame: nothing to compare", std::nullopt, {{0, 0, 300, 200}, std::nullopt}, std::nullopt},
      {"moved in the main window", steady, {{150, 120, 300, 200}, place}, Bounds{1150, 170, 300, 200}},
      {"moved by less than the tolerance", steady, {{100.4f, 100, 300, 200}, place}, std::nullopt},
      {"a desktop rectangle set", steady, {{100, 100, 300, 200}, Bounds{10, 20, 320, 260}}, Bounds{10, 20, 320, 260}},
      {"both changed: the desktop rectangle wins", steady, {{150, 120, 300, 200}, Bounds{10, 20, 320, 260}},
       Bounds{10, 20, 320, 260}},
      // The main window moved: the in-window rectangle did not change, the window stays.
      {"the layout written back to the place", {{{90, 90, 300, 200}, place}}, steady, std::nullopt},
      {"the desktop rectangle cleared", steady, {{100, 100, 300, 200}, std::nullopt}, std::nullopt},
  };
  for (const Case& c : cases) {
    Place p = sent(place, 0.0);
    p.pending = false;
    // Set beforehand to show that it survives a move: the decoration was already allowed for, and
    // clearing the flag would permit a second correction.
    p.corrected = true;
    const bool moved = follow_layout(p, c.now, c.last, main, 2.0);
    EXPECT_EQ(moved, c.sent.has_value()) << c.name;
    EXPECT_EQ(p.rect, c.sent.value_or(place)) << c.name;
    EXPECT_EQ(p.pending, moved) << c.name;
    if (moved) {
      // A layout change waits like any other request, half a second from the time passed in: 2.0 +
      // 0.5.
      EXPECT_DOUBLE_EQ(p.deadline, 2.5) << c.name;
    }
    EXPECT_TRUE(p.corrected) << c.name << ": a new place is not a new window";
  }
}

TEST(NativePlace, TheLayoutIsWrittenBackWhereItLagsThePlace) {
  const Vec2 main{1000, 50};
  Place p = sent({1100, 150, 300, 200}, 0.0);
  struct Case {
    const char* name;
    LayoutSeen seen;
    bool movable;
    // First the desktop rectangle to store, then the one inside the main window. An empty part
    // means that the layout already agrees and is not written.
    WriteBack back;
  };
  const Case cases[] = {
      {"in step", {{100, 100, 300, 200}, p.rect}, true, {}},
      {"no desktop rectangle yet", {{100, 100, 300, 200}, std::nullopt}, true, {p.rect, std::nullopt}},
      {"the window moved", {{100, 100, 300, 200}, Bounds{1000, 150, 300, 200}}, true,
       {p.rect, std::nullopt}},
      {"the main window moved", {{80, 60, 300, 200}, p.rect}, true, {std::nullopt, Bounds{100, 100, 300, 200}}},
      {"within the tolerance", {{100.5f, 99.5f, 300, 200}, Bounds{1100.5f, 150, 300, 200}}, true, {}},
      {"a window that may not move", {{80, 60, 300, 200}, std::nullopt}, false, {p.rect, std::nullopt}},
  };
  // The two parts are judged separately. With the main window moved, the stored (80, 60) lags
  // behind 1100 - 1000 and 150 - 50, so (100, 100) is written. If the window may not move, that
  // part is withheld, but the desktop rectangle is still stored.
  for (const Case& c : cases) EXPECT_EQ(write_back(p, c.seen, main, c.movable), c.back) << c.name;
}

TEST(NativePlace, TheMonitorIsStoredWhenItChanges) {
  const Monitor left{"0", {0, 0, 1920, 1080}, 1.0f}, right{"1", {1920, 0, 1280, 1024}, 1.0f};
  const std::vector<Monitor> both{left, right};
  // Lies wholly on the right monitor, which spans x from 1920 to 3200, so that one is expected
  // whenever monitors are listed.
  const Bounds on_right{2000, 100, 300, 200};
  const Extent size{1920, 1080};
  struct Case {
    const char* name;
    std::vector<Monitor> monitors;
    std::optional<Monitor> stored;
    std::optional<Extent> stored_size, reported;
    // An empty change means nothing to write. Inside a change an empty member clears the stored
    // value, so a monitor and a bare size are never kept side by side.
    std::optional<MonitorChange> change;
  };
  Monitor rescaled = right;
  rescaled.scale = 2.0f;
  // With monitors listed, a stored size is enough for a change even if the monitor is right,
  // because the size has to go. Without monitors the reported size takes over, unless it is empty,
  // like a width of 0.
  const Case cases[] = {
      {"none stored", both, std::nullopt, std::nullopt, std::nullopt, MonitorChange{right, std::nullopt}},
      {"the same stored", both, right, std::nullopt, std::nullopt, std::nullopt},
      {"another stored", both, left, std::nullopt, std::nullopt, MonitorChange{right, std::nullopt}},
      {"its scale changed", both, rescaled, std::nullopt, std::nullopt, MonitorChange{right, std::nullopt}},
      {"a size stored beside it", both, right, size, std::nullopt, MonitorChange{right, std::nullopt}},
      {"no monitors: the reported size", {}, std::nullopt, std::nullopt, size, MonitorChange{std::nullopt, size}},
      {"no monitors: that size stored", {}, std::nullopt, size, size, std::nullopt},
      {"no monitors: a monitor stored", {}, left, size, size, MonitorChange{std::nullopt, size}},
      {"no monitors: an empty size", {}, std::nullopt, std::nullopt, Extent{0, 1080}, std::nullopt},
      {"no monitors, no size", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(monitor_change(c.monitors, on_right, c.stored, c.stored_size, c.reported), c.change) << c.name;
}

// Files dropped onto a desktop window reach the frame's output once, as dropped files for the
// window's shown panel; embedded windows and frames without a drop report none.
TEST(NativeFiles, DroppedOntoAWindowReportedOnceForItsShownPanel) {
  testing::DockHarness d(R"({"root": {"Tabs": {"panels": ["a"], "active": 0}}, "floating": [
    {"id": 7, "root": {"Tabs": {"panels": ["c", "d"], "active": 1}}, "rect": [100, 100, 300, 200], "minimized": false}]})");
  // Stands in for the desktop side: it leaves a report in temporary memory, which the next frame
  // picks up.
  const auto drop = [&](std::vector<std::string> files) {
    DesktopReport r;
    r.main_inner = Vec2{0, 0};
    // The viewport id must be built from the same area, window id and counter as the surface uses,
    // or the report would match no window.
    r.windows.push_back({viewport_id(d.area.area, 7, 0), {100, 100, 300, 200}, {0, 0}, std::move(files)});
    d.h.tk.memory().set_temporary(desktop_report_key(), std::move(r));
  };
  drop({"/tmp/one.vt"});
  EXPECT_TRUE(d.frame().window_files.empty()) << "embedded: no desktop windows";

  // From here on window 7 is a desktop window; the flag is persisted, so it holds for the later
  // frames too, unlike the report.
  d.h.tk.memory().set_persisted(desktop_support_key(), true);
  drop({"/tmp/one.vt", "/tmp/two.pdf"});
  const std::vector<WindowFiles> files = d.frame().window_files;
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].panel, "d");
  EXPECT_TRUE(files[0].hovered.empty());
  // Exactly the second drop: the file reported while the window was embedded has not been kept for
  // later.
  EXPECT_EQ(files[0].dropped, (std::vector<std::string>{"/tmp/one.vt", "/tmp/two.pdf"}));
  EXPECT_TRUE(d.frame().window_files.empty()) << "reported twice";
  drop({});
  EXPECT_TRUE(d.frame().window_files.empty());
}

TEST(NativeBar, CloseButtonAtEitherEnd) {
  const Rect bar{{100, 50}, {400, 68}};
  // The bar is 18 high and the cross 9 square, centred at 50 + 4.5 = 54.5 and ending 8 points
  // before the edge, at 392. The hit area reaches 10 points further inwards and down to the bar's
  // lower edge, so it is easier to press than the cross looks.
  const CloseRects ltr = close_rects(bar, false);
  EXPECT_EQ(ltr.hit, (Rect{{373, 54.5f}, {392, 68}}));
  EXPECT_EQ(ltr.cross, (Rect{{383, 54.5f}, {392, 63.5f}}));
  // Right to left mirrors this: the cross starts at 100 + 8 = 108 and the hit area grows to the
  // right, up to 127.
  const CloseRects rtl = close_rects(bar, true);
  EXPECT_EQ(rtl.hit, (Rect{{108, 54.5f}, {127, 68}}));
  EXPECT_EQ(rtl.cross, (Rect{{108, 54.5f}, {117, 63.5f}}));
  EXPECT_EQ(drag_opacity(true, true), 0.75f);
  EXPECT_EQ(drag_opacity(true, false), 1.0f);
  EXPECT_EQ(drag_opacity(false, true), 1.0f);
}

TEST(NativeMove, AnUnreadableSystemNeverEndsAMoveOnItsOwn) {
  struct Case {
    Held system;
    bool released, down, want;
  };
  // Any one sign ends the move: the system says released, the window saw a release, or the button
  // is no longer down. An unknown system state adds no sign, so the window's own two flags decide.
  const Case cases[] = {
      {Held::held, false, true, false},     {Held::held, true, true, true},     {Held::held, false, false, true},
      {Held::released, false, true, true},  {Held::unknown, false, true, false}, {Held::unknown, true, false, true},
      {Held::unknown, false, false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(move_released(c.system, c.released, c.down), c.want)
        << static_cast<int>(c.system) << c.released << c.down;
  // The documented answer on a desktop without a native toolkit.
  EXPECT_FALSE(WindowSystem{}.command_held());
  EXPECT_EQ(WindowSystem{}.primary_held(), Held::unknown);
}

TEST(NativeMove, FollowsTheSystemPointerElseTheWindowsOwn) {
  WindowDrag d{.window = 7, .grab = {20, 9}, .origin = {100, 100}, .from_tab = false, .moved = false};
  // The system pointer minus the grab point gives (122 - 20, 111 - 9) = (102, 102). That is under
  // 3 points from the origin and below the threshold of 6, so the position is returned but the
  // drag does not yet count as moved.
  EXPECT_EQ(follow(d, Vec2{122, 111}, {0, 0}, {0, 0}, 6.0f), (Vec2{102, 102}));
  EXPECT_FALSE(d.moved);
  // Without a system pointer the window's position plus its own pointer is used: (100 + 30 - 20,
  // 100 + 9 - 9) = (110, 100). Ten points from the origin pass the threshold.
  EXPECT_EQ(follow(d, std::nullopt, {100, 100}, {30, 9}, 6.0f), (Vec2{110, 100}));
  EXPECT_TRUE(d.moved);
}

// One flag sets both ctrl and command, as on platforms where Ctrl is the command key. With pressed
// false the result is a release.
event::Key key(std::string name, bool command, bool shift = false, bool alt = false, bool pressed = true) {
  event::Key k;
  k.key = std::move(name);
  k.pressed = pressed;
  k.modifiers = {.shift = shift, .ctrl = command, .alt = alt, .command = command};
  return k;
}

TEST(NativeInput, ShortcutsThatFollowATypingWindow) {
  struct Case {
    InputEvent e;
    bool want;
  };
  // Modifiers count per key: Shift rules out C but not Z or an arrow, and Alt rules out V. Plain
  // typing never follows, even for a letter that is a shortcut with Ctrl.
  const Case cases[] = {
      {event::Copy{}, true},           {event::Paste{"x"}, true},       {key("C", true), true},
      {key("C", true, true), false},   {key("Z", true, true), true},    {key("ArrowLeft", true, true), true},
      {key("V", true, false, true), false}, {key("C", false), false},   {event::Text{"c"}, false},
      {key("Backspace", true), true},  {key("B", true), false},
  };
  for (const Case& c : cases) EXPECT_EQ(text_key(c.e), c.want);
}

TEST(NativeInput, MainWindowShortcutsMoveToTheTypingWindow) {
  NativeBodyInput shared;
  const auto focused = [](std::string_view v) { return v == "panel"; };
  HookRequests req;
  RawInput panel;
  input_hook(shared, "panel", false, focused, panel, req);

  // Nothing typing: Ctrl+C stays in the main window.
  RawInput main = RawInput::of({key("C", true)});
  input_hook(shared, "main", true, focused, main, req);
  EXPECT_EQ(main.events.size(), 1u);

  // Marks the panel as typing for the coming main pass; without this entry the main window kept
  // its Ctrl+C above.
  shared.typing_next.insert("panel");
  main = RawInput::of({key("C", true), key("X", true), key("V", true), key("V", true, true), key("Z", true, true),
                       event::Text{"q"}});
  input_hook(shared, "main", true, focused, main, req);
  // The four shortcuts have left the main window. Ctrl+Alt+V is no text shortcut and stays, as
  // does the plain text.
  EXPECT_EQ(main.events, (std::vector<InputEvent>{key("V", true, true), event::Text{"q"}}));
  // The panel is asked to repaint, since the events taken from the main window wait until the
  // panel's own pass.
  EXPECT_EQ(req.repaint, std::vector<std::string>{"panel"});

  RawInput own = RawInput::of({event::Text{"own"}});
  input_hook(shared, "panel", false, focused, own, req);
  // Moved events come before the window's own, in the order they were typed. C and X arrive as
  // copy and cut events, Z stays a key, and V is absent because it becomes the paste request
  // checked below.
  EXPECT_EQ(own.events, (std::vector<InputEvent>{event::Copy{}, event::Cut{}, key("Z", true, true),
                                                 event::Text{"own"}}));
  EXPECT_EQ(req.paste, std::vector<std::string>{"panel"});
}

TEST(NativeInput, WaitingEventsExpireAfterTheNextButOneMainPass) {
  const auto none = [](std::string_view) { return false; };
  HookRequests req;
  NativeBodyInput shared;
  RawInput main;
  input_hook(shared, "main", true, none, main, req);  // pass 1
  // The number is the main pass in which the events were stored; it decides both when they are
  // handed over and when they expire.
  shared.held["panel"] = {1, {event::Text{"held"}}};
  shared.queued["panel"] = {1, {{WidgetId{5}, event::Text{"queued"}}}};

  // Held back until a later main pass has begun; queued events come at once.
  RawInput early = RawInput::of({event::Text{"own"}});
  input_hook(shared, "panel", false, none, early, req);
  EXPECT_EQ(early.events, (std::vector<InputEvent>{event::Text{"queued"}, event::Text{"own"}}));

  // The first delivery emptied the queue, so it is filled again to show the order when both kinds
  // are due: held, queued, then the window's own.
  shared.queued["panel"] = {1, {{WidgetId{5}, event::Text{"queued"}}}};
  input_hook(shared, "main", true, none, main, req);  // pass 2
  RawInput later = RawInput::of({event::Text{"own"}});
  input_hook(shared, "panel", false, none, later, req);
  EXPECT_EQ(later.events,
            (std::vector<InputEvent>{event::Text{"held"}, event::Text{"queued"}, event::Text{"own"}}));

  // Stored in pass 2, so pass 3 still leaves the window a chance to collect the events and pass 4,
  // two later, discards them.
  shared.held["panel"] = {2, {event::Text{"late"}}};
  input_hook(shared, "main", true, none, main, req);  // pass 3 keeps it
  EXPECT_TRUE(shared.held.contains("panel"));
  input_hook(shared, "main", true, none, main, req);  // pass 4 drops it
  EXPECT_FALSE(shared.held.contains("panel"));
}

TEST(NativeInput, BlockedWindowsKeepOnlyFocusAndResetsButForwardReleases) {
  RawInput in = RawInput::of({event::PointerMoved{{1, 2}}, key("A", false), key("A", false, false, false, false),
                              event::Text{"a"}, event::Focus{false}, event::Ime{event::Ime::Phase::disabled, ""},
                              event::Ime{event::Ime::Phase::preedit, "k"}});
  in.dropped_files.push_back({"/tmp/a.png"});
  // Focus loss and the end of text composition stay, because a blocked window must still leave
  // those states. Key releases are taken out but returned, so that a key pressed earlier need not
  // seem held elsewhere.
  const std::vector<InputEvent> releases = block_input(in);
  EXPECT_EQ(releases, std::vector<InputEvent>{key("A", false, false, false, false)});
  EXPECT_EQ(in.events, (std::vector<InputEvent>{event::Focus{false}, event::Ime{event::Ime::Phase::disabled, ""}}));
  EXPECT_TRUE(in.dropped_files.empty());

  const std::vector<InputEvent> typed{event::PointerMoved{{1, 2}}, key("K", false), event::Text{"k"}, event::Copy{}};
  // Pointer events never go to the host, as their positions belong to the window; the flag in the
  // next call holds back the rest too.
  EXPECT_EQ(forwardable(typed, false), (std::vector<InputEvent>{key("K", false), event::Text{"k"}, event::Copy{}}));
  EXPECT_TRUE(forwardable(typed, true).empty());
}

// What a desktop window typed reaches the host's shortcuts once, with the modifiers its last key
// held; nothing reaches them while one of its widgets wants the keys.
TEST(NativeInput, KeysForwardedToTheHostWithTheirModifiers) {
  const std::vector<InputEvent> typed{event::PointerMoved{{1, 2}}, key("Z", true), key("Z", true, true, false, false)};
  DockOutput out;
  forward_events(out, typed, true);
  EXPECT_TRUE(out.forwarded.empty());
  EXPECT_FALSE(out.modifiers);
  forward_events(out, typed, false);
  EXPECT_EQ(out.forwarded, (std::vector<InputEvent>{key("Z", true), key("Z", true, true, false, false)}));
  // The last key event is the release of Shift+Z, so a release sets the modifiers just as a press
  // does.
  EXPECT_EQ(out.modifiers, (Modifiers{.shift = true, .ctrl = true, .command = true}));
  forward_events(out, {event::Text{"t"}}, false);
  // New events are added behind the two already there, and text carries no modifiers, so the
  // earlier ones stay.
  EXPECT_EQ(out.forwarded.size(), 3u);
  EXPECT_EQ(out.modifiers, (Modifiers{.shift = true, .ctrl = true, .command = true})) << "kept without a key";

  // Through a frame of the surface: taken by the first pass.
  testing::DockHarness d(R"({"root": {"Tabs": {"panels": ["a"], "active": 0}}, "floating": []})");
  d.h.tk.memory().set_temporary(desktop_keys_key(), std::vector<InputEvent>{event::Copy{}});
  EXPECT_EQ(d.frame().forwarded, std::vector<InputEvent>{event::Copy{}});
  EXPECT_TRUE(d.frame().forwarded.empty());
}

TEST(NativeInput, SystemResizePointerAtTheEdges) {
  const Rect w{{100, 100}, {400, 300}};
  struct Case {
    Vec2 p;
    bool want;
  };
  // Near a side the strip is thin: 3 points in counts, 4.5 does not. Corners reach further along
  // both axes: (114, 114) is 14 in each way and counts, but at x = 116 it no longer does. A point
  // outside the window is not on its edge.
  const Case cases[] = {
      {{116, 110}, false}, {{200, 103}, true}, {{200, 104.5f}, false}, {{114, 114}, true}, {{116, 114}, false},
      {{399, 200}, true},  {{386, 286}, true}, {{200, 200}, false},    {{99, 200}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(at_os_edge(w, c.p), c.want) << c.p.x << "," << c.p.y;
}

// Answers the questions about panels from three tables that a test fills in. A panel in none of
// them gets default permissions, may be a desktop window and has kind 0.
struct Content final : DockContent {
  std::map<std::string, Permissions, std::less<>> permissions_of;
  std::set<std::string, std::less<>> embedded_only;
  std::map<std::string, std::uint32_t, std::less<>> kinds;
  void body(std::string_view, Area&) override {}
  Permissions permissions(std::string_view p) override {
    const auto at = permissions_of.find(p);
    return at == permissions_of.end() ? Permissions{} : at->second;
  }
  bool allow_native(std::string_view p) override { return !embedded_only.contains(p); }
  std::uint32_t window_kind(std::string_view p) override {
    const auto at = kinds.find(p);
    return at == kinds.end() ? 0 : at->second;
  }
};

// Leaves the desktop rectangle unset and the first tab active, even when the panel list is empty.
Floating window_of(WindowId id, std::vector<PanelId> panels, Bounds rect) {
  Floating f;
  f.id = id;
  f.rect = rect;
  f.root = Node{Tabs{std::move(panels), 0}};
  return f;
}

TEST(NativeChoice, WhichWindowsBecomeDesktopWindows) {
  Content content;
  content.permissions_of["pinned"] = Permissions{.floatable = false};
  content.embedded_only.insert("guide");
  content.kinds["story"] = 2;

  const Floating plain = window_of(1, {"swatches", "colour"}, {10, 20, 300, 200});
  Floating stored = window_of(2, {"story"}, {0, 0, 300, 200});
  // Only the width is damaged, to show that the other three numbers survive the repair.
  stored.native = Bounds{500, 400, std::numeric_limits<float>::infinity(), 250};
  const Floating pinned = window_of(3, {"layers", "pinned"}, {0, 0, 300, 200});
  const Floating guide = window_of(4, {"guide"}, {0, 0, 300, 200});
  Floating empty = window_of(5, {}, {0, 0, 300, 200});
  // Shares id 1 with the first window on purpose, to test that both still get viewports of their
  // own.
  const Floating twin = window_of(1, {"pages"}, {30, 40, 300, 200});
  const Floating* windows[] = {&plain, &stored, &pinned, &guide, &empty, &twin};

  const WindowChoice off = choose_windows(windows, false, content, 0xD0C, Vec2{100, 50});
  EXPECT_TRUE(off.desktop.empty());
  EXPECT_EQ(off.embedded.size(), 6u);

  const WindowChoice on = choose_windows(windows, true, content, 0xD0C, Vec2{100, 50});
  // One panel that may not float or must stay embedded keeps its whole window inside, whatever the
  // other tabs allow, and so does having no panels. The input order is kept.
  EXPECT_EQ(on.embedded, (std::vector<const Floating*>{&pinned, &guide, &empty}));
  ASSERT_EQ(on.desktop.size(), 3u);
  // Without a stored desktop rectangle the place is the main window's position plus the one inside
  // it: (100 + 10, 50 + 20).
  EXPECT_EQ(on.desktop[0].rect, (Bounds{110, 70, 300, 200}));
  EXPECT_EQ(on.desktop[1].rect, (Bounds{500, 400, 420, 250})) << "a stored rectangle is made safe";
  EXPECT_EQ(on.desktop[0].viewport, render::native_viewport(0xD0C, 1));
  EXPECT_EQ(on.desktop[0].viewport, viewport_id(0xD0C, 1, 0));
  // The last number counts earlier windows with the same id, so the twin gets 1 where the first
  // got 0.
  EXPECT_EQ(on.desktop[2].viewport, viewport_id(0xD0C, 1, 1));
  EXPECT_NE(on.desktop[2].viewport, on.desktop[0].viewport);

  // With the main window's position unknown, no desktop place can be worked out; the window is
  // still chosen, only without a rectangle.
  EXPECT_FALSE(choose_windows(windows, true, content, 0xD0C, std::nullopt).desktop[0].rect);
  EXPECT_FALSE(normal_window(plain, content));
  // A panel kind other than 0 makes it a normal window, one that the main window can cover.
  EXPECT_TRUE(normal_window(stored, content));
}

TEST(NativeChoice, DebugOutlinesOnlyForExactlyOne) {
  EXPECT_TRUE(debug_close_value("1"));
  // The text is compared as it stands: no trimming, no other word for yes, and a longer text
  // starting with 1 does not count.
  for (const char* v : {"true", "11", "", "0", " 1"}) EXPECT_FALSE(debug_close_value(std::string(v))) << v;
  EXPECT_FALSE(debug_close_value(std::nullopt));
}

}  // namespace
}  // namespace vt::ui::docking::render::native
