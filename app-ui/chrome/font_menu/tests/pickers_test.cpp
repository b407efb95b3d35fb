// The font pickers on the panel kit over the installed fonts: the family field opens the menu,
// typing filters it and Enter (or Down then Enter) applies the highlighted family with its style
// and records it first among the recent fonts; Escape closes without a pick; the star sends the
// whole favourites list; the style combo sends the style alone; the paragraph style combo keeps
// overrides and never offers "[No Paragraph Style]". And the rows an open menu remembers against
// the rows worked out afresh.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <utility>

#include "app-ui/chrome/font_menu/menu.h"
#include "app-ui/chrome/font_menu/pickers.h"
#include "app-ui/tests/panel_kit.h"
#include "engine/session.h"
#include "fonts/names.h"

namespace vt::app_ui::panels::font_menu {
namespace {

using Json = base::json::Value;

struct FontPickers : ::testing::Test {
  kit::PanelKit k;
  std::string family = "";
  void SetUp() override {
    k.open_swatch_document();
    (void)k.text_frame({72, 72, 300, 200}, "Hello");
    k.body([this](ui::Area& area) {
      ImGui::SetCursorScreenPos({20, 20});
      font_family_picker(k.app, area.context, family, 200.0f);
      ImGui::SetCursorScreenPos({240, 20});
      font_style_picker(k.app, area.context, "DejaVu Sans", "Bold", 140.0f);
      ImGui::SetCursorScreenPos({400, 20});
      para_style_picker(k.app, area.context, "[Basic Paragraph]", true, 160.0f);
    });
    k.step(2);
    (void)k.take_runs();
  }
  void open_menu() {
    ASSERT_TRUE(k.click("Font Family"));
    // The search field takes the focus in the frame after the menu opens.
    k.step(2);
    ASSERT_TRUE(k.find(k.app.tr("Search fonts")));
  }
  std::vector<kit::Ran> runs_of(std::string_view id) {
    std::vector<kit::Ran> out;
    for (kit::Ran& r : k.take_runs())
      if (r.id == id) out.push_back(std::move(r));
    return out;
  }
  [[nodiscard]] std::vector<std::string> matching(std::string_view needle) const {
    std::vector<std::string> out;
    for (const fonts::FamilyInfo& f : *font_menu(k.app))
      if (f.matches(needle)) out.push_back(f.name);
    return out;
  }
};

TEST_F(FontPickers, TypingAndEnterApplyTheFirstMatchWithItsStyleAndRecordItAsRecent) {
  const std::vector<std::string> dej = matching("dej");
  ASSERT_GE(dej.size(), 2u) << "DejaVu fonts are installed with the test dependencies";
  open_menu();
  k.type("dej");
  k.step();
  k.key("Enter");
  k.step();
  const std::vector<kit::Ran> chars = [&] {
    std::vector<kit::Ran> all = k.take_runs(), out;
    for (kit::Ran& r : all)
      if (r.id == "type.char" || r.id == "prefs.set") out.push_back(std::move(r));
    return out;
  }();
  // The list records the recent font, then the picker applies the pick.
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars[0].id, "prefs.set");
  EXPECT_EQ(chars[0].params, (Json{{"recentFonts", {dej[0]}}}));
  EXPECT_EQ(chars[1].id, "type.char");
  const std::string style = pick_style(k.app, FontPick{dej[0], std::nullopt});
  EXPECT_EQ(chars[1].params, (Json{{"attrs", {{"fontFamily", dej[0]}, {"fontStyle", style}}}}));
  // The pick closed the menu; the recent list now starts with the family.
  ASSERT_FALSE(k.app.session.prefs.recent_fonts.empty());
  EXPECT_EQ(k.app.session.prefs.recent_fonts.front(), dej[0]);
  EXPECT_FALSE(k.find(k.app.tr("Search fonts")));
}

TEST_F(FontPickers, DownMovesTheHighlightAndEscapeClosesWithoutAPick) {
  const std::vector<std::string> dej = matching("dej");
  ASSERT_GE(dej.size(), 2u);
  open_menu();
  k.type("dej");
  k.step();
  k.key("ArrowDown");
  k.key("Enter");
  k.step();
  const std::vector<kit::Ran> chars = runs_of("type.char");
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].params["attrs"]["fontFamily"], dej[1]);

  open_menu();
  k.key("Escape");
  k.step();
  EXPECT_FALSE(k.find(k.app.tr("Search fonts")));
  EXPECT_TRUE(runs_of("type.char").empty());
}

TEST_F(FontPickers, TheStarSendsTheWholeFavouritesListAndASecondClickRemovesTheFamily) {
  k.app.session.prefs.favorite_fonts = {"Somewhere Else"};
  open_menu();
  k.type("dejavu sans mono");
  k.step();
  ASSERT_TRUE(k.click("Favorite DejaVu Sans Mono"));
  k.step();
  std::vector<kit::Ran> sets = runs_of("prefs.set");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].params, (Json{{"favoriteFonts", {"Somewhere Else", "DejaVu Sans Mono"}}}));
  EXPECT_TRUE(runs_of("type.char").empty()) << "the star takes the click: no pick";
  ASSERT_TRUE(k.click("Favorite DejaVu Sans Mono"));
  k.step();
  sets = runs_of("prefs.set");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].params, (Json{{"favoriteFonts", {"Somewhere Else"}}}));
}

TEST_F(FontPickers, TheStyleComboListsTheFamilysStylesAndSendsOnlyTheStyle) {
  ASSERT_TRUE(k.click(k.app.tr("Font Style")));
  k.step();
  const std::vector<std::string> styles = fonts(k.app).styles("DejaVu Sans");
  ASSERT_FALSE(styles.empty());
  for (const std::string& s : styles) EXPECT_TRUE(k.find(s)) << s;
  ASSERT_TRUE(k.click(styles.front()));
  k.step();
  const std::vector<kit::Ran> chars = runs_of("type.char");
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].params, (Json{{"attrs", {{"fontStyle", styles.front()}}}}));
}

TEST_F(FontPickers, TheParagraphStyleComboKeepsOverridesAndHidesNoParagraphStyle) {
  ASSERT_TRUE(k.click(k.app.tr("Paragraph Style")));
  k.step();
  EXPECT_FALSE(k.find("[No Paragraph Style]"));
  ASSERT_TRUE(k.click("[Basic Paragraph]"));
  k.step();
  const std::vector<kit::Ran> applied = runs_of("style.paragraph.apply");
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].params, (Json{{"name", "[Basic Paragraph]"}, {"clearOverrides", false}}));
}

}  // namespace
}  // namespace vt::app_ui::panels::font_menu

namespace vt::app_ui::panels::font_menu {
namespace {

/// The rows the header hands the list, frame after frame, equal the rows worked out afresh from
/// the same search, favourites, recent fonts, expanded families and naming.
RC_GTEST_PROP(FontMenuRows, RememberedRowsEqualAFreshComputation, ()) {
  kit::PanelKit k;
  std::shared_ptr<const std::vector<Row>> shown;
  bool set_filter = false;
  k.body([&](ui::Area& area) {
    // A filter set from outside the field stands for the clear and similar buttons, whose press
    // takes the keyboard from the field.
    if (std::exchange(set_filter, false)) ImGui::ClearActiveID();
    ImGui::BeginChild("menu", {600, 500});
    FontMenu menu = font_menu_header(k.app, area.context, font_menu(k.app), "", 200.0f);
    shown = menu.rows;
    ImGui::BeginChild("list", {0, 0});
    (void)font_menu_list(area.context, menu);
    ImGui::EndChild();
    ImGui::EndChild();
  });
  k.step();
  const std::vector<std::string> names = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Inter", "Gone"};
  const std::vector<std::string> filters = {"", "d", "dej", "dejavu s", "mono", "zz"};
  const auto some = [&] {
    std::vector<std::string> out;
    for (const std::string& n : names)
      if (*rc::gen::arbitrary<bool>()) out.push_back(n);
    return out;
  };
  const int steps = *rc::gen::inRange(1, 12);
  for (int i = 0; i < steps; ++i) {
    MenuState& state = menu_state(k.harness.tk);
    switch (*rc::gen::inRange(0, 6)) {
      case 0:
        state.filter = *rc::gen::elementOf(filters);
        set_filter = true;
        break;
      case 1: state.favourites_only = !state.favourites_only; break;
      case 2: k.app.session.prefs.favorite_fonts = some(); break;
      case 3: k.app.session.prefs.recent_fonts = some(); break;
      case 4: {
        const std::string& n = *rc::gen::elementOf(names);
        if (!state.expanded.erase(n)) state.expanded.insert(n);
        break;
      }
      default: k.app.session.prefs.show_font_names_in_english = !k.app.session.prefs.show_font_names_in_english;
    }
    const MenuState before = menu_state(k.harness.tk);
    k.step();
    RC_ASSERT(shown != nullptr);
    const FamilyList families = font_menu(k.app);
    Filters f;
    f.filter = fonts::names::lower(before.filter);
    f.favourites_only = before.favourites_only;
    f.favourites = k.app.session.prefs.favorite_fonts;
    const std::vector<Row> fresh =
        build_rows(choose(*families, f, nullptr), *families, f, k.app.session.prefs.recent_fonts, before.expanded,
                   [&](std::string_view family) { return fonts(k.app).styles(family); });
    RC_ASSERT(*shown == fresh);
  }
}

}  // namespace
}  // namespace vt::app_ui::panels::font_menu

namespace vt::app_ui::panels::font_menu {
namespace {

TEST_F(FontPickers, TextTypedInTheFrameRightAfterTheOpeningClickReachesTheSearch) {
  const std::vector<std::string> dej = matching("dej");
  ASSERT_FALSE(dej.empty());
  ASSERT_TRUE(k.click("Font Family"));
  // No frame in between: the field asked for the focus in the click's frame and must hold it now.
  k.type("dej");
  k.step();
  k.key("Enter");
  k.step();
  const std::vector<kit::Ran> chars = runs_of("type.char");
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].params["attrs"]["fontFamily"], dej[0]);
}

}  // namespace
}  // namespace vt::app_ui::panels::font_menu
