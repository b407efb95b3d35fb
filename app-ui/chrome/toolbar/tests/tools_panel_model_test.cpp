// The tools panel's and the proxy's decisions without the toolkit: entries and rows in one and two
// columns, the column choice on both sides of its threshold, the press-and-hold on a fake clock,
// the double-click dialogs, the tooltip, the debug line, the front-square rule and the apply mode.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app-ui/chrome/toolbar/proxy_model.h"
#include "app-ui/chrome/toolbar/tools_panel_model.h"

namespace vt::app_ui::toolbar {
namespace {

/// Each row as the ids of the tools its buttons show first, "|" for a separator.
std::vector<std::string> row_text(int columns) {
  const std::vector<Entry> list = entries(columns);
  std::vector<std::string> out;
  for (const auto& row : rows(list, columns)) {
    std::string line;
    for (const std::size_t i : row) {
      if (!line.empty()) line += " ";
      line += list[i].kind == EntryKind::separator ? std::string("|") : std::string(tools_of(list[i]).front().id);
    }
    out.push_back(line);
  }
  return out;
}

TEST(ToolsPanelModel, TheGroupsBecomeRowsInOneColumnAndPairsInTwoWithTheConveyorSplit) {
  const std::vector<std::string> one = {
      "selection", "directSelection", "page", "gap", "contentCollector", "|", "type", "line", "pen", "pencil",
      "rectangleFrame", "rectangle", "|", "scissors", "freeTransform", "gradientSwatch", "gradientFeather", "|",
      "note", "colorTheme", "hand", "zoom"};
  EXPECT_EQ(row_text(1), one);
  const std::vector<std::string> two = {"selection directSelection", "page gap", "contentCollector contentPlacer", "|",
                                        "type line", "pen pencil", "rectangleFrame rectangle", "|",
                                        "scissors freeTransform", "gradientSwatch gradientFeather", "|", "note colorTheme",
                                        "hand zoom"};
  EXPECT_EQ(row_text(2), two);
  // The conveyor's two buttons in two columns stand for one tool each, so they get no flyout.
  const std::vector<Entry> list = entries(2);
  ASSERT_EQ(list.size(), 23u) << "the most entries the panel ever has";
  EXPECT_EQ(list[4], (Entry{EntryKind::member, 4, 0}));
  EXPECT_EQ(list[5], (Entry{EntryKind::member, 4, 1}));
  EXPECT_EQ(tools_of(list[5]).size(), 1u);
  EXPECT_EQ(tools_of(entries(1)[4]).size(), 2u);
  EXPECT_EQ(flyout_key(8), "pen");
  EXPECT_EQ(flyout_key(5), "") << "a separator has no flyout";
}

TEST(ToolsPanelModel, AButtonShowsTheCurrentToolOfItsGroupElseTheFirst) {
  const auto pen = tools_of(entries(1)[8]);
  EXPECT_EQ(shown_tool(pen, "deleteAnchor").id, "deleteAnchor");
  EXPECT_TRUE(holds_current(pen, "deleteAnchor"));
  EXPECT_EQ(shown_tool(pen, "type").id, "pen");
  EXPECT_FALSE(holds_current(pen, "type"));
}

TEST(ToolsPanelModel, WidthsAndTheColumnChoiceOnBothSidesOfTheRememberedHeight) {
  EXPECT_EQ(panel_width(1), 40.0f);
  EXPECT_EQ(panel_width(2), 68.0f);
  struct Case {
    bool double_column;
    std::optional<float> remembered;
    float available;
    Columns want;
  };
  const Case cases[] = {
      {false, std::nullopt, 100.0f, {1, false}},  // nothing measured yet: one column is tried
      {false, 500.0f, 500.0f, {1, false}},        // exactly as tall as one column needed
      {false, 500.01f, 500.0f, {2, true}},        // a hair short: forced
      {false, 499.99f, 500.0f, {1, false}},
      {true, 500.01f, 500.0f, {2, false}},        // the user's choice is not forced
      {true, std::nullopt, 900.0f, {2, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.double_column << " " << c.remembered.value_or(-1) << " " << c.available);
    EXPECT_EQ(columns_for(c.double_column, c.remembered, c.available), c.want);
  }
  // Only a one-column layout that does not fit asks for another pass.
  EXPECT_TRUE(overflows(1, 500.01f, 500.0f));
  EXPECT_FALSE(overflows(1, 500.0f, 500.0f));
  EXPECT_FALSE(overflows(2, 900.0f, 500.0f));
}

TEST(ToolsPanelModel, AHoldOpensTheFlyoutAtThreeHundredFiftyMillisecondsAndItsReleaseChoosesNothing) {
  // A press at t = 1000, held.
  const auto held_until = [](double end, bool grouped) {
    Hold h;
    HoldStep last;
    for (double t = 1000.0; t <= end; t += 10.0) last = step_hold(h, true, false, grouped, t);
    return std::pair{h, last};
  };
  EXPECT_FALSE(held_until(1340.0, true).second.open_flyout) << "0.34 s";
  auto [hold, step] = held_until(1350.0, true);
  EXPECT_TRUE(step.open_flyout) << "0.35 s";
  EXPECT_TRUE(hold.flag);
  // The release over the button is a click that chooses nothing, and clears the hold.
  const HoldStep release = step_hold(hold, false, true, true, 1400.0);
  EXPECT_FALSE(release.choose);
  EXPECT_EQ(hold, Hold{});
  // A short click chooses; a single tool never opens a flyout however long it is held.
  Hold quick;
  (void)step_hold(quick, true, false, true, 0.0);
  EXPECT_TRUE(step_hold(quick, false, true, true, 100.0).choose);
  auto [single, single_step] = held_until(3000.0, false);
  EXPECT_FALSE(single_step.open_flyout);
  EXPECT_TRUE(step_hold(single, false, true, false, 3010.0).choose);
}

TEST(ToolsPanelModel, TheDoubleClickDialogsTooltipsAndTheDebugLine) {
  struct Case {
    const char* tool;
    std::optional<std::string_view> command;
  };
  const Case cases[] = {{"selection", "transform.move"}, {"rotate", "transform.rotate"}, {"scale", "transform.scale"},
                        {"shear", "transform.shear"},    {"freeTransform", std::nullopt},  {"polygon", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(transform_dialog_of(c.tool), c.command) << c.tool;
  EXPECT_TRUE(opens_polygon_settings("polygon"));
  EXPECT_TRUE(opens_polygon_settings("polygonFrame"));
  EXPECT_FALSE(opens_polygon_settings("rectangle"));

  EXPECT_EQ(tool_tooltip("Selection Tool", std::string("V")), "Selection Tool (V)");
  EXPECT_EQ(tool_tooltip("Note Tool", std::nullopt), "Note Tool");

  EXPECT_EQ(debug_line({{0, 52}, {40, 812}}, 40.0f, {{40, 52}, {1200, 812}}),
            "tools panel rect [[0.0 52.0] - [40.0 812.0]] (wanted width 40); remaining [[40.0 52.0] - [1200.0 812.0]]\n");
  EXPECT_EQ(debug_line({{0, 0.5f}, {68, 10}}, 68.0f, {{68, 0}, {70, 10}}),
            "tools panel rect [[0.0 0.5] - [68.0 10.0]] (wanted width 68); remaining [[68.0 0.0] - [70.0 10.0]]\n");
}

TEST(ProxyModel, TheFrontSquareTakesTheOverlapAndEachSquareItsOwnPart) {
  const ui::Vec2 o{100, 200};
  EXPECT_EQ(square_rect(o, Square::fill), (ui::Rect{{100, 200}, {119.5f, 219.5f}}));
  EXPECT_EQ(square_rect(o, Square::stroke), (ui::Rect{{110, 210}, {129.5f, 229.5f}}));
  struct Case {
    ui::Vec2 at;
    bool stroke_front;
    std::optional<Square> want;
  };
  const Case cases[] = {
      {{115, 215}, false, Square::fill},    // the overlap, fill in front
      {{115, 215}, true, Square::stroke},   // the overlap, stroke in front
      {{125, 225}, false, Square::stroke},  // the stroke's own corner
      {{105, 205}, true, Square::fill},     // the fill's own corner
      {{125, 203}, false, std::nullopt},    // beside both
      {{129.6f, 225}, true, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(square_at(o, c.at, c.stroke_front), c.want) << c.at.x << "," << c.at.y << " " << c.stroke_front;
}

TEST(ProxyModel, TheApplyModeTableAndTheScreenModeFace) {
  EXPECT_EQ(apply_mode(true, "[None]", false), ApplyMode::none);
  EXPECT_EQ(apply_mode(true, "Sky", true), ApplyMode::gradient);
  EXPECT_EQ(apply_mode(true, "[Black]", false), ApplyMode::color);
  EXPECT_EQ(apply_mode(false, "[None]", false), ApplyMode::color) << "without a document";
  EXPECT_EQ(apply_row(ApplyMode::color).command, "color.applyColor");
  EXPECT_EQ(apply_row(ApplyMode::gradient).label, "Apply Gradient (.)");
  EXPECT_EQ(apply_row(ApplyMode::none).command, "color.applyNone");
  // Only Preview counts as preview for the one-column button.
  for (int m = 0; m < 5; ++m) {
    const ScreenFace f = one_column_screen_face(m);
    EXPECT_EQ(f.icon, m == 1 ? "screen-preview" : "screen-normal") << m;
    EXPECT_EQ(f.label, m == 1 ? "Preview" : "Normal") << m;
  }
  EXPECT_EQ(view_option_text(true, "Rulers"), "✓  Rulers");
  EXPECT_EQ(view_option_text(false, "Rulers"), "     Rulers");
}

}  // namespace
}  // namespace vt::app_ui::toolbar
