// The Pages panel over a document of 1,000 Letter pages, the first 100 holding a text frame of a
// paragraph, headless, at medium and jumbo pictures and 1 and 2 pixels per point: the first frame
// after opening (every visible thumbnail a miss, rendered under the per-frame budget, then the
// frames until all are current), and a frame after one character is typed on page 500 (a new
// revision: the visible thumbnails render again under the budget), each with its p50 and p99
// against the 16 ms goal; one thumbnail rendered directly at the same size for the raw cost,
// beside `mutool draw` of the same 100 pages exported to PDF at the same pixel height (its own
// per-page time, and the whole process's); and the texture bytes held after ten such documents
// were opened and closed.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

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
/// Pages holding text; the raw-cost benchmarks draw these.
constexpr std::size_t k_text_pages = 100;
constexpr const char* k_paragraph =
    "The Pages panel shows every page of the document as a small picture, so a page's layout is seen "
    "before it is opened. Each picture is rendered from the page itself and kept until the page changes.";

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
    for (std::size_t spread = 0; spread < k_text_pages; ++spread)
      (void)app.run("frame.create", Json{{"spread", spread}, {"rect", {72, 72, 540, 400}}, {"content", "text"}, {"text", k_paragraph}});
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
  for (auto _ : state)
    benchmark::DoNotOptimize(
        renderer->render(p.app, d, {pages::ThumbOf::Kind::page, page++ % k_text_pages}, m * float(state.range(1))));
}
BENCHMARK(BM_OneThumbnail)->ArgsProduct({{0, 1}, {1, 2}})->Unit(benchmark::kMillisecond);

/// `mutool draw` of the same text pages, exported to PDF, at the thumbnail's pixel height: the
/// per-page time it reports itself (parsing and drawing) and the whole process's per page.
void BM_MutoolDrawSamePages(benchmark::State& state) {
  Panel p(size_of(state), float(state.range(1)));
  const std::filesystem::path pdf = std::filesystem::temp_directory_path() / fmt::format("vt_pages_bench_{}.pdf", ::getpid());
  const auto exported = p.app.run("file.exportPdf", Json{{"path", pdf.string()}, {"pages", fmt::format("1-{}", k_text_pages)}});
  if (!exported) {
    state.SkipWithError("the export failed");
    return;
  }
  // The pages hold their text: the fonts and the drawn lines make the file.
  state.counters["pdf_kb"] = double((*exported)["bytes"].get<std::uint64_t>()) / 1024.0;
  const int pixels = int(std::lround(pages::page_size_points(size_of(state)) * float(state.range(1))));
  const std::string command = fmt::format("mutool draw -q -st -h {} -F pnm -o /dev/null '{}' 1-{} 2>&1", pixels, pdf.string(), k_text_pages);
  double own_ms = 0.0, wall_ms = 0.0;
  std::size_t runs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::FILE* out = ::popen(command.c_str(), "r");
    if (!out) {
      state.SkipWithError("mutool did not start");
      break;
    }
    char line[512];
    double total = -1.0;
    while (std::fgets(line, sizeof line, out))
      if (std::sscanf(line, "total %lfms", &total) == 1) break;
    while (std::fgets(line, sizeof line, out)) {
    }
    if (::pclose(out) != 0 || total < 0.0) {
      state.SkipWithError("mutool draw failed (is mutool installed?)");
      break;
    }
    wall_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    own_ms += total;
    ++runs;
  }
  std::filesystem::remove(pdf);
  if (runs == 0) return;
  state.counters["mutool_ms_per_page"] = own_ms / double(runs * k_text_pages);
  state.counters["process_ms_per_page"] = wall_ms / double(runs * k_text_pages);
  state.counters["pixels_high"] = pixels;
}
BENCHMARK(BM_MutoolDrawSamePages)->ArgsProduct({{0, 1}, {1, 2}})->Iterations(5)->Unit(benchmark::kMillisecond);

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
