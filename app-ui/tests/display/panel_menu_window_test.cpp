// The program on Xvfb: a click on a tab group's three-line button opens the panel menu under it at
// every window size of a table, drawn through the real painter; "Float Panel" chosen in it takes
// the group's panel out of the dock into a floating window of the layout; and resetting the
// workspace by command brings the default layout back.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// The docking once the dock has drawn its regions for a window `width` wide: the regions of a
/// frame before a resize still stand where the old window ended.
Json drawn_within(Program& p, int width) {
  return docking_when(p, [&](const Json& d) {
    if (d["hitRects"].empty()) return false;
    double right = 0.0;
    for (const Json& r : d["hitRects"]) right = std::max(right, r["rect"][0].get<double>() + r["rect"][2].get<double>());
    return right <= width && right > width - 4;
  });
}

/// The active panel of the expanded dock column's first group.
std::string first_docked_panel(const Json& layout) {
  const Json& columns = layout["root"]["Split"]["second"]["Dock"]["columns"];
  for (const Json& c : columns)
    if (c["iconic"] == false && !c["groups"].empty()) {
      const Json& g = c["groups"][0];
      return g["panels"][g["active"].get<std::size_t>()].get<std::string>();
    }
  return {};
}

/// Where the three-line button of `panel`'s group stands: the host area at the header's end,
/// right of where the drag bar (or, without one, the header's top border) ends.
std::optional<std::array<int, 2>> menu_button(const Json& docking, const std::string& panel) {
  constexpr double k_host_width = 24.0, k_header_height = 27.0;
  for (const char* kind : {"DragBar", "Border"})
    for (const Json& r : docking["hitRects"])
      if (r["hit"] == Json{{kind, panel}}) {
        const Json& b = r["rect"];
        return std::array<int, 2>{int(b[0].get<double>() + b[2].get<double>() + k_host_width / 2),
                                  int(b[1].get<double>() + k_header_height / 2)};
      }
  return std::nullopt;
}

const Json* entry(const Json& entries, std::string_view label) {
  for (const Json& e : entries)
    if (e["label"] == label) return &e;
  return nullptr;
}

std::vector<std::string> labels(const Json& entries) {
  std::vector<std::string> out;
  for (const Json& e : entries) out.push_back(e["label"].get<std::string>());
  return out;
}

bool in_window(const Json& floating, const std::string& panel) {
  for (const Json& w : floating)
    if (w.contains("panels") && std::ranges::find(w["panels"], Json(panel)) != w["panels"].end()) return true;
  return false;
}

/// The open menu's entries once one is labelled `label` and they stand still: an auto-sized menu
/// takes its size and place from the pass before.
Json open_menu(Program& p, std::string_view label) {
  Json last;
  (void)eventually([&] {
    Json now = p.result("ui.inspect")["menuEntries"];
    if (entry(now, label) && now == last) return true;
    last = std::move(now);
    p.frames();
    return p.process.ended();
  });
  return last;
}

void click_entry(Program& p, const Json& e) {
  const Json& r = e["rect"];
  click_at(p, int(r[0].get<double>() + r[2].get<double>() / 2), int(r[1].get<double>() + r[3].get<double>() / 2));
}

TEST(PanelMenuWindow, TheThreeLineMenuFloatsAPanelAndTheWorkspaceResetDocksItAgain) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  constexpr std::array<std::array<int, 2>, 3> k_sizes{{{1280, 800}, {1024, 700}, {1500, 950}}};
  const std::vector<std::string> k_common{"Close", "Close Tab Group", "Minimize", "Collapse to Icons", "Float Panel",
                                          "Group with"};
  for (std::size_t i = 0; i < k_sizes.size(); ++i) {
    const auto [w, h] = k_sizes[i];
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    const Json before = drawn_within(p, w);
    const std::string panel = first_docked_panel(before["layout"]);
    ASSERT_FALSE(panel.empty()) << before["layout"].dump();
    const std::optional<std::array<int, 2>> button = menu_button(before, panel);
    ASSERT_TRUE(button) << panel << " " << before["hitRects"].dump();
    const std::optional<images::codec::Image> closed = read_png(p.screenshot(fmt::format("closed-{}.png", w)));

    click_at(p, (*button)[0], (*button)[1]);
    const Json entries = open_menu(p, "Float Panel");
    ASSERT_EQ(labels(entries), k_common) << "the button at " << (*button)[0] << ", " << (*button)[1] << " of "
                                         << panel << ": " << before["hitRects"].dump();
    EXPECT_FALSE((*entry(entries, "Minimize"))["enabled"]) << "a tab group's panel is no stack entry";
    EXPECT_TRUE((*entry(entries, "Float Panel"))["enabled"]);
    // The menu hangs under the button, inside the window, and shows on screen.
    const Json& first = entries[0]["rect"];
    EXPECT_GE(first[1].get<double>(), (*button)[1]);
    for (const Json& e : entries) {
      const Json& r = e["rect"];
      EXPECT_GE(r[0].get<double>(), 0.0);
      EXPECT_LE(r[0].get<double>() + r[2].get<double>(), w) << e.dump();
      EXPECT_LE(r[1].get<double>() + r[3].get<double>(), h) << e.dump();
    }
    const std::optional<images::codec::Image> shown = read_png(p.screenshot(fmt::format("menu-{}.png", w)));
    ASSERT_TRUE(closed && shown);
    const Box box = changed(*closed, *shown);
    ASSERT_FALSE(box.empty()) << "no menu drawn";
    const Json& last = entries[entries.size() - 1]["rect"];
    EXPECT_TRUE(box.x0 <= int(first[0].get<double>()) + 4 && box.y1 >= int(last[1].get<double>()))
        << "the change does not cover the menu: " << box.x0 << "," << box.y0 << " " << box.width() << "x" << box.height();

    if (i + 1 < k_sizes.size()) {
      // A click on the canvas's edge closes the menu and changes no layout.
      const Json c = p.result("ui.inspect")["canvasRect"];
      click_at(p, int(c[0].get<double>()) + 4, int(c[1].get<double>() + c[3].get<double>()) - 30);
      const Json gone = p.settled([](const Json& s) { return s["menuEntries"].empty(); });
      EXPECT_TRUE(gone["menuEntries"].empty()) << gone["menuEntries"].dump();
      EXPECT_EQ(p.result("ui.docking")["layout"], before["layout"]);
      continue;
    }

    // "Float Panel": the panel moves into a window drawn inside the main one.
    click_entry(p, *entry(entries, "Float Panel"));
    const Json floated = docking_when(p, [&](const Json& d) { return in_window(d["layout"]["floating"], panel); });
    ASSERT_TRUE(in_window(floated["layout"]["floating"], panel)) << floated["layout"].dump();
    EXPECT_EQ(floated["customized"], true);
    EXPECT_TRUE(p.settled([](const Json& s) { return s["menuEntries"].empty(); })["menuEntries"].empty());
    // The dock no longer shows the panel's tab where it stood, on screen either.
    const Json tab = [&] {
      for (const Json& r : before["hitRects"])
        if (r["hit"] == Json{{"Tab", panel}}) return r;
      return Json(nullptr);
    }();
    ASSERT_TRUE(tab.is_object()) << before["hitRects"].dump();
    const auto tab_shown = [&](const Json& d) { return std::ranges::find(d["hitRects"], tab) != d["hitRects"].end(); };
    EXPECT_FALSE(tab_shown(docking_when(p, [&](const Json& d) { return !tab_shown(d); })));
    const std::optional<images::codec::Image> after = read_png(p.screenshot("floated.png"));
    ASSERT_TRUE(after);
    const Box moved = changed(*closed, *after);
    ASSERT_FALSE(moved.empty()) << "floating changed nothing on screen";
    const int tx = int(tab["rect"][0].get<double>()) + 4, ty = int(tab["rect"][1].get<double>()) + 4;
    EXPECT_TRUE(moved.x0 <= tx && moved.x1 >= tx && moved.y0 <= ty && moved.y1 >= ty)
        << "the tab at " << tab.dump() << " did not change: " << moved.x0 << "," << moved.y0 << " " << moved.width()
        << "x" << moved.height();

    // Resetting the workspace by command brings the default layout back.
    p.command("window.workspace.reset");
    const Json reset = docking_when(p, [&](const Json& d) { return d["layout"] == before["layout"]; });
    EXPECT_EQ(reset["layout"], before["layout"]);
    EXPECT_EQ(reset["customized"], false);
  }
}

/// The panels of the group holding `panel` in a layout's JSON, or an empty list.
Json group_of(const Json& node, const std::string& panel) {
  if (node.is_object() && node.contains("panels") && std::ranges::find(node["panels"], Json(panel)) != node["panels"].end())
    return node["panels"];
  if (node.is_object() || node.is_array())
    for (const Json& child : node)
      if (Json found = group_of(child, panel); !found.empty()) return found;
  return Json::array();
}

TEST(PanelMenuWindow, GroupWithMovesThePanelIntoTheChosenPanelsGroup) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(1280, 800));
  const Json before = drawn_within(p, 1280);
  const std::string panel = first_docked_panel(before["layout"]);
  const std::optional<std::array<int, 2>> button = menu_button(before, panel);
  ASSERT_TRUE(button) << before["hitRects"].dump();
  // A panel of the icon strip, in a group of its own: the entry shows it, then moves the menu's
  // panel into its group.
  ASSERT_EQ(group_of(before["layout"], "textWrap"), Json::array({"textWrap"})) << before["layout"].dump();
  click_at(p, (*button)[0], (*button)[1]);
  const Json menu = open_menu(p, "Group with");
  const Json* group_with = entry(menu, "Group with");
  ASSERT_NE(group_with, nullptr) << menu.dump();
  const Json& g = (*group_with)["rect"];
  paced(p, fmt::format("xdotool mousemove --window {} {} {}", p.window,
                       int(g[0].get<double>() + g[2].get<double>() / 2),
                       int(g[1].get<double>() + g[3].get<double>() / 2)));
  const Json list = open_menu(p, "Text Wrap");
  const Json* text_wrap = entry(list, "Text Wrap");
  ASSERT_NE(text_wrap, nullptr) << list.dump();
  EXPECT_EQ(entry(list, "Properties") != nullptr, panel != "properties") << "the menu's own panel is not listed";
  click_entry(p, *text_wrap);
  const Json after = docking_when(p, [&](const Json& d) { return group_of(d["layout"], "textWrap").size() > 1; });
  const Json group = group_of(after["layout"], "textWrap");
  EXPECT_NE(std::ranges::find(group, Json(panel)), group.end()) << after["layout"].dump();
  EXPECT_TRUE(p.settled([](const Json& s) { return s["menuEntries"].empty(); })["menuEntries"].empty());
}

}  // namespace
}  // namespace vt::app_ui
