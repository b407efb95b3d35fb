// The platform layer on a real X server (Xvfb): input sent with xdotool and xclip reaches the
// frame's event list in the order it was sent, and SIGTERM becomes the window's close request.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "shell/platform/sdl_window.h"
#include "shell/tests/process.h"

namespace vt::shell::platform {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<SdlWindow> open_window() {
  WindowOptions options;
  options.title = "platform test";
  options.size = {640, 400};
  options.min_size = {100, 100};
  options.position = ui::Vec2{0, 0};
  auto window = SdlWindow::open(options);
  EXPECT_TRUE(window) << (window ? "" : window.error());
  return window ? std::move(*window) : nullptr;
}

/// Gathers events until `done` says so (or the tests' patience runs out).
template <class Done>
std::vector<ui::InputEvent> gather_until(SdlWindow& w, Done done) {
  std::vector<ui::InputEvent> all;
  (void)testing::eventually(
      [&] {
        if (done(all)) return true;
        ui::RawInput in = w.gather(10ms);
        all.insert(all.end(), in.events.begin(), in.events.end());
        return false;
      },
      testing::k_patience, 0ms);
  return all;
}

int run(const std::string& command) { return std::system(command.c_str()); }

/// Binds each character to a spare key code for good. xdotool binds a character it finds on no key
/// only while it sends it, and undoes the binding before the window has looked the key up.
void bind_spare_keys(std::u32string_view characters) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  int low = 0, high = 0, per = 0;
  XDisplayKeycodes(display, &low, &high);
  KeySym* map = XGetKeyboardMapping(display, KeyCode(low), high - low + 1, &per);
  std::size_t next = 0;
  for (int code = high; code >= low && next < characters.size(); --code) {
    bool spare = true;
    for (int i = 0; i < per; ++i) spare = spare && map[(code - low) * per + i] == NoSymbol;
    if (!spare) continue;
    KeySym sym = 0x01000000 | KeySym(characters[next++]);
    XChangeKeyboardMapping(display, code, 1, &sym, 1);
  }
  XFree(map);
  XSync(display, False);
  XCloseDisplay(display);
  ASSERT_EQ(next, characters.size()) << "no spare key codes";
}

TEST(SdlPlatform, XdotoolInputReachesTheEventListInOrder) {
  auto w = open_window();
  ASSERT_TRUE(w);
  gather_until(*w, [&](const auto&) { return w->record().exposed; });
  w->window_command(ui::window_command::Focus{});
  w->apply_ime({true, {10, 10}});
  bind_spare_keys(U"日本");
  for (int i = 0; i < 20; ++i) (void)w->gather(10ms);  // the window takes in the new key map
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(w->handle(), &wx, &wy);
  ASSERT_EQ(run("printf 'aus der Ablage' | xclip -selection clipboard -i"), 0);
  ASSERT_EQ(run("xdotool mousemove --sync 100 120 click 1"), 0);
  ASSERT_EQ(run("xdotool type --delay 30 'Hallo 日本'"), 0);
  ASSERT_EQ(run("xdotool click 4"), 0);
  ASSERT_EQ(run("xdotool key ctrl+v"), 0);

  const auto events = gather_until(*w, [](const auto& all) {
    for (const auto& e : all) {
      if (std::holds_alternative<ui::event::Paste>(e)) return true;
    }
    return false;
  });
  std::ptrdiff_t press = -1, release = -1, first_text = -1, scroll = -1, key_v = -1, paste = -1;
  std::string text;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (const auto* b = std::get_if<ui::event::PointerButton>(&events[i])) {
      EXPECT_EQ(b->pos, (ui::Vec2{float(100 - wx), float(120 - wy)}));
      (b->pressed ? press : release) = at;
    } else if (const auto* t = std::get_if<ui::event::Text>(&events[i])) {
      if (first_text < 0) first_text = at;
      text += t->text;
    } else if (const auto* s = std::get_if<ui::event::Scroll>(&events[i])) {
      EXPECT_EQ(s->delta, (ui::Vec2{0, 1})) << "button 4 is one line up";
      EXPECT_EQ(s->source, ui::WheelSource::wheel);
      EXPECT_EQ(s->phase, ui::WheelPhase::move);
      scroll = at;
    } else if (const auto* k = std::get_if<ui::event::Key>(&events[i])) {
      if (k->key == "V" && k->pressed && k->modifiers.command) key_v = at;
    } else if (const auto* p = std::get_if<ui::event::Paste>(&events[i])) {
      EXPECT_EQ(p->text, "aus der Ablage");
      paste = at;
    }
  }
  EXPECT_EQ(text, "Hallo 日本");
  EXPECT_GE(press, 0);
  EXPECT_LT(press, release);
  EXPECT_LT(release, first_text);
  EXPECT_LT(first_text, scroll);
  EXPECT_LT(scroll, key_v);
  EXPECT_EQ(paste, key_v + 1) << "the paste follows the key that made it";
}

TEST(SdlPlatform, SigtermBecomesACloseRequestAndWakesTheWait) {
  auto w = open_window();
  ASSERT_TRUE(w);
  ASSERT_FALSE(w->record().close_requested);
  std::raise(SIGTERM);
  gather_until(*w, [&](const auto&) { return w->record().close_requested; });
  EXPECT_TRUE(w->record().close_requested);
  w->window_command(ui::window_command::CancelClose{});
  w->end_frame();
  EXPECT_FALSE(w->closed()) << "a cancelled close keeps the window";
  w->window_command(ui::window_command::Close{});
  w->end_frame();
  EXPECT_TRUE(w->closed());
}

TEST(SdlPlatform, AWakeFromAnotherThreadEndsTheWaitAndLeavesNoEvent) {
  auto w = open_window();
  ASSERT_TRUE(w);
  (void)w->gather(100ms);
  std::thread other(w->waker());
  // Without the wake this wait has nothing to end it (the test's time-out would).
  const ui::RawInput in = w->gather(std::nullopt);
  other.join();
  EXPECT_TRUE(in.events.empty()) << "the wake itself is no input";
}

}  // namespace
}  // namespace vt::shell::platform
