// One frame of the open Type menu, the longest: every entry's check mark, whether it can be
// chosen and its shortcut label, with a story of about 1 MB selected whole. The list entries'
// marks walk every selected paragraph; they are asked of the engine once per document value and
// selection, so frames after the first ask nothing ("list_queries" per frame).

#include <string>

#include <benchmark/benchmark.h>

#include "app-ui/app/app.h"
#include "app-ui/commands/menus/state.h"
#include "app-ui/commands/menus/tree.h"
#include "doc/document.h"
#include "engine/families.h"

namespace {

namespace app_ui = vt::app_ui;
namespace menus = vt::app_ui::menus;
namespace es = vt::app_ui::menus::entry_state;
namespace engine = vt::engine;
using Json = vt::base::json::Value;

std::size_t walk(const app_ui::VellumtroveApp& app, const std::vector<menus::Item>& items) {
  std::size_t n = 0;
  for (const menus::Item& item : items) {
    if (item.is_submenu()) n += walk(app, item.items);
    if (!item.is_command()) continue;
    benchmark::DoNotOptimize(es::checked(app, item.id, item.params));
    benchmark::DoNotOptimize(es::menu_enabled(app, item.id));
    benchmark::DoNotOptimize(es::shortcut_label(app, item.id, item.params));
    ++n;
  }
  return n;
}

/// A Letter page with a text frame holding a story of about 1 MB; its story and length.
std::pair<vt::doc::StoryId, std::size_t> long_story(app_ui::VellumtroveApp& app) {
  (void)app.run("file.new", Json{{"preset", "Letter"}, {"pages", 1}});
  std::string text;
  while (text.size() < (1u << 20)) text += "A paragraph of the long story, one of many thousands.\n";
  const Json made = *app.run(
      "frame.create", Json{{"spread", 0}, {"rect", {36, 36, 576, 756}}, {"content", "text"}, {"text", text}});
  const engine::DocState& active = *app.session.active();
  return {active.doc->item(vt::doc::ItemId{made["id"].get<std::uint64_t>()})->text_frame()->story, text.size()};
}

void BM_type_menu_frame(benchmark::State& state) {
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  const auto [story, length] = long_story(app);
  engine::DocState& active = *app.session.active();
  active.selection = vt::doc::Selection::of_text(vt::doc::TextSel{story, 0, length, {}, {}});
  (void)app.run("list.bullets", Json{{"on", true}});
  const menus::Tree& tree = menus::tree::menu_tree();
  const auto& [title, items] = tree[3];
  std::size_t entries = walk(app, items);  // the first frame asks the engine
  const std::uint64_t before = es::list_state_queries();
  for (auto _ : state) entries = walk(app, items);
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["list_queries"] =
      benchmark::Counter(static_cast<double>(es::list_state_queries() - before), benchmark::Counter::kAvgIterations);
  state.SetLabel(std::string(title));
}
BENCHMARK(BM_type_menu_frame)->Unit(benchmark::kMicrosecond);

/// The same frame when the selection changes every frame: the list marks are asked once a frame.
void BM_type_menu_frame_new_selection(benchmark::State& state) {
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  const auto [story, length] = long_story(app);
  engine::DocState& active = *app.session.active();
  const menus::Tree& tree = menus::tree::menu_tree();
  const auto& items = tree[3].second;
  const std::uint64_t before = es::list_state_queries();
  std::size_t focus = length;
  for (auto _ : state) {
    active.selection = vt::doc::Selection::of_text(vt::doc::TextSel{story, 0, focus, {}, {}});
    focus = focus == length ? length - 1 : length;
    benchmark::DoNotOptimize(walk(app, items));
  }
  state.counters["list_queries"] =
      benchmark::Counter(static_cast<double>(es::list_state_queries() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_type_menu_frame_new_selection)->Unit(benchmark::kMicrosecond);

}  // namespace
