// The control bar's object mode, headless, with 10,000 rectangles selected: a steady frame, and a
// frame after the selection changed (its last item dropped and taken back in turn), so that the
// summary and "transform.info" run afresh. The counters give the runs of "transform.info" and of
// the summary per frame; goal: under 1 ms a frame with each run at most once.

#include <benchmark/benchmark.h>


#include "app-ui/app/app.h"
#include "app-ui/bench/counted_command.h"
#include "app-ui/bench/selected_items.h"
#include "app-ui/chrome/control_bar.h"
#include "app-ui/panels/properties/host.h"
#include "engine/command.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace vt {
namespace {

using Json = base::json::Value;

using Counter = bench::Counted<"transform.info">;

void BM_ObjectControls(benchmark::State& state) {
  app_ui::VellumtroveApp app{Counter::registry(), engine::program_seams(), app_ui::Services{}};
  app.state.language = "";
  ui::testing::Harness h;
  bench::fill_selected(app.session, 10'000);
  if (!app.run("tool.select", Json{{"tool", "selection"}})) {
    state.SkipWithError("no selection tool");
    return;
  }
  doc::Selection& sel = app.session.active()->selection;
  const doc::ItemId last = sel.items.back();
  const bool changing = state.range(0) == 1;
  const auto frame = [&] {
    h.frame({}, [&] {
      ui::Area area{h.tk, {{0, 0}, {2400, 600}}};
      app_ui::chrome::control_bar(app, area);
    });
  };
  frame();
  const std::uint64_t reports = Counter::runs.load(), summaries = app_ui::panels::sel_info_runs();
  std::size_t k = 0;
  for (auto _ : state) {
    if (changing) {
      if (++k % 2) sel.items.pop_back();
      else sel.items.push_back(last);
    }
    frame();
  }
  const double n = double(state.iterations());
  state.counters["transform.info/frame"] = double(Counter::runs.load() - reports) / n;
  state.counters["sel_info/frame"] = double(app_ui::panels::sel_info_runs() - summaries) / n;
  state.counters["items"] = double(sel.items.size());
}
BENCHMARK(BM_ObjectControls)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt
