// The Pages panel over a document of 1,000 Letter pages (the first 100 holding a text frame of a
// paragraph) in the program's window at 1920×1080 pixels, the panel in a 300-point column at the
// window's right edge, at medium and jumbo pictures and 1 and 2 pixels per point. Each frame is the
// interface pass, the GL draw, the swap and a wait for the GPU (glFinish), with the thumbnails
// uploaded into the window's GL textures. Measured, once the window's own first frames are drawn:
// the first frame after the document opens and the frames
// until every visible picture is current; a frame after one character is typed on page 500 and the
// four after it; and the textures held after ten such documents were opened and closed, against
// the count before. The raw cost of one picture and `mutool draw` of the same pages are in the
// panel's headless benchmark. Run under xvfb-run with LP_NUM_THREADS=2 and again with 8.
//
// At 2 pixels per point the window reports 960×540 points at scale 2, as a 2× display would; the X
// server itself stays at scale 1.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "app-ui/panels/pages/options.h"
#include "app-ui/panels/pages/panel.h"
#include "app-ui/panels/pages/thumbs.h"
#include "engine/session.h"
#include "shell/bench/app_window.h"
#include "shell/bench/stats.h"

namespace vt {
namespace {

using Clock = std::chrono::steady_clock;
using Json = base::json::Value;
namespace pages = app_ui::panels::pages;

constexpr int k_width = 1920;
constexpr int k_height = 1080;
constexpr float k_column = 300.0f;
constexpr std::size_t k_pages = 1000;
constexpr std::size_t k_text_pages = 100;
constexpr const char* k_paragraph =
    "The Pages panel shows every page of the document as a small picture, so a page's layout is seen "
    "before it is opened. Each picture is rendered from the page itself and kept until the page changes.";

/// The window's GL textures, counted: how many are alive and their pixel bytes.
class CountedTextures final : public ui::TextureStore {
 public:
  explicit CountedTextures(ui::TextureStore& gl) : gl_(gl) {}
  std::expected<ui::TextureId, std::string> create(const ui::Image& image, ui::Alpha alpha) override {
    auto made = gl_.create(image, alpha);
    if (made) bytes_[*made] = image.rgba.size();
    return made;
  }
  std::expected<void, std::string> replace(ui::TextureId id, const ui::Image& image) override {
    auto done = gl_.replace(id, image);
    if (done) bytes_[id] = image.rgba.size();
    return done;
  }
  std::expected<void, std::string> update_rect(ui::TextureId id, std::uint32_t x, std::uint32_t y,
                                               const ui::Image& patch) override {
    return gl_.update_rect(id, x, y, patch);
  }
  void destroy(ui::TextureId id) override {
    bytes_.erase(id);
    gl_.destroy(id);
  }
  std::uint32_t max_side() const override { return gl_.max_side(); }

  std::size_t count() const { return bytes_.size(); }
  std::uint64_t bytes() const {
    std::uint64_t sum = 0;
    for (const auto& [id, b] : bytes_) sum += b;
    return sum;
  }

 private:
  ui::TextureStore& gl_;
  std::map<ui::TextureId, std::uint64_t> bytes_;
};

struct Window : shell::bench::AppWindow {
  std::unique_ptr<CountedTextures> textures;
  pages::Thumbs thumbs{pages::page_renderer()};
  float ppp = 1.0f;

  bool open(pages::IconSize size, float pixels_per_point) {
    if (!AppWindow::open(k_width, k_height)) return false;
    ppp = pixels_per_point;
    textures = std::make_unique<CountedTextures>(renderer->textures());
    tk->set_textures(textures.get());
    app->state.language = "en";
    app->seams.current_page = [](const app_ui::VellumtroveApp&) { return std::optional<std::size_t>(0); };
    pages::Options o;
    o.page_size = size;
    app->state.pages_panel.json = app_ui::state::StoredJson(pages::options_json(o));
    // The window's own first frames (the font atlas, the column laid out) come before any document.
    for (int i = 0; i < 3; ++i) (void)frame();
    open_document();
    return true;
  }
  ~Window() {
    thumbs.release_all();
    if (tk) tk->set_textures(&renderer->textures());
  }

  void open_document() {
    (void)app->run("file.new", Json{{"preset", "Letter"}, {"pages", k_pages}, {"facingPages", false}});
    for (std::size_t spread = 0; spread < k_text_pages; ++spread)
      (void)app->run("frame.create", Json{{"spread", spread}, {"rect", {72, 72, 540, 400}}, {"content", "text"}, {"text", k_paragraph}});
    const auto made = app->run("frame.create", Json{{"spread", 500}, {"rect", {72, 72, 300, 300}}, {"content", "text"}, {"text", "Page"}});
    if (made && made->contains("story"))
      (void)app->run("text.select", Json{{"story", (*made)["story"]}, {"anchor", 0}, {"focus", 0}});
  }

  double frame() {
    const auto t = Clock::now();
    ui::ViewportInfo facts = window->record().facts();
    facts.pixels_per_point = ppp;
    facts.inner_size = {float(k_width) / ppp, float(k_height) / ppp};
    tk->begin_frame(window->gather(std::chrono::milliseconds(0)), facts);
    do {
      tk->begin_pass(1.0f / 60.0f);
      const float left = facts.inner_size.x - k_column;
      ui::Area area = begin_column("pages_column", left, k_column, facts.inner_size.y);
      pages::show(*app, area, thumbs);
      ImGui::End();
    } while (tk->end_pass());
    present();
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  }
};

pages::IconSize size_of(const benchmark::State& s) { return s.range(0) == 0 ? pages::IconSize::medium : pages::IconSize::jumbo; }

void BM_PagesWindowFirstFrames(benchmark::State& state) {
  std::vector<double> first, until_current;
  double renders = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Window w;
    if (!w.open(size_of(state), float(state.range(1)))) {
      state.SkipWithError("no window");
      return;
    }
    state.ResumeTiming();
    first.push_back(w.frame());
    // Frames until no miss is left: the visible thumbnails all current.
    std::uint64_t before = 0;
    double total = 0;
    do {
      before = w.thumbs.renders();
      total += w.frame();
    } while (w.thumbs.renders() != before);
    until_current.push_back(total);
    renders = double(w.thumbs.renders());
  }
  shell::bench::frame_counters(state, first, true);
  std::ranges::sort(until_current);
  state.counters["rest_ms_p50"] = until_current[until_current.size() / 2];
  state.counters["thumbs"] = renders;
}
BENCHMARK(BM_PagesWindowFirstFrames)->ArgsProduct({{0, 1}, {1, 2}})->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PagesWindowFrameAfterTyping(benchmark::State& state) {
  Window w;
  if (!w.open(size_of(state), float(state.range(1)))) {
    state.SkipWithError("no window");
    return;
  }
  for (int i = 0; i < 40; ++i) w.frame();
  std::vector<double> ms;
  for (auto _ : state) {
    state.PauseTiming();
    (void)w.app->run("text.insert", Json{{"text", "a"}});
    state.ResumeTiming();
    ms.push_back(w.frame());
    // The other visible pictures catch up on the following frames, which are measured too.
    for (int i = 0; i < 4; ++i) ms.push_back(w.frame());
  }
  shell::bench::frame_counters(state, ms, true);
  state.counters["texture_mb"] = double(w.textures->bytes()) / 1e6;
}
BENCHMARK(BM_PagesWindowFrameAfterTyping)->ArgsProduct({{0, 1}, {1, 2}})->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_PagesWindowTenDocumentsOpenedAndClosed(benchmark::State& state) {
  for (auto _ : state) {
    Window w;
    if (!w.open(pages::IconSize::jumbo, 2.0f)) {
      state.SkipWithError("no window");
      return;
    }
    for (int i = 0; i < 10; ++i) w.frame();
    (void)w.app->run("file.close", Json::object());
    w.frame();
    const double baseline_count = double(w.textures->count());
    const double baseline_bytes = double(w.textures->bytes());
    double open_bytes = 0;
    for (int d = 0; d < 10; ++d) {
      w.open_document();
      for (int i = 0; i < 10; ++i) w.frame();
      open_bytes = std::max(open_bytes, double(w.textures->bytes()));
      (void)w.app->run("file.close", Json::object());
      w.frame();
    }
    state.counters["baseline_textures"] = baseline_count;
    state.counters["baseline_mb"] = baseline_bytes / 1e6;
    state.counters["open_mb_max"] = open_bytes / 1e6;
    state.counters["textures_after"] = double(w.textures->count());
    state.counters["mb_after"] = double(w.textures->bytes()) / 1e6;
  }
}
BENCHMARK(BM_PagesWindowTenDocumentsOpenedAndClosed)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
