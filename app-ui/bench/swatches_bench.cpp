// The Swatches panel's list of n swatches in 50 colour groups (all open) drawn in a headless
// toolkit: a frame with the rows outside the scroll area skipped, beside the same list drawing
// every row; per-frame p50 and p99 are reported as counters. Goals: p99 under 16 ms at 1,000 and
// 5,000 swatches, and at most 1.2 times the cost per doubling. Then the query memo's hit rate
// over a frame of six panels that each ask for the selection's text attributes and transform.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "app-ui/app/app.h"
#include "app-ui/bench/frame_times.h"
#include "app-ui/kit/panel_query.h"
#include "app-ui/panels/swatches/swatch_rows.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace vt {
namespace {

using Json = base::json::Value;
using app_ui::panels::swatches::ListEntry;

void open_document(app_ui::VellumtroveApp& app, std::size_t n) {
  doc::NewDocument spec;
  spec.facing_pages = false;
  doc::Document d = doc::make_document(spec);
  auto& list = d.swatches.make_mut();
  constexpr std::size_t k_groups = 50;
  d.color_groups.resize(k_groups);
  for (std::size_t g = 0; g < k_groups; ++g) d.color_groups[g].name = fmt::format("Group {}", g);
  for (std::size_t k = 0; k < n; ++k) {
    const float t = float(k % 97) / 97.0f;
    list.push_back(color::Swatch::color(fmt::format("Colour {}", k), color::Color::rgb(t, 1.0f - t, 0.5f)));
    // Nine in ten go into a group.
    if (k % 10 != 0) d.color_groups[k % k_groups].swatches.push_back(list.back().name);
  }
  app.session.add_document(engine::DocState{std::move(d)});
}

/// Frames of the list in a 300 × 600 panel; `every_row` draws each row of the order without the
/// scroll area's clipping.
void run_frames(benchmark::State& state, bool every_row) {
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  app.state.language = "";
  open_document(app, static_cast<std::size_t>(state.range(0)));
  ui::testing::Harness h;
  const base::Shared<doc::Document> d = app.session.active()->doc;
  const auto draw = [&] {
    h.frame({}, [&] {
      ui::Area area{h.tk, {{0, 0}, {300, 600}}};
      ImGui::BeginChild("panel", {300, 600});
      if (every_row) {
        const std::vector<ListEntry> order = app_ui::panels::swatches::list_order(*d, [](std::string_view) { return true; });
        for (const ListEntry& e : order) {
          ImGui::PushID(int(e.index) * 2 + int(e.kind));
          if (e.kind == ListEntry::Kind::folder)
            app_ui::panels::swatches::folder_row(app, area.context, d->color_groups[e.index]);
          else
            app_ui::panels::swatches::swatch_row(app, area.context, *d, (*d->swatches)[e.index], "[None]", e.indent);
          ImGui::PopID();
        }
      } else {
        (void)app_ui::panels::swatches::list_body(app, area.context, d, "[None]", 580.0f);
      }
      ImGui::EndChild();
    });
  };
  draw();
  bench::frame_times(state, draw);
  state.SetComplexityN(state.range(0));
}

void BM_SwatchListClipped(benchmark::State& state) { run_frames(state, false); }
BENCHMARK(BM_SwatchListClipped)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
void BM_SwatchListEveryRow(benchmark::State& state) { run_frames(state, true); }
BENCHMARK(BM_SwatchListEveryRow)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_QueryMemoSixPanels(benchmark::State& state) {
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  app.state.language = "";
  (void)app.run("file.new", Json{{"preset", "Letter"}});
  (void)app.run("frame.create", Json{{"spread", 0}, {"rect", {100, 100, 300, 300}}, {"content", "text"}, {"text", "Some text"}});
  ui::testing::Harness h;
  for (auto _ : state)
    h.frame({}, [&] {
      for (int panel = 0; panel < 6; ++panel) {
        benchmark::DoNotOptimize(app_ui::panels::query(app, h.tk, "type.selectionAttrs", Json::object()));
        benchmark::DoNotOptimize(app_ui::panels::query(app, h.tk, "transform.info", Json::object()));
      }
    });
  const app_ui::panels::QueryStats s = app_ui::panels::query_stats(h.tk);
  state.counters["hit_rate"] = double(s.hits) / double(std::max<std::uint64_t>(1, s.hits + s.misses));
}
BENCHMARK(BM_QueryMemoSixPanels)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt
