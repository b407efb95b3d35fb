// The program on Xvfb with panels floated through the control channel: each floating panel window
// is drawn inside the main window at its layout rectangle, moves by the distance its title bar is
// dragged with the pointer and closes by its button, at every window size of a table; a window
// near the corner stays on the main window as that shrinks; a window let go on a dock column's
// inner edge becomes a column of that dock.

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <thread>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// A movable window's content starts this far below its top edge: the top resize handles.
constexpr double k_handle_band = 4.0;

Json region_of(const Json& docking, const Json& hit) {
  for (const Json& r : docking["hitRects"])
    if (r["hit"] == hit) return r["rect"];
  return nullptr;
}

/// The panels of the dock, in layout order.
void dock_panels(const Json& node, std::vector<std::string>& out) {
  if (node.is_object() && node.contains("panels") && node["panels"].is_array())
    for (const Json& p : node["panels"])
      if (p.is_string() && p != "canvas") out.push_back(p.get<std::string>());
  if (node.is_object() || node.is_array())
    for (const Json& child : node) dock_panels(child, out);
}

std::vector<std::string> panels_of(const Json& layout) {
  std::vector<std::string> out;
  dock_panels(layout["root"], out);
  return out;
}

/// The floating window holding `panel`, or null.
Json window_of(const Json& docking, const std::string& panel) {
  for (const Json& w : docking["layout"]["floating"]) {
    std::vector<std::string> in;
    dock_panels(w, in);
    if (std::find(in.begin(), in.end(), panel) != in.end()) return w;
  }
  return nullptr;
}

void drag_with_pointer(Program& p, int x, int y, int dx, int dy) {
  paced(p, fmt::format(
               "xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; xdotool mousedown 1; "
               "xdotool mousemove --window {0} {3} {4}; xdotool mousemove --window {0} {5} {6}; "
               "xdotool mouseup 1",
               p.window, x, y, x + dx / 4, y + dy / 4, x + dx, y + dy));
}

int px(const Json& v) { return int(std::lround(v.get<double>())); }

/// The bounding box of the pixels that differ within `within`, a margin around where a change is
/// expected: the rulers and the status line follow the pointer elsewhere.
Box changed_within(const images::codec::Image& a, const images::codec::Image& b, PixelRect within) {
  Box box;
  if (a.width != b.width || a.height != b.height) return box;
  for (int y = std::max(within.y0, 0); y < std::min(within.y1, int(a.height)); ++y)
    for (int x = std::max(within.x0, 0); x < std::min(within.x1, int(a.width)); ++x) {
      const std::size_t at = (std::size_t(y) * a.width + std::size_t(x)) * 4;
      int d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a.data[at + c]) - int(b.data[at + c])));
      if (d <= 6) continue;
      box.x0 = std::min(box.x0, x);
      box.y0 = std::min(box.y0, y);
      box.x1 = std::max(box.x1, x);
      box.y1 = std::max(box.y1, y);
    }
  return box;
}

/// A margin of this many pixels around the expected change is searched for stray ones.
constexpr int k_margin = 24;
/// How far left of its area the Properties panel's separators reach: drawn by the panel itself.
constexpr int k_separator_overhang = 4;

TEST(FloatingPanelWindow, IsDrawnAtItsLayoutRectangleMovesByItsTitleBarAndCloses) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  constexpr std::array<std::array<int, 2>, 3> k_sizes{{{1280, 800}, {1024, 700}, {900, 640}}};
  const std::vector<std::string> panels =
      panels_of(docking_drawn(p)["layout"]);
  ASSERT_GE(panels.size(), k_sizes.size());
  for (std::size_t i = 0; i < k_sizes.size(); ++i) {
    const auto [w, h] = k_sizes[i];
    const std::string& panel = panels[i];
    SCOPED_TRACE(fmt::format("{}×{} {}", w, h, panel));
    ASSERT_TRUE(p.resize(w, h));
    // On the canvas, clear of the dock (297 points wide) after the move as well.
    const int x = std::max(60, (w - 297 - 390) / 2), y = h / 2 - 150;
    p.command("window.panel.float", Json{{"panel", panel}, {"x", x}, {"y", y}, {"width", 300}, {"height", 220}});
    const Json title_hit{{"Title", panel}};
    const Json shown = docking_when(p, [&](const Json& d) { return region_of(d, title_hit).is_array(); });
    const Json window = window_of(shown, panel);
    ASSERT_TRUE(window.is_object()) << shown["layout"].dump();
    const Json& rect = window["rect"];
    EXPECT_EQ(rect, Json::array({x, y, 300, 220}));
    // The title bar lies along the top of the layout rectangle, below the resize handles.
    const Json title = region_of(shown, title_hit);
    ASSERT_TRUE(title.is_array()) << shown["hitRects"].dump();
    EXPECT_DOUBLE_EQ(title[0].get<double>(), rect[0].get<double>());
    EXPECT_DOUBLE_EQ(title[1].get<double>(), rect[1].get<double>() + k_handle_band);
    const std::optional<images::codec::Image> before = read_png(p.screenshot(fmt::format("float-{}x{}.png", w, h)));

    // Dragged by its title bar: the layout moves it by the distance in points, and on screen only
    // what the window covered before and after changes.
    constexpr int k_dx = 90, k_dy = 60;
    drag_with_pointer(p, px(title[0]) + 40, px(title[1]) + px(title[3]) / 2, k_dx, k_dy);
    const Json moved = docking_when(p, [&](const Json& d) { return window_of(d, panel)["rect"] != rect; });
    EXPECT_EQ(window_of(moved, panel)["rect"], Json::array({x + k_dx, y + k_dy, 300, 220}));
    const std::optional<images::codec::Image> after = read_png(p.screenshot(fmt::format("moved-{}x{}.png", w, h)));
    ASSERT_TRUE(before && after);
    const Box box = changed_within(*before, *after, {x - k_margin, y - k_margin, x + k_dx + 300 + k_margin,
                                                      y + k_dy + 220 + k_margin});
    ASSERT_FALSE(box.empty()) << "the move changed nothing on screen";
    // The frame's border lies a point outside it.
    EXPECT_GE(box.x0, x - 1 - k_separator_overhang);
    EXPECT_GE(box.y0, y - 2);
    EXPECT_LE(box.x1, x + k_dx + 300 + 1);
    EXPECT_LE(box.y1, y + k_dy + 220 + 1);
    EXPECT_LE(box.x0, x + 2);
    EXPECT_LE(box.y0, y + 2);
    EXPECT_GE(box.x1, x + k_dx + 300 - 3);
    EXPECT_GE(box.y1, y + k_dy + 220 - 3);

    // Its close button closes it.
    const Json close = region_of(moved, Json{{"Close", panel}});
    ASSERT_TRUE(close.is_array()) << moved["hitRects"].dump();
    click_at(p, px(close[0]) + px(close[2]) / 2, px(close[1]) + px(close[3]) / 2);
    const Json closed = docking_when(p, [&](const Json& d) { return d["layout"]["floating"].empty(); });
    EXPECT_TRUE(closed["layout"]["floating"].empty()) << closed["layout"].dump();
  }
}

TEST(FloatingPanelWindow, StaysOnTheMainWindowAsItShrinks) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(1280, 800));
  const std::vector<std::string> panels =
      panels_of(docking_drawn(p)["layout"]);
  ASSERT_FALSE(panels.empty());
  const std::string& panel = panels.front();
  p.command("window.panel.float", Json{{"panel", panel}, {"x", 900}, {"y", 520}, {"width", 320}, {"height", 240}});
  const Json title_hit{{"Title", panel}};
  const Json corner_hit{{"Resize", Json::array({panel, "BottomRight"})}};
  // Down to the program's smallest window.
  constexpr std::array<std::array<int, 2>, 3> k_sizes{{{1100, 720}, {1000, 640}, {900, 560}}};
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    const Json d = docking_when(p, [&](const Json& s) {
      const Json c = region_of(s, corner_hit);
      return c.is_array() && c[0].get<double>() + c[2].get<double>() <= w;
    });
    const Json title = region_of(d, title_hit), corner = region_of(d, corner_hit);
    ASSERT_TRUE(title.is_array() && corner.is_array()) << d["hitRects"].dump();
    EXPECT_GE(title[0].get<double>(), 0.0);
    EXPECT_GE(title[1].get<double>(), 0.0);
    EXPECT_LE(corner[0].get<double>() + corner[2].get<double>(), w);
    EXPECT_LE(corner[1].get<double>() + corner[3].get<double>(), h);
    // The layout keeps the rectangle it was given; only the drawing is kept on the window.
    EXPECT_EQ(window_of(d, panel)["rect"], Json::array({900, 520, 320, 240}));
    // On screen: minimised, it shrinks to its title bar and strip (moving down to where it was
    // stored, as far as the window lets it), so what changes lies within where it was drawn.
    const std::optional<images::codec::Image> open = read_png(p.screenshot(fmt::format("open-{}x{}.png", w, h)));
    p.command("window.panel.minimize", Json{{"panel", panel}, {"minimized", true}});
    (void)docking_when(p, [&](const Json& s) { return window_of(s, panel)["minimized"] == true; });
    const std::optional<images::codec::Image> shut = read_png(p.screenshot(fmt::format("minimized-{}x{}.png", w, h)));
    ASSERT_TRUE(open && shut);
    const int x0 = px(title[0]), y0 = px(title[1]) - int(k_handle_band);
    const int x1 = px(corner[0]) + px(corner[2]), y1 = px(corner[1]) + px(corner[3]);
    const Box box = changed_within(*open, *shut, {x0 - k_margin, y0 - k_margin, x1 + k_margin, y1 + k_margin});
    ASSERT_FALSE(box.empty()) << "minimising changed nothing on screen";
    EXPECT_GE(box.x0, x0 - 1 - k_separator_overhang);
    EXPECT_GE(box.y0, y0 - 2);
    EXPECT_LE(box.x1, x1 + 1);
    EXPECT_LE(box.y1, y1 + 1);
    // It covered the canvas or the dock: most of its body changed.
    EXPECT_GT(box.height(), (y1 - y0) / 2);
    p.command("window.panel.minimize", Json{{"panel", panel}, {"minimized", false}});
    (void)docking_when(p, [&](const Json& s) { return window_of(s, panel)["minimized"] != true; });
  }
}

/// The canvas beside an end dock of one column: [properties, layers] over [swatches].
constexpr std::string_view k_one_column = R"({"language": "", "docking": {"root": {"Split": {"axis": "Horizontal",
  "size": {"FixedSecond": 260}, "first": {"Tabs": {"panels": ["canvas"], "active": 0}},
  "second": {"Dock": {"side": "End", "columns": [{"groups": [{"panels": ["properties", "layers"], "active": 0},
  {"panels": ["swatches"], "active": 0}], "width": 260, "iconic": false, "iconic_width": null}]}}}},
  "floating": []}})";

/// The end dock's columns from its outer edge in, each as the panels of its groups.
std::vector<Json> end_columns(const Json& node) {
  if (!node.is_object()) return {};
  if (node.contains("Dock") && node["Dock"]["side"] == "End") {
    std::vector<Json> out;
    for (const Json& c : node["Dock"]["columns"]) {
      Json groups = Json::array();
      for (const Json& g : c["groups"]) groups.push_back(g["panels"]);
      out.push_back(groups);
    }
    return out;
  }
  if (!node.contains("Split")) return {};
  std::vector<Json> out = end_columns(node["Split"]["first"]);
  for (Json& c : end_columns(node["Split"]["second"])) out.push_back(std::move(c));
  return out;
}

TEST(FloatingPanelWindow, DraggedByItsTitleOntoADockColumnsEdgeItDocksThereAsANewColumn) {
  constexpr std::array<std::array<int, 2>, 2> k_sizes{{{1280, 800}, {1024, 700}}};
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    Program p{std::string(k_one_column)};
    ASSERT_NE(p.window, 0u) << "no window mapped";
    ASSERT_TRUE(p.client) << "no control connection";
    ASSERT_TRUE(p.resize(w, h));
    const int x = 120, y = 160;
    p.command("window.panel.float", Json{{"panel", "layers"}, {"x", x}, {"y", y}, {"width", 300}, {"height", 220}});
    const Json title_hit{{"Title", "layers"}};
    const Json shown = docking_when(p, [&](const Json& d) {
      return region_of(d, title_hit).is_array() && region_of(d, Json{{"Tab", "swatches"}}).is_array();
    });
    const Json title = region_of(shown, title_hit);
    const Json column = region_of(shown, Json{{"Tab", "swatches"}});
    ASSERT_TRUE(title.is_array() && column.is_array()) << shown["hitRects"].dump();
    ASSERT_EQ(end_columns(shown["layout"]["root"]).size(), 1u) << shown["layout"].dump();
    const std::optional<images::codec::Image> before = read_png(p.screenshot(fmt::format("floating-{}x{}.png", w, h)));

    // Its title bar taken to just inside the column's inner edge and let go there.
    const int from_x = px(title[0]) + 40, from_y = px(title[1]) + px(title[3]) / 2;
    drag_with_pointer(p, from_x, from_y, px(column[0]) + 1 - from_x, h / 2 - from_y);
    // The regions come from the frame drawn after the layout changed.
    const Json docked = docking_when(p, [&](const Json& d) {
      return d["layout"]["floating"].empty() && !region_of(d, title_hit).is_array();
    });
    ASSERT_TRUE(docked["layout"]["floating"].empty()) << docked["layout"].dump();
    // Columns run from the outer edge in.
    EXPECT_EQ(end_columns(docked["layout"]["root"]),
              (std::vector<Json>{Json::array({Json::array({"properties"}), Json::array({"swatches"})}),
                                 Json::array({Json::array({"layers"})})}))
        << docked["layout"].dump();
    EXPECT_TRUE(region_of(docked, Json{{"Tab", "layers"}}).is_array()) << docked["hitRects"].dump();
    EXPECT_FALSE(region_of(docked, title_hit).is_array()) << "no window title left";

    // On screen the window is gone from where it floated: the canvas shows through there again.
    const std::optional<images::codec::Image> after = read_png(p.screenshot(fmt::format("docked-{}x{}.png", w, h)));
    ASSERT_TRUE(before && after);
    const Box box = changed_within(*before, *after, {x + 20, y + 40, x + 280, y + 200});
    ASSERT_FALSE(box.empty()) << "the floating window still shows";
    EXPECT_GT(box.width(), 200);
  }
}

}  // namespace
}  // namespace vt::app_ui
