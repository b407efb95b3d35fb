// The Pages panel over a document of 1,000 Letter pages, headless, at medium and jumbo pictures and
// 1 and 2 pixels per point: the first frame after opening (every visible thumbnail a miss, rendered
// under the per-frame budget, then the frames until all are current), and a frame after one
// character is typed on page 500 (a new revision: the visible thumbnails render again under the
// budget), each with its p50 and p99 against the 16 ms goal; one thumbnail rendered directly
// at the same size for the raw cost; and the texture bytes held after ten such documents were
// opened and closed.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/panels/pages/options.h"
#include "app-ui/panels/pages/panel.h"
#include "app-ui/panels/pages/thumbs.h"
#include "doc/document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/imgui_toolkit.h"
#include "ui/tests/harness.h"

namespace vt {
namespace {

using Json = base::json::Value;
namespace pages = app_ui::panels::pages;
constexpr std::size_t k_pages = 1000;

struct Panel {
  app_ui::VellumtroveApp app{engine::command_registry(), engine::program_seams(), app_ui::Services{}};
  ui::testing::Harness h;
  ui::FakeTextures store;
  pages::Thumbs thumbs{pages::page_renderer()};
  float ppp;

  Panel(pages::IconSize size, float pixels_per_point) : ppp(pixels_per_point) {
    app.state.language = "en";
    app.seams.current_page = [](const app_ui::VellumtroveApp&) { return std::optional<std::size_t>(0); };
    pages::Options o;
    o.page_size = size;
    app.state.pages_panel.json = app_ui::state::StoredJson(pages::options_json(o));
    h.tk.set_textures(&store);
    open();
  }
  ~Panel() { thumbs.release_all(); }
  void open() {
    (void)app.run("file.new", Json{{"preset", "Letter"}, {"pages", k_pages}, {"facingPages", false}});
    const auto made = app.run("frame.create", Json{{"spread", 500}, {"rect", {72, 72, 300, 300}}, {"content", "text"}, {"text", "Page"}});
    if (made && made->contains("story"))
      (void)app.run("text.select", Json{{"story", (*made)["story"]}, {"anchor", 0}, {"focus", 0}});
  }
  double frame() {
    const auto t0 = std::chrono::steady_clock::now();
    ui::ViewportInfo facts = ui::testing::k_facts;
    facts.pixels_per_point = ppp;
    h.tk.begin_frame(ui::RawInput::of({}), facts);
    bool again = false;
    do {
      h.tk.begin_pass(1.0f / 60.0f);
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({800, 600});
      ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoTitleBar);
      ImGui::BeginChild("pages", {300, 560});
      ui::Area area{h.tk, {{0, 0}, {300, 560}}};
      pages::show(app, area, thumbs);
      ImGui::EndChild();
      ImGui::End();
      again = h.tk.end_pass();
    } while (again);
    h.tk.end_frame();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
};

void percentiles(benchmark::State& state, std::vector<double> ms) {
  std::ranges::sort(ms);
  if (ms.empty()) return;
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["max_ms"] = ms.back();
}

pages::IconSize size_of(const benchmark::State& s) { return s.range(0) == 0 ? pages::IconSize::medium : pages::IconSize::jumbo; }

void BM_FirstFrames(benchmark::State& state) {
  std::vector<double> first, until_current;
  double renders = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Panel p(size_of(state), float(state.range(1)));
    state.ResumeTiming();
    first.push_back(p.frame());
    // Frames until no miss is left: the visible thumbnails all current.
    std::uint64_t before = 0;
    double total = 0;
    do {
      before = p.thumbs.renders();
      total += p.frame();
    } while (p.thumbs.renders() != before);
    until_current.push_back(total);
    renders = double(p.thumbs.renders());
  }
  percentiles(state, first);
  std::ranges::sort(until_current);
  state.counters["rest_ms_p50"] = until_current[until_current.size() / 2];
  state.counters["thumbs"] = renders;
}
BENCHMARK(BM_FirstFrames)->ArgsProduct({{0, 1}, {1, 2}})->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FrameAfterTyping(benchmark::State& state) {
  Panel p(size_of(state), float(state.range(1)));
  for (int i = 0; i < 40; ++i) p.frame();
  std::vector<double> ms;
  for (auto _ : state) {
    state.PauseTiming();
    (void)p.app.run("text.insert", Json{{"text", "a"}});
    state.ResumeTiming();
    ms.push_back(p.frame());
    // The other visible pictures catch up on the following frames, which are measured too.
    for (int i = 0; i < 4; ++i) ms.push_back(p.frame());
  }
  percentiles(state, ms);
  state.counters["texture_mb"] = double(p.thumbs.bytes()) / 1e6;
}
BENCHMARK(BM_FrameAfterTyping)->ArgsProduct({{0, 1}, {1, 2}})->Iterations(20)->Unit(benchmark::kMillisecond);

/// The raw cost of one thumbnail at the panel's size.
void BM_OneThumbnail(benchmark::State& state) {
  Panel p(size_of(state), float(state.range(1)));
  auto renderer = pages::page_renderer();
  const float m = pages::page_size_points(size_of(state));
  const doc::Document& d = *p.app.session.active()->doc;
  std::size_t page = 0;
  for (auto _ : state) benchmark::DoNotOptimize(renderer->render(p.app, d, {pages::ThumbOf::Kind::page, page++ % 20}, m * float(state.range(1))));
}
BENCHMARK(BM_OneThumbnail)->ArgsProduct({{0, 1}, {1, 2}})->Unit(benchmark::kMillisecond);

void BM_TenDocumentsOpenedAndClosed(benchmark::State& state) {
  for (auto _ : state) {
    Panel p(pages::IconSize::jumbo, 2.0f);
    for (int i = 0; i < 10; ++i) p.frame();
    (void)p.app.run("file.close", Json::object());
    p.frame();
    const double baseline = double(p.store.count());
    for (int d = 0; d < 10; ++d) {
      p.open();
      for (int i = 0; i < 10; ++i) p.frame();
      state.counters["open_textures"] = double(p.store.count());
      (void)p.app.run("file.close", Json::object());
      p.frame();
    }
    state.counters["baseline_textures"] = baseline;
    state.counters["textures_after"] = double(p.store.count());
    state.counters["texture_bytes_after"] = double(p.thumbs.bytes());
  }
}
BENCHMARK(BM_TenDocumentsOpenedAndClosed)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
