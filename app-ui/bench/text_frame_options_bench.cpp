// Text Frame Options with 250 to 2,000 text frames selected: seeding the dialog (it reads the first
// selected frame only, so the cost must not grow with the selection), and one whole frame of the
// open dialog drawn by the host on a headless toolkit after seeding. Goals: a frame under 16 ms,
// seeding at most 2.2× per doubling. Run in Release.

#include <benchmark/benchmark.h>

#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/bench/paged_document.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/object_dialogs.h"
#include "app-ui/dialogs/open.h"
#include "doc/selection.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace {

using namespace vt;
using Json = base::json::Value;

/// The program over `frames` text frames, all selected.
struct Selected {
  explicit Selected(std::int64_t frames) : app(engine::command_registry(), engine::program_seams(), app_ui::Services{}) {
    app.session.recovery_dir = "/nonexistent-recovery";
    const std::size_t per_page = app_ui::bench::k_items_per_page;
    const std::size_t pages = (std::size_t(frames) + per_page - 1) / per_page;
    app.session.add_document(engine::DocState(app_ui::bench::paged(pages)));
    app.session.set_active(0);
    (void)app.run("edit.selectAll", Json::object());
    (void)app.run("object.content", Json{{"type", "text"}});
    (void)app.run("edit.selectAll", Json::object());
  }
  app_ui::VellumtroveApp app;
};

void seeding(benchmark::State& st) {
  Selected s(st.range(0));
  for (auto _ : st) {
    app_ui::Dialog d = app_ui::Dialog::make("textFrameOptions", Json::object(), s.app.seams.dialog_defaults);
    app_ui::dialogs::seed_text_frame_options(s.app.session, d);
    benchmark::DoNotOptimize(d.fields);
  }
  st.counters["selected"] = double(s.app.session.active()->selection.items.size());
}
BENCHMARK(seeding)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

void dialog_frame(benchmark::State& st) {
  Selected s(st.range(0));
  ui::testing::Harness h;
  const auto frame = [&] { h.frame({}, [&] { app_ui::dialogs::show(s.app, h.tk); }); };
  app_ui::dialogs::open_dialog(s.app, "textFrameOptions", Json::object());
  for (int i = 0; i < 3; ++i) frame();
  for (auto _ : st) frame();
  st.counters["seeded"] = s.app.dialog && s.app.dialog->field("_shown") ? 1.0 : 0.0;
}
BENCHMARK(dialog_frame)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

