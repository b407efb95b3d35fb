// The Table panel drawn in a headless toolkit with the caret in a table of 10,000 rows of 4
// columns: a frame with "table.get" kept across frames (asked once per revision), beside the same
// frame asking it afresh every frame. Per-frame p50 and p99 are reported as counters, and the
// kept run counts the queries it made. Goal: under 16 ms a frame with the answer kept.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <algorithm>

#include "app-ui/app/app.h"
#include "app-ui/bench/frame_times.h"
#include "app-ui/kit/panel_query.h"
#include "app-ui/panels/table.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace vt {
namespace {

using Json = base::json::Value;

constexpr std::size_t k_rows = 10000;

void open_table(app_ui::VellumtroveApp& app) {
  (void)app.run("file.new", Json{{"preset", "Letter"}});
  const auto made =
      app.run("frame.create", Json{{"spread", 0}, {"rect", {36, 36, 576, 756}}, {"content", "text"}, {"text", "Table"}});
  if (!made || !made->contains("story")) return;
  (void)app.run("text.select", Json{{"story", (*made)["story"]}, {"anchor", 5}, {"focus", 5}});
  (void)app.run("table.insert", Json{{"rows", 500}, {"cols", 4}});
  // The engine makes at most 500 rows with a table and inserts at most 1,000 a call.
  for (std::size_t made_rows = 500; made_rows < k_rows; made_rows += 1000)
    (void)app.run("table.insertRow", Json{{"where", "below"}, {"count", std::min<std::size_t>(1000, k_rows - made_rows)}});
}

void run_frames(benchmark::State& state, bool kept) {
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  app.state.language = "";
  open_table(app);
  ui::testing::Harness h;
  const auto draw = [&] {
    if (!kept) app_ui::panels::forget_kept(h.tk);
    h.frame({}, [&] {
      ui::Area area{h.tk, {{0, 0}, {300, 900}}};
      ImGui::BeginChild("panel", {300, 900});
      app_ui::panels::table::show(app, area);
      ImGui::EndChild();
    });
  };
  draw();
  const app_ui::panels::QueryStats before = app_ui::panels::query_stats(h.tk);
  bench::frame_times(state, draw);
  const app_ui::panels::QueryStats after = app_ui::panels::query_stats(h.tk);
  const engine::CmdResult got = app.session.execute("table.get", Json::object());
  state.counters["rows"] = got ? double((*got)["rows"].size()) : 0.0;
  state.counters["queries"] = double(after.misses - before.misses);
}

void BM_TablePanelKept(benchmark::State& state) { run_frames(state, true); }
BENCHMARK(BM_TablePanelKept)->Unit(benchmark::kMillisecond);
void BM_TablePanelAskedEveryFrame(benchmark::State& state) { run_frames(state, false); }
BENCHMARK(BM_TablePanelAskedEveryFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
