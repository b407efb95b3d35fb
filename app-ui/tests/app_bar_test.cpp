// The app bar and the command search. Pure: the slot width, the drag zone, the title's clearance,
// the resize zones, the caption buttons and the search state's steps as tables. On the desktop
// toolkit over a headless context, with the main-window object's whole frame: the bar's height by
// arrangement, the title and the Home button, the workspace drop-down, the caption buttons, the
// passes it lays out again, and the search typed into, stepped through and left.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app-ui/app/chrome_seams.h"
#include "app-ui/chrome/app_bar.h"
#include "app-ui/chrome/search.h"
#include "app-ui/app/frame_keys.h"
#include "app-ui/commands/menus/quick_apply.h"
#include "app-ui/tests/chrome_kit.h"
#include "ui/access.h"
#include "ui/imgui_toolkit.h"
#include "ui/interact.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::chrome {
namespace {

using Json = base::json::Value;
using menus::testing::ran;

// [SECTION] Pure

TEST(AppBarModel, TheSlotTakesTheRowLessOneOrTheRememberedWidthAndOnlyAChangeOverHalfAPointCounts) {
  struct Case {
    float available, remembered, slot;
  };
  // The slot is the larger of the row less one and the remembered width, and stops at zero. With
  // 500 available, 600 remembered wins although it is wider than the row; 300.5 gives 299.5, so
  // 310 wins; an empty row gives 0 and not -1.
  for (const Case c : {Case{500, 0, 499}, Case{500, 600, 600}, Case{500, 499, 499}, Case{300.5f, 310, 310},
                       Case{0, 0, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.available << " " << c.remembered);
    EXPECT_EQ(tools_slot_width(c.available, c.remembered), c.slot);
  }
  // A difference of exactly half a point, either way, is no change. Both 200.5 and 199.5 are exact
  // as floats, so the boundary itself is tested here and not a rounded neighbour.
  EXPECT_FALSE(tools_width_changed(200.5f, 200.0f));
  EXPECT_FALSE(tools_width_changed(199.5f, 200.0f));
  EXPECT_TRUE(tools_width_changed(200.51f, 200.0f));
  EXPECT_TRUE(tools_width_changed(199.49f, 200.0f));
}

TEST(AppBarModel, MetricsFollowTheArrangement) {
  // The trailing underscore keeps the name apart from the linux macro that GCC predefines in its
  // GNU modes.
  const BarMetrics linux_ = bar_metrics({});
  EXPECT_EQ(linux_.height, 36.0f);
  EXPECT_EQ(linux_.panel_height(), 43.0f);
  EXPECT_EQ(linux_.home_icon, 24.0f);
  EXPECT_EQ(linux_.left_margin, 8.0f);
  EXPECT_EQ(linux_.right_margin, 10.0f);
  const BarMetrics mac = bar_metrics({.native_title_buttons = true});
  EXPECT_EQ(mac.panel_height(), 35.0f);
  EXPECT_EQ(mac.home_icon, 22.0f);
  EXPECT_EQ(mac.left_margin, 70.0f);
  EXPECT_EQ(bar_metrics({.custom_frame = true}).right_margin, 0.0f);
  const ui::Rect panel = panel_rect({{0, 0}, {1600, 1000}}, linux_);
  EXPECT_EQ(panel, (ui::Rect{{0, 0}, {1600, 43}}));
  // The margins from above come off the sides: the left edge is 0 + 8 and the right edge 1600 - 10
  // = 1590.
  EXPECT_EQ(content_rect(panel, linux_), (ui::Rect{{8, 0}, {1590, 37}}));
  // A custom frame draws its own caption buttons, so the controls have to end 146 points earlier,
  // at 1454. The same 146 is the width of the area the caption button test lays out.
  EXPECT_EQ(right_limit({{8, 0}, {1600, 37}}, {.custom_frame = true}), 1600.0f - 146.0f);
  EXPECT_EQ(right_limit({{8, 0}, {1600, 37}}, {}), 1600.0f);
}

TEST(AppBarModel, TheRightHandControlsStandFromTheSlotsRightEdgeWithTheirGaps) {
  // Traced from the right edge at 1000: the search runs from 871 to 996, the switcher from 783 to
  // 863, and the share button ends at 777 and starts at 755. The second argument is the vertical
  // centre, so a search 18 high goes from 9 to 27.
  const RightControls c = right_controls(1000, 18, {80, 24});
  EXPECT_EQ(c.search, (ui::Rect{{1000 - 4 - 125, 9}, {996, 27}}));
  EXPECT_EQ(c.switcher.max.x, c.search.min.x - 8);
  EXPECT_EQ(c.switcher.width(), 80);
  EXPECT_EQ(c.share.max.x, c.switcher.min.x - 6);
  EXPECT_EQ(c.share.height(), 22);
  EXPECT_EQ(c.left, c.share.min.x);
  // The total includes the 4 points left free at the slot's right edge: 245 in all, which is 1000
  // - 755.
  EXPECT_EQ(c.width, 4 + 125 + 8 + 80 + 6 + 22);
}

TEST(AppBarModel, TheDragZoneIsTheBottomBandAndTheStretchBetweenMenusAndControls) {
  const ui::Rect c{{8, 0}, {1590, 37}};
  struct Case {
    const char* what;
    std::optional<ui::Vec2> point;
    std::optional<float> menus_end, tools_start;
    bool in;
  };
  // Two rules make the zone. From y 36, the height passed in, a point counts at any x and without
  // remembered edges, even at y 40, below the content's bottom of 37. Above that, x must lie
  // between the menus' end and the controls' start, both included, and both must be known: with
  // either one missing the answer is no, so a drag can't start on a control whose place hasn't
  // been measured.
  const Case cases[] = {
      {"no point", std::nullopt, 300.0f, 1200.0f, false},
      {"between", ui::Vec2{600, 10}, 300.0f, 1200.0f, true},
      {"at the menus' end", ui::Vec2{300, 10}, 300.0f, 1200.0f, true},
      {"at the controls' start", ui::Vec2{1200, 10}, 300.0f, 1200.0f, true},
      {"on a menu", ui::Vec2{299, 10}, 300.0f, 1200.0f, false},
      {"on the search", ui::Vec2{1300, 10}, 300.0f, 1200.0f, false},
      {"without the controls' start", ui::Vec2{600, 10}, 300.0f, std::nullopt, false},
      {"without the menus' end", ui::Vec2{600, 10}, std::nullopt, 1200.0f, false},
      {"the band under a menu", ui::Vec2{100, 36}, 300.0f, 1200.0f, true},
      {"the band with nothing remembered", ui::Vec2{1300, 40}, std::nullopt, std::nullopt, true},
      {"just above the band", ui::Vec2{100, 35.9f}, 300.0f, 1200.0f, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(in_drag_zone(k.point, c, 36, k.menus_end, k.tools_start), k.in);
  }
}

TEST(AppBarModel, TheTitleIsCentredOnTheWholeBarAndHiddenWithinTwelvePointsOfAControl) {
  // The bar's middle is 500, less half the title's 200. The menus and controls play no part in the
  // position, just in whether the title is shown.
  EXPECT_EQ(title_x({{0, 0}, {1000, 36}}, 200), 400.0f);
  struct Case {
    float gap;
    bool shown;
  };
  for (const Case c : {Case{11, false}, Case{12, false}, Case{13, true}}) {
    // Exactly 12 points still hides the title. On the right a gap of 13 puts a title 50 wide at
    // 937, so it ends at 987, 13 short of the controls at 1000.
    SCOPED_TRACE(c.gap);
    // From the menus on the left, then from the controls on the right.
    EXPECT_EQ(title_visible(100 + c.gap, 50, 100, 1000), c.shown);
    EXPECT_EQ(title_visible(1000 - c.gap - 50, 50, 100, 1000), c.shown);
  }
}

TEST(AppBarModel, TheTitleIsolatesARightToLeftNameAndMendsOneThatIsNotUtf8) {
  // Without a document name the separator goes as well, and the product name is left alone.
  EXPECT_EQ(title_text("Pellam Layout — {}", std::nullopt), "Pellam Layout");
  EXPECT_EQ(title_text("Pellam Layout — {}", "Flyer"), "Pellam Layout — Flyer");
  // The name is put between U+2068 and U+2069, first strong isolate and pop directional isolate,
  // so its direction can't reorder the product name and dash around it. The Latin name above gets
  // no such marks.
  EXPECT_EQ(title_text("Pellam Layout — {}", "\u05e9\u05dc\u05d5\u05dd"),
            "Pellam Layout — \u2068\u05e9\u05dc\u05d5\u05dd\u2069");
  // The literal is split before the b because a hex escape takes in every hex digit that follows
  // it, and b is one. Each of the two bad bytes becomes its own U+FFFD.
  const std::string mended = title_text("Pellam Layout — {}", std::string_view("a\xff\xfe" "b", 4));
  EXPECT_EQ(mended, "Pellam Layout — a\ufffd\ufffdb");
  EXPECT_TRUE(Json(mended).dump().size() > 0);
  EXPECT_EQ(title_text("{} {", "x"), "Pellam Layout — x") << "a broken translation falls back to English";
}

TEST(AppBarModel, ResizeZonesLineTheEdgesAndGoWhileMaximisedOrFullScreen) {
  const ui::Rect w{{0, 0}, {1000, 800}};
  const std::vector<ResizeZone> zones = resize_zones(w, false, false);
  struct Want {
    std::string_view edge;
    ui::Rect rect;
    ui::CursorIcon cursor;
  };
  using ui::CursorIcon;
  // The corners are squares of 10 points and the sides strips 4 deep that begin where the corners
  // end, so no two zones overlap. The order matters too, since the zones are compared one by one
  // by index.
  const Want want[] = {
      {"northWest", {{0, 0}, {10, 10}}, CursorIcon::resize_nw_se},
      {"northEast", {{990, 0}, {1000, 10}}, CursorIcon::resize_ne_sw},
      {"southWest", {{0, 790}, {10, 800}}, CursorIcon::resize_ne_sw},
      {"southEast", {{990, 790}, {1000, 800}}, CursorIcon::resize_nw_se},
      {"north", {{10, 0}, {990, 4}}, CursorIcon::resize_v},
      {"south", {{10, 796}, {990, 800}}, CursorIcon::resize_v},
      {"west", {{0, 10}, {4, 790}}, CursorIcon::resize_h},
      {"east", {{996, 10}, {1000, 790}}, CursorIcon::resize_h},
  };
  ASSERT_EQ(zones.size(), std::size(want));
  for (std::size_t i = 0; i < zones.size(); ++i) {
    SCOPED_TRACE(want[i].edge);
    EXPECT_EQ(zones[i].edge, want[i].edge);
    EXPECT_EQ(zones[i].rect, want[i].rect);
    EXPECT_EQ(zones[i].cursor, want[i].cursor);
  }
  // Either flag alone is enough to take all the zones away.
  EXPECT_TRUE(resize_zones(w, true, false).empty());
  EXPECT_TRUE(resize_zones(w, false, true).empty());
}

TEST(AppBarModel, CaptionButtonsRunFromTheRightAndMaximiseTurnsToRestore) {
  // The area is 146 wide and three buttons of 46 take 138, so the leftmost one starts at 1008 and
  // 8 points stay free on its left.
  const ui::Rect area{{1000, 0}, {1146, 36}};
  const auto normal = caption_layout(area, false);
  EXPECT_EQ(normal[0].command, "window.close");
  EXPECT_EQ(normal[0].rect, (ui::Rect{{1100, 0}, {1146, 36}}));
  EXPECT_EQ(normal[1].label, "Maximize");
  EXPECT_EQ(normal[2].command, "window.minimize");
  EXPECT_EQ(normal[2].rect.min.x, 1146 - 3 * 46);
  const auto maximised = caption_layout(area, true);
  EXPECT_EQ(maximised[1].label, "Restore");
  // The parameter is the state to go to and not the present one: a maximised window asks for "on":
  // false. A command other than the maximise one, here the close, gets an empty object.
  EXPECT_EQ(caption_params("window.maximize", true), (Json{{"on", false}}));
  EXPECT_EQ(caption_params("window.maximize", false), (Json{{"on", true}}));
  EXPECT_EQ(caption_params("window.close", true), Json::object());
  // Restore: the box and a second box's top and right edges 2 right and 2 up.
  const std::vector<Stroke> restore = caption_glyph("Restore", {100, 50});
  ASSERT_EQ(restore.size(), 6u);
  EXPECT_EQ(restore[4], (Stroke{{97, 43}, {107, 43}}));
  EXPECT_EQ(restore[5], (Stroke{{107, 43}, {107, 53}}));
  EXPECT_EQ(caption_glyph("Close", {100, 50}), (std::vector<Stroke>{{{95, 45}, {105, 55}}, {{105, 45}, {95, 55}}}));
  EXPECT_EQ(caption_glyph("Minimize", {100, 50}), (std::vector<Stroke>{{{95, 50}, {105, 50}}}));
  EXPECT_EQ(caption_glyph("Maximize", {100, 50}).size(), 4u);
}

TEST(AppBarModel, WorkspaceEntriesListTheBuiltInOnesThenTheSavedAndMarkTheCurrent) {
  const auto entries = workspace_entries("Mine", {"Mine", "Other"});
  // Eight built-in workspaces fill indexes 0 to 7, so the two saved ones start at 8.
  ASSERT_EQ(entries.size(), 10u);
  EXPECT_EQ(entries.front().name, "Advanced");
  EXPECT_EQ(entries[7].name, "Typography");
  EXPECT_EQ(entries[8], (WorkspaceEntry{"Mine", true}));
  // Exactly one entry is marked, so naming a saved workspace as the current one leaves the
  // built-in ones unmarked.
  EXPECT_EQ(std::ranges::count_if(entries, &WorkspaceEntry::selected), 1);
}

// Runs the search's state step as a table: the state before, what one frame saw, the state after
// and what the caller has to do. Members a row leaves out have their defaults, so an empty pair of
// braces after the frame means a cleared state and an empty outcome means nothing to do.
TEST(SearchModel, OneFrameAtATime) {
  constexpr ui::WidgetId canvas = 77;
  struct Case {
    const char* what;
    SearchState before;
    SearchFrame frame;
    SearchState after;
    SearchOutcome outcome;
  };
  // The arguments come in the order focused, over, clicked, while ListFrame takes clicked, over,
  // focused. So list({}, three, false, true, 2) is a list without the focus, with the pointer over
  // it and its third row clicked.
  const auto list = [](SearchKeys keys, std::vector<bool> enabled, bool focused = true, bool over = false,
                       std::optional<std::size_t> clicked = std::nullopt) {
    return ListFrame{keys, std::move(enabled), clicked, over, focused};
  };
  const std::vector<bool> three{true, true, true};
  // In a frame, the flag before the text marks an edit and the one after it marks the focus being
  // gained. Moves are clamped to the list: Down 5 from row 0 of three ends at 2, and Up 3 from row
  // 1 ends at 0. Choosing by Enter clears the query, the open flag and the focus to restore but
  // keeps the highlight at 1; a click chooses its own row 2 without moving the highlight there.
  const Case cases[] = {
      {"the focus before the field is remembered while it is not typed into",
       {}, {{false, false, canvas}, false, "", false, list({}, {}, false)}, {.restore_focus = canvas}, {}},
      {"and kept while it is",
       {.restore_focus = canvas}, {{true, true, 99}, false, "", false, list({}, {}, true)},
       {.restore_focus = canvas}, {}},
      {"gaining the focus opens the list",
       {}, {{false, false, std::nullopt}, false, "", true, list({}, {}, true)}, {.open = true}, {}},
      {"typing opens it and highlights the first result",
       {.selected = 2}, {{true, true, std::nullopt}, true, "rul", false, list({}, three)},
       {.query = "rul", .open = true}, {}},
      {"Down past the last keeps the last",
       {.query = "rul", .open = true}, {{true, true, {}}, false, "", false, list({.down = 5}, three)},
       {.query = "rul", .selected = 2, .open = true}, {}},
      {"Up stops at the first",
       {.query = "rul", .selected = 1, .open = true}, {{true, true, {}}, false, "", false, list({.up = 3}, three)},
       {.query = "rul", .selected = 0, .open = true}, {}},
      {"keys move nothing while the list is closed",
       {.query = "rul", .selected = 0}, {{true, true, {}}, false, "", false, list({.down = 2}, three)},
       {.query = "rul"}, {}},
      {"Enter chooses and hands the focus back",
       {.query = "rul", .selected = 1, .restore_focus = canvas, .open = true},
       {{true, true, {}}, false, "", false, list({.enter = 1}, three)}, {.selected = 1},
       {.chosen = 1, .focus = FocusMove::restore, .restore_to = canvas}},
      {"Enter on a disabled result does nothing",
       {.query = "rul", .selected = 1, .open = true},
       {{true, true, {}}, false, "", false, list({.enter = 1}, {true, false, true})},
       {.query = "rul", .selected = 1, .open = true}, {}},
      {"a click chooses an enabled result and, with nothing to restore, gives the focus up",
       {.query = "rul", .open = true}, {{true, true, {}}, false, "", false, list({}, three, false, true, 2)}, {},
       {.chosen = 2, .focus = FocusMove::surrender}},
      {"a click on a disabled one does not",
       {.query = "rul", .open = true},
       {{true, true, {}}, false, "", false, list({}, {true, false}, false, true, 1)},
       {.query = "rul", .open = true}, {}},
      {"Escape empties and closes even with the list closed",
       {.query = "rul", .restore_focus = canvas}, {{true, true, {}}, false, "", false, list({.escape = 1}, {})}, {},
       {.focus = FocusMove::restore, .restore_to = canvas}},
      {"the list stays open under the pointer when the focus leaves",
       {.query = "rul", .open = true}, {{true, true, {}}, false, "", false, list({}, three, false, true)},
       {.query = "rul", .open = true}, {}},
      {"and closes, keeping the query, when neither holds it",
       {.query = "rul", .open = true}, {{true, true, {}}, false, "", false, list({}, three, false, false)},
       {.query = "rul"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SearchState s = c.before;
    // The state is changed in place and the outcome returned, so the row's state is copied first
    // and both results are compared.
    const SearchOutcome out = reduce(s, c.frame);
    EXPECT_EQ(s, c.after);
    EXPECT_EQ(out, c.outcome);
  }
  EXPECT_FALSE(list_shown({.query = "   ", .open = true})) << "a blank query shows no list";
  // Spaces around a query don't count as blank as long as something else is in it.
  EXPECT_TRUE(list_shown({.query = " r ", .open = true}));
  EXPECT_FALSE(list_shown({.query = "r", .open = false}));
  EXPECT_TRUE(takes_keys(false, true)) << "the frame after the focus left still takes the keys";
  EXPECT_FALSE(takes_keys(false, false));
}

// [SECTION] On the desktop toolkit

/// The main-window object's whole frame on the desktop toolkit over a headless context, with the
/// frame's shortcuts and the chrome's seams, over the spy registry.
struct Bar : testing::WholeFrame {
  // Sets up in an order that matters: the seams are connected while the app is built, target is
  // set before any frame is run, and adjust comes last, so it can override the language and is in
  // force from the first frame on. Two frames follow, because the bar uses widths it remembered
  // from an earlier layout. Clearing ran() drops what earlier tests recorded.
  explicit Bar(const std::function<void(VellumtroveApp&)>& adjust = {})
      : fx(menus::testing::spies(), [](AppSeams& s) {
          menus::keys::connect(s);
          connect(s);
        }) {
    target = fx.app.get();
    ran().clear();
    app().state.language = "";
    if (adjust) adjust(app());
    frame();
    frame();
  }
  VellumtroveApp& app() { return *fx.app; }
  // Press and release go in separate frames, so each key costs two frames.
  void key(const char* name) {
    frame({ui::testing::key(name)});
    frame({ui::testing::key_up(name)});
  }
  void type(const std::string& text) { frame({ui::event::Text{text}}); }

  kit::AppFixture fx;
};

/// The band the bar took off the window, as the tools panel's seam sees the area after it.
float bar_bottom(const std::function<void(VellumtroveApp&)>& adjust, Arrangement arrangement) {
  // Stays at -1 if the status bar's seam isn't called, which no expected height matches. It is
  // declared before the Bar whose seam holds a reference to it.
  float seen = -1;
  Bar b([&](VellumtroveApp& app) {
    if (adjust) adjust(app);
    // Replaced after the caller's adjust, so the arrangement given here is the one in use.
    // Building the Bar runs its frames, so the area has been recorded by the time the constructor
    // returns.
    app.seams.app_bar = [arrangement](VellumtroveApp& a, ui::Area& area) { app_bar(a, area, arrangement); };
    app.seams.status_bar = [&seen](VellumtroveApp&, ui::Area& area) { seen = area.remaining.min.y; };
  });
  return seen;
}

TEST(AppBar, ItIsFortyThreePointsHighWithoutTheSystemsTitleButtonsAndThirtyFiveWithThem) {
  EXPECT_EQ(bar_bottom({}, {}), 43.0f);
  EXPECT_EQ(bar_bottom({}, {.custom_frame = true}), 43.0f);
  EXPECT_EQ(bar_bottom({}, {.native_title_buttons = true, .native_menu_bar = true}), 35.0f);
  EXPECT_EQ(arrangement_of(Bar().app()), (Arrangement{})) << "the Linux arrangement keeps the system's frame";
}

TEST(AppBar, WithoutADocumentTheTitleIsTheProductAndHomeIsSelected) {
  Bar b;
  ASSERT_TRUE(b.node("Pellam Layout", ui::access::Role::label));
  EXPECT_EQ(b.node("Pellam Layout", ui::access::Role::label)->enabled, true) << "the title is drawn";
  ASSERT_TRUE(b.node("Home"));
  EXPECT_EQ(b.node("Home")->selected, true);
  ASSERT_TRUE(b.node("File")) << "the in-window menus sit in the bar";
  // The menu's bottom edge has to lie within the bar's 43 points.
  EXPECT_LT(b.rect("File")->max.y, 43.0f);

  kit::add_document(b.app().session, false);
  // The nodes are those of the last frame, so the new document shows in them after another one.
  b.frame();
  const std::string title = "Pellam Layout — " + b.app().session.active()->title();
  ASSERT_TRUE(b.node(title, ui::access::Role::label));
  EXPECT_EQ(b.node("Home")->selected, false);
  ASSERT_TRUE(b.click("Home"));
  EXPECT_EQ(b.app().state.status, "Home");
  ASSERT_TRUE(b.click("Share"));
  EXPECT_EQ(b.app().state.status, "Export a PDF, IDML or package to share — no cloud account needed.");
}

TEST(AppBar, TheTitleGivesWayInANarrowWindow) {
  Bar b;
  b.facts.inner_size = {620, 700};
  b.frame();
  b.frame();
  ASSERT_TRUE(b.node("Pellam Layout", ui::access::Role::label));
  // A title that doesn't fit is still published as a node. Being hidden shows in enabled, so
  // looking for a missing node would not work here.
  EXPECT_EQ(b.node("Pellam Layout", ui::access::Role::label)->enabled, false);
}

TEST(AppBar, TheWorkspaceMenuListsAndRunsItsEntries) {
  Bar b;
  // The button's label carries the arrow, which tells it apart from the menu's own "Essentials"
  // entry. It follows the current workspace, so after "Book" is chosen the button is found as
  // "Book ▾".
  ASSERT_TRUE(b.click("Essentials ▾"));
  for (const std::string_view name : k_builtin_workspaces) EXPECT_TRUE(b.node(name)) << name;
  EXPECT_EQ(b.node("Essentials")->selected, true);
  EXPECT_TRUE(b.node("Reset Essentials"));
  EXPECT_TRUE(b.node("New Workspace…"));
  EXPECT_FALSE(b.node("Delete Workspace")) << "no saved workspace, no Delete submenu";
  ASSERT_TRUE(b.click("Book"));
  EXPECT_EQ(b.app().state.workspace, "Book");
  EXPECT_FALSE(b.node("Typography")) << "a choice closes the menu";

  ASSERT_TRUE(b.click("Book ▾"));
  ASSERT_TRUE(b.click("New Workspace…"));
  ASSERT_TRUE(b.app().dialog);
  EXPECT_EQ(b.app().dialog->id, "newWorkspace") << "given no name, the command asks for one";
}

TEST(AppBar, ItsMenusKeepTheirPaddingAndEveryRowInsideTheirWindow) {
  // The bar draws without window padding; a menu it opens must not take that over, or its rows
  // (which reach half an item spacing past the content) are cut at both ends.
  Bar b;
  const std::vector<std::pair<const char*, std::vector<const char*>>> menus{
      {"Layout", {"Margins and Columns…", "First Page", "Go Forward"}},
      {"Essentials ▾", {"Essentials", "Reset Essentials", "New Workspace…"}}};
  for (const auto& [title, entries] : menus) {
    SCOPED_TRACE(title);
    ASSERT_TRUE(b.click(title));
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_FALSE(g.OpenPopupStack.empty());
    // The menu opened last is on top of ImGui's popup stack, which is why the stack is checked for
    // being empty first.
    const ImGuiWindow* menu = g.OpenPopupStack.back().Window;
    ASSERT_TRUE(menu);
    EXPECT_GT(menu->WindowPadding.x, 0.0f);
    EXPECT_GT(menu->WindowPadding.y, 0.0f);
    // Rows are held against the clip rectangle and not the window's outer one, because what lies
    // outside the clip isn't drawn.
    const ImRect clip = menu->InnerClipRect;
    for (const char* entry : entries) {
      const std::optional<ui::Rect> row = b.rect(entry);
      ASSERT_TRUE(row) << entry;
      EXPECT_GE(row->min.x, clip.Min.x) << entry;
      EXPECT_LE(row->max.x, clip.Max.x) << entry;
      EXPECT_GE(row->min.y, clip.Min.y) << entry;
    }
    ASSERT_TRUE(b.click(title));
  }
}

TEST(AppBar, SavedWorkspacesAreListedAndDeletedFromTheirSubmenu) {
  // Added before the first frame, so the bar is laid out with the saved workspace from the start.
  Bar b([](VellumtroveApp& app) {
    state::SavedWorkspace w;
    w.name = "Mine";
    app.state.custom_workspaces.push_back(w);
  });
  ASSERT_TRUE(b.click("Essentials ▾"));
  ASSERT_TRUE(b.node("Mine"));
  ASSERT_TRUE(b.node("Delete Workspace"));
  const ui::Rect sub = *b.rect("Delete Workspace");
  // The submenu opens under a resting pointer and not within the same frame, so the pointer is
  // held on its row for several frames.
  for (int i = 0; i < 6; ++i) b.frame({ui::testing::move_to(Bar::centre(sub))});
  // The submenu's entry beside the menu, published after the menu's own "Mine".
  std::optional<ui::Rect> entry, first;
  // The first "Mine" goes to first and the next one to entry. With the submenu closed there is
  // just the one, and entry stays empty, which the check below reports.
  for (const ui::access::Node& n : ui::access::nodes(b.tk))
    if (n.label == "Mine") (first ? entry : first) = b.rect(n.id);
  ASSERT_TRUE(entry) << "the Delete Workspace submenu did not open";
  b.click_at(Bar::centre(*entry));
  EXPECT_TRUE(b.app().state.custom_workspaces.empty());
}

TEST(AppBar, TheCustomFramesMaximiseButtonShowsRestoreWhileMaximisedAndRestores) {
  Bar b([](VellumtroveApp& app) { app.custom_window_controls = true; });
  ASSERT_TRUE(b.node("Maximize"));
  EXPECT_TRUE(b.node("Minimize"));
  EXPECT_TRUE(b.node("Close"));
  // The app's flag and the window's reported facts are set together, so the frame finds the same
  // state in both.
  b.app().window_maximized = true;
  b.facts.maximized = true;
  b.frame();
  ASSERT_TRUE(b.node("Restore"));
  EXPECT_FALSE(b.node("Maximize"));
  // Cleared so that the search below sees just what the click sent.
  b.port.commands.clear();
  ASSERT_TRUE(b.click("Restore"));
  EXPECT_NE(std::ranges::find(b.port.commands, ui::WindowCommand(ui::window_command::Maximized{false})),
            b.port.commands.end());
}

TEST(AppBar, ADragFromAWindowEdgeStartsAResizeAndTheZonesGoWhileMaximised) {
  Bar b([](VellumtroveApp& app) {
    app.custom_window_controls = true;
    app.own_resize_borders = true;
  });
  // Drags from x 998 in four steps of 4 points and returns how many east resizes were asked for.
  // The start has to fall in the strip 4 points deep at the right edge, so it depends on the
  // window width the harness begins with. Move and press come in separate frames, so the zone is
  // under the pointer before the button goes down.
  const auto drag_east = [&] {
    b.port.commands.clear();
    const ui::Vec2 at{998, 300};
    b.frame({ui::testing::move_to(at)});
    b.frame({ui::testing::press(at)});
    for (int i = 1; i <= 4; ++i) b.frame({ui::testing::move_to({at.x + 4.0f * float(i), at.y})});
    b.frame({ui::testing::release({at.x + 16, at.y})});
    // Counts and doesn't just look for one: the moves that follow the start of the drag must not
    // send the command again.
    return std::ranges::count(b.port.commands, ui::WindowCommand(ui::window_command::StartResize{
                                                   ui::window_command::ResizeEdge::east}));
  };
  EXPECT_EQ(drag_east(), 1);
  b.facts.maximized = true;
  b.frame();
  EXPECT_EQ(drag_east(), 0) << "a maximised window has no resize zones";
}

TEST(AppBar, ADoubleClickOnTheBottomBandTogglesMaximisationUnderAControl) {
  Bar b([](VellumtroveApp& app) { app.custom_window_controls = true; });
  const ui::Rect file = *b.rect("File");
  // At y 40 the point is below the controls' row of 36 but within the bar's 43, straight under the
  // File menu. A press there belongs to the drag band and doesn't open the menu.
  const ui::Vec2 band{Bar::centre(file).x, 40};
  b.port.commands.clear();
  b.frame({ui::testing::move_to(band)});
  // Each frame holds a whole click, and two such frames in a row make the double click.
  b.frame({ui::testing::press(band), ui::testing::release(band)});
  b.frame({ui::testing::press(band), ui::testing::release(band)});
  b.frame();
  b.frame();
  EXPECT_NE(std::ranges::find(b.port.commands, ui::WindowCommand(ui::window_command::Maximized{true})),
            b.port.commands.end());
}

TEST(AppBar, TheFirstFrameIsLaidOutTwiceAndASteadyBarNeverAgain) {
  Bar b([](VellumtroveApp&) {});
  // The Bar has already run two frames, so one discard in all means that the second frame was
  // content with the width the first had measured.
  EXPECT_EQ(discards_asked(b.tk), 1u) << "the first frame measures the controls once";
  const float width = remembered_tools_width(b.tk);
  // The search field alone takes 125 points, so the remembered width must include more than the
  // field.
  EXPECT_GT(width, 125.0f);
  for (int i = 0; i < 5; ++i) {
    b.frame();
    // One pass means that the first layout of the frame was kept.
    EXPECT_EQ(b.passes, 1);
  }
  // Resizing the window alone keeps the width.
  b.facts.inner_size = {900, 560};
  b.frame();
  EXPECT_EQ(b.passes, 1);
  // A longer workspace name is measured again once.
  b.app().state.workspace = "Interactive for PDF";
  b.frame();
  // The switcher grows with its label by more than half a point, so the frame's first pass is
  // discarded and the second uses the new width.
  EXPECT_EQ(b.passes, 2);
  EXPECT_GT(remembered_tools_width(b.tk), width);
  b.frame();
  EXPECT_EQ(b.passes, 1);
  // One discard from the very first frame and one from the longer name.
  EXPECT_EQ(discards_asked(b.tk), 2u);
}

/// Focuses the search field with a click.
void focus_search(Bar& b) {
  const ui::Rect field = *b.rect(search_id());
  // Clicks 10 points in from the right end, halfway down the field.
  b.click_at({field.max.x - 10, Bar::centre(field).y});
  ASSERT_TRUE(ui::focus::has(b.tk, search_id())) << "the click did not focus the field";
}

TEST(AppBarSearch, TypingDownTwiceAndEnterRunTheThirdMatchOnce) {
  Bar b;
  kit::add_document(b.app().session, false);
  b.frame();
  focus_search(b);
  b.type("rul");
  // The expected order comes from the same search the field uses, so the labels below need no
  // fixed list of matches.
  const auto results = menus::quick_apply::command_search(b.app(), "rul");
  // Stops the test before results[2] is read from a shorter list.
  ASSERT_GE(results.size(), 3u);
  EXPECT_TRUE(b.node(results[0].label));
  b.key("ArrowDown");
  EXPECT_EQ(b.node(results[1].label)->selected, true);
  b.key("ArrowDown");
  EXPECT_EQ(b.node(results[1].label)->selected, false);
  EXPECT_EQ(b.node(results[2].label)->selected, true);
  // Pins the third match to a command that flips a flag, which lets the check below tell how often
  // it ran.
  ASSERT_EQ(results[2].command, "view.rulers");
  const bool rulers = b.app().state.rulers;
  // A longer workspace name in the same frame: the pass that chose is thrown away.
  b.app().state.workspace = "Interactive for PDF";
  b.frame({ui::testing::key("Enter")});
  EXPECT_EQ(b.passes, 2);
  // A second run would flip the rulers back to where they were, so this one comparison fails for
  // no run and for two. It is the discarded pass that could cause the second: Enter is seen in
  // both passes of the frame.
  EXPECT_EQ(b.app().state.rulers, !rulers) << "the command ran none or twice";
  b.frame({ui::testing::key_up("Enter")});
  // The pointer is null when no state is stored under that id, hence the check before it is read.
  const SearchState* s = b.tk.memory().temporary<SearchState>(search_state_id());
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->query.empty());
  EXPECT_FALSE(s->open);
  EXPECT_FALSE(b.node(results[0].label)) << "the list stayed open";
}

TEST(AppBarSearch, EscapeGivesTheFocusBackAndABoundLetterTypedIntoTheFieldFiresNothing) {
  Bar b;
  kit::add_document(b.app().session, false);
  // A bare letter without modifiers is the hard case, as the same key press is also text for the
  // field.
  ASSERT_TRUE(b.app().run("window.setShortcut", Json{{"id", "view.rulers"}, {"shortcut", "Q"}}));
  b.frame();
  constexpr ui::WidgetId held = 4242;
  ui::focus::request(b.tk, held);
  // The field remembers the focus held before it while it is not typed into. This frame lets it
  // note the held id, which Escape later gives back.
  b.frame();
  focus_search(b);
  const bool rulers = b.app().state.rulers;
  // Key and text arrive in one frame, as they do when a letter is typed, so the shortcut and the
  // field both get the chance to take it.
  b.frame({ui::event::Key{"Q", true, false, {}}, ui::event::Text{"q"}});
  b.frame({ui::event::Key{"Q", false, false, {}}});
  EXPECT_EQ(b.app().state.rulers, rulers) << "the shortcut fired while typing";
  EXPECT_EQ(b.tk.memory().temporary<SearchState>(search_state_id())->query, "q");
  EXPECT_TRUE(search_had_focus(b.tk));
  b.key("Escape");
  EXPECT_TRUE(ui::focus::has(b.tk, held)) << "the focus did not go back";
  EXPECT_FALSE(ui::focus::has(b.tk, search_id()));
  EXPECT_TRUE(b.tk.memory().temporary<SearchState>(search_state_id())->query.empty());
  // Once the field is left, the letter is a shortcut again.
  b.frame();
  b.frame({ui::event::Key{"Q", true, false, {}}});
  b.frame({ui::event::Key{"Q", false, false, {}}});
  EXPECT_EQ(b.app().state.rulers, !rulers);
}

TEST(AppBarSearch, ADisabledResultIsShownGreyedAndEnterOnItDoesNothing) {
  Bar b;
  // No document is added in this test; the command looked for is greyed and still listed.
  focus_search(b);
  b.type("redo");
  const auto redo = b.node("Redo");
  ASSERT_TRUE(redo) << "the never-available spy is not listed";
  EXPECT_EQ(redo->enabled, false);
  b.key("Enter");
  // The spies record what they run, and the Bar cleared that record, so it is empty only if Enter
  // ran nothing.
  EXPECT_TRUE(ran().empty());
  EXPECT_TRUE(b.node("Redo")) << "Enter on a disabled result closed the list";
  // The refused Enter left the field focused, so this text still reaches it and changes the query
  // to one that nothing matches.
  b.type("zzzz");
  EXPECT_TRUE(b.node("Redo") == std::nullopt);
}

}  // namespace
}  // namespace vt::app_ui::chrome
