// The status bar and the document tabs. Pure: the zoom labels, the navigation targets at both ends,
// the preflight label, the tab widths and texts, and which click of a frame acts. On the desktop
// toolkit over a headless context, with the main-window object's whole frame over spies: the bar's
// controls and the strip's tabs found through the access tree and clicked where they were shown.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app-ui/app/chrome_seams.h"
#include "app-ui/app/app.h"
#include "app-ui/canvas/view.h"
#include "doc/new_document.h"
#include "base/utf8.h"
#include "app-ui/chrome/app_bar.h"
#include "app-ui/chrome/status_bar.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/tests/chrome_kit.h"
#include "ui/access.h"
#include "ui/imgui_toolkit.h"
#include "ui/interact.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::chrome {
namespace {

using Ran = std::pair<std::string, base::json::Value>;
using Json = base::json::Value;
using menus::testing::ran;
using menus::testing::spy;

// [SECTION] Pure

TEST(StatusBarModel, TheZoomLabelsReadAsTheirFactorsDo) {
  // In the order of k_zoom_presets. Whole lists are compared, so a preset added, removed or moved
  // fails here as well as a wrong label.
  const std::vector<std::string> want = {"5%", "12.5%", "25%", "50%", "75%", "100%", "200%", "400%", "800%", "1600%"};
  std::vector<std::string> got;
  for (const double f : k_zoom_presets) got.push_back(zoom_preset_label(f));
  EXPECT_EQ(got, want);
  // Unlike the preset labels, the button keeps two decimals: 0.125 reads 12.50% here and 12.5% in
  // the menu.
  EXPECT_EQ(zoom_button_label(1.0), "100.00% ▾");
  EXPECT_EQ(zoom_button_label(0.125), "12.50% ▾");
  EXPECT_EQ(zoom_button_label(std::nullopt), "100.00% ▾") << "without a view";
  EXPECT_EQ(tab_zoom_text(1.0, true, false, " [Preview]"), " @ 100%");
  // 12.5 becomes 12, not 13.
  EXPECT_EQ(tab_zoom_text(0.125, false, false, " [Preview]"), " @ 12%") << "no decimals";
  EXPECT_EQ(tab_zoom_text(std::nullopt, false, false, " [Preview]"), " @ 100%");
}

TEST(StatusBarModel, NavigationStopsAtBothEnds) {
  struct Case {
    NavButton button;
    std::optional<std::size_t> current;
    // Both current and target count from 0, so the last of 5 pages is 4.
    std::size_t pages, target;
  };
  // Without a current page the move starts as if from page 0: previous stays at 0 and next goes to
  // 1. With no pages the target is 0, where a plain pages - 1 would wrap round. The SIZE_MAX case
  // does the same for next: adding 1 before limiting would wrap to 0 instead of stopping at 2.
  const Case cases[] = {
      {NavButton::first, 3, 5, 0},        {NavButton::previous, 0, 5, 0},  {NavButton::previous, 3, 5, 2},
      {NavButton::previous, std::nullopt, 5, 0}, {NavButton::next, 4, 5, 4}, {NavButton::next, 2, 5, 3},
      {NavButton::next, std::nullopt, 5, 1}, {NavButton::last, 0, 5, 4},  {NavButton::last, 0, 0, 0},
      {NavButton::next, 0, 0, 0},          {NavButton::next, SIZE_MAX, 3, 2},
  };
  for (const Case& c : cases) {
    // The 99 stands for no current page in the failure message and takes no part in the check.
    SCOPED_TRACE(::testing::Message() << int(c.button) << " from " << c.current.value_or(99) << " of " << c.pages);
    EXPECT_EQ(nav_target(c.button, c.current, c.pages), c.target);
  }
}

TEST(StatusBarModel, OneErrorIsSingularInEnglishAndEveryCountPluralWhereTheNounComesFirst) {
  EXPECT_EQ(preflight_label("", "No errors", 0), "No errors ▾");
  EXPECT_EQ(preflight_label("", "No errors", 1), "1 error ▾");
  EXPECT_EQ(preflight_label("", "No errors", 2), "2 errors ▾");
  // The next two checks mean something only for a language that puts the noun first, so the test
  // stops here if this one does not.
  ASSERT_TRUE(i18n::category_first("uk"));
  // The "x" passed for the case without errors must not turn up in a label that has a count.
  EXPECT_EQ(preflight_label("uk", "x", 1), i18n::count_label("uk", "errors", 1) + " ▾");
  // If both nouns gave the same label, the check above could not tell the plural from the
  // singular.
  EXPECT_NE(i18n::count_label("uk", "errors", 1), i18n::count_label("uk", "error", 1));
}

TEST(StatusBarModel, TabWidthsKeepTheirMinimumsUnderTheLimitWhichWins) {
  struct Case {
    float strip, name, zoom;
    bool active;
    float width;
  };
  // A tab wants name + zoom + 44 points: 120 + 30 + 44 = 194. Short names are raised to 210 for
  // the active tab and 150 for the others, and the limit is applied last: 300 + 30 + 44 = 374 is
  // cut to 260, and in a strip of 100 even the active tab gets 100.
  const Case cases[] = {
      {1000, 20, 30, true, 210},  {1000, 20, 30, false, 150}, {1000, 120, 30, false, 194},
      {1000, 300, 30, false, 260}, {100, 20, 30, true, 100},  {100, 20, 30, false, 100},
      {259, 220, 30, true, 259},  {261, 0, 0, false, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.strip << " " << c.name << " " << c.active);
    EXPECT_EQ(tab_width(c.name, c.zoom, c.active, tab_limit(c.strip)), c.width);
  }
  // The limit is 260 or the width of the strip, whichever is smaller.
  EXPECT_EQ(tab_limit(1000), 260.0f);
  EXPECT_EQ(tab_limit(259), 259.0f);
  // The name gets what the zoom text and the same 44 points leave: 260 - 40 - 44 = 176. Where that
  // would be negative the room is 0.
  EXPECT_EQ(tab_name_room(260, 40), 176.0f);
  EXPECT_EQ(tab_name_room(30, 40), 0.0f);
}

TEST(StatusBarModel, TheLastCloseWinsOverEveryTabAndOtherwiseTheLastTabClicked) {
  using K = TabAction::Kind;
  // The first list holds the clicks on the tabs, the second those on their close buttons, both by
  // tab index. A frame without clicks gives the default action.
  EXPECT_EQ(resolve_tab_clicks({false, false}, {false, false}), TabAction{});
  EXPECT_EQ(resolve_tab_clicks({true, false, true}, {false, false, false}), (TabAction{K::activate, 2}));
  // Tab 2 was clicked and has the highest index, but any close goes before it; of the closes at 0
  // and 1 the later one is taken.
  EXPECT_EQ(resolve_tab_clicks({false, false, true}, {true, true, false}), (TabAction{K::close, 1}));
  // A close button lies on its own tab, so one click may be reported in both lists.
  EXPECT_EQ(resolve_tab_clicks({true}, {true}), (TabAction{K::close, 0}));
}

TEST(StatusBarModel, OnlyTheActiveTabInPreviewCarriesTheSuffixAndAChangedOneStartsWithAStar) {
  // The suffix needs both flags, active and preview; the two lines below each drop one of them.
  EXPECT_EQ(tab_zoom_text(1.0, true, true, " [Preview]"), " @ 100% [Preview]");
  EXPECT_EQ(tab_zoom_text(1.0, false, true, " [Preview]"), " @ 100%");
  EXPECT_EQ(tab_zoom_text(1.0, true, false, " [Preview]"), " @ 100%");
  EXPECT_EQ(tab_name_text("Flyer", true), "*Flyer");
  EXPECT_EQ(tab_name_text("Flyer", false), "Flyer");
  // A right-to-left name is wrapped in U+2068 and U+2069, the marks that isolate its direction, so
  // that it cannot reorder the zoom text drawn after it. The names above stay without them.
  EXPECT_EQ(tab_name_text("\u05e9\u05dc\u05d5\u05dd", false), "\u2068\u05e9\u05dc\u05d5\u05dd\u2069");
}

// [SECTION] On the desktop toolkit

constexpr char k_activate[] = "file.activate";
// spy takes the command's name as a template argument, which needs a named array such as this one;
// a string literal cannot stand there.
constexpr char k_close[] = "file.close";

// Stands in for the application's commands: a click that runs one of these is read back from ran()
// as the command's id and its parameters.
const engine::Registry& commands() {
  static const engine::Registry r({
      {.id = k_activate, .label = "Activate Document", .params = "{index}", .run = spy<k_activate>},
      {.id = k_close, .label = "Close", .params = "{index}", .run = spy<k_close>},
  });
  return r;
}

/// The whole frame with the chrome's seams over the spies; the preflight count is `errors`.
struct Window : testing::ChromeWindow {
  // The seam keeps `this` and reads errors whenever the count is asked for. A test can therefore
  // set w.errors after construction and see it in the next frame, and a Window has to stay where
  // it was built.
  explicit Window(float width = 1000)
      : ChromeWindow(commands(), [this](AppSeams& s) { connect(s, [this](VellumtroveApp&) { return errors; }); },
                     width) {}
  std::size_t errors = 0;
};

TEST(StatusBar, WithoutADocumentOnlyTheStatusLineShowsInTheSeventeenPointBar) {
  Window w;
  w.app().status("Ready");
  w.frame();
  w.frame();
  const std::optional<ShownStatus> bar = shown_status(w.tk);
  ASSERT_TRUE(bar);
  // The bar fills the bottom of a frame 1000 wide and 700 high: 700 - 683 = 17.
  EXPECT_EQ(bar->rect, (ui::Rect{{0, 683}, {1000, 700}}));
  EXPECT_TRUE(w.node("Ready", ui::access::Role::label));
  EXPECT_FALSE(w.node("First Spread")) << "no navigation without a document";
  EXPECT_TRUE(shown_tabs(w.tk).empty()) << "no tab strip without a document";
}

TEST(StatusBar, TheZoomMenuRunsItsPresetAndThePreflightMenuOpensThePanel) {
  Window w;
  // Set before the first frame, so that the preflight button found below reads "1 error ▾".
  w.errors = 1;
  kit::add_document(w.app().session, false);
  w.frame();
  w.frame();
  for (const char* tip : {"First Spread", "Previous Spread", "Next Spread", "Last Spread"})
    EXPECT_TRUE(w.node(tip)) << tip;
  EXPECT_TRUE(w.node("Page", ui::access::Role::combo_box));
  EXPECT_TRUE(w.node("[Basic] (working) ▾", ui::access::Role::label));
  ASSERT_TRUE(w.click("100.00% ▾"));
  ASSERT_TRUE(w.click("12.5%"));
  ASSERT_FALSE(w.canvas->calls.empty());
  // The menu's text 12.5% reaches the canvas as the factor 0.125.
  EXPECT_EQ(w.canvas->calls.back(), "set_zoom 0.125");
  EXPECT_FALSE(w.node("12.5%")) << "a choice closes the menu";

  ASSERT_TRUE(w.click("1 error ▾"));
  // Without the panel docking the command fails, and its message goes to the status line.
  w.app().status("");
  ASSERT_TRUE(w.click("Preflight Panel…"));
  const std::string failed = w.app().state.status;
  EXPECT_NE(failed.find("window.panel"), std::string::npos) << failed;
  // Already the open flyout: nothing runs.
  w.app().status("");
  w.app().state.flyout_panel = "preflight";
  show_preflight(w.app());
  // Had the command run, it would have failed and left its message as it did above, so an empty
  // status shows that it did not.
  EXPECT_EQ(w.app().state.status, "");
}

TEST(StatusBar, ThePageBoxListsThePagesThenTheParentsWithTheCurrentOneSelected) {
  Window w;
  doc::NewDocument setup = *doc::NewDocument::from_preset("A4");
  // Three pages make names[2] the last page, which is chosen at the end.
  setup.pages = 3;
  w.app().session.add_document(engine::DocState(doc::make_document(setup)));
  w.frame();
  w.frame();
  const std::optional<canvas::view::PageBox> box = canvas::view::page_box(w.app());
  ASSERT_TRUE(box);
  // The names hold the pages first and then the parents, so names[page_count] is the first parent.
  // This check keeps that index within the list.
  ASSERT_GT(box->names.size(), box->page_count) << "the document has a parent page";
  EXPECT_EQ(shown_status(w.tk)->page, box->names[box->current]);
  ASSERT_TRUE(w.click("Page", ui::access::Role::combo_box));
  std::vector<std::string> listed;
  for (const ui::access::Node& n : ui::access::nodes(w.tk))
    if (std::find(box->names.begin(), box->names.end(), n.label) != box->names.end() && n.selected == true) listed.push_back(n.label);
  // Comparing the whole list catches a missing selection as well as a second one.
  EXPECT_EQ(listed, std::vector<std::string>{box->names[box->current]}) << "the current entry alone is selected";
  const std::string parent = box->names[box->page_count];
  const std::optional<ui::Rect> below = w.rect(parent);
  const std::optional<ui::Rect> first = w.rect(box->names[0]);
  ASSERT_TRUE(below && first);
  EXPECT_GT(below->min.y, first->max.y) << "the parent pages follow the document's";
  ASSERT_TRUE(w.click(box->names[2]));
  EXPECT_FALSE(w.rect(parent)) << "a choice closes the list";
}

TEST(StatusBar, ADoubleClickOnThePreflightDotOpensThePanel) {
  Window w;
  kit::add_document(w.app().session, false);
  w.frame();
  w.frame();
  const std::optional<ui::Rect> dot = w.rect("preflight");
  ASSERT_TRUE(dot);
  // Emptied so that a message found later can only come from the clicks.
  w.app().status("");
  const ui::Vec2 at = Window::centre(*dot);
  w.frame({ui::testing::move_to(at)});
  w.frame({ui::testing::press(at)});
  w.frame({ui::testing::release(at)});
  EXPECT_EQ(w.app().state.status, "") << "one click does nothing";
  // The second press follows the first release in the very next frame and at the same point, so
  // the toolkit counts the two as a double click.
  w.frame({ui::testing::press(at)});
  w.frame({ui::testing::release(at)});
  w.frame();
  // As in the zoom menu test, the command fails without the panel docking, and its name in the
  // message shows that it was run.
  EXPECT_NE(w.app().state.status.find("window.panel"), std::string::npos) << w.app().state.status;
}

TEST(DocTabs, AClickActivatesATabAndItsCloseButtonClosesWithoutActivating) {
  Window w;
  kit::add_document(w.app().session, false);
  kit::add_document(w.app().session, false);
  w.frame();
  w.frame();
  const std::vector<ShownTab> tabs = shown_tabs(w.tk);
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_FALSE(tabs[0].active);
  EXPECT_TRUE(tabs[1].active);
  // Both titles are short, so each tab stands at its minimum: 210 for the active one, 150 for the
  // other.
  EXPECT_EQ(tabs[1].rect.width(), 210.0f) << "the active tab keeps its minimum";
  EXPECT_EQ(tabs[0].rect.width(), 150.0f);
  EXPECT_EQ(tabs[1].rect.min.x, tabs[0].rect.max.x) << "no gap between tabs";
  EXPECT_EQ(tabs[0].rect.height(), 28.0f);
  const std::string first = w.app().session.documents()[0]->title();
  w.click_at(Window::centre(tabs[0].rect));
  // back() must not be called on an empty list, so an ignored click stops the test here.
  ASSERT_FALSE(ran().empty());
  EXPECT_EQ(ran().back(), (Ran(k_activate, Json{{"index", 0}})));
  // Forgets the activation, so that the count of one below is the close alone.
  ran().clear();
  ASSERT_TRUE(w.click("Close " + first));
  ASSERT_EQ(ran().size(), 1u) << "the close button does not also activate its tab";
  EXPECT_EQ(ran().back(), (Ran(k_close, Json{{"index", 0}})));
}

TEST(DocTabs, ALongTitleIsCutWithAnEllipsisAndShownWholeOnHoverInANarrowStrip) {
  Window w(400);
  kit::add_document(w.app().session, true);
  const std::string long_title(120, 'w');
  // The title comes from the last part of the path, so the tab's name is the 120 letters without
  // the folder.
  w.app().session.active()->path = "/tmp/" + long_title;
  w.frame();
  w.frame();
  const std::vector<ShownTab> tabs = shown_tabs(w.tk);
  ASSERT_EQ(tabs.size(), 1u);
  // The strip is wider than 260, so that is the limit, and 120 letters pass it by far.
  EXPECT_LE(tabs[0].rect.width(), 260.0f);
  for (int i = 0; i < 3; ++i) w.frame({ui::testing::move_to(Window::centre(tabs[0].rect))});
  EXPECT_TRUE(w.node(long_title, ui::access::Role::button));
  // ImGui keeps windows in its list after they close, so a tooltip counts only while it is active.
  // Its tooltip windows have names that start with ##Tooltip and end in a number, hence the
  // comparison by prefix.
  bool tooltip = false;
  for (ImGuiWindow* win : GImGui->Windows)
    if (win->Active && std::string_view(win->Name).starts_with("##Tooltip")) tooltip = true;
  EXPECT_TRUE(tooltip) << "hovering a cut title shows the whole one";
}

}  // namespace
}  // namespace vt::app_ui::chrome
