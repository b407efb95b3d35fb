// The control bar's frame in text mode, headless, over a story of one million characters: with
// the whole story selected and with a caret, in the character and the paragraph controls, and with
// the whole story selected again each frame (one byte less, then more), so that the selection
// query runs afresh every frame. The counter "queries/frame" counts the runs of
// "type.selectionAttrs"; goal: under 1 ms a frame with the whole story selected.

#include <benchmark/benchmark.h>

#include <string>

#include "app-ui/app/app.h"
#include "app-ui/bench/counted_command.h"
#include "app-ui/bench/selected_items.h"
#include "app-ui/chrome/control_bar.h"
#include "engine/command.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/memory.h"
#include "ui/tests/harness.h"

namespace vt {
namespace {

using Json = base::json::Value;

using Counter = bench::Counted<"type.selectionAttrs">;

struct BarBench {
  app_ui::VellumtroveApp app{Counter::registry(), engine::program_seams(), app_ui::Services{}};
  ui::testing::Harness h;
  bool ready = false;
  BarBench(bool paragraph) {
    app.state.language = "";
    ready = bench::select_story(app);
    h.tk.memory().set_temporary(ui::MemoryId::of("ctl_text_para_mode"), paragraph);
  }
  void frame() {
    h.frame({}, [&] {
      ui::Area area{h.tk, {{0, 0}, {800, 600}}};
      app_ui::chrome::control_bar(app, area);
    });
  }
  doc::TextSel& text() { return *app.session.active()->selection.text; }
};

/// `range` 0: a caret; 1: the whole story; 2: the whole story, its end moved by a byte each frame.
void bar_frame(benchmark::State& state, bool paragraph) {
  BarBench b(paragraph);
  if (!b.ready) {
    state.SkipWithError("the story could not be built");
    return;
  }
  const int range = int(state.range(0));
  if (range == 0) b.text().anchor = b.text().focus = 10;
  const std::size_t end = b.text().focus;
  b.frame();
  const std::uint64_t before = Counter::runs.load();
  std::size_t k = 0;
  for (auto _ : state) {
    if (range == 2) b.text().focus = end - (++k % 2);
    b.frame();
  }
  state.counters["queries/frame"] = double(Counter::runs.load() - before) / double(state.iterations());
  state.counters["chars"] = double(b.text().focus > b.text().anchor ? b.text().focus - b.text().anchor : 0);
}
void BM_ControlBarCharacters(benchmark::State& state) { bar_frame(state, false); }
void BM_ControlBarParagraphs(benchmark::State& state) { bar_frame(state, true); }
BENCHMARK(BM_ControlBarCharacters)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ControlBarParagraphs)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt
