// A key press to its command run: the dispatch, the keymap's lookup and the menu activation of an
// interface command ("view.rulers"), with catalogues of 100 and 1,000 entries and 4,096 overrides,
// whose ratio shows the lookup does not grow with the catalogue; and one idle frame of the
// shortcuts (the input phase and the layout's step) without a key.
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/app/frame_keys.h"
#include "app-ui/commands/menus/keys.h"
#include "engine/families.h"
#include "keymap/keymap.h"
#include "ui/null_toolkit.h"

namespace {

namespace app_ui = vt::app_ui;
namespace keymap = vt::keymap;
namespace mk = vt::app_ui::menus::keys;

keymap::Overrides many_overrides() {
  keymap::Overrides o;
  for (int i = 0; i < 4096; ++i) o.insert(fmt::format("bench.command{:04}", i), {fmt::format("Cmd+Alt+F{}", 1 + i % 12)});
  return o;
}

/// `entries` commands with a shortcut each, "view.rulers" on Cmd+R among them.
keymap::Keymap keymap_of(std::size_t entries) {
  std::vector<keymap::Bindable> catalogue;
  catalogue.reserve(entries);
  constexpr std::string_view keys = "ABCDEFGHIJKLMNOPQSTUVWXYZ";
  constexpr std::string_view mods[] = {"Cmd+Alt+", "Cmd+Shift+", "Alt+Shift+", "Cmd+Alt+Shift+"};
  for (std::size_t i = 0; i + 1 < entries; ++i) {
    keymap::Bindable b(keymap::CommandRef(fmt::format("bench.command{:04}", i)), "Bench", keymap::Scope::app());
    const std::string text = fmt::format("{}{}", mods[(i / keys.size()) % 4], keys[i % keys.size()]);
    catalogue.push_back(std::move(b).with_default(*keymap::Binding::parse(text)));
  }
  keymap::Bindable rulers(keymap::CommandRef("view.rulers"), "Rulers", keymap::Scope::app());
  catalogue.push_back(std::move(rulers).with_default(*keymap::Binding::parse("Cmd+R")));
  return keymap::Keymap(std::move(catalogue), keymap::Scopes{}.with_context("Text"), keymap::k_build_platform)
      .with_overrides(many_overrides());
}

void BM_key_to_command(benchmark::State& state) {
  app_ui::VellumtroveApp app(vt::engine::command_registry(), vt::engine::program_seams(), app_ui::Services{});
  app.keymap = keymap_of(static_cast<std::size_t>(state.range(0)));
  const vt::ui::Modifiers ctrl{false, true, false, true};
  double time = 0.0;
  for (auto _ : state) {
    std::vector<vt::ui::InputEvent> events{vt::ui::event::Key{"R", true, false, ctrl}};
    // A second apart: every press is a single press.
    time += 1.0;
    const mk::Keys keys = mk::take_keys(app, events, ctrl, time, false);
    mk::run_keys(app, keys, false);
  }
  if (app.keymap.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("catalogue size");
  state.counters["entries"] = static_cast<double>(app.keymap.size());
}
BENCHMARK(BM_key_to_command)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_idle_frame(benchmark::State& state) {
  app_ui::VellumtroveApp app(vt::engine::command_registry(), vt::engine::program_seams(), app_ui::Services{});
  mk::connect(app.seams);
  app.state.shortcuts = many_overrides();
  vt::ui::NullToolkit tk;
  // Ready after two frames; the third one's layout hands the input phase to the shortcuts.
  for (int i = 0; i < 3; ++i) app_ui::run_frame(app, tk);
  for (auto _ : state) {
    tk.begin_frame();
    tk.begin_pass();
    mk::shortcuts(app, tk);
  }
}
BENCHMARK(BM_idle_frame)->Unit(benchmark::kNanosecond);

}  // namespace
