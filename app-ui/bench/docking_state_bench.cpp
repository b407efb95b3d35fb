// The layout a frame draws: `layout_of` on the default workspace as an idle frame calls it (the
// cached layout), beside building the default afresh; reading a stored layout of 256 to 4,096
// panels with the check every stored layout passes before it is used (`valid`); and one frame of
// a divider drag, a "window.panel.layout" with a `ResizeSplit` through its docking transaction,
// with a hidden-panel map of 0 and of 4,096 entries.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "base/json.h"

#include "app-ui/app/app.h"
#include "app-ui/panels/docking/layouts.h"
#include "app-ui/panels/docking/shared_command.h"
#include "app-ui/kit/state/ui_state.h"
#include "ui/docking/json.h"

namespace {

namespace panel_docking = vt::app_ui::panel_docking;
namespace dk = vt::ui::docking;

void BM_LayoutOfDefaultPerFrame(benchmark::State& s) {
  vt::app_ui::state::UiState u;
  u.open_panel = "swatches";
  for (auto _ : s) benchmark::DoNotOptimize(panel_docking::layout_of(u));
}
BENCHMARK(BM_LayoutOfDefaultPerFrame);

void BM_DefaultLayoutBuilt(benchmark::State& s) {
  vt::app_ui::state::UiState u;
  u.open_panel = "swatches";
  for (auto _ : s) benchmark::DoNotOptimize(panel_docking::default_layout(u));
}
BENCHMARK(BM_DefaultLayoutBuilt);

/// A stored application layout of `n` panels: the canvas beside a dock of columns of eight groups
/// of four tabs, the last panel an id of a newer version, so that `valid` looks at every id.
std::string stored_layout(int n) {
  std::string columns;
  int placed = 0;
  while (placed < n - 2) {
    std::string groups;
    for (int g = 0; g < 8 && placed < n - 2; ++g) {
      std::string panels;
      for (int t = 0; t < 4 && placed < n - 2; ++t, ++placed) panels += fmt::format("{}\"p{}\"", panels.empty() ? "" : ", ", placed);
      groups += fmt::format("{}{{\"panels\": [{}], \"active\": 0}}", groups.empty() ? "" : ", ", panels);
    }
    columns += fmt::format("{}{{\"groups\": [{}], \"width\": 260}}", columns.empty() ? "" : ", ", groups);
  }
  return fmt::format(R"({{"root": {{"Split": {{"axis": "Horizontal", "size": {{"FixedSecond": 260}},
      "first": {{"Tabs": {{"panels": ["canvas", "timeline"], "active": 0}}}},
      "second": {{"Dock": {{"side": "End", "columns": [{}]}}}}}}}}, "floating": []}})",
                     columns);
}

void BM_ReadAndCheckStoredLayout(benchmark::State& s) {
  const std::string text = stored_layout(int(s.range(0)));
  for (auto _ : s) {
    auto layout = dk::read_layout(text);
    benchmark::DoNotOptimize(layout && panel_docking::valid(*layout));
  }
  s.counters["panels"] = double(s.range(0));
}
BENCHMARK(BM_ReadAndCheckStoredLayout)->RangeMultiplier(2)->Range(256, 4096);

/// The default workspace with `entries` remembered places: eight closed panels' own and, past
/// them, ids of a newer version that the transaction skips.
vt::app_ui::state::HiddenPanels remembered(vt::app_ui::VellumtroveApp& app, int entries) {
  if (entries == 0) return {};
  for (const char* panel : {"swatches", "color", "gradient", "effects", "glyphs", "story", "table", "links"})
    if (!panel_docking::shared_command(app, "window.panel.close", vt::base::json::Value{{"panel", panel}}))
      std::abort();
  vt::app_ui::state::HiddenPanels hidden = app.state.docking_hidden;
  const vt::app_ui::state::Location somewhere = hidden.entries().front().second;
  for (int k = 0; int(hidden.entries().size()) < entries; ++k) hidden.insert(fmt::format("newer{}", k), somewhere);
  return hidden;
}

void BM_DividerDragFrame(benchmark::State& s) {
  vt::app_ui::VellumtroveApp app(vt::engine::core_registry(), vt::engine::default_seams(), vt::app_ui::Services{});
  app.state.language = "";
  const vt::app_ui::state::HiddenPanels hidden = remembered(app, int(s.range(0)));
  const vt::base::json::Value drags[2] = {
      vt::base::json::Value::parse(R"({"action": {"ResizeSplit": {"path": [], "size": {"FixedSecond": 300}}}})"),
      vt::base::json::Value::parse(R"({"action": {"ResizeSplit": {"path": [], "size": {"FixedSecond": 301}}}})")};
  std::size_t frame = 0;
  for (auto _ : s) {
    s.PauseTiming();
    app.state.docking_hidden = hidden;
    s.ResumeTiming();
    auto r = panel_docking::shared_command(app, "window.panel.layout", drags[frame++ % 2]);
    if (!r) s.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
  s.counters["hidden"] = double(hidden.entries().size());
}
BENCHMARK(BM_DividerDragFrame)->Arg(0)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
