// One idle frame (raw-input hook, logic, ui) on the Null toolkit with 0, 10 and 100 open documents,
// one of them active: the cost must not grow with the documents that are not active.
//
// The idle frame on the desktop toolkit over a headless ImGui context at 1920×1080 with one
// document open: the default workspace around the canvas beside all panels hidden (the canvas
// alone), in the same run. Goal: the docking adds at most 1 ms.

#include <benchmark/benchmark.h>

#include <memory>

#include "app-ui/app/app.h"
#include "app-ui/bench/headless_frame.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/panels/docking/show.h"
#include "engine/command.h"
#include "ui/headless.h"
#include "ui/imgui_toolkit.h"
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

// Argument: 1 with the default workspace, 0 with every panel hidden.
void idle_frame_docking(benchmark::State& st) {
  static const engine::Registry registry;
  app_ui::bench::NoPort port;
  ui::ImGuiToolkit tk(std::make_shared<ui::Repaints>(), port);
  app_ui::AppSeams seams = app_ui::default_app_seams();
  app_ui::panel_docking::connect(seams, std::make_shared<app_ui::dock::BodyTable>());
  app_ui::VellumtroveApp app(registry, engine::default_seams(), app_ui::Services{}, std::move(seams));
  app.session.recovery_dir = "/nonexistent-recovery";
  app.state.hidden_panels = st.range(0) == 1 ? 0 : 1;
  app.session.add_document(engine::DocState{doc::Document()});
  app.session.set_active(0);
  const ui::ViewportInfo facts{{1920, 1080}, 1.0f, true, false, false, false, false};
  const auto frame = [&] { app_ui::bench::headless_frame(app, tk, facts); };

  for (int i = 0; i < 5; ++i) frame();
  for (auto _ : st) frame();
  st.counters["docking"] = double(st.range(0));
}
BENCHMARK(idle_frame_docking)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
