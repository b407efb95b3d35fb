// The font menu's costs: the menu order worked out cold over the installed families and over
// 3,000 and 6,000 synthetic ones (goal under 50 ms for 3,000) and the remembered list (goal under
// 0.05 ms); a frame of the open menu over the installed families, first and while scrolling, p50
// and p99 as counters (goal p99 under 16 ms); one preview rendered (a frame renders at most six);
// and the classification of the installed families and of 3,000 from a source that answers at
// once, which is the worker's own cost, with its longest hold of the cell's lock.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "app-ui/app/app.h"
#include "app-ui/bench/frame_times.h"
#include "app-ui/chrome/font_menu/kinds.h"
#include "app-ui/chrome/font_menu/menu.h"
#include "engine/families.h"
#include "render/glyphs.h"
#include "ui/tests/harness.h"

namespace vt {
namespace {

namespace fm = app_ui::panels::font_menu;

std::vector<fonts::FamilyInfo> synthetic(std::size_t n) {
  std::vector<fonts::FamilyInfo> out;
  for (std::size_t i = 0; i < n; ++i) {
    fonts::FamilyInfo f;
    // Scrambled so that the sort has work to do; one in five with a second name.
    f.name = fmt::format("Family {:05} Text", (i * 7919) % n);
    if (i % 5 == 0) f.localized = fmt::format("Zweite {:05}", (i * 104729) % n);
    f.group = fonts::FontGroup(i % 4 == 0 ? 1 : 0);
    out.push_back(std::move(f));
  }
  return out;
}

void BM_MenuOrderCold(benchmark::State& state) {
  const std::vector<fonts::FamilyInfo> families =
      state.range(0) == 0 ? fonts::FontDb::global().scoped(0).family_infos() : synthetic(std::size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(fm::menu_order(families, false));
  state.counters["families"] = double(families.size());
}
BENCHMARK(BM_MenuOrderCold)->Arg(0)->Arg(3000)->Arg(6000)->Unit(benchmark::kMillisecond);

void BM_FontMenuRemembered(benchmark::State& state) {
  const fonts::ScopedFonts view = fonts::FontDb::global().scoped(0);
  (void)fm::font_menu(view, 0, false);
  for (auto _ : state) benchmark::DoNotOptimize(fm::font_menu(view, 0, false));
}
BENCHMARK(BM_FontMenuRemembered)->Unit(benchmark::kMicrosecond);

/// The header and list drawn in a 600 × 500 child, scrolled by `step` points a frame.
void menu_frames(benchmark::State& state, float step) {
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  app.state.language = "";
  ui::testing::Harness h;
  const fm::FamilyList families = fm::font_menu(app);
  float scroll = 0.0f;
  const auto draw = [&] {
    h.frame({}, [&] {
      ImGui::BeginChild("menu", {600, 500});
      fm::FontMenu menu = fm::font_menu_header(app, h.tk, families, "", 200.0f);
      ImGui::BeginChild("list", {0, 0});
      ImGui::SetScrollY(scroll);
      benchmark::DoNotOptimize(fm::font_menu_list(h.tk, menu));
      ImGui::EndChild();
      ImGui::EndChild();
    });
    scroll += step;
  };
  bench::frame_times(state, draw);
  state.counters["families"] = double(families->size());
}
void BM_MenuFrameStill(benchmark::State& state) { menu_frames(state, 0.0f); }
BENCHMARK(BM_MenuFrameStill)->Unit(benchmark::kMillisecond);
void BM_MenuFrameScrolling(benchmark::State& state) { menu_frames(state, 28.0f); }
BENCHMARK(BM_MenuFrameScrolling)->Unit(benchmark::kMillisecond);

void BM_OnePreview(benchmark::State& state) {
  const fonts::ScopedFonts view = fonts::FontDb::global().scoped(0);
  for (auto _ : state)
    benchmark::DoNotOptimize(render::text_line(view, "DejaVu Serif", "Book", "The quick brown fox", 17, 0xffffffffu));
}
BENCHMARK(BM_OnePreview)->Unit(benchmark::kMicrosecond);

void BM_Classify(benchmark::State& state) {
  fm::KindSource source;
  if (state.range(0) == 0) {
    source = fm::source_of(fonts::FontDb::global().scoped(0));
  } else {
    std::vector<std::string> names;
    for (const fonts::FamilyInfo& f : synthetic(std::size_t(state.range(0)))) names.push_back(f.name);
    source = {[names] { return names; },
              [](std::string_view) {
                return std::optional(std::pair(fonts::FaceKind{}, std::optional<fm::Clock::time_point>()));
              }};
  }
  std::size_t classified = 0;
  std::chrono::nanoseconds longest{0};
  const fm::WorkerLink link{[] { return false; }, [] {}, [&](std::chrono::nanoseconds d) { longest = std::max(longest, d); }};
  for (auto _ : state) {
    fm::KindsCell cell;
    cell.kinds.scope = 0;
    fm::read_kinds(cell, source, 0, link, [] { return fm::Clock::now(); });
    classified = cell.kinds.map.size();
  }
  state.counters["families"] = double(classified);
  state.counters["longest_hold_us"] = std::chrono::duration<double, std::micro>(longest).count();
}
BENCHMARK(BM_Classify)->Arg(0)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
