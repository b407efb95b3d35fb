// The panel and workspace commands through the interface runner on a real main-window object:
// the aliases run as their long forms, every docking id reaches the layout or answers its exact
// message, Show Panel's flyout and style-pair rules, the Table panel toggle, and the float-only
// Tabs ruler's coordinates.

#include "app-ui/panels/docking/tests/docking_kit.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/panels/docking/commands.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/panels/docking/transaction.h"

namespace vt::app_ui::panel_docking {
namespace {

using namespace testing;

/// The canvas beside an end dock: an expanded column of [pages, layers] over [properties], and a
/// column collapsed to icons of [swatches, color].
constexpr std::string_view k_fixture = R"({"root": {"Split": {"axis": "Horizontal", "size": {"FixedSecond": 300},
    "first": {"Tabs": {"panels": ["canvas"], "active": 0}},
    "second": {"Dock": {"side": "End", "columns": [
      {"groups": [{"panels": ["pages", "layers"], "active": 0}, {"panels": ["properties"], "active": 0}], "width": 260},
      {"groups": [{"panels": ["swatches", "color"], "active": 0}], "width": 260, "iconic": true}]}}}},
    "floating": []})";

/// The same with the style pair as one group of the collapsed column.
constexpr std::string_view k_pair_in_icons = R"({"root": {"Split": {"axis": "Horizontal", "size": {"FixedSecond": 300},
    "first": {"Tabs": {"panels": ["canvas"], "active": 0}},
    "second": {"Dock": {"side": "End", "columns": [
      {"groups": [{"panels": ["pages"], "active": 0}], "width": 260},
      {"groups": [{"panels": ["characterStyles", "paragraphStyles"], "active": 0}], "width": 260, "iconic": true}]}}}},
    "floating": []})";

struct Commands : Connected {
  explicit Commands(std::string_view layout = k_fixture) : Connected(layout) {}
  [[nodiscard]] Json layout_json() { return base::json::to_value(layout()); }
};

const dk::Floating* window_of(const dk::Layout& l, std::string_view panel) {
  for (const dk::Floating& w : l.floating)
    if (w.contains(panel)) return &w;
  return nullptr;
}

TEST(PanelCommands, AliasesRunAsTheirLongForms) {
  struct Case {
    const char* alias;
    const char* full;
    const char* params;
  };
  const Case cases[] = {
      {"window.floatPanel", "window.panel.float", R"({"panel": "Layers", "x": 40, "y": 50, "width": 300, "height": 200})"},
      {"window.dockPanel", "window.panel.dock", R"({"panel": "properties", "anchor": "swatches"})"},
      {"ui.dock.reset", "window.workspace.reset", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alias);
    Commands a, b;
    a.ok("window.panel.close", R"({"panel": "pages"})");
    b.ok("window.panel.close", R"({"panel": "pages"})");
    const dk::Layout before = a.layout();
    const std::uint64_t switches = a.app().workspace_switches;
    a.ui_ok(c.alias, c.params);
    b.ui_ok(c.full, c.params);
    // Layouts compare without their floating windows' fresh ids.
    EXPECT_NE(a.layout(), before) << "the command changed nothing";
    EXPECT_EQ(a.layout(), b.layout()) << a.layout_json().dump() << "\n" << b.layout_json().dump();
    EXPECT_EQ(a.st().docking.has_value(), b.st().docking.has_value());
    EXPECT_EQ(a.app().workspace_switches - switches, b.app().workspace_switches - switches);
  }
  // Both resets ran "window.resetWorkspace": the stored layout is gone and the workspace switched.
  Commands c;
  const std::uint64_t switches = c.app().workspace_switches;
  c.ui_ok("ui.dock.reset");
  EXPECT_FALSE(c.st().docking);
  EXPECT_EQ(c.app().workspace_switches, switches + 1);
}

// Every docking id of the command table reaches the layout through here or answers its own message.
TEST(PanelCommands, EachIdOnTheFixtureLayout) {
  using Check = bool (*)(const dk::Layout&, Commands&);
  struct Case {
    const char* id;
    const char* params;
    Check check;
  };
  const Case cases[] = {
      {"window.panel.close", R"({"panel": "Layers"})", [](const dk::Layout& l, Commands&) { return !l.contains("layers"); }},
      {"window.panel.closeGroup", R"({"panel": "pages"})",
       [](const dk::Layout& l, Commands&) { return !l.contains("pages") && !l.contains("layers") && l.contains("properties"); }},
      {"window.panel.closeOthers", R"({"panel": "pages"})",
       [](const dk::Layout& l, Commands&) { return l.contains("pages") && !l.contains("layers"); }},
      {"window.panel.activate", R"({"panel": "layers"})",
       [](const dk::Layout& l, Commands&) { return l.panel_state("layers") == dk::PanelState::showing; }},
      {"window.panel.move", R"({"panel": "properties", "anchor": "pages"})",
       [](const dk::Layout& l, Commands&) { return grouped(l, "properties", "pages"); }},
      {"window.panel.float", R"({"panel": "properties"})",
       [](const dk::Layout& l, Commands&) { return floating(l, "properties"); }},
      {"window.panel.minimize", R"({"panel": "pages", "minimized": true})",
       [](const dk::Layout& l, Commands&) { return dock_columns(l)[0]->groups[0].minimized; }},
      {"window.panel.iconic", R"({"panel": "pages", "iconic": true})",
       [](const dk::Layout&, Commands& c) { return iconic_columns(c) == std::vector<bool>{true, true}; }},
      {"window.collapseToIcons", "{}",
       [](const dk::Layout&, Commands& c) { return iconic_columns(c) == std::vector<bool>{true, true} && !c.st().dock_expanded; }},
      {"window.panel.layout", R"({"action": {"Close": {"panel": "properties"}}})",
       [](const dk::Layout& l, Commands&) { return !l.contains("properties"); }},
      {"ui.dock", R"({"operation": "close", "panel": "properties"})",
       [](const dk::Layout& l, Commands&) { return !l.contains("properties"); }},
      {"window.panel.dock", R"({"panel": "layers", "anchor": "properties"})",
       [](const dk::Layout& l, Commands&) { return grouped(l, "layers", "properties"); }},
      {"window.workspace.reset", "{}", [](const dk::Layout&, Commands& c) { return !c.st().docking; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.id, c.params));
    Commands d;
    d.ui_ok(c.id, c.params);
    EXPECT_TRUE(c.check(d.layout(), d)) << d.layout_json().dump();
  }

  struct Refusal {
    const char* id;
    const char* params;
    std::string error;
  };
  const Refusal refusals[] = {
      {"window.panel.window", R"({"panel": "pages"})", std::string(k_no_new_window)},
      {"window.workspace.lock", R"({"locked": true})", std::string(k_no_lock)},
      {"window.panel.move", R"({"panel": "nope"})", "panel must name a registered panel"},
      {"window.dockPanel", R"({"panel": "layers", "zone": "left"})", std::string(k_zone_needs_anchor)},
      {"window.floatPanel", R"("layers")", std::string(k_params_not_object)},
      {"window.workspace.delete", R"({"name": "Mine"})", "no saved workspace `Mine`"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(fmt::format("{} {}", r.id, r.params));
    Commands d;
    const std::string before = d.ui_json();
    const auto out = d.ui(r.id, r.params);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), r.error);
    EXPECT_EQ(d.ui_json(), before);
  }

  // The workspace ids pass the interface's own commands through.
  Commands w;
  w.ui_ok("window.workspace.new", R"({"name": "Mine"})");
  ASSERT_EQ(w.st().custom_workspaces.size(), 1u);
  EXPECT_EQ(w.st().custom_workspaces[0].name, "Mine");
  w.ui_ok("window.workspace.delete", R"({"name": "Mine"})");
  EXPECT_TRUE(w.st().custom_workspaces.empty());
  // Left to the runner: the workspace switch and ids this handler does not know.
  for (const char* id : {"window.workspace", "window.newWorkspace", "window.panel.somethingNew", "view.zoom"})
    EXPECT_FALSE(command(w.app(), id, Json{{"name", "Book"}})) << id;
}

TEST(PanelCommands, ShowPanel) {
  Commands d;
  // A title shows the panel from a background tab.
  d.ui_ok("window.panel", R"({"panel": "Layers"})");
  EXPECT_EQ(d.layout().panel_state("layers"), dk::PanelState::showing);
  // Not a registered panel: the request goes on to the runner's next handler.
  for (const char* params : {R"({"panel": "nope"})", "{}", R"({"panel": 3})", "null"})
    EXPECT_FALSE(command(d.app(), "window.panel", Json::parse(params))) << params;
  // An open flyout closes instead of activating again; the layout stays.
  d.st().flyout_panel = "color";
  const Json before = d.layout_json();
  const auto r = d.ui("window.panel", R"({"panel": "color"})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(d.st().flyout_panel);
  EXPECT_EQ(d.layout_json(), before);
  EXPECT_EQ((*r)["closed"], Json::array());
  // Without the flyout the same request shows it.
  d.ui_ok("window.panel", R"({"panel": "color"})");
  EXPECT_TRUE(showing(d.app(), "color"));
}

TEST(PanelCommands, TablePanelToggles) {
  Commands d;
  d.ui_ok("app.tablePanel");
  EXPECT_TRUE(showing(d.app(), "table"));
  EXPECT_TRUE(d.layout().contains("table"));
  d.ui_ok("app.tablePanel");
  EXPECT_FALSE(d.layout().contains("table"));
  // In a collapsed column with its flyout open, the toggle closes the flyout.
  Commands icons;
  icons.ok("window.panel.move", R"({"panel": "table", "anchor": "swatches"})");
  icons.st().flyout_panel = "table";
  ASSERT_TRUE(flyout_open(icons.app(), "table"));
  icons.ui_ok("app.tablePanel");
  EXPECT_FALSE(icons.st().flyout_panel);
  EXPECT_TRUE(icons.layout().contains("table"));
}

// The style pair opens as one floating group at the canvas's top right, or at (400, 140).
TEST(StylePair, OpensAsOneFloatingWindow) {
  constexpr std::string_view k_without = R"({"root": {"Split": {"axis": "Horizontal", "size": {"FixedSecond": 300},
      "first": {"Tabs": {"panels": ["canvas"], "active": 0}},
      "second": {"Dock": {"side": "End", "columns": [{"groups": [{"panels": ["pages"], "active": 0}], "width": 260}]}}}},
      "floating": []})";
  struct Case {
    std::optional<ui::Rect> canvas;
    float x, y;
  };
  const Case cases[] = {
      {std::nullopt, 400, 140},
      {ui::Rect{{100, 50}, {1300, 900}}, 986, 146},
      {ui::Rect{{100, 50}, {300, 900}}, 100, 146},
  };
  for (const Case& c : cases)
    for (const std::size_t active : {0u, 1u}) {
      const std::string requested(k_style_pair[active]);
      SCOPED_TRACE(fmt::format("{} at {}, {}", requested, c.x, c.y));
      Commands d(k_without);
      const Json floated = Json::parse(R"({"floating": [5, 5, 100, 100], "placement": {"Split": "Left"}})");
      dk::Location read;
      ASSERT_TRUE(read_json(floated, read));
      ASSERT_TRUE(read.floating);
      d.st().docking_hidden.insert("characterStyles", state::Location{state::StoredJson(floated)});
      d.app().canvas_rect = c.canvas;
      d.ui_ok("window.panel", fmt::format(R"({{"panel": "{}"}})", requested));
      const dk::Layout l = d.layout();
      ASSERT_EQ(l.floating.size(), 1u) << d.layout_json().dump();
      const dk::Floating& w = l.floating[0];
      EXPECT_EQ(w.rect, (dk::Bounds{c.x, c.y, 290, 340}));
      const auto* tabs = std::get_if<dk::Tabs>(&w.root.kind);
      ASSERT_NE(tabs, nullptr);
      EXPECT_EQ(tabs->panels, (std::vector<std::string>{"characterStyles", "paragraphStyles"}));
      EXPECT_EQ(tabs->active, active);
      EXPECT_EQ(d.st().raise_request, requested);
      // A remembered floating place does not keep the pair docked, and is dropped.
      EXPECT_FALSE(d.st().docking_hidden.contains_key("characterStyles"));
    }
}

TEST(StylePair, FallsThroughWhenTheDockClaimsIt) {
  constexpr std::string_view k_without = R"({"root": {"Split": {"axis": "Horizontal", "size": {"FixedSecond": 300},
      "first": {"Tabs": {"panels": ["canvas"], "active": 0}},
      "second": {"Dock": {"side": "End", "columns": [{"groups": [{"panels": ["pages"], "active": 0}], "width": 260}]}}}},
      "floating": []})";
  {  // Saved icon groups name one of the pair.
    Commands d(k_without);
    d.st().icon_groups = state::IconGroups{{"layers"}, {"paragraphStyles"}};
    d.ui_ok("window.panel", R"({"panel": "characterStyles"})");
    EXPECT_TRUE(d.layout().floating.empty());
    EXPECT_TRUE(grouped(d.layout(), "characterStyles", "pages"));
  }
  {  // A docked place is remembered for the partner.
    Commands d(k_without);
    d.ok("window.panel.activate", R"({"panel": "paragraphStyles"})");
    d.ok("window.panel.close", R"({"panel": "paragraphStyles"})");
    ASSERT_TRUE(d.st().docking_hidden.contains_key("paragraphStyles"));
    d.ui_ok("window.panel", R"({"panel": "characterStyles"})");
    EXPECT_TRUE(d.layout().floating.empty());
    EXPECT_FALSE(d.layout().contains("paragraphStyles"));
  }
  {  // The layout holds one of them already.
    Commands d(k_without);
    d.ok("window.panel.move", R"({"panel": "paragraphStyles", "anchor": "pages"})");
    d.ui_ok("window.panel", R"({"panel": "characterStyles"})");
    EXPECT_TRUE(d.layout().floating.empty());
    EXPECT_EQ(d.layout().panel_state("characterStyles"), dk::PanelState::showing);
  }
}

TEST(StylePair, FloatsOutOfAnIconColumnTogether) {
  Commands d(k_pair_in_icons);
  d.app().canvas_rect = ui::Rect{{100, 50}, {1300, 900}};
  d.ui_ok("window.panel", R"({"panel": "paragraphStyles"})");
  const dk::Layout l = d.layout();
  const dk::Floating* w = window_of(l, "paragraphStyles");
  ASSERT_NE(w, nullptr) << d.layout_json().dump();
  EXPECT_TRUE(w->contains("characterStyles"));
  EXPECT_EQ(w->rect, (dk::Bounds{986, 146, 290, 340}));
  EXPECT_EQ(l.panel_state("paragraphStyles"), dk::PanelState::showing);
  EXPECT_EQ(l.panel_state("characterStyles"), dk::PanelState::hidden);
  // With one of them showing (its flyout open), the ordinary Show Panel applies.
  Commands shown(k_pair_in_icons);
  shown.st().flyout_panel = "characterStyles";
  shown.ui_ok("window.panel", R"({"panel": "paragraphStyles"})");
  EXPECT_TRUE(shown.layout().floating.empty());
  EXPECT_EQ(shown.st().flyout_panel, "paragraphStyles");
}

TEST(FloatOnly, TabsRulerCoordinates) {
  Commands d;
  d.st().floating = {{"tabs", {1, 1}}, {"older", {2, 2}}};
  const auto r = d.ui("window.floatPanel", R"({"panel": "tabs"})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(d.st().floating, (std::vector<state::FloatingPanel>{{"older", {2, 2}}, {"tabs", {400, 160}}}));
  EXPECT_EQ(*r, Json::parse(R"({"panel": "tabs", "floating": ["tabs"]})"));
  // The bounds on both sides; width and height are not read.
  d.ui_ok("window.panel.float", R"({"panel": "tabs", "x": -1000000, "y": 1000000, "width": "any"})");
  EXPECT_EQ(d.st().floating.back(), (state::FloatingPanel{"tabs", {-1000000, 1000000}}));
  EXPECT_EQ(d.st().floating.size(), 2u);
  struct Bad {
    const char* params;
    const char* error;
  };
  const Bad bad[] = {
      {R"({"panel": "tabs", "x": "10"})", "x must be a finite coordinate"},
      {R"({"panel": "tabs", "x": 1e7})", "x must be a finite coordinate"},
      {R"({"panel": "tabs", "x": 1000000.5})", "x must be a finite coordinate"},
      {R"({"panel": "tabs", "y": -1000000.5})", "y must be a finite coordinate"},
      {R"({"panel": "tabs", "x": 5, "y": null})", "y must be a finite coordinate"},
      {R"({"panel": "tabs", "x": [], "y": "b"})", "x must be a finite coordinate"},
      {R"({"panel": "Tabs"})", "panel must name a registered panel"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.params);
    const auto before = d.st().floating;
    const auto out = d.ui("window.floatPanel", b.params);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), b.error);
    EXPECT_EQ(d.st().floating, before);
  }
  // Docking closes its window; the answer lists the other floating panels.
  d.ok("window.panel.float", R"({"panel": "layers"})");
  const auto docked = d.ui("window.dockPanel", R"({"panel": "tabs"})");
  ASSERT_TRUE(docked) << docked.error();
  EXPECT_EQ(*docked, Json::parse(R"({"panel": "tabs", "floating": ["layers"]})"));
  EXPECT_TRUE(std::ranges::none_of(d.st().floating, [](const state::FloatingPanel& f) { return f.panel == "tabs"; }));
}

}  // namespace
}  // namespace vt::app_ui::panel_docking
