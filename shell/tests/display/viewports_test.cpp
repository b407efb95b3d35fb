// Desktop panel windows on a real X server (Xvfb, no window manager): what the server records of a
// panel window (its title, its states above the others and off the task bar, its geometry and size
// hints), the keyboard focus left with the main window, and a window move that follows the server's
// pointer from the press to the release.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <imgui.h>

#include <fstream>

#include "gl_window.h"
#include "images/png_write.h"
#include "shell/platform/sdl_window.h"
#include "xwd.h"
#include "shell/platform/viewports.h"
#include "shell/platform/window_system_x11.h"
#include "ui/docking/render/native.h"
#include "ui/null_toolkit.h"
#include "ui/viewport_imgui.h"

// Xlib's macros (Status, None) after every header of ours.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace vt::shell::platform {
namespace {

using namespace std::chrono_literals;
namespace native = ui::docking::render::native;

// The shell runs the command and its standard output is read to the end, so lines longer than the
// buffer arrive in pieces and are joined again. If the pipe cannot be opened the result is empty,
// which the callers see as text they cannot find. The deleter, `pclose`, waits for the command to
// finish.
std::string output_of(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe.get())) out += buf;
  return out;
}

// The raw status of `std::system`, so 0 means that the shell ran the command and it succeeded.
int run(const std::string& command) { return std::system(command.c_str()); }

// The X id behind an SDL window, or 0 when SDL gives no window information or runs on another
// video driver.
unsigned long x_window(SDL_Window* w) {
  SDL_SysWMinfo info;
  // SDL reads the version from the struct itself, so it has to be filled in before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

/// The absolute geometry xwininfo reports: x, y, width, height.
std::array<int, 4> geometry(unsigned long window) {
  const std::string out = output_of("xwininfo -id " + std::to_string(window));
  // A key missing from the output leaves its -1 in place, so a window the server does not know
  // never equals an expected rectangle.
  std::array<int, 4> g{-1, -1, -1, -1};
  const char* keys[] = {"Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"};
  for (int i = 0; i < 4; ++i) {
    const std::size_t at = out.find(keys[i]);
    if (at != std::string::npos) g[i] = std::stoi(out.substr(at + std::string(keys[i]).size()));
  }
  return g;
}

// Members are destroyed in reverse order, so the panels go before the main window whose handle
// they were built with.
struct Windows {
  std::unique_ptr<SdlWindow> main;
  std::unique_ptr<ViewportWindows> panels;
};

// Returns an empty `Windows` when the main window does not open. The `ASSERT` macros need a
// function returning void, so the failure is only recorded here and each test has to check `main`
// before going on.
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
  // The callback holds a plain pointer to the panels. It stays good when `Windows` is returned,
  // because moving a `unique_ptr` leaves the object at its address.
  out.main->set_foreign([p = out.panels.get()](const SDL_Event& e) { return p->offer(e); });
  // One deadline serves both waits below. Running out of time reports nothing here; the test goes
  // on and its own checks decide.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!out.main->record().exposed && std::chrono::steady_clock::now() < until) (void)out.main->gather(10ms);
  // Without a window manager nobody hands out the keyboard focus, so it is asked for. That comes
  // after the exposure because an X server gives the focus only to a viewable window.
  out.main->window_command(ui::window_command::Focus{});
  while (!out.main->record().focused && std::chrono::steady_clock::now() < until) (void)out.main->gather(10ms);
  return out;
}

// The panel most tests start from. At x = 700 it lies wholly to the right of the main window,
// which ends at 640, and its rectangle is repeated as numbers in the tests' expectations.
ViewportAttributes swatches() {
  return {.title = "Swatches", .position = {700, 120}, .size = {300, 200}, .min_size = {160, 100},
          .max_size = std::nullopt, .resizable = true, .on_top = true};
}

// Gives both sides ten rounds of event handling before the server is asked anything. The input
// gathered meanwhile is dropped, so nothing a test wants to see may happen during it.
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

  // A connection of the test's own asks the server directly, independent of what SDL believes
  // about the focus.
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
  // Nothing was shown since the previous `end_frame`, so this is the frame without the panel.
  w.panels->end_frame();
  EXPECT_EQ(w.panels->size(), 0u);
}

/// The server's stacking of the root's children, bottom first.
std::vector<unsigned long> server_stacking() {
  std::vector<unsigned long> out;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return out;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  // `XQueryTree` lists the children bottom first and allocates the array, which the caller must
  // free. On failure the result stays empty.
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) out.assign(children, children + count);
  if (children) XFree(children);
  XCloseDisplay(d);
  return out;
}

/// Whether `below` lies under `above` in the server's stacking.
bool under(unsigned long below, unsigned long above) {
  const std::vector<unsigned long> s = server_stacking();
  // With no window manager the windows are direct children of the root, so their own ids appear in
  // the list. Both must be found: a missing window makes the answer false in either direction.
  const auto b = std::find(s.begin(), s.end(), below), a = std::find(s.begin(), s.end(), above);
  return b != s.end() && a != s.end() && b < a;
}

// Two overlapping windows are stacked as asked, above the main window; asked for the same order
// again they are not raised, and they are raised again when the order changes or when something
// raised the main window over them.
TEST(PanelWindows, StackAsAskedAndRaiseOnlyWhenTheOrderChangesOrTheMainWindowCameUp) {
  Windows w = open_windows();
  ASSERT_TRUE(w.main);
  ViewportAttributes a = swatches(), b = swatches();
  a.title = "A";
  // A covers 100 to 400 across and 100 to 300 down, B 200 to 500 and 150 to 350. They overlap each
  // other, and both lie inside the 640 by 400 main window.
  a.position = {100, 100};
  b.title = "B";
  b.position = {200, 150};
  ASSERT_TRUE(w.panels->show("a", a));
  ASSERT_TRUE(w.panels->show("b", b));
  settle(w);
  const unsigned long main_x = x_window(w.main->handle());
  const unsigned long ax = x_window(w.panels->window("a")), bx = x_window(w.panels->window("b"));

  // The order is given bottom first, so "a" ends on top.
  w.panels->stack({"b", "a"});
  // Later checks count from here, so the number of restacks needed to reach the first order does
  // not matter.
  const std::size_t first = w.panels->restacks();
  EXPECT_TRUE(under(main_x, bx));
  EXPECT_TRUE(under(bx, ax)) << "a should be on top";
  for (int frame = 0; frame < 3; ++frame) w.panels->stack({"b", "a"});
  EXPECT_EQ(w.panels->restacks(), first) << "raised in frames where nothing changed";

  w.panels->stack({"a", "b"});
  EXPECT_EQ(w.panels->restacks(), first + 1);
  EXPECT_TRUE(under(ax, bx)) << "b should be on top";
  EXPECT_TRUE(under(main_x, ax));

  // The main window raised over them (its focus command does so): the next frame puts them back.
  w.main->window_command(ui::window_command::Focus{});
  settle(w);
  // Checks the premise: unless the main window really came up, the next call would have nothing to
  // repair.
  ASSERT_TRUE(under(bx, main_x)) << "the main window was not raised";
  w.panels->stack({"a", "b"});
  EXPECT_EQ(w.panels->restacks(), first + 2);
  EXPECT_TRUE(under(main_x, ax));
  EXPECT_TRUE(under(ax, bx));
  w.panels->stack({"a", "b"});
  EXPECT_EQ(w.panels->restacks(), first + 2);
}

// SDL refuses a minimum above the maximum in force, and a maximum below the minimum in force.
// Collapsing from a minimum height of 100 to a maximum of 42 therefore needs the minimum lowered
// first, while opening again needs the maximum raised first.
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
  // The asked width of 1,000,000 reaches the server as 16384.
  EXPECT_NE(hints.find("program specified maximum size: 16384 by 42"), std::string::npos) << hints;

  ASSERT_TRUE(w.panels->show("p", a));
  settle(w);
  EXPECT_EQ(geometry(x)[3], 200);
  hints = output_of("xprop -id " + std::to_string(x) + " WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("program specified minimum size: 160 by 100"), std::string::npos) << hints;
  // No maximum was asked for, yet the hint must be written again with the large limit, or the
  // collapsed height of 42 would still hold.
  EXPECT_NE(hints.find("program specified maximum size: 16384 by 16384"), std::string::npos) << hints;
}

/// The documented answer without a native toolkit: the button is never held.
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
  // `down` lives across frames and keeps the last known state of the button, whereas `released`
  // below starts anew in each frame.
  bool down = false;
  const auto frame = [&] {
    ui::RawInput main = w.main->gather(5ms);
    w.panels->route_main(main);
    bool released = false;
    std::optional<ui::Vec2> pointer;
    for (const ui::InputEvent& e : w.panels->take_input("p").events) {
      if (const auto* b = std::get_if<ui::event::PointerButton>(&e); b && b->button == 0) {
        pointer = b->pos;
        // Only the first press sets the grab point and origin; a further press during the move
        // leaves them alone.
        if (b->pressed && !drag) {
          const std::optional<ui::Rect> r = w.panels->inner_rect("p");
          drag = native::WindowDrag{.window = 1, .grab = b->pos, .origin = r->min, .from_tab = false, .moved = false};
        }
        down = b->pressed;
        // Latched, so a release followed by another press within one frame is still noticed.
        released = released || !b->pressed;
      } else if (const auto* m = std::get_if<ui::event::PointerMoved>(&e)) {
        pointer = m->pos;
      }
    }
    if (!drag) return;
    const std::optional<ui::Rect> r = w.panels->inner_rect("p");
    const std::optional<ui::Vec2> cursor = ctx ? system.cursor(*ctx) : std::nullopt;
    // With neither a cursor from the system nor a pointer event in this frame, the grab point
    // stands in for the pointer.
    const ui::Vec2 to = native::follow(*drag, cursor, r->min, pointer.value_or(drag->grab), 6.0f);
    // A press alone does not shift the panel: `moved` starts out false, and the window is placed
    // only once `follow` has set it.
    if (drag->moved) w.panels->move("p", to);
    if (native::move_released(system.primary_held(), released, down)) drag.reset();
  };
  EXPECT_EQ(run("xdotool mousemove --sync 710 125 mousedown 1"), 0);
  for (int i = 0; i < 5; ++i) frame();
  for (int step = 1; step <= 6; ++step) {
    // Each step adds 25 across and 15 down, so the sixth ends at (860, 215), which is (150, 90)
    // from the press.
    EXPECT_EQ(run("xdotool mousemove --sync " + std::to_string(710 + 25 * step) + " " + std::to_string(125 + 15 * step)),
              0);
    for (int i = 0; i < 5; ++i) frame();
  }
  EXPECT_EQ(run("xdotool mouseup 1"), 0);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_FALSE(drag) << "the move outlived its release";
  // A move still running would now drag the panel along and change the geometry returned below.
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
  // The start at (700, 120) plus the drag of (150, 90) gives (850, 210), with the size untouched.
  EXPECT_EQ(drag_bar(w, *system, &null), (std::array<int, 4>{850, 210, 300, 200}));
}

TEST(PanelWindows, WithTheButtonNeverHeldAMoveEndsInItsFirstFrame) {
  Windows w = open_windows();
  ASSERT_TRUE(w.main);
  NeverHeld never;
  // The move is dropped in the frame of the press, and the later motion brings no new press to
  // start another, so the panel stays where it was shown.
  EXPECT_EQ(drag_bar(w, never, nullptr), (std::array<int, 4>{700, 120, 300, 200}));
}

/// Keeps what the screen showed, to be looked at.
void keep(const ui::Image& screen, const std::string& name) {
  const auto png = images::codec::encode_png({screen.width, screen.height, screen.rgba}, images::codec::PngEffort::fast);
  // A failure here leaves only this function; the calling test records it and continues.
  ASSERT_TRUE(png);
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
}

std::array<std::uint8_t, 3> pixel(const ui::Image& image, int x, int y) {
  // Rows follow each other without padding at four bytes a pixel, and the alpha byte is left out.
  // In an image 640 wide, (300, 300) starts at byte (300 * 640 + 300) * 4 = 769200. The point must
  // lie inside the image.
  const std::size_t at = (std::size_t(y) * image.width + std::size_t(x)) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

TEST(PanelWindows, APanelWindowDrawsItsOwnContextWithTheMainAtlasAndTakesItsOwnClicks) {
  testing::GlWindow main("main window", {640, 400}, ui::Vec2{0, 0});
  ASSERT_TRUE(main.ok());
  ViewportWindows panels(main.window->handle(), SDL_WINDOW_OPENGL);
  main.window->set_foreign([&](const SDL_Event& e) { return panels.offer(e); });
  ASSERT_TRUE(panels.show("p", swatches()));
  ui::ViewportImGui imgui(main.tk->imgui_context(), [](std::string) {});

  int clicks = 0;
  const auto frame = [&] {
    ui::RawInput in = main.window->gather(5ms);
    panels.route_main(in);
    const ui::RawInput own = panels.take_input("p");
    // The ImGui calls from here to `imgui.end()` go to the panel's context; afterwards the main
    // one has to be current again, as checked below.
    imgui.begin({300, 200}, 1.0f, own.events, 1.0f / 60.0f);
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({300, 200});
    ImGui::Begin("body", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImGui::GetWindowDrawList()->AddRectFilled({0, 0}, {300, 18}, IM_COL32(200, 60, 30, 255));
    // The button covers 20 to 160 across and 60 to 100 down in the panel, which is 720 to 860 and
    // 180 to 220 on the screen.
    ImGui::SetCursorScreenPos({20, 60});
    if (ImGui::Button("Swatches", {140, 40})) ++clicks;
    ImGui::End();
    ImDrawData* data = imgui.end();
    EXPECT_EQ(ImGui::GetCurrentContext(), main.tk->imgui_context()) << "the main context is current again";
    panels.present("p", *main.renderer, *main.gl, data, {40, 40, 40, 255});
    main.renderer->draw(nullptr, {10, 90, 160, 255}, 640, 400);
    main.gl->swap();
  };
  for (int i = 0; i < 10; ++i) frame();

  const auto screen = testing::dump_screen();
  ASSERT_TRUE(screen) << screen.error();
  keep(*screen, "panel_window.png");
  // This is (5, 5) inside the panel, within the bar's 18 rows. The next point, (5, 180), lies
  // below both bar and button, where only the clear colour shows.
  EXPECT_EQ(pixel(*screen, 705, 125), (std::array<std::uint8_t, 3>{200, 60, 30})) << "the bar";
  EXPECT_EQ(pixel(*screen, 705, 300), (std::array<std::uint8_t, 3>{40, 40, 40})) << "the clear";
  // The button's label comes from the shared atlas: its middle row holds light text pixels.
  int light = 0;
  for (int x = 720; x < 860; ++x) {
    const auto p = pixel(*screen, x, 120 + 80);
    if (p[0] > 180 && p[1] > 180 && p[2] > 180) ++light;
  }
  EXPECT_GT(light, 3) << "no label drawn";
  // Drawn in turn with the panel, the main window keeps its own frame.
  EXPECT_EQ(pixel(*screen, 300, 300), (std::array<std::uint8_t, 3>{10, 90, 160}));
  // The same renderer has just served the panel, so its capture must still have the main window's
  // size and colour, not the panel's.
  const ui::Image own = main.renderer->capture();
  ASSERT_EQ(own.width, 640u);
  ASSERT_EQ(own.height, 400u);
  EXPECT_EQ(pixel(own, 300, 300), (std::array<std::uint8_t, 3>{10, 90, 160}));

  // A click on the panel's button reaches the panel's context, not the main window's.
  ASSERT_EQ(run("xdotool mousemove --sync 790 200 click 1"), 0);
  // The press and the release need frames to arrive and be handled; the count then has to be
  // exactly one.
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace vt::shell::platform
