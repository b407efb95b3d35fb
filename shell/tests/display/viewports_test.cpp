// Desktop panel windows on a real X server (Xvfb, no window manager): what the server records of a
// panel window (its title, its states above the others and off the task bar, its geometry and size
// hints), the keyboard focus left with the main window, and a window move that follows the server's
// pointer from the press to the release.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "shell/platform/sdl_window.h"
#include "shell/platform/viewports.h"
#include "shell/platform/window_system_x11.h"
#include "ui/docking/render/native.h"
#include "ui/null_toolkit.h"

// Xlib's macros (Status, None) after every header of ours.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace vt::shell::platform {
namespace {

using namespace std::chrono_literals;
namespace native = ui::docking::render::native;

std::string output_of(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe.get())) out += buf;
  return out;
}

int run(const std::string& command) { return std::system(command.c_str()); }

unsigned long x_window(SDL_Window* w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

/// The absolute geometry xwininfo reports: x, y, width, height.
std::array<int, 4> geometry(unsigned long window) {
  const std::string out = output_of("xwininfo -id " + std::to_string(window));
  std::array<int, 4> g{-1, -1, -1, -1};
  const char* keys[] = {"Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"};
  for (int i = 0; i < 4; ++i) {
    const std::size_t at = out.find(keys[i]);
    if (at != std::string::npos) g[i] = std::stoi(out.substr(at + std::string(keys[i]).size()));
  }
  return g;
}

struct Windows {
  std::unique_ptr<SdlWindow> main;
  std::unique_ptr<ViewportWindows> panels;
};

Windows open_windows() {
  WindowOptions options;
  options.title = "main window";
  options.size = {640, 400};
  options.min_size = {100, 100};
  options.position = ui::Vec2{0, 0};
  auto w = SdlWindow::open(options);
  EXPECT_TRUE(w) << (w ? "" : w.error());
  if (!w) return {};
  Windows out{std::move(*w), nullptr};
  out.panels = std::make_unique<ViewportWindows>(out.main->handle());
  out.main->set_foreign([p = out.panels.get()](const SDL_Event& e) { return p->offer(e); });
  for (int i = 0; i < 100 && !out.main->record().exposed; ++i) (void)out.main->gather(10ms);
  out.main->window_command(ui::window_command::Focus{});
  for (int i = 0; i < 10; ++i) (void)out.main->gather(10ms);
  return out;
}

ViewportAttributes swatches() {
  return {.title = "Swatches", .position = {700, 120}, .size = {300, 200}, .min_size = {160, 100},
          .max_size = std::nullopt, .resizable = true, .on_top = true};
}

void settle(Windows& w) {
  for (int i = 0; i < 10; ++i) (void)w.main->gather(10ms);
}

TEST(PanelWindows, TheServerSeesABorderlessUtilityWindowAboveTheRestAndTheFocusStays) {
  Windows w = open_windows();
  ASSERT_TRUE(w.main);
  const unsigned long main_x = x_window(w.main->handle());
  ASSERT_TRUE(w.panels->show("dock-native-1", swatches()));
  settle(w);
  const unsigned long panel_x = x_window(w.panels->window("dock-native-1"));
  ASSERT_NE(panel_x, 0u);

  const std::string props = output_of("xprop -id " + std::to_string(panel_x));
  EXPECT_NE(props.find("WM_NAME(UTF8_STRING) = \"Swatches\""), std::string::npos) << props;
  EXPECT_NE(props.find("_NET_WM_STATE_ABOVE"), std::string::npos) << props;
  EXPECT_NE(props.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << props;
  EXPECT_NE(props.find("_NET_WM_WINDOW_TYPE_UTILITY"), std::string::npos) << props;
  EXPECT_EQ(geometry(panel_x), (std::array<int, 4>{700, 120, 300, 200}));

  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  XCloseDisplay(d);
  EXPECT_EQ(focus, main_x) << "the panel window took the keyboard";

  // A frame that no longer shows it closes it.
  w.panels->end_frame();
  ASSERT_TRUE(w.panels->show("dock-native-1", swatches()));
  w.panels->end_frame();
  w.panels->end_frame();
  EXPECT_EQ(w.panels->size(), 0u);
}

TEST(PanelWindows, CollapsingAndOpeningSendTheLimitsInAnOrderSdlTakes) {
  Windows w = open_windows();
  ASSERT_TRUE(w.main);
  ViewportAttributes a = swatches();
  ASSERT_TRUE(w.panels->show("p", a));
  settle(w);
  ViewportAttributes collapsed = a;
  collapsed.min_size = {160, 42};
  collapsed.max_size = ui::Vec2{1'000'000, 42};
  collapsed.size = {300, 42};
  ASSERT_TRUE(w.panels->show("p", collapsed));
  settle(w);
  const unsigned long x = x_window(w.panels->window("p"));
  EXPECT_EQ(geometry(x)[3], 42);
  std::string hints = output_of("xprop -id " + std::to_string(x) + " WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("program specified minimum size: 160 by 42"), std::string::npos) << hints;
  EXPECT_NE(hints.find("program specified maximum size: 16384 by 42"), std::string::npos) << hints;

  ASSERT_TRUE(w.panels->show("p", a));
  settle(w);
  EXPECT_EQ(geometry(x)[3], 200);
  hints = output_of("xprop -id " + std::to_string(x) + " WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("program specified minimum size: 160 by 100"), std::string::npos) << hints;
  EXPECT_NE(hints.find("program specified maximum size: 16384 by 16384"), std::string::npos) << hints;
}

/// The Part's own answer without AppKit: the button is never held.
class NeverHeld final : public native::WindowSystem {
 public:
  native::Held primary_held() override { return native::Held::released; }
};

/// Drags the panel's bar from (710, 125) by (150, 90) with xdotool, following the move as the
/// surface does each frame; gives the window's place after the pointer moved on past the release.
std::array<int, 4> drag_bar(Windows& w, native::WindowSystem& system, ui::Context* ctx) {
  EXPECT_TRUE(w.panels->show("p", swatches()));
  settle(w);
  const unsigned long x = x_window(w.panels->window("p"));
  std::optional<native::WindowDrag> drag;
  bool down = false;
  const auto frame = [&] {
    ui::RawInput main = w.main->gather(5ms);
    w.panels->route_main(main);
    bool released = false;
    std::optional<ui::Vec2> pointer;
    for (const ui::InputEvent& e : w.panels->take_input("p").events) {
      if (const auto* b = std::get_if<ui::event::PointerButton>(&e); b && b->button == 0) {
        pointer = b->pos;
        if (b->pressed && !drag) {
          const std::optional<ui::Rect> r = w.panels->inner_rect("p");
          drag = native::WindowDrag{.window = 1, .grab = b->pos, .origin = r->min, .from_tab = false, .moved = false};
        }
        down = b->pressed;
        released = released || !b->pressed;
      } else if (const auto* m = std::get_if<ui::event::PointerMoved>(&e)) {
        pointer = m->pos;
      }
    }
    if (!drag) return;
    const std::optional<ui::Rect> r = w.panels->inner_rect("p");
    const std::optional<ui::Vec2> cursor = ctx ? system.cursor(*ctx) : std::nullopt;
    const ui::Vec2 to = native::follow(*drag, cursor, r->min, pointer.value_or(drag->grab), 6.0f);
    if (drag->moved) w.panels->move("p", to);
    if (native::move_released(system.primary_held(), released, down)) drag.reset();
  };
  EXPECT_EQ(run("xdotool mousemove --sync 710 125 mousedown 1"), 0);
  for (int i = 0; i < 5; ++i) frame();
  for (int step = 1; step <= 6; ++step) {
    EXPECT_EQ(run("xdotool mousemove --sync " + std::to_string(710 + 25 * step) + " " + std::to_string(125 + 15 * step)),
              0);
    for (int i = 0; i < 5; ++i) frame();
  }
  EXPECT_EQ(run("xdotool mouseup 1"), 0);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_FALSE(drag) << "the move outlived its release";
  EXPECT_EQ(run("xdotool mousemove --sync 1200 700"), 0);
  for (int i = 0; i < 5; ++i) frame();
  return geometry(x);
}

TEST(PanelWindows, AMoveFollowsTheServersPointerAndEndsOnlyAtTheRelease) {
  Windows w = open_windows();
  ASSERT_TRUE(w.main);
  std::unique_ptr<X11WindowSystem> system = X11WindowSystem::for_window(w.main->handle());
  ASSERT_TRUE(system);
  ui::NullToolkit null;
  EXPECT_EQ(drag_bar(w, *system, &null), (std::array<int, 4>{850, 210, 300, 200}));
}

TEST(PanelWindows, WithTheButtonNeverHeldAMoveEndsInItsFirstFrame) {
  Windows w = open_windows();
  ASSERT_TRUE(w.main);
  NeverHeld never;
  EXPECT_EQ(drag_bar(w, never, nullptr), (std::array<int, 4>{700, 120, 300, 200}));
}

}  // namespace
}  // namespace vt::shell::platform
