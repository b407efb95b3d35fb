// The menu tree: its one-time build over the hashed command index beside the same build with
// lookups that scan both command tables, and one frame's walk of an open menu: each entry's
// translated label, whether it is shown, and whether its menu key is hidden.
#include <string>
#include <unordered_set>

#include <benchmark/benchmark.h>

#include "app-ui/app/app.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/commands/menus/tree.h"
#include "app-ui/commands/menus/ui_commands.h"
#include "engine/families.h"

namespace {

namespace app_ui = vt::app_ui;
namespace menus = vt::app_ui::menus;
namespace engine = vt::engine;

void BM_build_indexed(benchmark::State& state) {
  (void)menus::resolve("edit.undo");  // the index is built once per run, outside the timing
  for (auto _ : state) benchmark::DoNotOptimize(menus::tree::build_menu_tree(menus::resolve));
}
BENCHMARK(BM_build_indexed)->Unit(benchmark::kMicrosecond);

void BM_build_scanning(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(menus::tree::build_menu_tree(menus::resolve_by_scan));
  // The scan's cost grows with the engine's registry, which grows as families land.
  state.counters["engine_commands"] = static_cast<double>(engine::command_specs().size());
}
BENCHMARK(BM_build_scanning)->Unit(benchmark::kMicrosecond);

/// The Type menu, the longest: its entries as one frame of the open menu reads them.
void BM_frame_walk(benchmark::State& state) {
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  const menus::Tree& tree = menus::tree::menu_tree();
  const auto& [title, items] = tree[3];
  const std::string path(title);
  std::unordered_set<std::string> hidden = {"Type/Change Case/UPPERCASE", "Type/Tabs"};
  for (auto _ : state) {
    std::size_t drawn = 0;
    for (const menus::Item& item : items) {
      if (item.is_separator()) continue;
      if (item.is_command() && !menus::ui_commands::shown(app, item.id)) continue;
      if (hidden.contains(menus::tree::menu_key(path, item.label))) continue;
      benchmark::DoNotOptimize(app_ui::i18n::tr("de", item.label));
      ++drawn;
    }
    benchmark::DoNotOptimize(drawn);
  }
  state.counters["entries"] = static_cast<double>(items.size());
}
BENCHMARK(BM_frame_walk)->Unit(benchmark::kMicrosecond);

}  // namespace
