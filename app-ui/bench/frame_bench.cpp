// One idle frame (raw-input hook, logic, ui) on the Null toolkit with 0, 10 and 100 open documents,
// one of them active: the cost must not grow with the documents that are not active.

#include <benchmark/benchmark.h>

#include "app-ui/app/app.h"
#include "engine/command.h"
#include "ui/null_toolkit.h"

namespace {

using namespace vt;

void idle_frame(benchmark::State& st) {
  static const engine::Registry registry;
  ui::NullToolkit tk;
  app_ui::VellumtroveApp app(registry, engine::default_seams(), app_ui::Services{});
  app.session.recovery_dir = "/nonexistent-recovery";
  for (std::int64_t i = 0; i < st.range(0); ++i) {
    engine::DocState state{doc::Document()};
    state.doc.make_mut().title = "unsaved";  // unsaved, so a recovery check would have work
    app.session.add_document(std::move(state));
  }
  if (app.session.document_count() > 0) app.session.set_active(0);
  for (int i = 0; i < 3; ++i) app_ui::run_frame(app, tk);
  for (auto _ : st) {
    app_ui::run_frame(app, tk);
    benchmark::DoNotOptimize(app.frame_rate);
  }
  st.counters["documents"] = double(st.range(0));
}
BENCHMARK(idle_frame)->Arg(0)->Arg(10)->Arg(100);

}  // namespace
