// Docks and icon columns, headless: where a dock and its columns go, the column bar's gestures, the
// width handle in a squeezed dock, the seam between groups, the icon strip's geometry and the
// flyout's life with the events the host sees.

#include <gtest/gtest.h>

#include <map>

#include <imgui_internal.h>

#include "ui/docking/render/renderer.h"
#include "ui/ids.h"
#include "ui/layers.h"
#include "ui/memory.h"
#include "ui/tests/dock_harness.h"

namespace vt::ui::docking {
namespace {

using namespace vt::ui::testing;
using render::DockRects;

Vec2 centre(Rect r) { return {(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2}; }

/// The canvas beside an end dock: an expanded column of [a, b] over [c], then `second`.
std::string dock_layout(std::string_view second, float first_width = 260) {
  return R"({"root": {"Split": {"axis": "Horizontal", "size": {"FixedSecond": 297},
    "first": {"Tabs": {"panels": ["canvas"], "active": 0}},
    "second": {"Dock": {"side": "End", "columns": [
      {"groups": [{"panels": ["a", "b"], "active": 0}, {"panels": ["c"], "active": 0}], "width": )" +
         std::to_string(first_width) + R"(, "iconic": false, "iconic_width": null}, )" + std::string(second) +
         R"(]}}}}, "floating": []})";
}
/// A collapsed column of [p, q, r] and [s], expanded 240 wide.
constexpr std::string_view k_icons =
    R"({"groups": [{"panels": ["p", "q", "r"], "active": 0}, {"panels": ["s"], "active": 0}], "width": 240, "iconic": true, "iconic_width": 37})";

struct Dock : DockHarness {
  explicit Dock(std::string_view second = k_icons, float first_width = 260) : DockHarness(dock_layout(second, first_width)) {
    content.permissions_of["canvas"] = {false, false, false, false, true};
    frame();
  }
  Rect at(std::string_view word, std::string_view panel) {
    const auto r = shown(dock_id(area.area, word, panel));
    EXPECT_TRUE(r) << word << " " << panel;
    return r.value_or(Rect{});
  }
  /// A frame whose events are kept.
  void tick(std::vector<InputEvent> events = {}) {
    frame(std::move(events));
    events_seen.insert(events_seen.end(), last.events.begin(), last.events.end());
  }
  std::vector<Action> click(Vec2 p) {
    std::vector<Action> out;
    for (auto events : {std::vector<InputEvent>{move_to(p)}, std::vector<InputEvent>{press(p)},
                        std::vector<InputEvent>{release(p)}}) {
      tick(std::move(events));
      out.insert(out.end(), last.actions.begin(), last.actions.end());
    }
    return out;
  }
  std::vector<DockEvent> events_seen;
};

TEST(DockRectsTable, TheDockTakesItsColumnsWithinWhatTheMainNodeLeaves) {
  const DockStyle style;
  FakeContent content;
  const Node main{Tabs{{"m"}, 0}};
  std::vector<Column> cols{Column{{Group{{"x"}, 0}}, 200}};
  Column icons{{Group{{"y"}, 0}}, 240};
  icons.iconic = true;
  cols.push_back(icons);
  struct Case {
    const char* name;
    Side side;
    bool rtl;
    float width, main_min;
    DockRects want;
  };
  const Case cases[] = {
      {"start, left to right", Side::start, false, 1000, 0, {{{0, 0}, {236, 100}}, {{240, 0}, {1000, 100}}, 996}},
      {"end, left to right", Side::end, false, 1000, 0, {{{764, 0}, {1000, 100}}, {{0, 0}, {760, 100}}, 996}},
      {"start, right to left", Side::start, true, 1000, 0, {{{764, 0}, {1000, 100}}, {{0, 0}, {760, 100}}, 996}},
      {"the main node's minimum narrows it", Side::end, false, 1000, 900, {{{904, 0}, {1000, 100}}, {{0, 0}, {900, 100}}, 96}},
      {"narrower than the gap", Side::start, false, 3, 0, {{{0, 0}, {0, 100}}, {{3, 0}, {3, 100}}, 0}},
  };
  for (const Case& c : cases) {
    DockStyle s = style;
    s.right_to_left = c.rtl;
    content.limits_of["m"] = Limits{{c.main_min, 0}, {k_max_coordinate, k_max_coordinate}};
    EXPECT_EQ(render::dock_rects(c.side, cols, main, {{0, 0}, {c.width, 100}}, s, content), c.want) << c.name;
  }
}

TEST(Docks, ColumnsRunFromTheOuterEdgeAndTheStripHoldsItsIcons) {
  Dock d;
  // 800 wide: the expanded column at the right edge, the 37-point strip inside it.
  EXPECT_EQ(d.at("column-bar", "a").max.x, 800.0f - 0.0f - 18.0f) << "the collapse button at the outer end";
  EXPECT_EQ(d.at("column-collapse", "a"), (Rect{{782, 0}, {800, 14}}));
  EXPECT_EQ(d.at("column-collapse", "p"), (Rect{{522, 0}, {540, 14}}));
  // Cells 30 high from the strip's top at 14; the second group 7 points after the first.
  std::vector<float> tops;
  for (const char* p : {"p", "q", "r", "s"}) tops.push_back(d.at("icon", p).min.y);
  EXPECT_EQ(tops, (std::vector<float>{14, 44, 74, 111}));
  EXPECT_EQ(d.at("icon", "s").min.x, 503.0f);
  EXPECT_EQ(d.at("icon", "s").max.x, 540.0f);
  // The width handle of each column at its inner edge.
  EXPECT_EQ(d.at("column-resize", "a").min.x, 540.0f - 1 - 3);
}

TEST(Docks, RightToLeftAnEndDockLiesOnTheLeftAndItsFlyoutOpensRightwards) {
  Dock d;
  d.style.right_to_left = true;
  d.frame();
  EXPECT_EQ(d.at("column-collapse", "a"), (Rect{{0, 0}, {18, 14}}));
  EXPECT_EQ(d.at("icon", "s").min.x, 260.0f);
  EXPECT_EQ(d.at("icon", "s").max.x, 297.0f);
  // The host raising a panel of the strip opens its flyout, on the canvas's side of the strip.
  d.area.raise = "q";
  d.frame();
  d.area.raise.reset();
  d.frame();
  ASSERT_EQ(render::flyout(d.h.tk, d.area.area), (render::Open{"q"}));
  EXPECT_EQ(d.h.tk.memory().temporary<Rect>(dock_key(d.area.area, "flyout-rect"))->min.x, 297.0f);
}

TEST(Docks, AFlyoutTheHostOpensStandsInFrontOfAFloatingWindowRaisedBefore) {
  Dock d;
  d.frame();
  const LayerId flyout{Band::middle, dock_id(d.area.area, "flyout")};
  const LayerId floating{Band::middle, dock_id(d.area.area, "floating", "x")};
  d.area.raise = "q";
  d.frame();
  d.area.raise.reset();
  d.frame();
  ASSERT_TRUE(display_index(d.h.tk, flyout));
  // A floating window comes to the front after it, then the host shows a panel of the strip again.
  move_to_top(d.h.tk, floating);
  d.frame();
  ASSERT_TRUE(display_index(d.h.tk, floating));
  ASSERT_LT(*display_index(d.h.tk, flyout), *display_index(d.h.tk, floating));
  d.area.raise = "r";
  d.frame();
  d.area.raise.reset();
  d.frame();
  ASSERT_EQ(render::flyout(d.h.tk, d.area.area), (render::Open{"r"}));
  EXPECT_GT(*display_index(d.h.tk, flyout), *display_index(d.h.tk, floating));
}

TEST(Docks, AStripTallerThanItsColumnScrollsAndAWideOneHasLabels) {
  struct Labels final : FakeContent {
    std::size_t asked = 0;
    std::string label(std::string_view panel, const DockStyle& style) override {
      if (panel == "s") ++asked;
      return FakeContent::label(panel, style);
    }
  };
  Dock d;
  Labels labels;
  labels.permissions_of = d.content.permissions_of;
  auto frame = [&](std::vector<InputEvent> events = {}) {
    d.h.frame(std::move(events), [&] {
      Area a{d.h.tk, d.rect};
      d.last = d.area.show_content(a, d.layout, d.style, labels);
    });
  };
  // 127 points of icons in a body of 86: the wheel over the strip scrolls them, within the content.
  d.rect = {{0, 0}, {800, 100}};
  frame();
  frame();
  const float top = d.at("icon", "p").min.y;
  EXPECT_EQ(top, 14.0f);
  frame({move_to({520, 60}), InputEvent{event::Scroll{{0, -30}}}});
  frame();
  EXPECT_EQ(d.at("icon", "p").min.y, top - 30);
  frame({InputEvent{event::Scroll{{0, -300}}}});
  frame();
  EXPECT_EQ(d.at("icon", "p").min.y, top - (127 - 86));
  // 37 points wide the strip shows no labels; 150 wide it does.
  EXPECT_EQ(labels.asked, 0u);
  auto& column = std::get<docking::Dock>(std::get<Split>(d.layout.root->kind).second->kind).columns[1];
  column.iconic_width = 150;
  frame();
  EXPECT_GT(labels.asked, 0u);
}

TEST(Docks, TheFrameRecordsTheSizesUnitsWouldFloatAt) {
  // Panels ask for no floating size unless given one; bodies draw 10 points, "c" 1,000.
  struct Sizes final : FakeContent {
    std::map<std::string, Extent, std::less<>> asked;
    Extent floating_size(std::string_view p) override {
      const auto it = asked.find(p);
      return it == asked.end() ? Extent{0, 0} : it->second;
    }
  };
  Dock d;
  Sizes sizes;
  sizes.permissions_of = d.content.permissions_of;
  sizes.body_heights["c"] = 1000;
  sizes.asked["b"] = {500, 400};
  for (int i = 0; i < 2; ++i)
    d.h.frame({}, [&] {
      Area a{d.h.tk, d.rect};
      d.last = d.area.show_content(a, d.layout, d.style, sizes);
    });
  const auto f = docking::float_space(d.h.tk, d.area.area);
  ASSERT_TRUE(f);
  struct Case {
    const char* name;
    const FloatSpace::Sizes& list;
    const char* panel;
    Extent want;
  };
  const Case cases[] = {
      // Title and strip 14 + 26 over a body of 10: raised to 120.
      {"a measured body that fits", f->panel_sizes, "a", {260, 120}},
      {"the host's size, a background tab measured nothing", f->panel_sizes, "b", {500, 400}},
      {"a body that does not fit", f->panel_sizes, "c", {260, 320}},
      {"an icon: the column's width, not drawn", f->panel_sizes, "p", {240, 320}},
      {"the group of its active panel's body, capped by the host's size", f->group_sizes, "a", {260, 120}},
      {"an icon group", f->group_sizes, "s", {240, 320}},
      {"a column of two groups: no group's own body", f->column_sizes, "a", {260, 400}},
      {"the strip's column", f->column_sizes, "p", {37, 320}},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatSpace::find(c.list, c.panel), c.want) << c.name;
}

TEST(Docks, CollapsingAColumnToIconsAndBack) {
  Dock d;
  for (const bool iconic : {true, false}) {
    const auto actions = d.click(centre(d.at("column-collapse", "a")));
    ASSERT_EQ(actions, (std::vector<Action>{Action::SetIconic{"a", iconic}}));
    d.last.actions = actions;
    d.apply();
    d.frame();
  }
  // A double click on the bar toggles too; a single click does not.
  const Vec2 bar = centre(d.at("column-bar", "a"));
  EXPECT_EQ(d.click(bar), std::vector<Action>{});
  d.frame({press(bar)});
  std::vector<Action> second = d.last.actions;
  d.frame({release(bar)});
  second.insert(second.end(), d.last.actions.begin(), d.last.actions.end());
  EXPECT_EQ(second, (std::vector<Action>{Action::SetIconic{"a", true}}));
}

TEST(Docks, TheColumnMenuCollapsesAndTogglesAutoCollapse) {
  Dock d;
  const Vec2 bar = centre(d.at("column-bar", "a"));
  // The menu opens at the pointer on a secondary click; its entries are one line apart.
  auto open_menu = [&] {
    d.frame({move_to(bar)});
    d.frame({InputEvent{event::PointerButton{bar, 1, true, {}}}});
    d.frame({InputEvent{event::PointerButton{bar, 1, false, {}}}});
    d.frame();
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    EXPECT_FALSE(g.OpenPopupStack.empty());
    const ImGuiWindow* menu = g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
    EXPECT_TRUE(menu);
    const ImGuiStyle& st = g.Style;
    const float line = g.FontSize + st.ItemSpacing.y;
    const Vec2 first{menu ? menu->Pos.x + st.WindowPadding.x + 5 : 0, menu ? menu->Pos.y + st.WindowPadding.y + g.FontSize / 2 : 0};
    return std::pair{first, Vec2{first.x, first.y + line}};
  };
  const auto [collapse, auto_collapse] = open_menu();
  EXPECT_EQ(d.click(collapse), (std::vector<Action>{Action::SetIconic{"a", true}}));
  EXPECT_TRUE(ImGui::GetCurrentContext()->OpenPopupStack.empty()) << "the entry closes the menu";
  d.events_seen.clear();
  const auto [unused, toggle] = open_menu();
  (void)unused;
  EXPECT_EQ(d.click(toggle), std::vector<Action>{});
  EXPECT_EQ(d.events_seen, (std::vector<DockEvent>{{DockEvent::ToggleAutoCollapse{}}}));
}

TEST(Docks, AColumnDragStartsAGroupDragOfTheWholeColumn) {
  Dock d;
  const Vec2 p = centre(d.at("column-bar", "a"));
  d.frame({move_to(p)});
  d.frame({press(p)});
  d.frame({move_to({p.x - 10, p.y + 5})});
  const GroupDrag* g = d.h.tk.memory().temporary<GroupDrag>(dock_key(d.area.area, keys::group_drag));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->kind, GroupDrag::Kind::column_move);
  EXPECT_EQ(g->panels, (std::vector<PanelId>{"a", "b", "c"}));
  EXPECT_EQ(g->rect, (Rect{{540, 0}, {800, 600}}));
  EXPECT_EQ(g->grab, p);
}

TEST(Docks, TheWidthHandleOfASqueezedDockStoresEveryColumnsWidth) {
  // Two expanded columns of 260 and 200 beside a canvas that needs 500: 296 shared 167.3 : 128.7.
  Dock d(R"({"groups": [{"panels": ["e"], "active": 0}], "width": 200, "iconic": false, "iconic_width": null})");
  d.content.limits_of["canvas"] = Limits{{500, 0}, {k_max_coordinate, k_max_coordinate}};
  d.frame();
  const Rect handle = d.at("column-resize", "a");
  const float a = 800 - (handle.min.x + handle.max.x) / 2;
  const float e = 296 - a;
  ASSERT_NEAR(a, 296 * 260 / 460.0f, 0.01);
  // Narrowing the outer column by 20 (dragging its inner edge right), grabbed between two bodies.
  const auto actions = d.drag(centre(handle), {20, 0});
  ASSERT_EQ(actions.size(), 2u);
  const auto* mine = std::get_if<Action::ResizeColumn>(&actions[0].kind);
  const auto* other = std::get_if<Action::ResizeColumn>(&actions[1].kind);
  ASSERT_TRUE(mine && other);
  EXPECT_EQ(mine->panel, "a");
  EXPECT_NEAR(mine->width, a - 20, 0.01);
  EXPECT_EQ(other->panel, "e");
  EXPECT_NEAR(other->width, e, 0.01);

  // Not squeezed: only the dragged column's width.
  Dock wide(R"({"groups": [{"panels": ["e"], "active": 0}], "width": 200, "iconic": false, "iconic_width": null})");
  const auto alone = wide.drag(centre(wide.at("column-resize", "a")), {20, 0});
  EXPECT_EQ(alone, (std::vector<Action>{Action::ResizeColumn{"a", 240}}));
}

TEST(Docks, ASeamDragResizesTheGroupsOnEitherSide) {
  Dock d;
  // A body of 586 shared by two groups: the seam at 14 + 293.
  const Rect seam = d.at("group-resize", "a");
  ASSERT_NEAR(centre(seam).y, 307, 0.01);
  const auto actions = d.drag(centre(seam), {0, 30});
  EXPECT_EQ(actions, (std::vector<Action>{Action::ResizeGroup{"a", 323}, Action::ResizeGroup{"c", 263}}));
}

TEST(Docks, TheDockLeavesDropRegionsForItsEdgesSeamsAndGroups) {
  Dock d;
  // The frame's renderer is gone; its drops are checked by drawing the same dock in a renderer.
  DockStyle style;
  auto renderer = [&] {
    render::Renderer r;
    r.style = &style;
    r.content = &d.content;
    r.area = d.area.area;
    return r;
  };
  render::Renderer r = renderer();
  d.h.frame({}, [&] {
    Area a{d.h.tk, d.rect};
    const auto& dk = std::get<docking::Dock>(std::get<Split>(d.layout.root->kind).second->kind);
    r.dock(a, dk.side, dk.columns, {{503, 0}, {800, 600}}, 796);
  });
  auto has = [&](const targets::DockTarget& t) {
    return std::any_of(r.dock_drops.begin(), r.dock_drops.end(), [&](const auto& x) { return x.target == t; });
  };
  using T = targets::DockTarget;
  EXPECT_TRUE(has(T::NewColumn{"a", false})) << "the outer edge";
  EXPECT_TRUE(has(T::NewColumn{"a", true}));
  EXPECT_TRUE(has(T::NewColumn{"p", true}));
  EXPECT_FALSE(has(T::NewColumn{"p", false})) << "only the outermost column has an outer drop";
  EXPECT_TRUE(has(T::Seam{"a"}));
  EXPECT_TRUE(has(T::GroupEdge{"p", false}));
  EXPECT_TRUE(has(T::GroupEdge{"s", true}));
  ASSERT_EQ(r.dock_groups.size(), 2u);
  EXPECT_EQ(r.dock_groups[0].zones[1]->first, T(T::NewColumn{"a", false})) << "the right zone is the outer edge";
  EXPECT_EQ(r.dock_groups[0].zones[0]->first, T(T::NewColumn{"a", true}));
  EXPECT_EQ(r.dock_groups[1].zones[3]->first, T(T::GroupEdge{"c", true}));
  // The groups' drop targets are clipped to the column and never splittable.
  ASSERT_FALSE(r.targets.empty());
  for (const auto& t : r.targets) EXPECT_FALSE(t.splittable) << t.anchor;

  // An empty dock only takes a new dock at its outer edge.
  render::Renderer empty = renderer();
  d.h.frame({}, [&] {
    Area a{d.h.tk, d.rect};
    empty.dock(a, Side::end, {}, {{800, 0}, {800, 600}}, 796);
  });
  ASSERT_EQ(empty.dock_drops.size(), 1u);
  EXPECT_EQ(empty.dock_drops[0].target, T(T::NewDock{Side::end}));
  EXPECT_EQ(empty.dock_drops[0].rect, (Rect{{772, 0}, {814, 600}}));
}

TEST(Docks, ADropLineOverAStripOutlinesIt) {
  render::Iconic i;
  i.strips = {{{503, 14}, {540, 600}}, {{0, 0}, {37, 600}}};
  const DockStyle style;
  EXPECT_EQ(i.outline({{503, 98}, {540, 102}}, style), (Rect{{504, 15}, {539, 599}}));
  EXPECT_EQ(i.outline({{0, 0}, {2, 2}}, style), (Rect{{1, 1}, {36, 599}})) << "the centre on the shrunk edge";
  EXPECT_EQ(i.outline({{300, 98}, {340, 102}}, style), std::nullopt);
}

TEST(Flyouts, OpenSwitchCloseAndOneEventPerChange) {
  Dock d;
  const auto flyout_rect = [&] { return d.h.tk.memory().temporary<Rect>(dock_key(d.area.area, "flyout-rect")); };
  EXPECT_EQ(d.click(centre(d.at("icon", "p"))), (std::vector<Action>{Action::Activate{"p"}}));
  d.tick();
  // Beside the strip on its left (the dock is on the right), the column's 240 wide, from the group's top.
  ASSERT_TRUE(flyout_rect());
  EXPECT_EQ(flyout_rect()->min, (Vec2{263, 14}));
  EXPECT_EQ(flyout_rect()->max.x, 503.0f);
  EXPECT_TRUE(d.shown(dock_id(d.area.area, "tab", "p"))) << "the group is drawn in the flyout";
  d.tick();
  EXPECT_EQ(d.click(centre(d.at("icon", "q"))), (std::vector<Action>{Action::Activate{"q"}}));
  d.tick();
  // A click on the open icon closes it.
  EXPECT_EQ(d.click(centre(d.at("icon", "q"))), std::vector<Action>{});
  d.tick();
  EXPECT_FALSE(flyout_rect());
  using F = DockEvent::Flyout;
  EXPECT_EQ(d.events_seen, (std::vector<DockEvent>{{F{"p"}}, {F{"q"}}, {F{std::nullopt}}}));
}

TEST(Flyouts, AutoCollapseClosesWhenThePointerLeavesOrOnEscape) {
  Dock d;
  d.area.auto_collapse = true;
  (void)d.click(centre(d.at("icon", "s")));
  d.frame();
  const Rect fly = *d.h.tk.memory().temporary<Rect>(dock_key(d.area.area, "flyout-rect"));
  // Over the flyout and over the strip it stays.
  for (const Vec2 p : {centre(fly), Vec2{520, 300}}) {
    d.frame({move_to(p)});
    d.frame();
    EXPECT_TRUE(render::flyout(d.h.tk, d.area.area)) << p.x;
  }
  // Onto the canvas it closes.
  d.frame({move_to({100, 300})});
  EXPECT_FALSE(render::flyout(d.h.tk, d.area.area));
  // Escape closes it too.
  (void)d.click(centre(d.at("icon", "s")));
  d.frame({move_to(centre(d.at("icon", "s")))});
  ASSERT_TRUE(render::flyout(d.h.tk, d.area.area));
  d.frame({InputEvent{event::Key{"Escape", true}}});
  EXPECT_FALSE(render::flyout(d.h.tk, d.area.area));
  // Without auto-collapse the pointer may wander.
  d.area.auto_collapse = false;
  (void)d.click(centre(d.at("icon", "s")));
  d.frame({move_to({100, 300})});
  d.frame();
  EXPECT_TRUE(render::flyout(d.h.tk, d.area.area));
}

TEST(Flyouts, APopupOfTheFlyoutsOwnBodyKeepsItOpen) {
  // The body of "p" opens a popup over the canvas, outside the flyout and its strip.
  struct PopupBody final : FakeContent {
    void body(std::string_view panel, Area& a) override {
      FakeContent::body(panel, a);
      if (panel != "p") return;
      if (!ImGui::IsPopupOpen("menu")) ImGui::OpenPopup("menu");
      ImGui::SetNextWindowPos({100, 400});
      if (ImGui::BeginPopup("menu")) {
        ImGui::TextUnformatted("an entry of the panel's own menu");
        ImGui::EndPopup();
      }
    }
  };
  Dock d;
  PopupBody body;
  body.permissions_of = d.content.permissions_of;
  d.area.auto_collapse = true;
  auto frame = [&](std::vector<InputEvent> events = {}) {
    d.h.frame(std::move(events), [&] {
      Area a{d.h.tk, d.rect};
      d.last = d.area.show_content(a, d.layout, d.style, body);
    });
  };
  const Vec2 icon = centre(d.at("icon", "p"));
  for (auto events : {std::vector<InputEvent>{move_to(icon)}, std::vector<InputEvent>{press(icon)},
                      std::vector<InputEvent>{release(icon)}, std::vector<InputEvent>{}, std::vector<InputEvent>{}})
    frame(std::move(events));
  ASSERT_TRUE(render::flyout(d.h.tk, d.area.area));
  frame({move_to({110, 405})});
  frame();
  EXPECT_TRUE(render::flyout(d.h.tk, d.area.area)) << "over the body's popup";
  frame({move_to({110, 200})});
  EXPECT_FALSE(render::flyout(d.h.tk, d.area.area)) << "over the canvas";
}

TEST(Flyouts, ExpandingTheColumnClosesItsFlyout) {
  Dock d;
  (void)d.click(centre(d.at("icon", "p")));
  ASSERT_TRUE(render::flyout(d.h.tk, d.area.area));
  const auto actions = d.click(centre(d.at("column-collapse", "p")));
  d.last.actions = actions;
  d.apply();
  d.frame();
  EXPECT_FALSE(render::flyout(d.h.tk, d.area.area));
  EXPECT_EQ(d.last.events, (std::vector<DockEvent>{{DockEvent::Flyout{std::nullopt}}}));
}

}  // namespace
}  // namespace vt::ui::docking
