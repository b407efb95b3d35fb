// The Document Setup dialog's OK through the command runner (the run, the interface's work after an
// engine command, the undo record and the canvas's damage, finished by the next frame) changing the page size
// and margins with "Adjust Layout", on 250 to 2,000 pages of 20 items each, beside the bare engine command
// with the same arguments on a session of its own. Goal: under 0.5 s at 1,000 pages, at most 2.2× per
// doubling, one undo step per confirm.

#include <benchmark/benchmark.h>

#include "app-ui/app/app.h"
#include "app-ui/bench/paged_document.h"
#include "app-ui/dialogs/document_dialogs.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/null_toolkit.h"

namespace vt {
namespace {

using Json = base::json::Value;

using app_ui::bench::k_items_per_page;
using app_ui::bench::paged;

/// 250 to 2,000 pages, in milliseconds, for at least a second each.
void sizes(benchmark::internal::Benchmark* b) {
  for (const int pages : {250, 500, 1000, 2000}) b->Arg(pages);
  b->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

/// The fields a user changes on each OK: the size and a margin, alternating between two setups.
void edit(app_ui::Dialog& d, bool second) {
  d.fields["width"] = second ? "600 pt" : "612 pt";
  d.fields["height"] = second ? "780 pt" : "792 pt";
  d.fields["marginTop"] = second ? "40 pt" : "36 pt";
  d.fields["adjustLayout"] = true;
}

void dialog_confirm(benchmark::State& st) {
  ui::NullToolkit tk;
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  app.session.recovery_dir = "/nonexistent-recovery";
  app.session.add_document(engine::DocState(paged(std::size_t(st.range(0)))));
  app.session.set_active(0);
  for (int i = 0; i < 2; ++i) app_ui::run_frame(app, tk);
  bool second = false;
  for (auto _ : st) {
    st.PauseTiming();
    app_ui::dialogs::open_document_setup(app);
    edit(*app.dialog, second = !second);
    const std::size_t steps = app.session.active()->history.undo.size();
    st.ResumeTiming();
    auto r = app_ui::dialogs::confirm(app);
    // The frame after it finishes the work after the edit: the undo record among it.
    app_ui::run_frame(app, tk);
    st.PauseTiming();
    if (!r) st.SkipWithError(r.error().c_str());
    const std::size_t now = app.session.active()->history.undo.size();
    if (now != steps + 1 && now != app.session.active()->history.limit) st.SkipWithError("not one undo step");
    st.ResumeTiming();
  }
  st.counters["pages"] = double(st.range(0));
  st.counters["items"] = double(st.range(0) * k_items_per_page);
}
BENCHMARK(dialog_confirm)->Apply(sizes);

void bare_command(benchmark::State& st) {
  engine::Session session(engine::command_registry(), engine::program_seams());
  session.add_document(engine::DocState(paged(std::size_t(st.range(0)))));
  bool second = false;
  for (auto _ : st) {
    second = !second;
    const Json params{
        {"width", second ? 600 : 612},
        {"height", second ? 780 : 792},
        {"margins", {{"top", second ? 40 : 36}, {"bottom", 36}, {"inside", 36}, {"outside", 36}}},
        {"adjustLayout", true}};
    auto r = session.execute("layout.documentSetup", params);
    if (!r) st.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
  st.counters["pages"] = double(st.range(0));
}
BENCHMARK(bare_command)->Apply(sizes);

}  // namespace
}  // namespace vt
