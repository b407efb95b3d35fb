// The program on Xvfb with the panels around the canvas: the default workspace's dock (an
// expanded column and the icon strip) stands right of the canvas at every window size of a table,
// drawn through the real painter; a stored layout the panels cannot use gives way to the default
// with its message, an older dock-only layout is converted when ui.json is read, and a tab clicked
// and a divider dragged with the pointer change the layout that ui.json keeps; what a click on a
// tab changes is on screen without the pointer moving again.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app-ui/tests/display/program_kit.h"
#include "shell/tests/display/xwd.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

/// The dock's fixed width in the default workspace: an expanded column and a collapsed one.
constexpr double k_dock_width = 260.0 + 37.0;

/// Pixels of the rectangle that differ from its first pixel by more than 48 in some channel:
/// text and icons on a plain fill.
std::size_t marks(const images::codec::Image& shot, int x0, int y0, int w, int h) {
  std::size_t n = 0;
  const auto at = [&](int x, int y) { return &shot.data[(std::size_t(y) * shot.width + std::size_t(x)) * 4]; };
  const std::uint8_t* ground = at(x0, y0);
  for (int y = y0; y < std::min(int(shot.height), y0 + h); ++y)
    for (int x = x0; x < std::min(int(shot.width), x0 + w); ++x) {
      const std::uint8_t* px = at(x, y);
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(px[c]) - int(ground[c])) > 48) {
          ++n;
          break;
        }
    }
  return n;
}

/// The dock drawn right of the canvas at the window's current size.
void expect_dock(Program& p, int width, int height, const std::string& name) {
  const Json want = Json::array({width, height});
  const auto right_of = [](const Json& c) { return c[0].get<double>() + c[2].get<double>(); };
  const Json inspected = p.settled([&](const Json& s) {
    return s["window"] == want && s["canvasRect"].is_array() && right_of(s["canvasRect"]) <= width - k_dock_width &&
           right_of(s["canvasRect"]) > width - k_dock_width - 40;
  });
  ASSERT_EQ(inspected["window"], want) << inspected.dump();
  const Json& c = inspected["canvasRect"];
  ASSERT_TRUE(c.is_array()) << inspected.dump();
  const double right = c[0].get<double>() + c[2].get<double>();
  // The canvas ends where the dock begins, less its rulers and scroll bars.
  EXPECT_LE(right, width - k_dock_width);
  EXPECT_GT(right, width - k_dock_width - 40);
  const std::optional<images::codec::Image> shot = read_png(p.screenshot(name));
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width, std::uint32_t(width));
  const int top = int(c[1].get<double>());
  // The expanded column, at the window's edge, shows the Properties panel's tab and body; the icon
  // strip inside it its icons; the canvas the sample's page.
  EXPECT_GT(marks(*shot, width - 255, top, 245, 160), 60u) << name;
  EXPECT_GT(marks(*shot, width - int(k_dock_width) + 4, top, 30, std::min(400, height - top - 40)), 150u) << name;
  EXPECT_GT(marks(*shot, int(c[0].get<double>()) + 5, top + 5, int(c[2].get<double>()) - 10, int(c[3].get<double>()) - 10),
            1000u)
      << name;
}

/// A panel of a tab group with more than one panel that is not the group's active one, or "".
std::string inactive_tab(const Json& node) {
  if (node.is_object() && node.contains("panels") && node["panels"].is_array() && node.contains("active")) {
    const Json& panels = node["panels"];
    for (std::size_t i = 0; i < panels.size(); ++i)
      if (node["active"].is_number() && i != node["active"].get<std::size_t>()) return panels[i].get<std::string>();
  }
  if (node.is_object() || node.is_array())
    for (const Json& child : node)
      if (std::string found = inactive_tab(child); !found.empty()) return found;
  return {};
}

/// The rectangle of the first region whose hit satisfies `which`, or null.
template <class Which>
Json region(const Json& docking, Which which) {
  for (const Json& r : docking["hitRects"])
    if (which(r["hit"])) return r["rect"];
  return nullptr;
}

Json saved_ui(Program& p) {
  p.client.reset();
  p.process.signal(SIGTERM);
  (void)p.process.wait_exit(std::chrono::seconds(30));
  std::ifstream in(p.tmp.path() / "cfg" / "ui.json");
  if (!in) return nullptr;
  return Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
}

TEST(DockingWindow, TheDefaultWorkspaceStandsRightOfTheCanvasAtEveryWindowSize) {
  Program p;
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  constexpr std::array<std::array<int, 2>, 4> k_sizes{{{1280, 800}, {1024, 700}, {1600, 1000}, {900, 640}}};
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    p.result("ui.resize", Json{{"width", w}, {"height", h}});
    expect_dock(p, w, h, fmt::format("dock-{}x{}.png", w, h));
  }
  // Nothing was stored: the default layout is rebuilt at every start.
  const Json ui = saved_ui(p);
  ASSERT_TRUE(ui.is_object());
  EXPECT_FALSE(ui.contains("docking")) << ui.dump();
}

TEST(DockingWindow, AStoredLayoutThePanelsCannotUseGivesWayToTheDefault) {
  Program p(R"({"language": "", "docking": {"root": {"Tabs": {"panels": ["canvas", "timeline"], "active": 0}}, "floating": []},
               "dockingHidden": [["swatches", {"placement": {"Split": "Left"}}]]})");
  ASSERT_TRUE(p.client) << "no control connection";
  const Json s = p.settled([](const Json& i) { return i["status"] == "Invalid panel layout; restored the default dock"; });
  EXPECT_EQ(s["status"], "Invalid panel layout; restored the default dock") << s.dump();
  p.result("ui.resize", Json{{"width", 1280}, {"height", 800}});
  expect_dock(p, 1280, 800, "repaired.png");
  const Json ui = saved_ui(p);
  ASSERT_TRUE(ui.is_object());
  EXPECT_FALSE(ui.contains("docking")) << ui.dump();
  // The hidden-panel memory is kept.
  EXPECT_EQ(ui["dockingHidden"][0][0], "swatches") << ui.dump();
}

TEST(DockingWindow, AnOlderDockOnlyLayoutIsConvertedAtStart) {
  Program p(R"({"language": "", "dockExpanded": true,
               "docking": {"root": {"Tabs": {"panels": ["layers", "Info"], "active": 0}}, "floating": []}})");
  ASSERT_TRUE(p.client) << "no control connection";
  const Json inspected = p.settled([](const Json& i) { return i["canvasRect"].is_array(); });
  EXPECT_NE(inspected["status"], "Invalid panel layout; restored the default dock");
  const Json ui = saved_ui(p);
  ASSERT_TRUE(ui.is_object());
  ASSERT_TRUE(ui.contains("docking")) << ui.dump();
  const Json& split = ui["docking"]["root"]["Split"];
  EXPECT_EQ(split["first"]["Tabs"]["panels"], Json::array({"canvas"}));
  const Json& columns = split["second"]["Dock"]["columns"];
  ASSERT_EQ(columns.size(), 2u) << ui.dump();
  EXPECT_EQ(columns[0]["groups"][0]["panels"], Json::array({"layers", "info"}));
  EXPECT_EQ(columns[0]["iconic"], false);
  EXPECT_EQ(columns[1]["iconic"], true);
}

TEST(DockingWindow, AClickedTabBecomesActiveAndADraggedDividerIsSaved) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(1280, 800));
  const Json before = docking_drawn(p);
  ASSERT_FALSE(before["hitRects"].empty()) << before.dump();
  EXPECT_EQ(before["customized"], false);

  const std::string panel = inactive_tab(before["layout"]);
  ASSERT_FALSE(panel.empty()) << before["layout"].dump();
  const Json tab = region(before, [&](const Json& hit) { return hit == Json{{"Tab", panel}}; });
  ASSERT_TRUE(tab.is_array()) << panel << " " << before["hitRects"].dump();
  const int tx = int(tab[0].get<double>()), ty = int(tab[1].get<double>());
  const int tw = int(tab[2].get<double>()), th = int(tab[3].get<double>());
  const std::optional<images::codec::Image> shot0 = read_png(p.screenshot("tab-before.png"));
  click_at(p, tx + tw / 2, ty + th / 2);
  Json after;
  (void)eventually([&] { return (after = p.result("ui.docking"))["focused"] == panel; });
  EXPECT_EQ(after["focused"], panel) << after.dump();
  EXPECT_NE(inactive_tab(after["layout"]), panel) << "the clicked tab is now its group's active one";
  const std::optional<images::codec::Image> shot1 = read_png(p.screenshot("tab-after.png"));
  ASSERT_TRUE(shot0 && shot1);
  const Box box = changed(*shot0, *shot1);
  ASSERT_FALSE(box.empty()) << "the click changed nothing on screen";
  EXPECT_TRUE(box.x0 <= tx + tw && box.x1 >= tx && box.y0 <= ty + th && box.y1 >= ty)
      << "the change lies outside the tab: " << box.x0 << "," << box.y0 << " " << box.width() << "x" << box.height();

  // A divider dragged by 40 points across its length moves the split it divides.
  const Json d = docking_drawn(p);
  const Json divider = region(d, [](const Json& hit) { return hit.is_object() && hit.contains("Divider"); });
  ASSERT_TRUE(divider.is_array()) << d["hitRects"].dump();
  const int cx = int(divider[0].get<double>() + divider[2].get<double>() / 2);
  const int cy = int(divider[1].get<double>() + divider[3].get<double>() / 2);
  const bool across_x = divider[2].get<double>() < divider[3].get<double>();
  const int dx = across_x ? -40 : 0, dy = across_x ? 0 : 40;
  paced(p, fmt::format(
               "xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; xdotool mousedown 1; "
               "xdotool mousemove --window {0} {3} {4}; xdotool mousemove --window {0} {5} {6}; "
               "xdotool mouseup 1",
               p.window, cx, cy, cx + dx / 4, cy + dy / 4, cx + dx, cy + dy));
  Json dragged;
  (void)eventually([&] { return (dragged = p.result("ui.docking"))["layout"] != d["layout"]; });
  EXPECT_NE(dragged["layout"], d["layout"]) << "the drag changed no split";
  EXPECT_EQ(dragged["customized"], true);
  const Json ui = saved_ui(p);
  ASSERT_TRUE(ui.is_object());
  ASSERT_TRUE(ui.contains("docking")) << ui.dump();
  EXPECT_EQ(ui["docking"], dragged["layout"]);
}

/// Pixels of `r` ([x, y, w, h] in the window) that differ between two dumps of the screen, the
/// window standing at (`ox`, `oy`) on it.
int changed_on_screen(const ui::Image& a, const ui::Image& b, int ox, int oy, const Json& r) {
  int n = 0;
  for (int y = oy + int(r[1].get<double>()); y < oy + int(r[1].get<double>() + r[3].get<double>()); ++y)
    for (int x = ox + int(r[0].get<double>()); x < ox + int(r[0].get<double>() + r[2].get<double>()); ++x) {
      if (x < 0 || y < 0 || x >= int(a.width) || y >= int(a.height)) continue;
      const std::size_t at = (std::size_t(y) * a.width + std::size_t(x)) * 4;
      if (a.rgba[at] != b.rgba[at] || a.rgba[at + 1] != b.rgba[at + 1] || a.rgba[at + 2] != b.rgba[at + 2]) ++n;
    }
  return n;
}

TEST(DockingWindow, AClickedTabIsDrawnWithoutThePointerMovingAgain) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(1280, 800));
  const Json before = docking_drawn(p);
  const std::string panel = inactive_tab(before["layout"]);
  ASSERT_FALSE(panel.empty()) << before["layout"].dump();
  const Json tab = region(before, [&](const Json& hit) { return hit == Json{{"Tab", panel}}; });
  ASSERT_TRUE(tab.is_array()) << before["hitRects"].dump();
  const int tx = int(tab[0].get<double>()), ty = int(tab[1].get<double>());
  const int tw = int(tab[2].get<double>()), th = int(tab[3].get<double>());
  // Where the window stands on the screen the X server shows.
  int ox = 0, oy = 0;
  const std::string geometry = run_text(fmt::format("xdotool getwindowgeometry --shell {}", p.window));
  for (std::string_view line : {std::string_view("X="), std::string_view("Y=")})
    if (const std::size_t at = geometry.find(line); at != std::string::npos)
      (line == "X=" ? ox : oy) = std::atoi(geometry.c_str() + at + 2);
  // The pointer comes to rest on the tab first, so that only the click is left to draw.
  xdo(p, fmt::format("xdotool mousemove --sync --window {} {} {}", p.window, tx + tw / 2, ty + th / 2));
  p.frames();
  const auto shot0 = shell::testing::dump_screen();
  ASSERT_TRUE(shot0) << shot0.error();
  // The click alone, and nothing asked of the program after it: what it draws comes by itself.
  (void)run_text(fmt::format("xdotool click --window {} 1", p.window));
  const Json body = Json::array({std::max(0, tx + tw - 240), ty + th + 4, 240, 160});
  int changed = 0;
  std::string dump_error;
  (void)eventually([&] {
    const auto shot = shell::testing::dump_screen();
    if (!shot) return dump_error = shot.error(), true;
    return (changed = changed_on_screen(*shot0, *shot, ox, oy, body)) >= 40;
  });
  ASSERT_EQ(dump_error, "");
  EXPECT_GE(changed, 40) << "the clicked tab's panel is not drawn until the pointer moves";
  EXPECT_EQ(p.result("ui.docking")["focused"], panel);
}

}  // namespace
}  // namespace vt::app_ui
