// The tab and group menus as the entries they offer, worked out from a layout's places and the
// panels' permissions, and one menu opened and chosen from in a frame.

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "ui/docking/render/renderer.h"
#include "ui/tests/dock_harness.h"

namespace vt::ui::docking {
namespace {

using namespace vt::ui::testing;
using render::GroupContext;
using render::GroupHome;
using render::MenuEntry;

/// Tabs [m1, m2] | stack [s1] | an end dock of [d1, d2] over [d3]; a window of [f1] alone and a
/// window split into [w1] over [w2].
constexpr std::string_view k_layout = R"({"root": {"Split": {"axis": "Horizontal", "size": {"Ratio": 0.4},
  "first": {"Tabs": {"panels": ["m1", "m2"], "active": 0}},
  "second": {"Split": {"axis": "Horizontal", "size": {"Ratio": 0.5},
    "first": {"Stack": {"entries": [{"panel": "s1", "open": true}]}},
    "second": {"Dock": {"side": "End", "columns": [{"groups": [{"panels": ["d1", "d2"], "active": 0},
      {"panels": ["d3"], "active": 0}], "width": 200, "iconic": false}]}}}}}},
  "floating": [{"id": 1, "panels": ["f1"], "active": 0, "rect": [10, 10, 200, 200]},
    {"id": 2, "root": {"Split": {"axis": "Vertical", "size": {"Ratio": 0.5},
      "first": {"Tabs": {"panels": ["w1"], "active": 0}}, "second": {"Tabs": {"panels": ["w2"], "active": 0}}}},
     "rect": [300, 10, 200, 200]}]})";

// Wires a Renderer by pointer to the sibling members here, so that its menus can be asked for
// without drawing a frame. The layout, style and content are declared before r and so outlive it,
// and a copied or moved Menus would leave r pointing into the old one.
struct Menus {
  Layout layout = read_layout(k_layout).value();
  DockStyle style;
  FakeContent content;
  render::Renderer r;
  Menus() {
    r.layout = r.shown = &layout;
    // The places are worked out once from the layout as it is now, so a test that replaces the
    // layout has to work them out again.
    r.places = layout.places();
    r.style = &style;
    r.content = &content;
    r.screen_rect = r.area_rect = {{0, 0}, {800, 600}};
  }
  // Flattens a menu to one string per entry. An entry with targets shows only its text here, so
  // its list of panels needs a check of its own.
  std::vector<std::string> labels(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const MenuEntry& e : entries)
      out.push_back(e.kind == MenuEntry::Kind::host ? "(host)" : e.kind == MenuEntry::Kind::separator ? "--" : e.text);
    return out;
  }
  // Asks for the menu of a group in the given kind of home, with the first panel used wherever a
  // single panel is wanted. The list must not be empty, because front() is taken twice.
  std::vector<std::string> group(std::vector<PanelId> panels, GroupHome::Kind home, bool minimized = false) {
    const GroupContext g{panels, panels.front(), {{0, 0}, {100, 100}}, {home, {}}, minimized};
    return labels(r.group_menu(g, panels.front()));
  }
};

using L = std::vector<std::string>;

TEST(GroupMenu, TheEntriesFollowTheHomeAndThePermissions) {
  using K = GroupHome::Kind;
  Menus m;
  // Of the homes tried here, the dock column is the only one that offers "Collapse to Icons". Once
  // the group is minimised, "Expand" takes the place of "Minimize" at index 1.
  EXPECT_EQ(m.group({"d1", "d2"}, K::dock_column),
            (L{"Close Tab Group", "Minimize", "Collapse to Icons", "Float Tab Group", "Move Group To"}));
  EXPECT_EQ(m.group({"d1", "d2"}, K::dock_column, true)[1], "Expand");
  EXPECT_EQ(m.group({"m1", "m2"}, K::main_tree), (L{"Close Tab Group", "Float Tab Group", "Move Group To"}));
  EXPECT_EQ(m.group({"f1"}, K::floating_window), (L{"Close Tab Group", "Minimize", "Move Group To"}))
      << "a whole window's group does not float again";
  // The home has the same kind as for f1 above, so the different menu comes from where the layout
  // holds w1: its window's root is a split.
  EXPECT_EQ(m.group({"w1"}, K::floating_window), (L{"Close Tab Group", "Float Tab Group", "Move Group To"}))
      << "a group inside a split window has no minimise entry";
  // Only m2 loses its permissions and m1 keeps the defaults, yet the menu of the whole group comes
  // out empty.
  m.content.permissions_of["m2"] = {false, false, false, false, true};
  EXPECT_EQ(m.group({"m1", "m2"}, K::main_tree), L{}) << "a panel without permissions in the group";
  // The override has to go before the later checks, which use the group of m1 and m2 again.
  m.content.permissions_of.clear();
  // Locking takes away closing, floating and moving, and leaves the entries that only fold the
  // group.
  m.r.locked = true;
  EXPECT_EQ(m.group({"d1", "d2"}, K::dock_column), (L{"Minimize", "Collapse to Icons"}));
  m.r.locked = false;
  m.style.close_others_entry = m.style.maximize_entry = true;
  EXPECT_EQ(m.group({"m1", "m2"}, K::main_tree),
            (L{"Close Tab Group", "Float Tab Group", "Move Group To", "Close Other Panels in Group", "Maximize Frame"}));
  // The menu is asked for m1 while m2 is maximised. The last entry must then name m2 in its event,
  // the panel to be restored and not the one the menu was opened on.
  m.r.frame.maximized = "m2";
  const std::vector<PanelId> ms{"m1", "m2"};
  const GroupContext g{ms, "m1", {{0, 0}, {100, 100}}, {}, false};
  const auto entries = m.r.group_menu(g, "m1");
  EXPECT_EQ(entries.back().text, "Restore Frame Size");
  EXPECT_EQ(entries.back().event, (DockEvent{DockEvent::ToggleMaximized{"m2"}}));
}

TEST(GroupMenu, TheMoveListsOfferEveryOtherGroupThatTakesTabs) {
  Menus m;
  const std::vector<PanelId> ds{"d1", "d2"};
  const GroupContext g{ds, "d1", {{0, 0}, {100, 100}}, {GroupHome::Kind::dock_column, {}}, false};
  // Gives the list of the first entry that has targets, or an empty one if the menu has no such
  // entry, so that a missing entry fails the comparison instead of passing unseen.
  auto targets = [&](const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& e : entries)
      if (e.kind == MenuEntry::Kind::targets) return e.targets;
    return std::vector<PanelId>{};
  };
  // The group list names each other group once, by its first panel.
  EXPECT_EQ(targets(m.r.group_menu(g, "d1")), (std::vector<PanelId>{"m1", "s1", "d3", "f1", "w1", "w2"}));
  // The tab list names every panel of the other groups.
  EXPECT_EQ(targets(m.r.tab_menu("d1", {}, &g)), (std::vector<PanelId>{"m1", "m2", "s1", "d3", "f1", "w1", "w2"}));
  // Only m1 refuses tabs, the fourth flag, so its group stays in the list under its next panel,
  // m2.
  m.content.permissions_of["m1"] = {true, true, true, false, true};
  EXPECT_EQ(targets(m.r.group_menu(g, "d1"))[0], "m2") << "a panel refusing tabs is passed over";

  // A layout of a single group has no move entry.
  Menus single;
  // Assigning into the member keeps r's pointers valid, since they point at the same object. The
  // places are a separate value and are refreshed on the next line.
  single.layout = read_layout(R"({"root": {"Tabs": {"panels": ["a", "b"], "active": 0}}, "floating": []})").value();
  single.r.places = single.layout.places();
  const std::vector<PanelId> ab{"a", "b"};
  const GroupContext only{ab, "a", {{0, 0}, {100, 100}}, {}, false};
  EXPECT_EQ(single.labels(single.r.tab_menu("a", {}, &only)),
            (L{"(host)", "Float Panel", "Close Panel", "--", "Close Tab Group", "Float Tab Group"}));
}

TEST(TabMenu, AStackHeaderHasNoGroupSectionAndFloatsWithinTheScreen) {
  Menus m;
  // With a null group the menu ends after the panel's own entries, without the separator and group
  // entries seen in the test above.
  EXPECT_EQ(m.labels(m.r.tab_menu("s1", {{0, 0}, {100, 100}}, nullptr)),
            (L{"(host)", "Float Panel", "Move Panel to Group", "Close Panel"}));
  // Near the bottom-right corner the window is pushed back inside the screen.
  const auto entries = m.r.tab_menu("s1", {{700, 500}, {800, 600}}, nullptr);
  // Index 1 follows the host's entry. The window is 320 by 240 on a screen of 800 by 600, so its
  // corner can be at most at 800 - 320 = 480 and 600 - 240 = 360.
  EXPECT_EQ(entries[1].action, (Action{Action::Float{"s1", {480, 360, 320, 240}}}));
  m.style.close_entries = false;
  EXPECT_EQ(m.labels(m.r.tab_menu("s1", {}, nullptr)), (L{"(host)", "Float Panel", "Move Panel to Group"}));
}

TEST(TabMenu, ASecondaryClickOpensItAndAnEntryActs) {
  DockHarness d(R"({"root": {"Split": {"axis": "Horizontal", "size": {"Ratio": 0.5},
    "first": {"Tabs": {"panels": ["a", "b"], "active": 0}}, "second": {"Tabs": {"panels": ["c"], "active": 0}}}},
    "floating": []})");
  // The first frame lays out the tabs. Before it there is no rectangle of tab "b" to aim at.
  d.frame();
  const Rect tab = *d.shown(dock_id(d.area.area, "tab", "b"));
  const Vec2 at{(tab.min.x + tab.max.x) / 2, (tab.min.y + tab.max.y) / 2};
  // Move, press and release each get a frame of their own, so that the tab is hovered before
  // button 1, ImGui's right button, goes down on it.
  d.frame({move_to(at)});
  d.frame({InputEvent{event::PointerButton{at, 1, true, {}}}});
  d.frame({InputEvent{event::PointerButton{at, 1, false, {}}}});
  // ImGui fills in the Window of an open popup's stack entry when the popup is begun, so the menu
  // has to be drawn before its position can be read below.
  d.frame();
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  ASSERT_FALSE(g.OpenPopupStack.empty());
  // "Float Panel" is the first entry (the host adds none).
  const ImGuiWindow* menu = g.OpenPopupStack.back().Window;
  ASSERT_TRUE(menu);
  // A point in the first row: past the window's padding, 5 pixels in and half a line of text down.
  const Vec2 entry{menu->Pos.x + g.Style.WindowPadding.x + 5, menu->Pos.y + g.Style.WindowPadding.y + g.FontSize / 2};
  std::vector<Action> actions;
  // Actions are gathered after each of the three frames, so the count of one below also shows that
  // hovering, pressing and releasing did not each act.
  for (auto events : {std::vector<InputEvent>{move_to(entry)}, std::vector<InputEvent>{press(entry)},
                      std::vector<InputEvent>{release(entry)}}) {
    d.frame(std::move(events));
    actions.insert(actions.end(), d.last.actions.begin(), d.last.actions.end());
  }
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Action::Float>(actions[0].kind));
  // "b" is the tab that was clicked, while "a" is the active one, so the menu acts on the panel
  // under the pointer.
  EXPECT_EQ(std::get<Action::Float>(actions[0].kind).panel, "b");
  EXPECT_TRUE(ImGui::GetCurrentContext()->OpenPopupStack.empty());
}

}  // namespace
}  // namespace vt::ui::docking
