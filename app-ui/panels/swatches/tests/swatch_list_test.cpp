// The swatch list, its rows and the pickers built on it, on the panel kit: the width rule at both
// ends, hidden swatches in the picker's list but not in the dialog combo, one action per pick,
// two pickers kept apart, and the "Text Color" entry.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include "app-ui/chrome/controls/swatch_list.h"
#include "app-ui/tests/panel_kit.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"

namespace vt::app_ui::panels {
namespace {

using Json = base::json::Value;

std::vector<std::string> swatch_names(const kit::PanelKit& k) {
  std::vector<std::string> out;
  for (const color::Swatch& s : *std::as_const(k.app.session).active()->doc->swatches) out.push_back(s.name);
  return out;
}

/// The shown names that are swatch names, in the order shown.
std::vector<std::string> shown_swatches(kit::PanelKit& k) {
  const std::vector<std::string> all = swatch_names(k);
  std::vector<std::string> out;
  for (const std::string& n : k.names())
    if (std::ranges::find(all, n) != all.end()) out.push_back(n);
  return out;
}

TEST(SwatchList, WidthIsTheWidestNamePlusRoomClampedTo200And360) {
  EXPECT_EQ(swatch_list_width(0.0f, 14.0f), 200.0f);
  EXPECT_EQ(swatch_list_width(147.0f, 14.0f), 200.0f) << "147 + 38 + 14 = 199";
  EXPECT_EQ(swatch_list_width(149.0f, 14.0f), 201.0f);
  EXPECT_EQ(swatch_list_width(307.0f, 14.0f), 359.0f);
  EXPECT_EQ(swatch_list_width(309.0f, 14.0f), 360.0f);
  EXPECT_EQ(swatch_list_width(1e9f, 14.0f), 360.0f);
}

struct Pickers : ::testing::Test {
  kit::PanelKit k;
  std::vector<std::pair<std::string, std::string>> picks;
  std::optional<std::string> current = std::nullopt;
  void SetUp() override {
    k.open_swatch_document();
    k.body([this](ui::Area& area) {
      ImGui::SetCursorScreenPos({20, 20});
      (void)swatch_picker(k.app, area.context, "fill", current, [this](AppCore&, const std::string& n) {
        picks.emplace_back("fill", n);
      });
      ImGui::SetCursorScreenPos({400, 20});
      (void)swatch_picker(k.app, area.context, "stroke", std::nullopt, [this](AppCore&, const std::string& n) {
        picks.emplace_back("stroke", n);
      });
    });
    k.step(2);
  }
};

TEST_F(Pickers, APopupListsEverySwatchInDocumentOrderHiddenOnesIncluded) {
  EXPECT_TRUE(shown_swatches(k).empty());
  ASSERT_TRUE(k.click("fill"));
  // 320 high: the rows that fit (the fifteenth in part); the rest are not drawn until scrolled to.
  const std::vector<std::string> shown = shown_swatches(k), all = swatch_names(k);
  ASSERT_EQ(shown.size(), 15u);
  EXPECT_EQ(shown, std::vector<std::string>(all.begin(), all.begin() + 15));
  ASSERT_TRUE(k.find("Hidden Teal"));
  // Short names: the list is at its least width, each row that less the scroll bar.
  const ui::Rect row = *k.find("Brand Red");
  EXPECT_LT(row.width(), 200.0f);
  EXPECT_GT(row.width(), 180.0f);
  EXPECT_EQ(row.height(), 22.0f);
}

TEST_F(Pickers, APickRunsTheActionOnceAndClosesThePopup) {
  ASSERT_TRUE(k.click("fill"));
  ASSERT_TRUE(k.click("[None]"));
  EXPECT_EQ(picks, (std::vector<std::pair<std::string, std::string>>{{"fill", "[None]"}}));
  EXPECT_TRUE(shown_swatches(k).empty()) << "the popup closed";
  // The button toggles: a second click closes an open list without a pick.
  ASSERT_TRUE(k.click("fill"));
  ASSERT_FALSE(shown_swatches(k).empty());
  ASSERT_TRUE(k.click("fill"));
  EXPECT_TRUE(shown_swatches(k).empty());
  EXPECT_EQ(picks.size(), 1u);
}

TEST_F(Pickers, TwoPickersKeepTheirPopupsAndActionsApart) {
  ASSERT_TRUE(k.click("stroke"));
  EXPECT_EQ(std::ranges::count(k.names(), std::string("Sky")), 1);
  ASSERT_TRUE(k.click("Sky"));
  ASSERT_TRUE(k.click("fill"));
  ASSERT_TRUE(k.click("Red 50%"));
  EXPECT_EQ(picks, (std::vector<std::pair<std::string, std::string>>{{"stroke", "Sky"}, {"fill", "Red 50%"}}));
}

TEST_F(Pickers, ALongNameWidensTheListTo360) {
  k.add_swatch(color::Swatch::color(std::string(120, 'W'), color::Color::rgb(0, 0, 0)));
  ASSERT_TRUE(k.click("fill"));
  const ui::Rect row = *k.find("Brand Red");
  EXPECT_GT(row.width(), 330.0f);
  EXPECT_LT(row.width(), 360.0f);
}

TEST_F(Pickers, NothingWithoutADocument) {
  k.app.session.close_document(0);
  k.step(2);
  EXPECT_FALSE(k.find("fill"));
}

struct DialogCombo : ::testing::Test {
  kit::PanelKit k;
  std::optional<std::string> alternative;
  std::string value = "Brand Red";
  bool right_to_left = false;
  std::vector<std::string> chosen;
  /// The left and right ends of the closed face's glyphs.
  std::pair<float, float> glyphs{0.0f, 0.0f};
  void SetUp() override { k.open_swatch_document(); }
  void draw() {
    k.body([this](ui::Area& area) {
      ImGui::SetCursorScreenPos({20, 20});
      const doc::Document& d = *std::as_const(k.app.session).active()->doc;
      if (auto c = dialogs::swatch_menu_with(area.context, d, {"rule", "color"}, value, alternative, 130.0f,
                                             right_to_left))
        chosen.push_back(*c);
      glyphs = kit::glyphs_of_last_item();
    });
  }
  void show() {
    draw();
    k.step(2);
    k.click(ui::Vec2{60, 30});
  }
};

TEST_F(DialogCombo, ListsTheVisibleSwatchesOnly) {
  show();
  std::vector<std::string> visible;
  for (const color::Swatch& s : *k.app.session.active()->doc->swatches)
    if (!s.hidden) visible.push_back(s.name);
  std::vector<std::string> shown = shown_swatches(k);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "Brand Red") << "the combo's own button, showing the value";
  shown.erase(shown.begin());
  EXPECT_EQ(shown, visible);
  EXPECT_FALSE(k.find("Hidden Teal"));
  EXPECT_FALSE(k.find("Text Color"));
  ASSERT_TRUE(k.click("[Paper]"));
  EXPECT_EQ(chosen, std::vector<std::string>{"[Paper]"});
}

TEST_F(DialogCombo, TheClosedFaceStandsAtTheRightInARightToLeftInterface) {
  draw();
  k.step(2);
  const auto left = glyphs;
  right_to_left = true;
  draw();
  k.step(2);
  const auto right = glyphs;
  ASSERT_LT(left.first, left.second);
  ASSERT_LT(right.first, right.second);
  // The same text, as wide, moved towards the box's far end.
  EXPECT_NEAR(right.second - right.first, left.second - left.first, 1.0f);
  EXPECT_GT(right.first, left.first + 20.0f);
}

TEST_F(DialogCombo, TheAlternativeLabelStandsForTextColor) {
  alternative = "Couleur du texte";
  value = "Text Color";
  show();
  ASSERT_TRUE(k.find("Couleur du texte"));
  ASSERT_TRUE(k.click("Couleur du texte"));
  EXPECT_EQ(chosen, std::vector<std::string>{"Text Color"});
}

}  // namespace
}  // namespace vt::app_ui::panels
