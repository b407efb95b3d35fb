// The program on Xvfb with VELLUMTROVE_EMBED_VIEWPORTS=0: a floated panel gets a borderless window
// of its own, titled like the panel, kept above the others and off the task bar, over the place
// the layout gives it, showing what the embedded window showed and the menus opened over it; the
// main window keeps the keyboard; a drag of its title bar moves it until the button is let go,
// onto the desktop beside the main window too, and its corners and edges resize it. Tabs, windows
// and swatches dragged from one window into another land there. Without the switch the same float
// maps no window.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <map>
#include <vector>

#include "app-ui/tests/display/program_kit.h"
#include "shell/tests/display/window_geometry.h"
#include "shell/tests/display/xwd.h"

namespace vt::shell {
namespace {

using app_ui::docking_drawn;
using app_ui::docking_when;
using app_ui::Json;
using app_ui::paced;
using app_ui::Program;
using app_ui::run_text;
using namespace std::chrono_literals;

/// The embedded window's content starts this far below its top: its resize band.
constexpr int k_handle_band = 4;

using testing::Geometry;
using testing::geometry;

/// The program's mapped windows other than its main one.
std::vector<unsigned long> other_windows(const Program& p) {
  std::istringstream in(run_text(fmt::format("xdotool search --onlyvisible --pid {} 2>/dev/null", p.process.pid())));
  std::vector<unsigned long> out;
  for (unsigned long w = 0; in >> w;)
    if (w != p.window) out.push_back(w);
  return out;
}

/// The one other window once it is mapped, else none.
std::optional<unsigned long> panel_window(const Program& p) {
  std::optional<unsigned long> one;
  (void)testing::eventually([&] {
    const std::vector<unsigned long> found = other_windows(p);
    if (found.size() == 1) one = found.front();
    return one.has_value();
  });
  return one;
}

/// The window's geometry once `done` holds for it, else the last seen.
template <class Done>
std::optional<Geometry> geometry_when(unsigned long window, Done done) {
  std::optional<Geometry> g;
  (void)testing::eventually([&] {
    g = geometry(window);
    return g && done(*g);
  });
  return g;
}

/// Returns once the screen shows the program's last frames: after frames drawn, two screen dumps
/// in a row are the same (a fade still running changes every frame).
void screen_settled(Program& p) {
  std::expected<ui::Image, std::string> last = testing::dump_screen();
  (void)testing::eventually([&] {
    p.frames();
    std::expected<ui::Image, std::string> now = testing::dump_screen();
    const bool same = now && last && now->rgba == last->rgba;
    last = std::move(now);
    return same || !last;
  });
}

/// The share of the pixels of `region` (on the screen) that differ, by more than a small rounding,
/// from the program's own frame `frame` at `at` (the region's top-left in the frame).
double differing(const ui::Image& screen, const Geometry& region, const images::codec::Image& frame, int at_x,
                 int at_y) {
  std::size_t differ = 0, all = 0;
  for (int y = 0; y < region.height; ++y)
    for (int x = 0; x < region.width; ++x) {
      const int sx = region.x + x, sy = region.y + y, fx = at_x + x, fy = at_y + y;
      if (sx < 0 || sy < 0 || sx >= int(screen.width) || sy >= int(screen.height)) continue;
      if (fx < 0 || fy < 0 || fx >= int(frame.width) || fy >= int(frame.height)) continue;
      const std::size_t a = (std::size_t(sy) * screen.width + std::size_t(sx)) * 4;
      const std::size_t b = (std::size_t(fy) * frame.width + std::size_t(fx)) * 4;
      int d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(screen.rgba[a + c]) - int(frame.data[b + c])));
      ++all;
      if (d > 6) ++differ;
    }
  return all == 0 ? 1.0 : double(differ) / double(all);
}

/// The screen's pixels of `region`, row by row.
std::vector<std::uint8_t> pixels_of(const ui::Image& screen, const Geometry& region) {
  std::vector<std::uint8_t> out;
  for (int y = region.y; y < region.y + region.height; ++y)
    for (int x = region.x; x < region.x + region.width; ++x) {
      if (x < 0 || y < 0 || x >= int(screen.width) || y >= int(screen.height)) continue;
      const std::size_t a = (std::size_t(y) * screen.width + std::size_t(x)) * 4;
      out.insert(out.end(), screen.rgba.begin() + std::ptrdiff_t(a), screen.rgba.begin() + std::ptrdiff_t(a + 3));
    }
  return out;
}

/// The Layers panel floated at `rect` ([x, y, width, height] points); its layout rectangle as
/// shown, null when it did not float.
Json float_layers(Program& p, const std::array<int, 4>& rect) {
  (void)docking_drawn(p);
  p.command("window.panel.float",
            Json{{"panel", "layers"}, {"x", rect[0]}, {"y", rect[1]}, {"width", rect[2]}, {"height", rect[3]}});
  const Json shown = docking_when(p, [](const Json& s) { return !s["layout"]["floating"].empty(); });
  return shown["layout"]["floating"].empty() ? Json(nullptr) : shown["layout"]["floating"][0]["rect"];
}

testing::Process::Env desktop_windows() { return {{"VELLUMTROVE_EMBED_VIEWPORTS", "0"}}; }

/// The layout rectangle `r` ([x, y, width, height] points) on the desktop of a main window at `main`.
Geometry on_desktop(const Geometry& main, const Json& r, int dx = 0, int dy = 0) {
  return Geometry{main.x + int(std::lround(r[0].get<double>())) + dx, main.y + int(std::lround(r[1].get<double>())) + dy,
                  int(std::lround(r[2].get<double>())), int(std::lround(r[3].get<double>()))};
}

unsigned long focused_window() { return std::strtoul(run_text("xdotool getwindowfocus").c_str(), nullptr, 10); }

constexpr std::array<int, 4> k_float{400, 200, 300, 240};

/// A panel window the Layers panel floated into, at the place it was floated to.
struct Floated {
  Json rect;
  unsigned long panel = 0;
  Geometry main;
  Geometry start;
};
/// Floats the Layers panel in `p` (sized 1280 × 800) and waits for its window at its place.
void float_into_window(Program& p, Floated& out) {
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(1280, 800));
  paced(p, fmt::format("xdotool windowfocus --sync {}", p.window));
  ASSERT_EQ(focused_window(), p.window);
  out.rect = float_layers(p, k_float);
  ASSERT_TRUE(out.rect.is_array()) << "the panel did not float";
  const std::optional<unsigned long> panel = panel_window(p);
  ASSERT_TRUE(panel) << "the floated panel has no window of its own";
  out.panel = *panel;
  const std::optional<Geometry> main = geometry(p.window);
  ASSERT_TRUE(main);
  out.main = *main;
  out.start = on_desktop(*main, out.rect);
  ASSERT_EQ(geometry_when(*panel, [&](const Geometry& g) { return g == out.start; }), out.start);
}

TEST(ProgramPanelWindows, AFloatedPanelIsAWindowOfItsOwnAboveTheOthersOffTheTaskBarAtItsLayoutRectangle) {
  Program p(R"({"language": ""})", desktop_windows());
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(1280, 800));
  ASSERT_TRUE(other_windows(p).empty());
  const Json rect = float_layers(p, k_float);
  ASSERT_TRUE(rect.is_array()) << "the panel did not float";
  const std::optional<unsigned long> panel = panel_window(p);
  ASSERT_TRUE(panel) << "the floated panel has no window of its own";

  const std::string name = run_text(fmt::format("xprop -id {} WM_NAME", *panel));
  const std::string state = run_text(fmt::format("xprop -id {} _NET_WM_STATE", *panel));
  EXPECT_NE(name.find("= \"Layers\""), std::string::npos) << name;
  EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
  EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;

  const std::optional<Geometry> main = geometry(p.window);
  ASSERT_TRUE(main);
  const Geometry want = on_desktop(*main, rect);
  EXPECT_EQ(geometry_when(*panel, [&](const Geometry& g) { return g == want; }), want);

  // Docked again, its window goes.
  p.command("window.panel.dock", Json{{"panel", "layers"}});
  (void)docking_when(p, [](const Json& d) { return d["layout"]["floating"].empty(); });
  (void)testing::eventually([&] { return other_windows(p).empty(); });
  EXPECT_TRUE(other_windows(p).empty());
}

/// The share of equal pixels (within a small rounding) of two equally sized pixel runs.
double same_share(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0.0;
  std::size_t same = 0;
  for (std::size_t i = 0; i + 2 < a.size(); i += 3)
    same += std::abs(int(a[i]) - int(b[i])) <= 6 && std::abs(int(a[i + 1]) - int(b[i + 1])) <= 6 &&
            std::abs(int(a[i + 2]) - int(b[i + 2])) <= 6;
  return double(same) / double(a.size() / 3);
}

struct MainSize {
  int width, height;
};
class ProgramPanelWindowsAtSize : public ::testing::TestWithParam<MainSize> {};

// On screen the panel's window shows what the embedded window showed at the same place, and the
// main window no longer draws it beneath; the tab's menu opened in it shows over it as it did
// embedded. Without the switch no window is mapped for it.
TEST_P(ProgramPanelWindowsAtSize, TheScreenShowsThePanelInItsWindowAsItShowedItEmbedded) {
  const MainSize size = GetParam();
  std::vector<std::uint8_t> embedded, embedded_menu;
  for (const bool desktop : {false, true}) {
    SCOPED_TRACE(desktop ? "desktop window" : "embedded");
    Program p(R"({"language": ""})", desktop ? desktop_windows() : testing::Process::Env{});
    ASSERT_NE(p.window, 0u) << "no window mapped";
    ASSERT_TRUE(p.client) << "no control connection";
    ASSERT_TRUE(p.resize(size.width, size.height));
    // The pointer away from where the panel goes, so that nothing in it is hovered.
    paced(p, "xdotool mousemove 1200 780");
    const Json rect = float_layers(p, k_float);
    ASSERT_TRUE(rect.is_array()) << "the panel did not float";
    const std::optional<Geometry> main = geometry(p.window);
    ASSERT_TRUE(main);
    const Geometry region = on_desktop(*main, rect);
    if (desktop) {
      const std::optional<unsigned long> panel = panel_window(p);
      ASSERT_TRUE(panel) << "the floated panel has no window of its own";
      ASSERT_EQ(geometry_when(*panel, [&](const Geometry& g) { return g == region; }), region);
    } else {
      std::this_thread::sleep_for(1s);
      EXPECT_TRUE(other_windows(p).empty());
    }
    screen_settled(p);
    const std::optional<images::codec::Image> frame = app_ui::read_png(p.screenshot("frame.png"));
    const auto screen = testing::dump_screen();
    ASSERT_TRUE(frame && screen) << (screen ? "" : screen.error());
    const int fx = int(std::lround(rect[0].get<double>())), fy = int(std::lround(rect[1].get<double>()));
    const double off_frame = differing(*screen, region, *frame, fx, fy);
    const std::vector<std::uint8_t> shown = pixels_of(*screen, region);

    // The tab's menu, opened by a right click on the tab.
    Json tab;
    const Json docking = p.result("ui.docking");
    for (const Json& r : docking["hitRects"])
      if (r["hit"] == Json{{"Tab", "layers"}}) tab = r["rect"];
    ASSERT_TRUE(tab.is_array()) << "no tab in the window";
    paced(p, fmt::format("xdotool mousemove {} {}; xdotool click 3; xdotool mousemove 1200 780",
                         main->x + int(std::lround(tab[0].get<double>() + tab[2].get<double>() / 2)),
                         main->y + int(std::lround(tab[1].get<double>() + tab[3].get<double>() / 2))));
    screen_settled(p);
    const auto with_menu = testing::dump_screen();
    ASSERT_TRUE(with_menu) << with_menu.error();
    const std::vector<std::uint8_t> menu = pixels_of(*with_menu, region);
    EXPECT_LT(same_share(shown, menu), 0.98) << "the menu did not show over the window";

    if (!desktop) {
      EXPECT_LT(off_frame, 0.01) << "the screen should show the main window's frame";
      embedded = shown;
      embedded_menu = menu;
      continue;
    }
    EXPECT_GT(off_frame, 0.05) << "the main window still draws the panel beneath its window";
    EXPECT_GT(same_share(shown, embedded), 0.95) << "the window does not show the panel as it was drawn";
    EXPECT_GT(same_share(menu, embedded_menu), 0.95) << "the window does not show the menu as it was drawn";
  }
}
// The panel lies at the same place in each; the smallest main window leaves little room around it.
INSTANTIATE_TEST_SUITE_P(MainWindowSizes, ProgramPanelWindowsAtSize,
                         ::testing::Values(MainSize{1280, 800}, MainSize{1600, 1000}, MainSize{960, 640}),
                         [](const ::testing::TestParamInfo<MainSize>& i) {
                           return std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });

TEST(ProgramPanelWindows, KeepsTheKeyboardWithTheMainWindowAndMovesByItsTitleBarUntilTheRelease) {
  Program p(R"({"language": ""})", desktop_windows());
  Floated f;
  ASSERT_NO_FATAL_FAILURE(float_into_window(p, f));
  const Json& rect = f.rect;
  const std::optional<unsigned long> panel = f.panel;
  const std::optional<Geometry> main = f.main;
  const Geometry start = f.start;
  // Showing it left the keyboard where it was.
  EXPECT_EQ(focused_window(), p.window);

  // Pressed on its title bar, below the resize band, and moved in two steps: it follows the
  // pointer at both, the move not ended by its first frame.
  const int x = start.x + 40, y = start.y + k_handle_band + 8;
  paced(p, fmt::format("xdotool mousemove {} {}; xdotool mousedown 1", x, y));
  for (const auto& [dx, dy] : {std::pair{30, 20}, std::pair{90, 60}}) {
    SCOPED_TRACE(fmt::format("held, moved by {},{}", dx, dy));
    paced(p, fmt::format("xdotool mousemove {} {}", x + dx, y + dy));
    const Geometry want = on_desktop(*main, rect, dx, dy);
    EXPECT_EQ(geometry_when(*panel, [&](const Geometry& g) { return g == want; }), want);
  }
  // Let go, the pointer moves on alone.
  paced(p, fmt::format("xdotool mouseup 1; xdotool mousemove {} {}", x + 150, y + 100));
  const Geometry moved = on_desktop(*main, rect, 90, 60);
  EXPECT_EQ(geometry(*panel), moved);
  const Json d = docking_when(p, [](const Json&) { return true; });
  ASSERT_FALSE(d["layout"]["floating"].empty());
  EXPECT_EQ(d["layout"]["floating"][0]["rect"],
            Json::array({rect[0].get<double>() + 90, rect[1].get<double>() + 60, rect[2], rect[3]}));
  EXPECT_EQ(focused_window(), p.window);
}

// The screen is wider than the main window: a desktop window goes onto the empty desktop beside
// it by its title bar, and is drawn there whole.
TEST(ProgramPanelWindows, GoesOntoTheDesktopBesideTheMainWindow) {
  Program p(R"({"language": ""})", desktop_windows());
  Floated f;
  ASSERT_NO_FATAL_FAILURE(float_into_window(p, f));
  const int right = f.main.x + f.main.width;
  ASSERT_LE(right, 1920 - 400) << "no room for a window beside the main window";
  // The window was shown inside the main window; its drawing there is what it should show.
  screen_settled(p);
  const auto before = testing::dump_screen();
  ASSERT_TRUE(before) << before.error();
  const std::vector<std::uint8_t> inside = pixels_of(*before, f.start);

  // Its title bar taken 900 points to the right, past the main window's right edge.
  const int x = f.start.x + 40, y = f.start.y + k_handle_band + 8;
  paced(p, fmt::format("xdotool mousemove {} {}; xdotool mousedown 1; xdotool mousemove {} "
                       "{}; xdotool mousemove {} {}; xdotool mouseup 1",
                       x, y, x + 300, y + 50, x + 900, y + 100));
  const Geometry beside = on_desktop(f.main, f.rect, 900, 100);
  EXPECT_EQ(geometry_when(f.panel, [&](const Geometry& g) { return g == beside; }), beside);
  const Json d = docking_when(p, [](const Json&) { return true; });
  ASSERT_FALSE(d["layout"]["floating"].empty());
  EXPECT_EQ(d["layout"]["floating"][0]["rect"],
            Json::array({f.rect[0].get<double>() + 900, f.rect[1].get<double>() + 100, f.rect[2], f.rect[3]}));
  paced(p, "xdotool mousemove 1200 780");
  const auto after = testing::dump_screen();
  ASSERT_TRUE(after) << after.error();
  EXPECT_GT(same_share(pixels_of(*after, beside), inside), 0.95) << "the window is not drawn beyond the main window";
}

// A modal dialog dims the desktop panel windows as it dims the main window, the part of a window
// beyond the main window's edge as much as the part over it, and the dimming goes with the dialog.
TEST(ProgramPanelWindows, AModalDialogDimsThePanelWindowsWhereverTheyLie) {
  Program p(R"({"language": ""})", desktop_windows());
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(1280, 800));
  // Across the main window's right edge.
  const Json rect = float_layers(p, {1100, 200, 300, 240});
  ASSERT_TRUE(rect.is_array()) << "the panel did not float";
  const std::optional<unsigned long> panel = panel_window(p);
  ASSERT_TRUE(panel);
  const std::optional<Geometry> main = geometry(p.window);
  ASSERT_TRUE(main);
  const Geometry at = on_desktop(*main, rect);
  ASSERT_EQ(geometry_when(*panel, [&](const Geometry& g) { return g == at; }), at);
  ASSERT_GT(at.x + at.width, main->x + main->width) << "the window does not reach past the main window";
  ASSERT_LT(at.x, main->x + main->width);
  paced(p, "xdotool mousemove 100 700");
  const auto screen = [] {
    const auto s = testing::dump_screen();
    EXPECT_TRUE(s) << s.error();
    return s ? *s : ui::Image{};
  };
  const ui::Image before = screen();
  p.command("app.newDocumentDialog");
  ASSERT_FALSE(p.settled([](const Json& s) { return !s["dialog"].is_null(); })["dialog"].is_null());
  screen_settled(p);  // the dimming fades in
  const ui::Image dimmed = screen();
  // Each colour of the window as it was, over and beyond the main window, and what it became.
  const int edge = main->x + main->width;
  std::map<std::uint32_t, std::map<std::uint32_t, int>> over, beyond;
  std::size_t changed = 0, all = 0;
  for (int y = at.y + 10; y < at.y + at.height - 10; ++y)
    for (int x = at.x + 10; x < at.x + at.width - 10; ++x) {
      if (x < 0 || y < 0 || x >= int(before.width) || y >= int(before.height)) continue;
      const std::size_t i = (std::size_t(y) * before.width + std::size_t(x)) * 4;
      const auto rgb = [&](const ui::Image& img) {
        return std::uint32_t(img.rgba[i]) << 16 | std::uint32_t(img.rgba[i + 1]) << 8 | img.rgba[i + 2];
      };
      const std::uint32_t a = rgb(before), b = rgb(dimmed);
      ++all;
      if (a != b) ++changed;
      if (x < edge - 4) ++over[a][b];
      if (x > edge + 4) ++beyond[a][b];
    }
  EXPECT_GT(double(changed), 0.9 * double(all)) << "the panel window is not dimmed under the dialog";
  const auto commonest = [](const std::map<std::uint32_t, int>& to) {
    return std::max_element(to.begin(), to.end(), [](auto& l, auto& r) { return l.second < r.second; })->first;
  };
  int compared = 0;
  for (const auto& [colour, to] : over) {
    const auto other = beyond.find(colour);
    if (other == beyond.end()) continue;
    int n = 0, m = 0;
    for (const auto& [c, k] : to) n += k;
    for (const auto& [c, k] : other->second) m += k;
    if (n < 50 || m < 50) continue;
    ++compared;
    const std::uint32_t a = commonest(to), b = commonest(other->second);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(int(a >> shift & 0xff), int(b >> shift & 0xff), 3)
          << std::hex << colour << " became " << a << " over the main window, " << b << " beyond it";
  }
  EXPECT_GT(compared, 0) << "no colour of the window lies both over and beyond the main window";

  p.result("ui.dialog.cancel");
  ASSERT_TRUE(p.settled([](const Json& s) { return s["dialog"].is_null(); })["dialog"].is_null());
  screen_settled(p);
  const ui::Image after = screen();
  EXPECT_GT(same_share(pixels_of(after, at), pixels_of(before, at)), 0.98) << "the dimming stayed after the dialog";
}

/// The program's windows in the server's stacking, topmost first, by their ids.
std::vector<unsigned long> stacking() {
  std::istringstream in(run_text("xwininfo -root -children"));
  std::vector<unsigned long> out;
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find("0x");
    if (at != std::string::npos && line.find('"', at) != std::string::npos)
      out.push_back(std::strtoul(line.c_str() + at, nullptr, 16));
  }
  return out;
}

/// Whether the server stacks `a` above `b` (and both above the main window).
bool above(const Program& p, unsigned long a, unsigned long b) {
  const std::vector<unsigned long> s = stacking();
  const auto at = [&](unsigned long w) { return std::find(s.begin(), s.end(), w); };
  return at(a) != s.end() && at(a) < at(b) && at(b) < at(p.window);
}

/// The program's window titled `title`, once mapped.
std::optional<unsigned long> window_titled(const Program& p, std::string_view title) {
  std::optional<unsigned long> titled;
  (void)testing::eventually([&] {
    for (const unsigned long w : other_windows(p))
      if (run_text(fmt::format("xprop -id {} WM_NAME", w)).find(fmt::format("= \"{}\"", title)) != std::string::npos)
        titled = w;
    return titled.has_value();
  });
  return titled;
}

/// The layout rectangle `g` on the desktop as the layout stores it ([x, y, width, height]).
Json bounds(const Geometry& g) { return Json::array({g.x, g.y, g.width, g.height}); }

// The layout keeps the window's desktop rectangle: written back once the window is there, and a
// desktop rectangle set by a command moves and sizes the window, whose place in the main window
// follows.
TEST(ProgramPanelWindows, TheLayoutsDesktopRectangleAndTheWindowFollowEachOther) {
  Program p(R"({"language": ""})", desktop_windows());
  Floated f;
  ASSERT_NO_FATAL_FAILURE(float_into_window(p, f));
  Json d = docking_when(p, [](const Json& s) { return !s["layout"]["floating"][0]["native"].is_null(); });
  EXPECT_EQ(d["layout"]["floating"][0]["native"], bounds(f.start)) << "the window's place was not written back";
  // On the one screen, at scale 1.
  d = docking_when(p, [](const Json& s) { return s["layout"]["floating"][0].contains("monitor"); });
  const Json& monitor = d["layout"]["floating"][0]["monitor"];
  EXPECT_EQ(monitor["rect"], Json::array({0, 0, 1920, 1080})) << monitor.dump();
  EXPECT_EQ(monitor["scale"], 1.0) << monitor.dump();

  const Geometry set{f.main.x + 700, f.main.y + 100, 320, 260};
  p.command("window.panel.layout", Json{{"action", {{"SetNative", {{"panel", "layers"}, {"rect", bounds(set)}}}}}});
  EXPECT_EQ(geometry_when(f.panel, [&](const Geometry& g) { return g == set; }), set);
  d = docking_when(p, [](const Json& s) { return s["layout"]["floating"][0]["rect"][0] == 700; });
  EXPECT_EQ(d["layout"]["floating"][0]["rect"], Json::array({700, 100, 320, 260}));
  EXPECT_EQ(d["layout"]["floating"][0]["native"], bounds(set));

  // The main window moved: the window stays on the desktop, its place inside the main window follows.
  paced(p, fmt::format("xdotool windowmove --sync {} {} {}", p.window, f.main.x + 100, f.main.y + 40));
  d = docking_when(p, [](const Json& s) { return s["layout"]["floating"][0]["rect"][0] == 600; });
  EXPECT_EQ(d["layout"]["floating"][0]["rect"], Json::array({600, 60, 320, 260}));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(geometry(f.panel), set);
}

// Collapsed, the window is as low as its bar and strip and cannot be made taller; opened, its height
// and its limits come back.
TEST(ProgramPanelWindows, ACollapsedWindowIsHeldToItsBarAndStrip) {
  Program p(R"({"language": ""})", desktop_windows());
  Floated f;
  ASSERT_NO_FATAL_FAILURE(float_into_window(p, f));
  const auto minimized = [&](bool on) {
    p.command("window.panel.layout",
              Json{{"action", {{"SetMinimized", {{"panel", "layers"}, {"minimized", on}}}}}});
  };
  const auto hints = [&] { return run_text(fmt::format("xprop -id {} WM_NORMAL_HINTS", f.panel)); };
  minimized(true);
  const std::optional<Geometry> low = geometry_when(f.panel, [&](const Geometry& g) { return g.height < f.start.height; });
  ASSERT_TRUE(low);
  ASSERT_LT(low->height, f.start.height) << "the window did not collapse";
  EXPECT_EQ((std::pair{low->x, low->y}), (std::pair{f.start.x, f.start.y}));
  // Its window is resized by the surface alone: the server is told it cannot be made taller.
  const std::string h = hints();
  EXPECT_NE(h.find(fmt::format("maximum size: {} by {}", low->width, low->height)), std::string::npos) << h;
  // The layout keeps the height it opens to.
  Json d = docking_when(p, [](const Json&) { return true; });
  EXPECT_EQ(d["layout"]["floating"][0]["rect"], f.rect);
  EXPECT_EQ(d["layout"]["floating"][0]["native"], bounds(f.start));

  minimized(false);
  EXPECT_EQ(geometry_when(f.panel, [&](const Geometry& g) { return g == f.start; }), f.start);
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(geometry(f.panel), f.start) << "not held at its open height past the wait for the window";
  d = docking_when(p, [](const Json&) { return true; });
  EXPECT_EQ(d["layout"]["floating"][0]["rect"], f.rect);
}

// Two overlapping panel windows are stacked as the surface orders its windows: the one floated
// last on top, and the other on top once it is clicked.
TEST(ProgramPanelWindows, OverlappingWindowsAreStackedAsTheSurfaceOrdersThem) {
  Program p(R"({"language": ""})", desktop_windows());
  Floated f;
  ASSERT_NO_FATAL_FAILURE(float_into_window(p, f));
  p.command("window.panel.float", Json{{"panel", "swatches"}, {"x", 550}, {"y", 300}, {"width", 300}, {"height", 240}});
  (void)docking_when(p, [](const Json& s) { return s["layout"]["floating"].size() == 2; });
  const std::optional<unsigned long> swatches = window_titled(p, "Swatches");
  ASSERT_TRUE(swatches) << "the second panel has no window of its own";
  (void)testing::eventually([&] { return above(p, *swatches, f.panel); });
  EXPECT_TRUE(above(p, *swatches, f.panel)) << "the window floated last is not on top";

  // A click on the lower window's title bar, where the other does not cover it.
  const int x = f.start.x + 40, y = f.start.y + k_handle_band + 8;
  paced(p, fmt::format("xdotool mousemove {} {}; xdotool click 1", x, y));
  (void)testing::eventually([&] { return above(p, f.panel, *swatches); });
  EXPECT_TRUE(above(p, f.panel, *swatches)) << "the clicked window did not come on top";
  EXPECT_EQ(focused_window(), p.window);
}

/// The canvas beside an end dock of one column: [properties, layers] over [swatches].
constexpr std::string_view k_end_dock = R"({"language": "", "docking": {"root": {"Split": {"axis": "Horizontal",
  "size": {"FixedSecond": 260}, "first": {"Tabs": {"panels": ["canvas"], "active": 0}},
  "second": {"Dock": {"side": "End", "columns": [{"groups": [{"panels": ["properties", "layers"], "active": 0},
  {"panels": ["swatches"], "active": 0}], "width": 260, "iconic": false, "iconic_width": null}]}}}},
  "floating": []}})";

/// The `_NET_WM_WINDOW_OPACITY` of `window`, none when it is not set (opaque).
std::optional<unsigned long> opacity_of(unsigned long window) {
  const std::string text = run_text(fmt::format("xprop -id {} _NET_WM_WINDOW_OPACITY", window));
  const std::size_t at = text.find(" = ");
  if (at == std::string::npos) return std::nullopt;
  return std::strtoul(text.c_str() + at + 3, nullptr, 10);
}

// A panel window moved by its title bar over a place it would dock turns translucent, it alone,
// and opaque again once it leaves that place.
TEST(ProgramPanelWindows, AWindowMovedOverADropTargetTurnsTranslucentItAlone) {
  Program p(std::string(k_end_dock), desktop_windows());
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(1280, 800));
  (void)docking_drawn(p);
  p.command("window.panel.float", Json{{"panel", "layers"}, {"x", 120}, {"y", 160}, {"width", 300}, {"height", 220}});
  p.command("window.panel.float", Json{{"panel", "swatches"}, {"x", 500}, {"y", 400}, {"width", 300}, {"height", 220}});
  const Json title_hit{{"Title", "layers"}};
  // Both windows floated and drawn: the title bar's and the dock column's places are laid out.
  const auto laid_out = [&](const Json& d) {
    bool title_seen = false, column_seen = false;
    for (const Json& r : d["hitRects"]) {
      title_seen = title_seen || r["hit"] == title_hit;
      column_seen = column_seen || r["hit"] == Json{{"Tab", "properties"}};
    }
    return d["layout"]["floating"].size() == 2 && title_seen && column_seen;
  };
  Json shown = docking_when(p, laid_out);
  Json title, column;
  for (const Json& r : shown["hitRects"]) {
    if (r["hit"] == title_hit) title = r["rect"];
    if (r["hit"] == Json{{"Tab", "properties"}}) column = r["rect"];
  }
  ASSERT_TRUE(title.is_array() && column.is_array()) << shown["hitRects"].dump();
  const std::optional<unsigned long> layers = window_titled(p, "Layers"), swatches = window_titled(p, "Swatches");
  ASSERT_TRUE(layers && swatches);
  const std::optional<Geometry> main = geometry(p.window);
  ASSERT_TRUE(main);
  EXPECT_FALSE(opacity_of(*layers));

  // Held over the dock column's inner edge, where letting go would dock it.
  const int fx = main->x + int(title[0].get<double>()) + 40, fy = main->y + int(title[1].get<double>() + title[3].get<double>() / 2);
  const int ex = main->x + int(column[0].get<double>()) + 1, ey = main->y + 400;
  std::string gesture = fmt::format("xdotool mousemove {} {}; xdotool mousedown 1; ", fx, fy);
  for (int i = 1; i <= 6; ++i)
    gesture += fmt::format("xdotool mousemove {} {}; ", fx + (ex - fx) * i / 6, fy + (ey - fy) * i / 6);
  paced(p, gesture);
  std::optional<unsigned long> over;
  (void)testing::eventually([&] { return bool(over = opacity_of(*layers)); });
  ASSERT_TRUE(over) << "the moved window stayed opaque over the drop target";
  EXPECT_NEAR(double(*over) / 0xffffffffu, 0.75, 0.001);
  EXPECT_FALSE(opacity_of(*swatches)) << "the other window turned translucent too";

  // Away from any target (the empty desktop), opaque again; let go there.
  paced(p, fmt::format("xdotool mousemove {} {}; xdotool mousemove {} {}", ex + 200, 200,
                       main->x + main->width + 150, 200));
  (void)testing::eventually([&] { return !opacity_of(*layers); });
  EXPECT_FALSE(opacity_of(*layers)) << "still translucent away from the target";
  paced(p, "xdotool mouseup 1");
}

// A tab of the main window's dock, dragged past the main window's edge onto the empty desktop and
// let go there, floats into a window of its own whose title bar lies under the pointer.
TEST(ProgramPanelWindows, ATabFloatedOntoTheEmptyDesktopGetsAWindowWithItsTitleBarUnderThePointer) {
  Program p(std::string(k_end_dock), desktop_windows());
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(1280, 800));
  const Json before = docking_drawn(p);
  Json tab;
  for (const Json& r : before["hitRects"])
    if (r["hit"] == Json{{"Tab", "layers"}}) tab = r["rect"];
  ASSERT_TRUE(tab.is_array()) << before["hitRects"].dump();
  const std::optional<Geometry> main = geometry(p.window);
  ASSERT_TRUE(main);
  ASSERT_LE(main->x + main->width, 1920 - 400) << "no room for a window beside the main window";
  const int tx = main->x + int(std::lround(tab[0].get<double>() + tab[2].get<double>() / 2));
  const int ty = main->y + int(std::lround(tab[1].get<double>() + tab[3].get<double>() / 2));
  const int ex = main->x + main->width + 200, ey = main->y + 300;

  // Pressed, moved in small steps over several frames, let go on the desktop.
  std::string gesture = fmt::format(
      "xdotool windowfocus --sync {}; xdotool mousemove {} {}; xdotool mousedown 1; ", p.window, tx, ty);
  for (int i = 1; i <= 8; ++i)
    gesture += fmt::format("xdotool mousemove {} {}; ", tx + (ex - tx) * i / 8, ty + (ey - ty) * i / 8);
  gesture += "xdotool mouseup 1";
  paced(p, gesture);

  const Json after = docking_when(p, [](const Json& d) { return !d["layout"]["floating"].empty(); });
  ASSERT_FALSE(after["layout"]["floating"].empty()) << "the tab did not float: " << after["layout"].dump();
  const std::optional<unsigned long> window = window_titled(p, "Layers");
  ASSERT_TRUE(window) << "the floated tab has no window of its own";
  const std::optional<Geometry> g =
      geometry_when(*window, [&](const Geometry& g) { return g.x <= ex && ex < g.x + g.width && g.y <= ey; });
  ASSERT_TRUE(g);
  EXPECT_GE(g->x, main->x + main->width) << "the window did not go onto the desktop";
  EXPECT_TRUE(g->x <= ex && ex < g->x + g->width && g->y <= ey && ey < g->y + g->height)
      << *g << " for the pointer at " << ex << "," << ey;
  // Under the pointer lies its title bar, where it can be taken on.
  Json bar;
  const Json drawn = docking_drawn(p);
  for (const Json& r : drawn["hitRects"])
    if (r["hit"] == Json{{"Title", "layers"}}) bar = r["rect"];
  ASSERT_TRUE(bar.is_array()) << "the window has no title bar";
  const double bx = main->x + bar[0].get<double>(), by = main->y + bar[1].get<double>();
  EXPECT_TRUE(bx <= ex && ex < bx + bar[2].get<double>() && by <= ey && ey < by + bar[3].get<double>())
      << "title bar " << bar.dump() << " in the main window at " << *main << ", the pointer at " << ex << "," << ey;
}

// The window has no frame of the system's: its corners and edges resize it by the surface's own
// handles, within the window, and the window follows the layout's new rectangle.
TEST(ProgramPanelWindows, ResizeByTheirOwnCornersAndEdges) {
  struct Case {
    const char* handle;
    int dx, dy;
    // The change of x, y, width and height.
    std::array<int, 4> change;
  };
  const Case cases[] = {
      {"BottomRight", 60, 40, {0, 0, 60, 40}},
      {"Right", 50, 30, {0, 0, 50, 0}},
      {"Bottom", 30, 50, {0, 0, 0, 50}},
      {"TopLeft", -40, -30, {-40, -30, 40, 30}},
      {"Left", -50, 20, {-50, 0, 50, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    Program p(R"({"language": ""})", desktop_windows());
    Floated f;
    ASSERT_NO_FATAL_FAILURE(float_into_window(p, f));
    const std::optional<unsigned long> panel = f.panel;
    const std::optional<Geometry> main = f.main;
    const Geometry start = f.start;

    const Json hit{{"Resize", Json::array({"layers", c.handle})}};
    Json handle;
    const Json docking = p.result("ui.docking");
    for (const Json& r : docking["hitRects"])
      if (r["hit"] == hit) handle = r["rect"];
    ASSERT_TRUE(handle.is_array()) << "no " << c.handle << " handle";
    // The handle's part inside the window: the press lands on the panel's window, not the main one.
    const auto clamp = [](double v, int lo, int hi) { return std::clamp(int(std::lround(v)), lo, hi); };
    const int left = start.x - main->x, top = start.y - main->y;
    const int x0 = clamp(handle[0].get<double>(), left, left + start.width - 1);
    const int x1 = clamp(handle[0].get<double>() + handle[2].get<double>(), left, left + start.width - 1);
    const int y0 = clamp(handle[1].get<double>(), top, top + start.height - 1);
    const int y1 = clamp(handle[1].get<double>() + handle[3].get<double>(), top, top + start.height - 1);
    const int hx = main->x + (x0 + x1) / 2, hy = main->y + (y0 + y1) / 2;
    ASSERT_GE(hx, start.x);
    ASSERT_LT(hx, start.x + start.width);
    ASSERT_GE(hy, start.y);
    ASSERT_LT(hy, start.y + start.height);
    paced(p, fmt::format("xdotool mousemove {0} {1}; xdotool mousedown 1; xdotool mousemove {2} {3}; "
                         "xdotool mousemove {4} {5}; xdotool mouseup 1",
                         hx, hy, hx + c.dx / 2, hy + c.dy / 2, hx + c.dx, hy + c.dy));
    const Geometry want{start.x + c.change[0], start.y + c.change[1], start.width + c.change[2],
                        start.height + c.change[3]};
    EXPECT_EQ(geometry_when(*panel, [&](const Geometry& g) { return g == want; }), want);
  }
}

/// The rectangle [x, y, width, height] of the named hit region of the last frame, or null.
Json region_of(const Json& docking, const Json& hit) {
  for (const Json& r : docking["hitRects"])
    if (r["hit"] == hit) return r["rect"];
  return nullptr;
}

/// The centre of a region on the desktop of a main window at `main`.
std::array<int, 2> centre_of(const Geometry& main, const Json& r) {
  return {main.x + int(std::lround(r[0].get<double>() + r[2].get<double>() / 2)),
          main.y + int(std::lround(r[1].get<double>() + r[3].get<double>() / 2))};
}

/// A person's drag on the desktop: pressed at `from`, moved to `to` in `steps` short steps that
/// each give the program a few frames, let go there.
void drag_on_desktop(Program& p, std::array<int, 2> from, std::array<int, 2> to, int steps = 8) {
  std::string script = fmt::format("xdotool mousemove {} {}; xdotool mousedown 1", from[0], from[1]);
  for (int i = 1; i <= steps; ++i)
    script += fmt::format("; xdotool mousemove {} {}", from[0] + (to[0] - from[0]) * i / steps,
                          from[1] + (to[1] - from[1]) * i / steps);
  script += "; xdotool mouseup 1";
  paced(p, script);
}

/// The panels of the first floating window's tab group, or null.
Json floating_tabs(Json layout) {
  if (!layout.is_object() || !layout["floating"].is_array() || layout["floating"].empty()) return nullptr;
  // The short form without a place of the window's own on the desktop.
  Json& window = layout["floating"][0];
  if (window.contains("panels")) return window["panels"];
  return window["root"].is_object() && window["root"].contains("Tabs") ? window["root"]["Tabs"]["panels"] : Json(nullptr);
}

bool placed_in_main_tree(const Json& node, std::string_view panel) {
  if (!node.is_object() && !node.is_array()) return false;
  if (node.is_string()) return false;
  for (const auto& [key, value] : node.items()) {
    if (key == "panels" && value.is_array())
      for (const Json& p : value)
        if (p == panel) return true;
    if ((value.is_object() || value.is_array()) && placed_in_main_tree(value, panel)) return true;
  }
  return false;
}

// Docking drags between the main window and a desktop panel window: a tab of the main window
// dropped on the panel window's strip joins its group there; the panel window taken by its title
// bar onto a dock of the main window docks there.
TEST(ProgramPanelWindows, DragsBetweenTheMainWindowAndAPanelWindowGroupAndDock) {
  Program p(R"({"language": ""})", desktop_windows());
  Floated f;
  ASSERT_NO_FATAL_FAILURE(float_into_window(p, f));
  const Json shown = docking_drawn(p);
  const Json properties = region_of(shown, Json{{"Tab", "properties"}});
  const Json layers = region_of(shown, Json{{"Tab", "layers"}});
  ASSERT_TRUE(properties.is_array() && layers.is_array()) << shown["hitRects"].dump();
  // The strip past the Layers tab lies in the panel's window, above the main one.
  const std::array<int, 2> on_strip{centre_of(f.main, layers)[0] + int(layers[2].get<double>()) / 2 + 30,
                                    centre_of(f.main, layers)[1]};
  ASSERT_GT(on_strip[0], f.start.x);
  ASSERT_LT(on_strip[0], f.start.x + f.start.width);
  drag_on_desktop(p, centre_of(f.main, properties), on_strip);
  const Json grouped = docking_when(p, [](const Json& d) { return floating_tabs(d["layout"]).size() == 2; });
  EXPECT_EQ(floating_tabs(grouped["layout"]), Json::array({"layers", "properties"})) << grouped["layout"].dump();
  EXPECT_FALSE(placed_in_main_tree(grouped["layout"]["root"], "properties")) << grouped["layout"].dump();
  // Still one window of its own, at its place.
  EXPECT_EQ(other_windows(p).size(), 1u);

  // Its title bar taken onto the Swatches tab of the main window's dock: both panels join that
  // group and the window goes.
  const Json now = docking_drawn(p);
  const Json title = region_of(now, Json{{"Title", "layers"}});
  const Json swatches = region_of(now, Json{{"Tab", "pages"}});
  ASSERT_TRUE(title.is_array() && swatches.is_array()) << now["hitRects"].dump();
  const std::array<int, 2> bar{f.main.x + int(std::lround(title[0].get<double>())) + 40, centre_of(f.main, title)[1]};
  drag_on_desktop(p, bar, centre_of(f.main, swatches), 10);
  const Json docked = docking_when(p, [](const Json& d) { return d["layout"]["floating"].empty(); });
  ASSERT_TRUE(docked["layout"]["floating"].empty()) << docked["layout"].dump();
  EXPECT_TRUE(placed_in_main_tree(docked["layout"]["root"], "layers")) << docked["layout"].dump();
  EXPECT_TRUE(placed_in_main_tree(docked["layout"]["root"], "properties")) << docked["layout"].dump();
  (void)testing::eventually([&] { return other_windows(p).empty(); });
  EXPECT_TRUE(other_windows(p).empty()) << "the panel window is gone";
}

/// The undo steps' labels of the document.
Json undo_steps(Program& p) { return p.command("document.history").value("undo", Json::array()); }

// An application drag that starts in a panel body: the Sea swatch dragged out of the Swatches
// panel's window and let go below the middle of the Gradient panel's ramp, in another window,
// gives the gradient a stop there, as it does with both panels embedded.
TEST(ProgramPanelWindows, ASwatchDraggedOutOfAPanelWindowIsDroppedInAnother) {
  Program p(R"({"language": ""})", desktop_windows());
  ASSERT_TRUE(app_ui::special_swatches_only(p, 1280, 800)) << "no window, connection or new document";
  ASSERT_TRUE(p.command("swatch.create", Json{{"name", "Sea"}, {"color", "#2050e0"}}).is_object());
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({100.0, 100.0, 300.0, 300.0})}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  p.command("selection.set", Json{{"ids", {made["id"]}}});
  ASSERT_TRUE(p.command("object.gradient", Json{{"stops", Json::array({Json{{"location", 0}, {"color", "#ffffff"}},
                                                                       Json{{"location", 100}, {"color", "#ffffff"}}})}})
                  .is_object());
  p.command("window.panel.float", Json{{"panel", "gradient"}, {"x", 200}, {"y", 200}, {"width", 320}, {"height", 240}});
  p.command("window.panel.float", Json{{"panel", "swatches"}, {"x", 700}, {"y", 120}, {"width", 300}, {"height", 520}});
  const std::optional<std::array<double, 4>> bar = app_ui::stable_field(p, "gradientBar", 1280, 800);
  const std::optional<std::array<double, 4>> list = app_ui::stable_field(p, "swatchList", 1280, 800);
  ASSERT_TRUE(bar && list) << p.result("ui.inspect")["panelFields"].dump();
  (void)testing::eventually([&] { return other_windows(p).size() >= 2; });
  ASSERT_EQ(other_windows(p).size(), 2u) << "both panels have windows of their own";
  const std::optional<Geometry> main = geometry(p.window);
  ASSERT_TRUE(main);

  // Sea's row: where the chip column shows its colour on the screen.
  screen_settled(p);
  const auto screen = testing::dump_screen();
  ASSERT_TRUE(screen) << screen.error();
  const int chip_x = main->x + int((*list)[0]) + 12;
  int fy = -1;
  for (int y = main->y + int((*list)[1]); fy < 0 && y < main->y + int((*list)[1] + (*list)[3]) &&
                                          y < int(screen->height);
       ++y) {
    const std::size_t at = (std::size_t(y) * screen->width + std::size_t(chip_x)) * 4;
    if (std::abs(screen->rgba[at] - 0x20) <= 3 && std::abs(screen->rgba[at + 1] - 0x50) <= 3 &&
        std::abs(screen->rgba[at + 2] - 0xe0) <= 3)
      fy = y + 4;
  }
  ASSERT_GE(fy, 0) << "Sea's chip shows in the Swatches panel's window";

  const std::size_t steps = undo_steps(p).size();
  const int tx = main->x + int((*bar)[0] + (*bar)[2] / 2), ty = main->y + int((*bar)[1] + (*bar)[3] + 4);
  drag_on_desktop(p, {chip_x + 48, fy}, {tx, ty}, 10);
  Json undo;
  (void)testing::eventually([&] { return (undo = undo_steps(p)).size() != steps; });
  ASSERT_EQ(undo.size(), steps + 1) << undo.dump();
  EXPECT_EQ(undo.back(), "Gradient") << undo.dump();
}

// A panel window holding the keyboard, none of its fields focused: what is typed there runs the
// program's shortcuts as if typed in the main window, but never types into the story being edited
// on the canvas.
TEST(ProgramPanelWindows, KeysTypedInAPanelWindowRunTheShortcutsButTypeNothingIntoTheCanvas) {
  Program p(R"({"language": ""})", desktop_windows());
  Floated f;
  ASSERT_NO_FATAL_FAILURE(float_into_window(p, f));
  const std::optional<std::uint64_t> story = app_ui::typed_story(p, {40.0, 40.0, 300.0, 200.0}, "Fox");
  ASSERT_TRUE(story) << "no caret in a story";
  const Json before = p.command("story.get", Json{{"story", *story}});
  ASSERT_TRUE(before.is_object()) << before.dump();
  // The main window itself types into the story.
  paced(p, fmt::format("xdotool windowfocus --sync {}; xdotool type --delay 60 q", p.window));
  const Json typed = p.command("story.get", Json{{"story", *story}});
  ASSERT_NE(typed, before) << "the main window's typing reached no story";

  paced(p, fmt::format("xdotool windowfocus --sync {}; xdotool type --delay 60 zz", f.panel));
  EXPECT_EQ(p.command("story.get", Json{{"story", *story}}), typed) << "the panel window's keys typed into the story";

  // Without text to edit, a tool's key pressed there picks the tool.
  ASSERT_TRUE(p.command("tool.select", Json{{"tool", "selection"}}).is_object());
  paced(p, fmt::format("xdotool windowfocus --sync {}; xdotool key --delay 60 p", f.panel));
  Json shown;
  (void)testing::eventually([&] { return (shown = p.result("ui.inspect"))["tool"] == "pen"; });
  EXPECT_EQ(shown["tool"], "pen");
}

/// The stroke weight of item `id` in "document.inspect", or null.
Json stroke_weight(Program& p, const Json& id) {
  const Json d = p.command("document.inspect");
  for (const Json& spread : d["spreads"])
    for (const Json& item : spread["items"])
      if (item["id"] == id) return item["stroke"]["weight"];
  return nullptr;
}

// A field of a panel window holding the keyboard gets what is typed in that window.
TEST(ProgramPanelWindows, KeysTypedInAPanelWindowGoIntoItsFocusedField) {
  Program p(R"({"language": ""})", desktop_windows());
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(1280, 800));
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({100.0, 100.0, 300.0, 300.0})}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  p.command("selection.set", Json{{"ids", {made["id"]}}});
  p.command("window.panel.float", Json{{"panel", "stroke"}, {"x", 400}, {"y", 200}, {"width", 300}, {"height", 300}});
  // The Properties panel in the dock has a weight field of the same name: the one inside the
  // floated window.
  std::optional<std::array<double, 4>> weight;
  (void)testing::eventually([&] {
    const Json inspected = p.result("ui.inspect");
    for (const Json& f : inspected["panelFields"])
      if (f["id"] == "sw" && f["rect"][0].get<double>() >= 400 && f["rect"][0].get<double>() < 700)
        weight = std::array<double, 4>{f["rect"][0], f["rect"][1], f["rect"][2], f["rect"][3]};
    return weight.has_value();
  });
  ASSERT_TRUE(weight) << p.result("ui.inspect")["panelFields"].dump();
  const std::optional<unsigned long> panel = panel_window(p);
  ASSERT_TRUE(panel) << "the floated panel has no window of its own";
  const std::optional<Geometry> main = geometry(p.window);
  ASSERT_TRUE(main);
  const Json was = stroke_weight(p, made["id"]);
  ASSERT_NE(was, Json(7.0));

  const int x = main->x + int((*weight)[0] + (*weight)[2] / 2), y = main->y + int((*weight)[1] + (*weight)[3] / 2);
  paced(p, fmt::format("xdotool mousemove {} {}; xdotool click 1", x, y));
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key ctrl+a; xdotool type --delay 60 7; "
                       "xdotool key Return",
                       *panel));
  Json now;
  (void)testing::eventually([&] { return (now = stroke_weight(p, made["id"])) != was; });
  EXPECT_EQ(now, Json(7.0));
}

// A tab let go over the bare desktop beside the main window floats there in a window of its own,
// its title bar under the pointer.
TEST(ProgramPanelWindows, ATabLetGoOnTheBareDesktopFloatsThereUnderThePointer) {
  Program p(R"({"language": ""})", desktop_windows());
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(1280, 800));
  const std::optional<Geometry> main = geometry(p.window);
  ASSERT_TRUE(main);
  ASSERT_LE(main->x + main->width, 1920 - 400) << "no room beside the main window";
  const Json shown = docking_drawn(p);
  const Json properties = region_of(shown, Json{{"Tab", "properties"}});
  ASSERT_TRUE(properties.is_array()) << shown["hitRects"].dump();
  const std::array<int, 2> to{main->x + main->width + 200, main->y + 300};
  drag_on_desktop(p, centre_of(*main, properties), to, 12);
  const Json floated = docking_when(p, [](const Json& d) { return !d["layout"]["floating"].empty(); });
  ASSERT_FALSE(floated["layout"]["floating"].empty()) << floated["layout"].dump();
  EXPECT_EQ(floating_tabs(floated["layout"]), Json::array({"properties"})) << floated["layout"]["floating"].dump();
  const std::optional<unsigned long> panel = panel_window(p);
  ASSERT_TRUE(panel) << "the floated panel has no window of its own";
  const std::optional<Geometry> g = geometry_when(*panel, [&](const Geometry& w) { return w.x < to[0] && w.x + w.width > to[0]; });
  ASSERT_TRUE(g);
  // The pointer lies inside the window, on its top band (the title bar).
  EXPECT_LT(g->x, to[0]);
  EXPECT_GT(g->x + g->width, to[0]);
  EXPECT_LE(g->y, to[1]);
  EXPECT_GT(g->y + 30, to[1]) << *g;
}

// A panel window holding the keyboard (as after a click in it under a window manager): its tab
// dragged onto a tab of the main window's dock docks there, unless Escape is typed on the way,
// which ends the drag.
TEST(ProgramPanelWindows, ATabDraggedFromAPanelWindowHoldingTheKeyboardDocksUnlessEscapeEndsIt) {
  Program p(R"({"language": ""})", desktop_windows());
  Floated f;
  ASSERT_NO_FATAL_FAILURE(float_into_window(p, f));
  const Json shown = docking_drawn(p);
  const Json layers = region_of(shown, Json{{"Tab", "layers"}});
  const Json pages = region_of(shown, Json{{"Tab", "pages"}});
  ASSERT_TRUE(layers.is_array() && pages.is_array()) << shown["hitRects"].dump();
  const std::array<int, 2> from = centre_of(f.main, layers), to = centre_of(f.main, pages);
  const auto drag = [&](bool escape) {
    std::string script =
        fmt::format("xdotool windowfocus --sync {}; xdotool mousemove {} {}; xdotool mousedown 1", f.panel,
                    from[0], from[1]);
    for (int i = 1; i <= 10; ++i) {
      script += fmt::format("; xdotool mousemove {} {}", from[0] + (to[0] - from[0]) * i / 10,
                            from[1] + (to[1] - from[1]) * i / 10);
      if (escape && i == 5) script += "; xdotool key Escape";
    }
    paced(p, script + "; xdotool mouseup 1");
  };
  drag(true);
  const Json kept = docking_when(p, [](const Json&) { return true; });
  EXPECT_EQ(floating_tabs(kept["layout"]), Json::array({"layers"})) << kept["layout"].dump();

  drag(false);
  const Json docked = docking_when(p, [](const Json& d) { return d["layout"]["floating"].empty(); });
  EXPECT_TRUE(docked["layout"]["floating"].empty()) << docked["layout"].dump();
  EXPECT_TRUE(placed_in_main_tree(docked["layout"]["root"], "layers")) << docked["layout"].dump();
}

}  // namespace
}  // namespace vt::shell
