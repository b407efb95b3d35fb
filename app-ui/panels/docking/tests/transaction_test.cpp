// Docking transactions: what `begin` takes from the hidden-panel map, what `commit` writes back and
// which panel references it repairs, returning floating panels and groups to their dock places,
// and collapsing the dock columns to icons.

#include "app-ui/panels/docking/tests/docking_kit.h"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/panels/docking/show.h"
#include "app-ui/panels/docking/transaction.h"

namespace vt::app_ui::panel_docking {
namespace {

using namespace testing;

state::Location stored_at(const dk::Location& l) { return state::Location{state::StoredJson(base::json::to_value(l))}; }

std::vector<std::string> memory_ids(const dk::Workspace& w) {
  std::vector<std::string> out;
  for (const dk::Memory& m : w.closed) out.push_back(m.first);
  return out;
}

TEST(DockingTransaction, BeginSortsTheHiddenMap) {
  Docking d;
  d.ok("window.panel.close", R"({"panel": "swatches"})");
  d.ok("window.panel.float", R"({"panel": "color"})");
  const dk::Layout l = d.layout();
  auto at = l.location("pages");
  ASSERT_TRUE(at);
  // Besides the two entries the commands made: a title, another letter case, a docked panel and an
  // unknown id.
  state::HiddenPanels& hidden = d.st().docking_hidden;
  hidden.insert("Layers", stored_at(*at));
  hidden.insert("PAGES", stored_at(*at));
  hidden.insert("pages", stored_at(*at));
  hidden.insert("timeline", stored_at(*at));

  auto t = Transaction::begin(d.app());
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(memory_ids(t->workspace), std::vector<std::string>{"swatches"});
  EXPECT_EQ(t->hidden.keys(), std::vector<std::string>{"color"});
  EXPECT_EQ(t->workspace.layout, l);
  // Nothing is written before the commit; the commit loses the skipped and dropped entries.
  EXPECT_EQ(d.st().docking_hidden.keys().size(), 6u);
  const Json answer = std::move(*t).commit(d.app(), {}, std::nullopt);
  EXPECT_EQ(d.st().docking_hidden.keys(), (std::vector<std::string>{"swatches", "color"}));
  EXPECT_EQ(answer["floating"], Json::parse(R"(["color"])"));
  EXPECT_EQ(answer["closed"], Json::array());
  EXPECT_EQ(answer["layout"], base::json::to_value(l));
}

TEST(DockingTransaction, CommitStoresEvenTheDefaultAndForgetsTheOpenPanel) {
  Docking d;
  d.st().open_panel = "swatches";
  d.st().floating = {{"tabs", {10, 20}}, {"pages", {30, 40}}};
  const dk::Layout before = d.layout();
  ASSERT_FALSE(d.st().docking);
  auto t = Transaction::begin(d.app());
  ASSERT_TRUE(t);
  const Json answer = std::move(*t).commit(d.app(), {}, std::nullopt);
  ASSERT_TRUE(d.st().docking);
  EXPECT_EQ(d.layout(), before);
  EXPECT_EQ(d.st().open_panel, std::nullopt);
  // Only float-only windows keep their records; they are answered after the layout's windows.
  ASSERT_EQ(d.st().floating.size(), 1u);
  EXPECT_EQ(d.st().floating[0].panel, "tabs");
  std::vector<std::string> expected;
  for (const dk::Floating& w : before.floating)
    for (std::string_view p : w.panels()) expected.emplace_back(p);
  expected.push_back("tabs");
  EXPECT_EQ(answer["floating"], Json(expected));
}

TEST(DockingTransaction, FocusFollowsTheFocusedPanelsGroup) {
  Docking d;
  // A change of the active tab keeps the focus.
  d.st().focused_panel = "pages";
  d.ok("window.panel.activate", R"({"panel": "layers"})");
  EXPECT_EQ(d.st().focused_panel, "pages");
  // A move into another group drops it; the canvas keeps it whatever moves.
  d.ok("window.panel.move", R"({"panel": "pages", "anchor": "stroke"})");
  EXPECT_EQ(d.st().focused_panel, std::nullopt);
  d.st().focused_panel = "canvas";
  d.ok("window.panel.move", R"({"panel": "pages", "anchor": "layers"})");
  EXPECT_EQ(d.st().focused_panel, "canvas");
}

TEST(DockingTransaction, ClosedPanelsLeaveEveryReference) {
  Docking d;
  state::UiState& st = d.st();
  st.focused_panel = st.current_panel = st.raise_request = st.flyout_panel = "layers";
  const auto r = d.run("window.panel.close", R"({"panel": "layers"})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["closed"], Json::parse(R"(["layers"])"));
  EXPECT_EQ(st.focused_panel, std::nullopt);
  EXPECT_EQ(st.current_panel, std::nullopt);
  EXPECT_EQ(st.raise_request, std::nullopt);
  EXPECT_EQ(st.flyout_panel, std::nullopt);

  // A raised panel is raised again only while the layout holds it.
  auto t = Transaction::begin(d.app());
  ASSERT_TRUE(t);
  ASSERT_TRUE(apply(t->workspace.layout, dk::Action::Close{"pages"}));
  st.current_panel = "pages";
  (void)std::move(*t).commit(d.app(), {"pages"}, "pages");
  EXPECT_EQ(st.current_panel, std::nullopt);
  EXPECT_EQ(st.raise_request, std::nullopt);
  // A current panel the layout lost to another command is forgotten too.
  t = Transaction::begin(d.app());
  ASSERT_TRUE(t);
  st.current_panel = "pages";
  (void)std::move(*t).commit(d.app(), {}, std::nullopt);
  EXPECT_EQ(st.current_panel, std::nullopt);
}

TEST(DockingTransaction, RaisedPanelOpensOrClosesTheFlyout) {
  Docking d;
  state::UiState& st = d.st();
  d.ok("window.panel.activate", R"({"panel": "effects"})");
  EXPECT_EQ(st.flyout_panel, "effects");
  EXPECT_EQ(st.current_panel, "effects");
  d.ok("window.panel.activate", R"({"panel": "pages"})");
  EXPECT_EQ(st.flyout_panel, std::nullopt);
  EXPECT_EQ(st.raise_request, "pages");
  // A flyout whose panel left the collapsed column is released.
  st.flyout_panel = "effects";
  d.ok("window.panel.move", R"({"panel": "effects", "anchor": "pages"})");
  EXPECT_EQ(st.flyout_panel, std::nullopt);
}

// Two panels floated from different dock places, then grouped: the group has no one place to
// return to, and each panel goes back on its own.
TEST(DockingTransaction, GroupBackNeedsOneRememberedPlace) {
  Docking d;
  d.ok("window.panel.float", R"({"panel": "pages"})");
  d.ok("window.panel.float", R"({"panel": "stroke"})");
  d.ok("window.panel.move", R"({"panel": "stroke", "anchor": "pages"})");
  ASSERT_EQ(d.layout().floating.size(), 1u);
  ASSERT_TRUE(grouped(d.layout(), "stroke", "pages"));

  auto t = Transaction::begin(d.app());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->dock_group_back("pages"), DockBack::not_applicable);
  EXPECT_EQ(t->dock_back("pages"), DockBack::done);
  EXPECT_TRUE(grouped(t->workspace.layout, "pages", "properties"));
  EXPECT_EQ(t->hidden.keys(), std::vector<std::string>{"stroke"});
  // A docked panel is no floating one.
  EXPECT_EQ(t->dock_back("pages"), DockBack::not_applicable);
  EXPECT_EQ(t->dock_group_back("pages"), DockBack::not_applicable);
}

TEST(DockingTransaction, SetIconic) {
  Docking d;
  state::UiState& st = d.st();
  const auto iconic = [&] { return iconic_columns(d); };
  ASSERT_EQ(iconic(), (std::vector<bool>{false, true}));
  st.open_panel = "swatches";
  ASSERT_TRUE(set_iconic(d.app(), true));
  EXPECT_EQ(iconic(), (std::vector<bool>{true, true}));
  EXPECT_FALSE(st.dock_expanded);
  EXPECT_EQ(st.open_panel, std::nullopt);
  // Everything collapsed already: nothing to apply, but the layout is stored and the flag set.
  st.docking.reset();
  st.dock_expanded = true;
  st.icon_groups = state::IconGroups{{"stroke"}};
  ASSERT_EQ(iconic(), (std::vector<bool>{true}));
  const dk::Layout collapsed = d.layout();
  ASSERT_TRUE(set_iconic(d.app(), true));
  EXPECT_TRUE(st.docking);
  EXPECT_EQ(d.layout(), collapsed);
  EXPECT_FALSE(st.dock_expanded);
  // Expanding opens only the first column.
  ASSERT_TRUE(set_iconic(d.app(), false));
  EXPECT_EQ(iconic(), std::vector<bool>{false});
  EXPECT_TRUE(st.dock_expanded);

  d.store(R"({"root": {"Tabs": {"panels": ["pages"], "active": 0}}, "floating": []})");
  const auto r = set_iconic(d.app(), true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), k_invalid_saved_layout);
}

TEST(DockingTransaction, WindowGroupsAndPlaces) {
  dk::Floating w = dk::Floating::make(
      dk::Node(dk::Split(dk::SplitAxis::vertical, dk::SplitSize::ratio(0.5f), dk::tabs({"pages", "layers"}, 1),
                         dk::Node(dk::Stack{{{"stroke", true, std::nullopt}, {"color", false, 40.0f}}}))),
      {10, 10, 300, 300});
  const std::vector<WindowGroup> groups = window_groups(w);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].panels, (std::vector<std::string_view>{"pages", "layers"}));
  EXPECT_EQ(groups[0].active, 1u);
  EXPECT_EQ(groups[1].panels, (std::vector<std::string_view>{"stroke", "color"}));
  EXPECT_EQ(groups[1].active, 0u);

  Docking d;
  dk::Layout l = d.layout();
  l.floating.push_back(std::move(w));
  EXPECT_EQ(place(l, "color"), (FocusPlace{FocusPlace::Window{0, 1}}));
  EXPECT_EQ(place(l, "canvas"), (FocusPlace{FocusPlace::Main{{false}, 0, 0}}));
  EXPECT_EQ(place(l, "effects"), (FocusPlace{FocusPlace::Main{{true}, 1, 1}}));
  EXPECT_EQ(place(l, "timeline"), std::nullopt);
}

/// A window whose splits run `depth` deep, each with a one-tab leaf first.
dk::Floating chain(std::size_t depth) {
  dk::Node node = dk::tabs({"last"});
  for (std::size_t k = depth; k-- > 0;)
    node = dk::Node(dk::Split(dk::SplitAxis::vertical, dk::SplitSize::ratio(0.5f), dk::tabs({fmt::format("p{}", k)}),
                              std::move(node)));
  return dk::Floating::make(std::move(node), {0, 0, 100, 100});
}

/// A balanced window tree of `leaves` one-tab leaves.
dk::Node balanced(std::size_t first, std::size_t leaves) {
  if (leaves == 1) return dk::tabs({fmt::format("p{}", first)});
  const std::size_t half = leaves / 2;
  return dk::Node(dk::Split(dk::SplitAxis::vertical, dk::SplitSize::ratio(0.5f), balanced(first, half),
                            balanced(first + half, leaves - half)));
}

// Window trees come from ui.json: the walk stops at 64 levels and 4,096 groups.
TEST(DockingTransaction, WindowGroupsAreBounded) {
  EXPECT_EQ(window_groups(chain(k_window_group_depth)).size(), k_window_group_depth + 1);
  EXPECT_EQ(window_groups(chain(k_window_group_depth + 1)).size(), k_window_group_depth);
  for (const std::size_t leaves : {k_max_window_groups, k_max_window_groups + 1}) {
    const dk::Floating w = dk::Floating::make(balanced(0, leaves), {0, 0, 100, 100});
    EXPECT_EQ(window_groups(w).size(), k_max_window_groups) << leaves;
  }
  const dk::Floating fewer = dk::Floating::make(balanced(0, k_max_window_groups - 1), {0, 0, 100, 100});
  EXPECT_EQ(window_groups(fewer).size(), k_max_window_groups - 1);
}

// The per-frame questions about the flyout and what shows, on the default workspace.
TEST(DockingFrameState, FlyoutAndShowing) {
  Docking d;
  state::UiState& st = d.st();
  EXPECT_TRUE(showing(d.app(), "properties"));
  EXPECT_FALSE(showing(d.app(), "pages"));  // a background tab
  EXPECT_FALSE(showing(d.app(), "effects"));  // collapsed to its icon
  st.flyout_panel = "effects";
  EXPECT_TRUE(flyout_open(d.app(), "effects"));
  EXPECT_TRUE(showing(d.app(), "effects"));
  EXPECT_FALSE(flyout_open(d.app(), "stroke"));
  // Dragged out of its collapsed column: no longer the flyout, and released.
  auto t = Transaction::begin(d.app());
  ASSERT_TRUE(t);
  ASSERT_TRUE(apply(t->workspace.layout, dk::Action::Move{"effects", "pages", dk::Placement::Tab{}}));
  st.docking = stored(t->workspace.layout);
  EXPECT_FALSE(flyout_open(d.app(), "effects"));
  ASSERT_EQ(st.flyout_panel, "effects");
  release_flyout(d.app());
  EXPECT_EQ(st.flyout_panel, std::nullopt);

  // Closing the flyout answers as a commit that closed nothing does.
  st.flyout_panel = "stroke";
  const Json closed = close_flyout(d.app());
  EXPECT_EQ(st.flyout_panel, std::nullopt);
  auto again = Transaction::begin(d.app());
  ASSERT_TRUE(again);
  EXPECT_EQ(closed, std::move(*again).commit(d.app(), {}, std::nullopt));

  st.focused_panel = st.current_panel = st.raise_request = st.flyout_panel = "pages";
  forget_panels(d.app());
  EXPECT_EQ(st.focused_panel, std::nullopt);
  EXPECT_EQ(st.current_panel, std::nullopt);
  EXPECT_EQ(st.raise_request, std::nullopt);
  EXPECT_EQ(st.flyout_panel, std::nullopt);
}

}  // namespace
}  // namespace vt::app_ui::panel_docking
