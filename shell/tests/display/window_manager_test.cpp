// The program's desktop panel windows (VELLUMTROVE_EMBED_VIEWPORTS=0) where a window manager
// manages them (a tab taken out of one with the first press on it docks in the main window), and
// files carried onto its windows by a drag source of the X protocol: a file opens when it is let
// go, never while it is carried over a window, and once.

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
#include <vector>

#include "app-ui/tests/display/program_kit.h"
#include "shell/tests/display/window_geometry.h"
#include "shell/tests/display/xdnd_source.h"

#include <X11/Xlib.h>

namespace vt::shell {
namespace {

using app_ui::docking_drawn;
using app_ui::docking_when;
using app_ui::Json;
using app_ui::Program;
using app_ui::run_text;
using namespace std::chrono_literals;

using testing::Geometry;
using testing::geometry;

using testing::eventually;

/// The program's one mapped window other than its main one, once there is exactly one.
std::optional<unsigned long> panel_window(const Program& p) {
  std::optional<unsigned long> found;
  (void)eventually([&] {
    std::istringstream in(run_text(fmt::format("xdotool search --onlyvisible --pid {} 2>/dev/null", p.process.pid())));
    std::vector<unsigned long> others;
    for (unsigned long w = 0; in >> w;)
      if (w != p.window) others.push_back(w);
    found = others.size() == 1 ? std::optional(others.front()) : std::nullopt;
    return found.has_value();
  });
  return found;
}

testing::Process::Env desktop_windows() { return {{"VELLUMTROVE_EMBED_VIEWPORTS", "0"}}; }

constexpr std::array<int, 4> k_float{400, 200, 300, 240};

/// The Layers panel of `p` (sized 1280 × 800) floated into a window of its own: that window and
/// the layout's rectangle of it ([x, y, width, height]).
void float_layers(Program& p, unsigned long& panel, Json& rect) {
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(1280, 800));
  (void)docking_drawn(p);
  p.command("window.panel.float", Json{{"panel", "layers"},
                                       {"x", k_float[0]},
                                       {"y", k_float[1]},
                                       {"width", k_float[2]},
                                       {"height", k_float[3]}});
  const Json shown = docking_when(p, [](const Json& s) { return !s["layout"]["floating"].empty(); });
  ASSERT_FALSE(shown["layout"]["floating"].empty()) << "the panel did not float";
  rect = shown["layout"]["floating"][0]["rect"];
  const std::optional<unsigned long> found = panel_window(p);
  ASSERT_TRUE(found) << "the floated panel has no window of its own";
  panel = *found;
}

/// `xprop`'s list of window ids in `property` of `window` (or of the root when 0), in order.
std::vector<unsigned long> window_list(unsigned long window, std::string_view property) {
  const std::string text =
      run_text(window == 0 ? fmt::format("xprop -root {}", property) : fmt::format("xprop -id {} {}", window, property));
  std::vector<unsigned long> out;
  for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2))
    out.push_back(std::strtoul(text.c_str() + at, nullptr, 16));
  return out;
}

std::vector<long> cardinals(unsigned long window, std::string_view property) {
  const std::string text = run_text(fmt::format("xprop -id {} {}", window, property));
  std::vector<long> out;
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) return out;
  std::istringstream in(text.substr(eq + 1));
  for (std::string item; std::getline(in, item, ',');) out.push_back(std::atol(item.c_str()));
  return out;
}

// [SECTION] Under a window manager

/// An openbox of its own on the test's display, running once it has taken the root window.
class UnderWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = run_text("command -v openbox 2>/dev/null");
    if (path.empty())
      GTEST_SKIP() << "openbox is not installed: the window-manager tier needs it (scripts/install-deps)";
    testing::Process::Env env = testing::desktop_env(tmp_.path(), 0);
    env["XDG_CONFIG_HOME"] = (tmp_.path() / "config").string();
    wm_.emplace(path.substr(0, path.find('\n')), std::vector<std::string>{"--sm-disable"}, env,
                tmp_.path() / "wm-out", tmp_.path() / "wm-err");
    ASSERT_TRUE(eventually([] { return !window_list(0, "_NET_SUPPORTING_WM_CHECK").empty(); }))
        << "openbox did not take the root window: " << wm_->err();
  }

  testing::TempDir tmp_;
  std::optional<testing::Process> wm_;
};

/// The manager keeps `window` above the others.
bool kept_above(unsigned long window) {
  return run_text(fmt::format("xprop -id {} _NET_WM_STATE", window)).find("_NET_WM_STATE_ABOVE") != std::string::npos;
}

/// Whether `above` comes after `below` in the manager's stacking list (bottom to top).
bool stacked_above(unsigned long above, unsigned long below) {
  const std::vector<unsigned long> order = window_list(0, "_NET_CLIENT_LIST_STACKING");
  const auto a = std::find(order.begin(), order.end(), above), b = std::find(order.begin(), order.end(), below);
  return a != order.end() && b != order.end() && a > b;
}

TEST_F(UnderWindowManager, APanelWindowStaysAboveTheMainWindowWhenThatIsRaisedOrClicked) {
  Program p(R"({"language": ""})", desktop_windows());
  unsigned long panel = 0;
  Json rect;
  ASSERT_NO_FATAL_FAILURE(float_layers(p, panel, rect));
  EXPECT_TRUE(eventually([&] { return stacked_above(panel, p.window); })) << "the panel window came up under";
  EXPECT_TRUE(kept_above(panel)) << "the manager does not keep it above";

  // Raised through the manager, then clicked on its canvas beside the panel.
  (void)run_text(fmt::format("xdotool windowactivate --sync {}", p.window));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(stacked_above(panel, p.window)) << "raising the main window covered the panel window";
  const std::optional<Geometry> main = geometry(p.window);
  ASSERT_TRUE(main);
  (void)run_text(fmt::format("xdotool mousemove {} {} click 1", main->x + 200, main->y + 600));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(stacked_above(panel, p.window)) << "a click on the main window covered the panel window";
}

TEST_F(UnderWindowManager, APanelWindowSitsAtItsLayoutRectangleBesideADecoratedMainWindow) {
  Program p(R"({"language": ""})", desktop_windows());
  unsigned long panel = 0;
  Json rect;
  ASSERT_NO_FATAL_FAILURE(float_layers(p, panel, rect));
  // The main window is framed by the manager; the panel window, borderless, is not.
  const std::vector<long> main_frame = cardinals(p.window, "_NET_FRAME_EXTENTS");
  ASSERT_EQ(main_frame.size(), 4u) << "the manager reports no frame for the main window";
  EXPECT_GT(main_frame[2], 0) << "the main window has no title bar";
  const std::vector<long> panel_frame = cardinals(panel, "_NET_FRAME_EXTENTS");
  EXPECT_TRUE(panel_frame.empty() || std::all_of(panel_frame.begin(), panel_frame.end(), [](long v) { return v == 0; }));

  // The layout's rectangle is counted from the main window's inside, not from its frame; the
  // desktop rectangle the layout stores is where the panel window really is.
  const std::optional<Geometry> main = geometry(p.window);
  ASSERT_TRUE(main);
  const Geometry want{main->x + int(std::lround(rect[0].get<double>())), main->y + int(std::lround(rect[1].get<double>())),
                      int(std::lround(rect[2].get<double>())), int(std::lround(rect[3].get<double>()))};
  std::optional<Geometry> seen;
  EXPECT_TRUE(eventually([&] { return (seen = geometry(panel)) && *seen == want; }))
      << "at " << (seen ? *seen : Geometry{}) << ", laid out at " << want;
  const Json stored = docking_when(p, [&](const Json& s) {
    const Json& f = s["layout"]["floating"];
    return !f.empty() && f[0]["native"].is_array();
  });
  ASSERT_FALSE(stored["layout"]["floating"].empty());
  const Json& native = stored["layout"]["floating"][0]["native"];
  ASSERT_TRUE(native.is_array()) << stored["layout"]["floating"][0].dump();
  EXPECT_EQ((Geometry{int(std::lround(native[0].get<double>())), int(std::lround(native[1].get<double>())),
                      int(std::lround(native[2].get<double>())), int(std::lround(native[3].get<double>()))}),
            want);

  // Moved by the manager (as a person would move it with the window menu), the layout follows.
  (void)run_text(fmt::format("xdotool windowmove --sync {} {} {}", panel, want.x + 60, want.y + 40));
  const Json moved = docking_when(p, [&](const Json& s) {
    const Json& f = s["layout"]["floating"];
    return !f.empty() && f[0]["native"].is_array() && std::lround(f[0]["native"][0].get<double>()) == want.x + 60;
  });
  ASSERT_FALSE(moved["layout"]["floating"].empty());
  EXPECT_EQ(std::lround(moved["layout"]["floating"][0]["native"][0].get<double>()), want.x + 60)
      << moved["layout"]["floating"][0].dump();
  EXPECT_EQ(std::lround(moved["layout"]["floating"][0]["native"][1].get<double>()), want.y + 40);
}

/// The rectangle the docking reports for `hit` ([x, y, width, height] in the main window), or null.
Json hit_rect(const Json& docking, const Json& hit) {
  for (const Json& r : docking["hitRects"])
    if (r["hit"] == hit) return r["rect"];
  return nullptr;
}

TEST_F(UnderWindowManager, ATabDraggedOutOfAPanelWindowOntoTheMainWindowsStripDocksThere) {
  Program p(R"({"language": ""})", desktop_windows());
  unsigned long panel = 0;
  Json rect;
  ASSERT_NO_FATAL_FAILURE(float_layers(p, panel, rect));
  const Json shown = docking_when(p, [](const Json& d) {
    return hit_rect(d, Json{{"Tab", "layers"}}).is_array() && hit_rect(d, Json{{"Tab", "properties"}}).is_array();
  });
  const Json tab = hit_rect(shown, Json{{"Tab", "layers"}}), strip = hit_rect(shown, Json{{"Tab", "properties"}});
  ASSERT_TRUE(tab.is_array() && strip.is_array()) << shown["hitRects"].dump();
  const std::optional<Geometry> main = geometry(p.window);
  ASSERT_TRUE(main);
  const auto screen = [&](const Json& r, double fx, double fy) {
    return std::pair{main->x + int(std::lround(r[0].get<double>() + r[2].get<double>() * fx)),
                     main->y + int(std::lround(r[1].get<double>() + r[3].get<double>() * fy))};
  };
  const auto [fx, fy] = screen(tab, 0.5, 0.5);
  const auto [tx, ty] = screen(strip, 1.0, 0.5);
  app_ui::paced(p, fmt::format("xdotool mousemove {} {}; sleep 0.3; xdotool mousedown 1; sleep 0.2; xdotool mousemove {} {}; "
                               "sleep 0.2; xdotool mousemove {} {}; sleep 0.2; xdotool mousemove {} {}; sleep 0.5; "
                               "xdotool mouseup 1; sleep 0.5",
                               fx, fy, fx + 20, fy + 10, (fx + tx) / 2, (fy + ty) / 2, tx + 20, ty));
  const Json docked = docking_when(p, [](const Json& d) { return d["layout"]["floating"].empty(); });
  EXPECT_TRUE(docked["layout"]["floating"].empty()) << docked["layout"].dump();
  EXPECT_NE(docked["layout"]["root"].dump().find("\"layers\""), std::string::npos) << "docked in the main window";
  EXPECT_TRUE(eventually([&] {
    return run_text(fmt::format("xdotool search --onlyvisible --pid {} 2>/dev/null", p.process.pid())).find(
               std::to_string(panel)) == std::string::npos;
  })) << "the panel's desktop window stayed open";
}

/// Another application's window on the test's display, mapped and managed while this lives.
class OtherApplication {
 public:
  OtherApplication() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 50, 50, 400, 300, 0, 0, 0xffffff);
    XStoreName(display_, window_, "another application");
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  ~OtherApplication() {
    if (display_) XCloseDisplay(display_);
  }
  OtherApplication(const OtherApplication&) = delete;
  OtherApplication& operator=(const OtherApplication&) = delete;
  [[nodiscard]] unsigned long window() const { return window_; }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

unsigned long focused_window() { return std::strtoul(run_text("xdotool getwindowfocus").c_str(), nullptr, 10); }

TEST_F(UnderWindowManager, PanelWindowsAreKeptAboveOnlyWhileTheProgramIsActive) {
  Program p(R"({"language": ""})", desktop_windows());
  unsigned long panel = 0;
  Json rect;
  ASSERT_NO_FATAL_FAILURE(float_layers(p, panel, rect));
  OtherApplication other;
  ASSERT_NE(other.window(), 0u);
  (void)run_text(fmt::format("xdotool windowactivate --sync {}", p.window));
  ASSERT_TRUE(eventually([&] { return kept_above(panel); }));

  // The focus passing to the panel window is still the program's.
  const std::optional<Geometry> at = geometry(panel);
  ASSERT_TRUE(at);
  (void)run_text(fmt::format("xdotool mousemove {} {} click 1", at->x + at->width / 2, at->y + at->height / 2));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(kept_above(panel)) << "clicking into the panel window let it drop";

  // Another application taking the focus leaves the panel window an ordinary one.
  (void)run_text(fmt::format("xdotool windowactivate --sync {}", other.window()));
  EXPECT_TRUE(eventually([&] { return !kept_above(panel); })) << "still above another application's window";

  // Back in the program, then minimised: the panel window is kept above exactly while the manager
  // leaves the focus with one of the program's windows.
  (void)run_text(fmt::format("xdotool windowactivate --sync {}", p.window));
  EXPECT_TRUE(eventually([&] { return kept_above(panel); })) << "not above again with the program active";
  (void)run_text(fmt::format("xdotool windowminimize --sync {}", p.window));
  std::this_thread::sleep_for(1s);
  const unsigned long focus = focused_window();
  const bool ours = focus == panel || focus == p.window;
  EXPECT_TRUE(eventually([&] { return kept_above(panel) == ours; }))
      << "the focus went to " << focus << " (the panel window is " << panel << ")";

  // Restored, it is above the main window and the others again.
  (void)run_text(fmt::format("xdotool windowactivate --sync {}", p.window));
  EXPECT_TRUE(eventually([&] { return kept_above(panel); })) << "not above again after the restore";
  EXPECT_TRUE(eventually([&] { return stacked_above(panel, p.window) && stacked_above(panel, other.window()); }));
}

// [SECTION] Files dropped

/// `p`'s open documents' titles.
std::vector<std::string> documents(Program& p) {
  const Json s = p.result("ui.inspect");
  std::vector<std::string> out;
  if (s.is_object() && s["documents"].is_array())
    for (const Json& d : s["documents"]) out.push_back(d.value("title", std::string()));
  return out;
}

/// A document saved at `path` and closed again.
void save_document(Program& p, const std::string& path) {
  p.command("file.new", Json{{"preset", "A4"}});
  p.command("file.saveAs", Json{{"path", path}});
  p.command("file.close");
}

TEST(ProgramFileDrop, AFileOpensWhenLetGoOnAPanelWindowOrTheMainWindowNotWhileCarriedOver) {
  Program p(R"({"language": ""})", desktop_windows());
  unsigned long panel = 0;
  Json rect;
  ASSERT_NO_FATAL_FAILURE(float_layers(p, panel, rect));
  const std::optional<Geometry> main = geometry(p.window);
  ASSERT_TRUE(main);
  const std::optional<Geometry> over_panel = geometry(panel);
  ASSERT_TRUE(over_panel);
  p.command("file.close");
  ASSERT_TRUE(eventually([&] { return documents(p).empty(); })) << "the sample stayed open";

  struct Case {
    const char* where;
    unsigned long window;
    Geometry area;
    const char* name;
  };
  const Case cases[] = {{"the panel window", panel, *over_panel, "onto-panel.vellumtrove"},
                        {"the main window", p.window, Geometry{main->x + 100, main->y + 300, 300, 300},
                         "onto-main.vellumtrove"}};
  std::vector<std::string> opened;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const std::string path = (p.tmp.path() / c.name).string();
    save_document(p, path);
    ASSERT_TRUE(eventually([&] { return documents(p) == opened; }));

    testing::XdndSource source({path});
    ASSERT_TRUE(source.connected());
    std::vector<std::pair<int, int>> points;
    for (int i = 1; i <= 6; ++i)
      points.emplace_back(c.area.x + c.area.width * i / 8, c.area.y + c.area.height * i / 8);
    EXPECT_TRUE(source.hover(c.window, points)) << "the window did not accept the files";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(documents(p), opened) << "a file carried over the window opened before it was let go";

    EXPECT_TRUE(source.drop()) << "the window never finished the drop";
    opened.push_back(c.name);
    ASSERT_TRUE(eventually([&] { return documents(p) == opened; })) << "the dropped file did not open";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(documents(p), opened) << "the dropped file opened more than once";
    EXPECT_EQ(source.requests(), 1);
  }
}

}  // namespace
}  // namespace vt::shell
