// The in-window menu bar on a headless toolkit: a menu opens from its title, entries run their
// command and close every open menu, disabled entries and separators leave them open, hidden
// entries give "Show All Menu Items", right-to-left languages reverse the bar and cap the column.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app-ui/commands/menus/bar.h"
#include "app-ui/tests/menus_kit.h"

namespace vt::app_ui::menus::testing {
namespace {

// A menu run whose frames hold nothing but the bar, drawn at the top of an 800 by 600 area. Tests
// then click and hover by label and read the results from the last frame drawn.
struct Bar : MenuRun {
  explicit Bar(const std::function<void(AppSeams&)>& adjust = {}) : MenuRun(adjust) {
    // The closure keeps this pointer, so it must run on the very object that built it: a copied
    // Bar's closure would still write to the first one's remaining.
    draw = [this] {
      ui::Area area{h.tk, {{0, 0}, {800, 600}}};
      bar::menu_bar(app(), area);
      remaining = area.remaining;
    };
    // The bar is drawn twice before a test begins, so the first lookup of a title already finds
    // rectangles from a finished frame.
    frame();
    frame();
  }
  // What the bar left of the area in the latest frame. As the area starts at y = 0, its top edge
  // equals the bar's height.
  ui::Rect remaining;
};

TEST(MenuBar, AMenuOpensFromItsTitleAndAChoiceRunsAndClosesTheWholeChain) {
  Bar b;
  EXPECT_EQ(b.remaining.min.y, bar::k_bar_height) << "the bar takes its band off the window";
  ASSERT_TRUE(b.shown("Type"));
  EXPECT_FALSE(b.shown("Change Case"));
  ASSERT_TRUE(b.click("Type"));
  ASSERT_TRUE(b.shown("Change Case")) << "the Type menu did not open";
  // Hovering is enough to open the submenu; no click is sent to its title.
  ASSERT_TRUE(b.hover("Change Case"));
  ASSERT_TRUE(b.shown("UPPERCASE")) << "the submenu did not open beside its title";
  ASSERT_TRUE(b.click("UPPERCASE"));
  ASSERT_EQ(ran().size(), 1u);
  // The command id alone would not tell UPPERCASE from the other case entries, which is why the
  // parameters are compared too.
  EXPECT_EQ(ran()[0], (std::pair<std::string, Json>{"type.changeCase", Json{{"case", "upper"}}}));
  b.frame();
  EXPECT_FALSE(b.shown("UPPERCASE"));
  EXPECT_FALSE(b.shown("Change Case")) << "the root menu stayed open after a choice in its submenu";

  // The title of an open menu closes it again.
  ASSERT_TRUE(b.click("Edit"));
  ASSERT_TRUE(b.shown("Undo"));
  ASSERT_TRUE(b.click("Edit"));
  EXPECT_FALSE(b.shown("Undo"));
}

TEST(MenuBar, EscapeClosesTheInnermostOpenMenuOnly) {
  Bar b;
  // Press and release go in separate frames. Without the release the key would still be down at
  // the second call, and that call could not count as a new press.
  const auto escape = [&b] {
    b.frame({ui::event::Key{"Escape", true, false, {}}});
    b.frame({ui::event::Key{"Escape", false, false, {}}});
  };
  ASSERT_TRUE(b.click("Type"));
  ASSERT_TRUE(b.hover("Change Case"));
  ASSERT_TRUE(b.shown("UPPERCASE"));
  // The pointer rests in the submenu, away from its title, as a person's would.
  const ui::Rect upper = *b.rect("UPPERCASE");
  // Two points inside the entry's right edge, at half its height. Left on "Change Case", the
  // pointer could open the submenu again by hovering and hide what Escape did.
  b.frame({ui::testing::move_to({upper.max.x - 2, (upper.min.y + upper.max.y) / 2})});
  escape();
  EXPECT_FALSE(b.shown("UPPERCASE")) << "Escape left the submenu open";
  EXPECT_TRUE(b.shown("Change Case")) << "Escape in a submenu closed its parent too";
  escape();
  EXPECT_FALSE(b.shown("Change Case")) << "Escape left the menu open";
  // Closing by Escape chooses nothing, so no command may have run on either press.
  EXPECT_TRUE(ran().empty());
}

TEST(MenuBar, ASubmenuTitleRowLinesUpWithTheEntriesAroundIt) {
  Bar b;
  ASSERT_TRUE(b.click("Type"));
  const std::optional<ui::Rect> above = b.rect("Reload Fonts"), title = b.rect("Change Case");
  // Both labels must have been drawn, since the comparisons below dereference the two optionals.
  ASSERT_TRUE(above && title);
  // Same start (the labels are drawn at the row's start), same end, same height, no gap.
  EXPECT_FLOAT_EQ(title->min.x, above->min.x);
  EXPECT_FLOAT_EQ(title->max.x, above->max.x);
  EXPECT_FLOAT_EQ(title->height(), above->height());
  EXPECT_FLOAT_EQ(title->min.y, above->max.y);
}

TEST(MenuBar, DisabledEntriesAndSeparatorsLeaveTheMenuOpenAndAClickOutsideClosesIt) {
  Bar b;
  ASSERT_TRUE(b.click("Edit"));
  ASSERT_TRUE(b.node("Redo"));
  EXPECT_EQ(b.node("Redo")->enabled, false);
  ASSERT_TRUE(b.click("Redo"));
  EXPECT_TRUE(ran().empty()) << "a disabled entry ran";
  EXPECT_TRUE(b.shown("Redo")) << "a click on a disabled entry closed the menu";
  // Between Redo and Cut lies a separator.
  const ui::Rect redo = *b.rect("Redo"), cut = *b.rect("Cut");
  // Halfway down the gap between the two rows: with Redo ending at 60 and Cut starting at 70, the
  // click would land at 65, on neither entry.
  b.click_at({(redo.min.x + redo.max.x) / 2, (redo.max.y + cut.min.y) / 2});
  EXPECT_TRUE(b.shown("Cut")) << "a click on a separator closed the menu";
  ASSERT_TRUE(b.click("Undo"));
  // Exactly one run, from Undo. The earlier clicks on Redo and on the separator would show up here
  // had they run anything.
  EXPECT_EQ(ran().size(), 1u);
  EXPECT_FALSE(b.shown("Cut"));

  ASSERT_TRUE(b.click("Edit"));
  b.click_at({700, 500});
  EXPECT_FALSE(b.shown("Cut")) << "a click outside left the menu open";
  // Still the one run from before: the click that closes the menu chooses no entry.
  EXPECT_TRUE(ran().size() == 1u);
}

TEST(MenuBar, ASwitchShowsItsStateAndChoosingItTurnsItOver) {
  Bar b;
  // The view switches act on a document.
  kit::add_document(b.app().session, false);
  ASSERT_TRUE(b.app().state.rulers);
  ASSERT_TRUE(b.click("View"));
  ASSERT_TRUE(b.node("Show/Hide Rulers"));
  EXPECT_EQ(b.node("Show/Hide Rulers")->selected, true);
  ASSERT_TRUE(b.click("Show/Hide Rulers"));
  EXPECT_FALSE(b.app().state.rulers);
  ASSERT_TRUE(b.click("View"));
  // The node is looked up again after the menu reopens, because the switch's state is read from
  // what was drawn, not from the earlier lookup.
  EXPECT_EQ(b.node("Show/Hide Rulers")->selected, false);
}

TEST(MenuBar, HiddenEntriesGiveShowAllMenuItemsWhereTheyAreDrawn) {
  Bar b;
  // Each hidden entry is named by its path of labels, from the menu's title through any submenu
  // down to the entry, joined by slashes.
  b.app().state.hidden_menu_items = {"Edit/Cut", "Type/Change Case/UPPERCASE"};
  // A hidden entry in a submenu counts only while that submenu is open.
  ASSERT_TRUE(b.click("Type"));
  EXPECT_FALSE(b.shown("Show All Menu Items"));
  ASSERT_TRUE(b.hover("Change Case"));
  EXPECT_FALSE(b.shown("UPPERCASE"));
  EXPECT_TRUE(b.shown("lowercase"));
  EXPECT_TRUE(b.shown("Show All Menu Items"));
  // A click on the open menu's title closes it together with its submenu, so the Edit half starts
  // with nothing open.
  ASSERT_TRUE(b.click("Type"));

  ASSERT_TRUE(b.click("Edit"));
  EXPECT_FALSE(b.shown("Cut"));
  EXPECT_TRUE(b.shown("Copy"));
  ASSERT_TRUE(b.click("Show All Menu Items"));
  EXPECT_TRUE(b.app().state.show_full_menus);
  // Unlike an ordinary choice, this entry leaves its menu open, and the same menu is drawn again
  // with Cut in it.
  EXPECT_TRUE(b.shown("Copy")) << "Show All Menu Items closed the menu";
  EXPECT_TRUE(b.shown("Cut"));
  EXPECT_FALSE(b.shown("Show All Menu Items"));
  ASSERT_TRUE(b.click("Edit"));
  ASSERT_TRUE(b.click("Type"));
  ASSERT_TRUE(b.hover("Change Case"));
  // The flag was set from the Edit menu but counts for the others too: the entry hidden inside
  // Type's submenu is back.
  EXPECT_TRUE(b.shown("UPPERCASE"));
}

/// The width of the open root menu's window; 0 with none open.
float column_width(Bar&) {
  // Dear ImGui keeps open popups in a stack with the root menu at index 0 and submenus above it.
  // An entry's Window can be null until its popup has been drawn, hence the second test. The width
  // comes from the current context, not from the Bar passed in.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.OpenPopupStack.empty() || !g.OpenPopupStack[0].Window ? 0.0f : g.OpenPopupStack[0].Window->Size.x;
}

TEST(MenuBar, ColumnsAreAtLeast240WideAndInArabicAtMost320WithHelpFirst) {
  const std::string longest(200, 'W');
  // Only "Copy" gets the 200-letter label; other texts stay English. That makes Edit's column very
  // wide while Help's stays narrow, and titles can still be found by their English names in
  // Arabic.
  const auto adjust = [&](AppSeams& s) {
    s.tr = [longest](std::string_view, std::string_view english) {
      return english == "Copy" ? longest : std::string(english);
    };
  };
  {
    // This Bar lives in its own block and is gone before the next is made, so column_width reads
    // the context of the Bar under test.
    Bar b(adjust);
    const auto titles = bar::shown_titles(b.h.tk);
    ASSERT_EQ(titles.size(), 9u);
    EXPECT_EQ(titles.front().first, "File");
    ASSERT_TRUE(b.click("Help"));
    // Help's entries are short: the column takes its least width.
    ASSERT_TRUE(b.rect("About Pellam Layout"));
    EXPECT_FLOAT_EQ(column_width(b), bar::k_column_min_width);
    ASSERT_TRUE(b.click("Help"));
    ASSERT_TRUE(b.click("Edit"));
    ASSERT_TRUE(b.rect(longest));
    // Left to right there is no upper limit: the long label pushes the column well past the width
    // that caps it in Arabic.
    EXPECT_GT(column_width(b), bar::k_column_max_width_rtl + 100.0f);
  }
  Bar b(adjust);
  b.app().state.language = "ar";
  // The language was changed after the constructor's frames, so the bar has to be drawn once more
  // before its title rectangles show the reversed order.
  b.frame();
  const auto titles = bar::shown_titles(b.h.tk);
  ASSERT_EQ(titles.size(), 9u);
  EXPECT_EQ(titles.front().first, "Help");
  EXPECT_EQ(titles.back().first, "File");
  // The list runs from left to right in both directions of writing, so reversing shows in the
  // names' order and in their positions alike.
  EXPECT_LT(titles.front().second.min.x, titles.back().second.min.x);
  const auto edit = std::ranges::find(titles, std::string("Edit"), &std::pair<std::string, ui::Rect>::first);
  b.click_at(MenuRun::centre(edit->second));
  ASSERT_TRUE(b.rect(longest)) << "the Edit menu did not open";
  EXPECT_FLOAT_EQ(column_width(b), bar::k_column_max_width_rtl);
}

TEST(MenuBar, TheHeightLimitTakesTheRoomerSideAndNeverFallsBelowOnePoint) {
  const ui::Rect screen{{0, 0}, {800, 600}};
  const bar::FrameMargins m{6, 6, 1};
  // Margins 6 + 6, outline twice 1, and the slack of 8: 22 points.
  struct Case {
    const char* what;
    std::optional<ui::Rect> button;
    // Tells the two ways of measuring apart: a bar title's menu starts beyond the button's edge,
    // while a submenu may run alongside its title, from the title's top down or from its bottom
    // up.
    bool submenu;
    float expected;
  };
  // Each result is the roomier side less 22. The title ending at 24 leaves 600 - 24 - 22 = 554.
  // The button at 560 has 560 above and 16 below, giving 538. Submenus gain their title's height:
  // 600 - 100 - 22 = 478 downwards, 520 - 22 = 498 upwards.
  const Case cases[] = {
      {"no button: the screen", std::nullopt, false, 578.0f},
      {"a bar title at the top drops down", ui::Rect{{10, 0}, {60, 24}}, false, 554.0f},
      {"a button near the bottom opens upwards", ui::Rect{{10, 560}, {60, 584}}, false, 538.0f},
      {"a submenu title from its top down", ui::Rect{{100, 100}, {300, 120}}, true, 478.0f},
      {"a submenu title low down, from its bottom up", ui::Rect{{100, 500}, {300, 520}}, true, 498.0f},
      {"a screen smaller than the frame", std::nullopt, false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case expecting 1 gets a screen 10 points high. There 10 - 22 is negative, and the limit
    // stops at 1 instead.
    const ui::Rect s = c.expected == 1.0f ? ui::Rect{{0, 0}, {800, 10}} : screen;
    EXPECT_FLOAT_EQ(bar::menu_max_height(s, c.button, c.submenu, m), c.expected);
  }
}

TEST(MenuBar, TitlesLieSideBySideFromTheLeftEachAsWideAsItsTextAndPadding) {
  const float widths[] = {20.0f, 35.5f, 0.0f};
  const auto r = bar::title_rects({{5, 0}, {800, 24}}, widths);
  ASSERT_EQ(r.size(), 3u);
  // The first title starts at the band's own left edge, 5, and takes the band's full height. Its
  // right edge is where the second begins.
  EXPECT_EQ(r[0], (ui::Rect{{5, 0}, {5 + 20 + 2 * bar::k_title_padding, 24}}));
  EXPECT_FLOAT_EQ(r[1].min.x, r[0].max.x);
  EXPECT_FLOAT_EQ(r[1].width(), 35.5f + 2 * bar::k_title_padding);
  // An empty text still gets its padding on both sides, so the title keeps a width.
  EXPECT_FLOAT_EQ(r[2].width(), 2 * bar::k_title_padding);
}

}  // namespace
}  // namespace vt::app_ui::menus::testing
