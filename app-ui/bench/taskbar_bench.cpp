// The canvas frame, headless, with and without the task bar in the same run: (a) a story of one
// million characters selected whole in its frame, (b) 10,000 rectangles selected. The counters give
// the runs per frame of the selection summary and of "type.selectionAttrs", which the bar shares with
// the control bar; with the selection steady, and changed every frame so that both run afresh.
// Goal: the bar adds under 0.5 ms a frame and each shared query runs at most once a frame.

#include <benchmark/benchmark.h>

#include "app-ui/app/chrome_seams.h"
#include "app-ui/app/app.h"
#include "app-ui/app/seams.h"
#include "app-ui/bench/counted_command.h"
#include "app-ui/bench/selected_items.h"
#include "app-ui/app/canvas_seams.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/chrome/taskbar/taskbar.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace vt {
namespace {

using Json = base::json::Value;
using Counter = bench::Counted<"type.selectionAttrs">;

app_ui::AppSeams seams(bool bar) {
  app_ui::AppSeams s = app_ui::default_app_seams();
  app_ui::canvas::connect(s);
  if (bar) app_ui::taskbar::connect(s);
  return s;
}

struct CanvasBench {
  app_ui::VellumtroveApp app;
  ui::testing::Harness h;
  bool ready = false;
  CanvasBench(bool bar, bool story)
      : app(Counter::registry(), engine::program_seams(), app_ui::Services{}, seams(bar)) {
    app.state.language = "";
    h.facts = {{1600.0f, 1000.0f}, 1.0f, true, false, false, false, false};
    if (story) {
      ready = bench::select_story(app);
    } else {
      bench::fill_selected(app.session, 10'000);
      ready = app.run("tool.select", Json{{"tool", "selection"}}).has_value();
    }
  }
  void frame() {
    h.frame({}, [&] {
      ui::Area area{h.tk, {{0, 0}, {1600, 1000}}};
      app_ui::canvas::show(app, area);
    });
  }
  /// Nudges the selection so that the summary and the text query are asked afresh.
  void touch(std::size_t k) {
    doc::Selection& sel = app.session.active()->selection;
    if (sel.text) {
      sel.text->focus = k % 2 ? sel.text->focus - 1 : sel.text->focus + 1;
    } else if (k % 2) {
      last = sel.items.back();
      sel.items.pop_back();
    } else {
      sel.items.push_back(last);
    }
  }
  doc::ItemId last;
};

/// range(0): 0 without the bar, 1 with it; range(1): 0 the items, 1 the story; range(2): 1 the
/// selection changes every frame.
void BM_CanvasFrame(benchmark::State& state) {
  CanvasBench b(state.range(0) == 1, state.range(1) == 1);
  if (!b.ready) {
    state.SkipWithError("the document could not be built");
    return;
  }
  for (int i = 0; i < 3; ++i) b.frame();
  const std::uint64_t queries = Counter::runs.load(), summaries = app_ui::panels::sel_info_runs();
  std::size_t k = 0;
  for (auto _ : state) {
    if (state.range(2) == 1) b.touch(++k);
    b.frame();
  }
  const double n = double(state.iterations());
  state.counters["selectionAttrs/frame"] = double(Counter::runs.load() - queries) / n;
  state.counters["sel_info/frame"] = double(app_ui::panels::sel_info_runs() - summaries) / n;
  state.counters["bar_drawn"] = b.app.task_bar_on_screen.has_value() ? 1.0 : 0.0;
}
BENCHMARK(BM_CanvasFrame)->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt
