// The program on Xvfb, rearranging panels by dragging their tabs: "ui.drag" takes a tab onto
// another group's tab strip, and an xdotool drag through the real pointer takes one to a dock
// column's inner edge, where it becomes a new column; while the button is held the screenshot
// shows that column's outline. "ui.docking" reports each new layout, at every window size of a
// table.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <thread>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// The canvas beside an end dock of one column: [properties, layers] over [swatches].
constexpr std::string_view k_stored = R"({"language": "", "docking": {"root": {"Split": {"axis": "Horizontal",
  "size": {"FixedSecond": 260}, "first": {"Tabs": {"panels": ["canvas"], "active": 0}},
  "second": {"Dock": {"side": "End", "columns": [{"groups": [{"panels": ["properties", "layers"], "active": 0},
  {"panels": ["swatches"], "active": 0}], "width": 260, "iconic": false, "iconic_width": null}]}}}},
  "floating": []}})";

std::optional<std::array<double, 4>> tab_rect(const Json& docking, std::string_view panel) {
  for (const Json& r : docking["hitRects"])
    if (r["hit"] == Json{{"Tab", panel}})
      return std::array<double, 4>{r["rect"][0], r["rect"][1], r["rect"][2], r["rect"][3]};
  return std::nullopt;
}

/// The dock groups' panels of the layout, column by column, or of the dock on `side`.
std::vector<Json> dock_groups(const Json& layout, std::string_view side) {
  std::vector<Json> out;
  std::vector<const Json*> todo{&layout["root"]};
  while (!todo.empty()) {
    const Json* n = todo.back();
    todo.pop_back();
    if (!n->is_object()) continue;
    if (n->contains("Dock") && (*n)["Dock"]["side"] == side) {
      for (const Json& c : (*n)["Dock"]["columns"])
        for (const Json& g : c["groups"]) out.push_back(g["panels"]);
    } else if (n->contains("Split")) {
      todo.push_back(&(*n)["Split"]["first"]);
      todo.push_back(&(*n)["Split"]["second"]);
    }
  }
  return out;
}

template <class Done>
Json layout_when(Program& p, const Done& done) {
  Json d;
  (void)eventually([&] { return (d = p.result("ui.docking")).is_object() && done(d["layout"]); });
  return d["layout"];
}

TEST(DragWindow, TabsDraggedOntoAStripAndToAColumnsEdgeRearrangeThePanels) {
  constexpr std::array<std::array<int, 2>, 2> k_sizes{{{1280, 800}, {1024, 700}}};
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    Program p{std::string(k_stored)};
    ASSERT_NE(p.window, 0u) << "no window mapped";
    ASSERT_TRUE(p.client) << "no control connection";
    ASSERT_TRUE(p.resize(w, h));
    const Json before = docking_drawn(p);
    ASSERT_EQ(dock_groups(before["layout"], "End").size(), 2u) << before["layout"].dump();

    // 1. "ui.drag" from the Layers tab to the strip past the Swatches tab.
    const auto layers = tab_rect(before, "layers");
    const auto swatches = tab_rect(before, "swatches");
    ASSERT_TRUE(layers && swatches) << before["hitRects"].dump();
    const double fx = (*layers)[0] + (*layers)[2] / 2, fy = (*layers)[1] + (*layers)[3] / 2;
    const double tx = (*swatches)[0] + (*swatches)[2] + 20, ty = (*swatches)[1] + (*swatches)[3] / 2;
    p.result("ui.drag", Json{{"x", fx}, {"y", fy}, {"toX", tx}, {"toY", ty}, {"steps", 8}});
    const Json moved = layout_when(p, [](const Json& l) { return dock_groups(l, "End").size() == 2 &&
                                                                 dock_groups(l, "End")[1].size() == 2; });
    const std::vector<Json> groups = dock_groups(moved, "End");
    ASSERT_EQ(groups.size(), 2u) << moved.dump();
    EXPECT_EQ(groups[0], Json::array({"properties"})) << moved.dump();
    EXPECT_EQ(groups[1], Json::array({"swatches", "layers"})) << moved.dump();

    // 2. xdotool takes the Properties tab to the column's inner edge: while the button is held the
    // outline of the new column it would make shows left of the column, and letting go makes it.
    const Json now = docking_drawn(p);
    const auto props = tab_rect(now, "properties");
    const auto column = tab_rect(now, "swatches");
    ASSERT_TRUE(props && column) << now["hitRects"].dump();
    const int px = int((*props)[0] + (*props)[2] / 2), py = int((*props)[1] + (*props)[3] / 2);
    const int left = int((*column)[0]);
    const int ex = left + 1, ey = h / 2;
    const std::optional<images::codec::Image> shot0 = read_png(p.screenshot("before-drag.png"));
    paced(p,
          fmt::format(
              "xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; xdotool mousedown 1; "
              "xdotool mousemove --window {0} {3} {4}; xdotool mousemove --window {0} {5} {6}; "
              "xdotool mousemove --window {0} {7} {8}",
              p.window, px, py, px - 10, py + 10, (px + ex) / 2, (py + ey) / 2, ex, ey));
    const std::optional<images::codec::Image> shot1 = read_png(p.screenshot(fmt::format("dragging-{}x{}.png", w, h)));
    paced(p, "xdotool mouseup 1");
    ASSERT_TRUE(shot0 && shot1);
    // The outline's edges run the height of the column: count the changed pixels of the band left
    // of it, row by row, away from the pointer's hint.
    std::size_t rows = 0;
    for (int y = ey + 60; y < h - 60; ++y) {
      bool changed_row = false;
      for (int x = std::max(0, left - 300); x < left - 4 && !changed_row; ++x) {
        const std::size_t i = (std::size_t(y) * shot1->width + std::size_t(x)) * 4;
        changed_row = std::abs(int(shot1->data[i]) - int(shot0->data[i])) +
                          std::abs(int(shot1->data[i + 1]) - int(shot0->data[i + 1])) +
                          std::abs(int(shot1->data[i + 2]) - int(shot0->data[i + 2])) > 60;
      }
      rows += changed_row;
    }
    EXPECT_GT(rows, std::size_t(h - 120 - ey) * 9 / 10) << "the new column's outline while dragging";
    // The new column, on either side of the other one, or a float where the drop missed.
    const Json docked = layout_when(p, [](const Json& l) {
      const std::vector<Json> end = dock_groups(l, "End");
      return (end.size() == 2 && std::ranges::find(end, Json::array({"properties"})) != end.end()) ||
             !l["floating"].empty();
    });
    std::vector<Json> after = dock_groups(docked, "End");
    std::sort(after.begin(), after.end(), [](const Json& a, const Json& b) { return a.dump() < b.dump(); });
    EXPECT_EQ(after, (std::vector<Json>{Json::array({"properties"}), Json::array({"swatches", "layers"})})) << docked.dump();
    EXPECT_TRUE(docked["floating"].empty()) << docked.dump();
  }
}

}  // namespace
}  // namespace vt::app_ui
