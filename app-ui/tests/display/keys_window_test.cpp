// Key presses sent to a real window on Xvfb with xdotool reach the keymap's dispatcher through
// SDL's events, the keyboard layer and the interface's adapter: Ctrl+Shift+/ is the trigger
// "Cmd+?" (the layout's shifted character, not a US table's), and a second press within 0.6 s is
// its double press.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app-ui/commands/menus/key_events.h"
#include "keymap/keymap.h"
#include "shell/platform/sdl_window.h"
#include "shell/tests/process.h"

namespace vt::app_ui {
namespace {

using namespace std::chrono_literals;

keymap::Keymap shortcuts() {
  std::vector<keymap::Bindable> catalogue;
  for (auto [id, text] : {std::pair{"help.shortcuts", "Cmd+?"}, std::pair{"help.twice", "Cmd+? Cmd+?"}}) {
    keymap::Bindable b(keymap::CommandRef(id), id, keymap::Scope::app());
    catalogue.push_back(std::move(b).with_default(*keymap::Binding::parse(text)));
  }
  return keymap::Keymap(std::move(catalogue), keymap::Scopes{}, keymap::k_build_platform);
}

TEST(KeysWindow, XdotoolPressesReachTheDispatcherAsTheirTriggers) {
  shell::platform::WindowOptions options;
  options.title = "keys";
  options.size = {320, 200};
  options.min_size = {100, 100};
  options.position = ui::Vec2{0, 0};
  auto opened = shell::platform::SdlWindow::open(options);
  ASSERT_TRUE(opened) << (opened ? "" : opened.error());
  shell::platform::SdlWindow& w = **opened;
  ASSERT_NE(w.translator().keyboard(), nullptr) << "the keyboard layer reads the X display's map";
  using shell::testing::eventually;
  ASSERT_TRUE(eventually([&] { return (void)w.gather(10ms), w.record().exposed; }, shell::testing::k_patience, 0ms));
  w.window_command(ui::window_command::Focus{});
  ASSERT_TRUE(eventually([&] { return (void)w.gather(10ms), w.record().focused; }, shell::testing::k_patience, 0ms));

  const keymap::Keymap keymap = shortcuts();
  // Both presses go in one xdotool call, so that only this process's own scheduling sits between
  // them. A loaded machine can still hold a frame past the double-press time: then the dispatcher
  // must see two single presses, and the pair is sent again to a fresh dispatcher.
  bool doubled = false;
  for (int attempt = 0; attempt < 5 && !doubled; ++attempt) {
    keymap::Dispatcher dispatcher;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(std::system("xdotool key ctrl+shift+slash ctrl+shift+slash"), 0);
    std::vector<keymap::Hit> hits;
    std::vector<double> times;
    ui::Modifiers held;
    const auto until = std::chrono::steady_clock::now() + shell::testing::k_patience;
    while (hits.size() < 2 && std::chrono::steady_clock::now() < until) {
      ui::RawInput in = w.gather(10ms);
      const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      held = keys::held_after(in.events, held);
      for (keymap::Hit& h : keys::dispatch(dispatcher, in.events, now, held, keymap, {})) {
        hits.push_back(std::move(h));
        times.push_back(now);
      }
    }
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].command.key(), "help.shortcuts");
    EXPECT_EQ(hits[0].trigger.canonical(), "Cmd+?");
    EXPECT_TRUE(hits[0].primary);
    doubled = times[1] - times[0] < keymap::k_double_press_seconds;
    if (doubled) {
      EXPECT_EQ(hits[1].command.key(), "help.twice");
      EXPECT_EQ(hits[1].trigger.canonical(), "Cmd+? Cmd+?");
    } else {
      EXPECT_EQ(hits[1].command.key(), "help.shortcuts") << "a late second press is a press of its own";
    }
    if (attempt == 0) {
      ASSERT_TRUE(dispatcher.layout().reported_latin());
      EXPECT_TRUE(*dispatcher.layout().reported_latin()) << "the layer reports the US layout as Latin";
    }
  }
  EXPECT_TRUE(doubled) << "no pair of presses reached the window within the double-press time";
}

}  // namespace
}  // namespace vt::app_ui
