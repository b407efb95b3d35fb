// One idle frame (raw-input hook, logic, ui) on the Null toolkit with 0, 10 and 100 open documents,
// one of them active: the cost must not grow with the documents that are not active.
//
// The idle frame on the desktop toolkit over a headless ImGui context at 1920×1080 with one
// document open: the default workspace around the canvas beside all panels hidden (the canvas
// alone), in the same run. Goal: the docking adds at most 1 ms.
//
// The same frame with the card that offers a release open over the default workspace, beside it
// closed, in the same run. Goal: the card adds at most 0.3 ms.

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <memory>
#include <thread>

#include "app-ui/app/app.h"
#include "app-ui/bench/headless_frame.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/app/docking_seams.h"
#include "app-ui/panels/docking/show.h"
#include "engine/command.h"
#include "update/updater.h"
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

/// The program with the default workspace's docking and one document, framed headless at
/// 1920×1080.
struct DockedProgram {
  DockedProgram() {
    app.session.recovery_dir = "/nonexistent-recovery";
    app.session.add_document(engine::DocState{doc::Document()});
    app.session.set_active(0);
  }
  static app_ui::AppSeams docked_seams() {
    app_ui::AppSeams seams = app_ui::default_app_seams();
    app_ui::panel_docking::connect(seams, std::make_shared<app_ui::dock::BodyTable>());
    return seams;
  }
  void frame() { app_ui::bench::headless_frame(app, tk, facts); }

  static inline const engine::Registry registry;
  app_ui::bench::NoPort port;
  ui::ImGuiToolkit tk{std::make_shared<ui::Repaints>(), port};
  app_ui::VellumtroveApp app{registry, engine::default_seams(), app_ui::Services{}, docked_seams()};
  ui::ViewportInfo facts{{1920, 1080}, 1.0f, true, false, false, false, false};
};

// Argument: 1 with the default workspace, 0 with every panel hidden.
void idle_frame_docking(benchmark::State& st) {
  DockedProgram p;
  p.app.state.hidden_panels = st.range(0) == 1 ? 0 : 1;
  for (int i = 0; i < 5; ++i) p.frame();
  for (auto _ : st) p.frame();
  st.counters["docking"] = double(st.range(0));
}
BENCHMARK(idle_frame_docking)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Argument: 1 with the offer's card open, 0 without an offer.
void idle_frame_update_card(benchmark::State& st) {
  DockedProgram p;
  update::UpdaterSeams lookup;
  const bool offer = st.range(0) == 1;
  lookup.lookup = [offer]() -> update::CheckResult {
    if (!offer) return std::optional<update::Release>();
    update::Release r{.tag = "v9.0.0", .version = update::version::parse("9.0.0"), .assets = {},
                      .page_url = "https://releases.example/9.0.0"};
    return std::optional<update::Release>(std::move(r));
  };
  auto& updates = p.app.updates;
  updates.updater = app_ui::updates_ui::service_updater(app_ui::updates_ui::k_version, std::move(lookup));
  (void)app_ui::updates_ui::check(updates);
  // The check's thread answers at once; the status window it leaves without an offer is closed.
  for (int i = 0; i < 2000 && (updates.updater->status().kind != app_ui::updates_ui::UpdateStatus::Kind::idle ||
                               (offer && !updates.updater->offer()));
       ++i) {
    p.frame();
    updates.updater->dismiss_status();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int i = 0; i < 5; ++i) p.frame();
  if (updates.updater->offer().has_value() != offer) st.SkipWithError("the offer did not come as asked");
  // The card is drawn in the measured frames, not only held.
  ImGui::SetCurrentContext(p.tk.imgui_context());
  const ImGuiWindow* card = ImGui::FindWindowByName("##update-card");
  if ((card != nullptr && card->LastFrameActive >= ImGui::GetFrameCount() - 1) != offer)
    st.SkipWithError("the card is not drawn as asked");
  for (auto _ : st) p.frame();
  st.counters["card"] = double(st.range(0));
}
BENCHMARK(idle_frame_update_card)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
