// The canvas texture on a 1920 × 1080 canvas over the threaded book (compose/bench/book.h) of 30,
// 300 and 3,000 pages: a scroll at 4,000 points a second for 10 s, one frame every 1/60 s, through
// `render_texture` with the render worker (and, for 300 pages, synchronously): the interface
// thread's time per frame (p50, p99, the worst), the frames that rendered in full on the interface
// thread after the first, and the worker's results taken. Then a one-item edit ("transform.move" of
// a frame in view) patched into the texture, beside a full render of the same region in the same
// run. Run in Release, on a quiet machine for absolute figures: frames are paced by the clock.
// Last, the frame after adding one text frame or moving one by a point among 1,000 to 4,000 of them,
// 20 to a page, in the program's own interface (every panel's body, the canvas drawn by its seam).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app-ui/app/chrome_seams.h"
#include "app-ui/app/app.h"
#include "app-ui/app/menus_seams.h"
#include "app-ui/app/theme_seams.h"
#include "app-ui/bench/headless_frame.h"
#include "app-ui/app/canvas_seams.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/chrome/app_bar.h"
#include "app-ui/chrome/control_bar.h"
#include "app-ui/chrome/taskbar/taskbar.h"
#include "app-ui/chrome/toolbar/proxy.h"
#include "app-ui/panels/every_body.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/bench/render_counts.h"
#include "app-ui/canvas/render.h"
#include "app-ui/canvas/render_worker.h"
#include "app-ui/canvas/transform.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/app/docking_seams.h"
#include "app-ui/panels/docking/show.h"
#include "compose/bench/book.h"
#include "doc/new_document.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "tools/layout.h"
#include "ui/imgui_toolkit.h"
#include "ui/null_toolkit.h"
#include "ui/textures.h"

namespace {

using namespace vt;
using namespace app_ui::bench;
using Json = base::json::Value;
using app_ui::render_worker::Role;

const ui::Rect k_canvas{{0.0f, 0.0f}, {1920.0f, 1080.0f}};
constexpr double k_speed = 4000.0;  // points a second
constexpr double k_seconds = 10.0;
constexpr double k_frame_s = 1.0 / 60.0;

/// The book of `pages` pages, its text scaled with them (1 MB for 300), with a filled rectangle on
/// its first page for the edit, active in the object, the canvas laid out.
struct Book {
  explicit Book(std::size_t pages) : app(engine::command_registry(), engine::program_seams(), app_ui::Services{}) {
    compose::bench::BookShape shape;
    shape.pages = pages;
    shape.bytes = (std::size_t{1} << 20) * pages / 300;
    shape.paragraphs = 10 * pages;
    app.session.add_document(engine::DocState(compose::bench::book(shape)));
    const Json made = *app.run("frame.create", {{"spread", 0}, {"rect", {100, 100, 220, 180}}});
    frame = made["id"];
    (void)app.run("object.fill", {{"ids", {frame}}, {"swatch", "[Black]"}, {"tint", 0.3}});
    app.canvas_rect = k_canvas;
    reset_view();
  }
  void reset_view() {
    app.view_mut()->origin = {-400.0, -36.0};
    app.view_mut()->zoom = 1.0;
  }
  engine::CanvasLayout layout() const { return engine::CanvasLayout::make(*app.session.active()->doc, false); }
  /// One frame's texture step, its time on this thread in milliseconds.
  double step(ui::TextureStore& store) {
    const engine::CanvasLayout l = layout();
    const auto t0 = Clock::now();
    app_ui::canvas::render::render_texture(app, tk, store, k_canvas, app_ui::canvas::Xf::make(k_canvas, *app.view()),
                                           l, false);
    return ms_since(t0);
  }
  std::shared_ptr<Counts> fresh_cache(bool sync) { return counted_cache(app.canvas_cache, sync); }

  ui::NullToolkit tk;
  app_ui::VellumtroveApp app;
  std::uint64_t frame = 0;
};

Book& book(std::size_t pages) {
  // Kept to the end of the process: destroyed among the statics, a book would outlive the font
  // catalogue its compositions point into.
  static auto* books = new std::map<std::size_t, std::unique_ptr<Book>>();
  auto& b = (*books)[pages];
  if (!b) b = std::make_unique<Book>(pages);
  return *b;
}

/// Threads of the process now (the renderers' pool included).
double threads_now() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("Threads:")) return std::stod(line.substr(8));
  return 0.0;
}

void scroll(benchmark::State& st) {
  Book& b = book(static_cast<std::size_t>(st.range(0)));
  const bool sync = st.range(1) != 0;
  ui::FakeTextures store(16384);
  std::vector<double> frames;
  int full_after_first = 0, worker = 0;
  double first_ms = 0.0;
  for (auto _ : st) {
    b.reset_view();
    const std::shared_ptr<Counts> counts = b.fresh_cache(sync);
    first_ms = b.step(store);  // the first texture, in full: the book is composed by now
    const int full_first = counts->full;
    const engine::CanvasLayout l = b.layout();
    const double top = l.bounds.y0, bottom = l.bounds.y1 - k_canvas.height();
    double dir = 1.0;
    frames.clear();
    const auto start = Clock::now();
    const int n = static_cast<int>(k_seconds / k_frame_s);
    for (int i = 1; i <= n; ++i) {
      std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(i * k_frame_s)));
      double& y = b.app.view_mut()->origin[1];
      y += dir * k_speed * k_frame_s;
      if (y > bottom || y < top) dir = -dir, y = std::clamp(y, top, bottom);
      frames.push_back(b.step(store));
    }
    full_after_first = counts->full - full_first;
    worker = counts->worker;
  }
  st.counters["pages"] = double(st.range(0));
  st.counters["p50_ms"] = quantile(frames, 0.5);
  st.counters["p99_ms"] = quantile(frames, 0.99);
  st.counters["max_ms"] = quantile(frames, 1.0);
  st.counters["first_ms"] = first_ms;
  st.counters["full_after_first"] = full_after_first;
  st.counters["worker_renders"] = worker;
  st.counters["patches"] = double(b.app.canvas_cache.patch_count);
  st.counters["threads"] = threads_now();
}
BENCHMARK(scroll)
    ->ArgNames({"pages", "sync"})
    ->Args({30, 0})
    ->Args({300, 0})
    ->Args({3000, 0})
    ->Args({300, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// "transform.move" of the rectangle by a point, patched, against a full render of the region.
void edit(benchmark::State& st) {
  Book& b = book(300);
  ui::FakeTextures store(16384);
  b.reset_view();
  const std::shared_ptr<Counts> counts = b.fresh_cache(true);
  (void)b.step(store);
  std::vector<double> patches, full;
  double dx = 1.0;
  for (auto _ : st) {
    (void)b.app.run("transform.move", {{"ids", {b.frame}}, {"dx", dx}, {"dy", 0.0}});
    dx = -dx;
    const std::uint64_t before = b.app.canvas_cache.patch_count;
    patches.push_back(b.step(store));
    if (b.app.canvas_cache.patch_count != before + 1) st.SkipWithError("the edit was not patched");
  }
  // The same region rendered in full by the interface's renderer, in the same run.
  auto renderer = app_ui::render_worker::page_renderer();
  const app_ui::TextureState s = *b.app.canvas_cache.shown;
  const engine::CanvasLayout l = b.layout();
  std::vector<render::Placed> placed;
  for (const tools::SpreadSlot& slot : l.slots) placed.push_back({slot.spread, slot.xf});
  const render::RenderOptions options = app_ui::canvas::render::screen_options(b.app, l, false, s.ppp);
  const double k = s.ppp * s.zoom;
  const geom::Affine xf{k, 0, 0, k, -s.origin[0] * k, -s.origin[1] * k};
  for (int i = 0; i < 7; ++i) {
    const auto t0 = Clock::now();
    const app_ui::render_worker::Request r{*b.app.session.active()->doc,
                                           *engine::composer_cache(*b.app.session.cache),
                                           placed,
                                           b.app.canvas_cache.texture->width(),
                                           b.app.canvas_cache.texture->height(),
                                           xf,
                                           options};
    benchmark::DoNotOptimize(renderer->render(r));
    full.push_back(ms_since(t0));
  }
  st.counters["patch_p50_ms"] = quantile(patches, 0.5);
  st.counters["patch_p99_ms"] = quantile(patches, 0.99);
  st.counters["full_p50_ms"] = quantile(full, 0.5);
  st.counters["full_min_ms"] = quantile(full, 0.0);
  st.counters["ratio"] = quantile(patches, 0.5) / quantile(full, 0.5);
  st.counters["full_renders"] = double(counts->full.load());
}
BENCHMARK(edit)->Iterations(40)->Unit(benchmark::kMillisecond);

// [SECTION] A one-item edit among many text frames

/// `frames` text frames of a few words each, 20 to a page on a grid inside it, or all on the first
/// page in small cells, the canvas over the first page: what the window holds after frames were
/// added one request at a time.
struct Frames {
  explicit Frames(std::size_t frames, bool one_page)
      : tk(std::make_shared<ui::Repaints>(), port),
        app(engine::command_registry(), engine::program_seams(), app_ui::Services{}, docked_seams()) {
    doc::NewDocument spec;
    spec.pages = one_page ? 1 : (frames + 19) / 20;
    doc::Document d = doc::make_document(spec);
    const doc::LayerId layer = d.default_layer();
    for (std::size_t k = 0; k < frames; ++k) {
      const std::size_t page = one_page ? 0 : k / 20;
      const auto loc = d.page_loc(page);
      const geom::Rect b = d.page(page)->bounds();
      // One page: a grid of 64 × 64 cells of 8 points, frames stacked where they run past it.
      const double x = one_page ? b.x0 + 36.0 + double(k % 64) * 8.0 : b.x0 + 40.0 + double(k % 4) * 120.0;
      const double y = one_page ? b.y0 + 36.0 + double((k / 64) % 64) * 8.0 : b.y0 + 40.0 + double((k % 20) / 4) * 140.0;
      const double w = one_page ? 7.0 : 100.0, h = one_page ? 7.0 : 120.0;
      const auto made = d.add_text_frame(doc::SpreadRef::doc_spread(loc->spread), {x, y}, {x + w, y + h}, layer,
                                         "Frame " + std::to_string(k) + " holds a few words of text", {});
      if (made && k == 0) frame = made->first.value;
    }
    app.session.add_document(engine::DocState(std::move(d)));
    app.canvas_rect = k_canvas;
    app.view_mut()->origin = {-400.0, -36.0};
    app.view_mut()->zoom = 1.0;
  }
  /// The default workspace's panels, as the window shows them.
  static app_ui::AppSeams docked_seams() {
    app_ui::AppSeams seams = app_ui::default_app_seams();
    app_ui::panel_docking::connect(seams, std::make_shared<app_ui::dock::BodyTable>());
    return seams;
  }
  NoPort port;
  ui::ImGuiToolkit tk;
  app_ui::VellumtroveApp app;
  std::uint64_t frame = 0;
};

/// The edits' and the frames' times, by the text frames the document holds.
void edit_counters(benchmark::State& st, const std::vector<double>& requests, const std::vector<double>& frames) {
  st.counters["request_p50_ms"] = quantile(requests, 0.5);
  st.counters["frame_p50_ms"] = quantile(frames, 0.5);
  st.counters["frame_max_ms"] = quantile(frames, 1.0);
  st.counters["text_frames"] = double(st.range(0));
}

/// "transform.move" of the first frame by a point, then the frame that follows it (logic, the
/// interface over the default workspace on a headless toolkit, and the canvas texture), by doubling
/// frames: the request's own time beside it.
void edit_among_frames(benchmark::State& st) {
  // The store outlives the canvas cache's textures.
  ui::FakeTextures store(16384);
  Frames f(static_cast<std::size_t>(st.range(0)), st.range(1) != 0);
  const ui::ViewportInfo facts{{1920, 1080}, 1.0f, true, false, false, false, false};
  const auto frame = [&] {
    headless_frame(f.app, f.tk, facts);
    app_ui::canvas::render::render_texture(f.app, f.tk, store, k_canvas,
                                           app_ui::canvas::Xf::make(k_canvas, *f.app.view()),
                                           engine::CanvasLayout::make(*f.app.session.active()->doc, false), false);
  };
  for (int i = 0; i < 3; ++i) frame();
  std::vector<double> requests, frames;
  double dx = 1.0;
  for (auto _ : st) {
    const auto t0 = Clock::now();
    if (!f.app.run("transform.move", {{"ids", {f.frame}}, {"dx", dx}, {"dy", 0.0}})) st.SkipWithError("the move failed");
    requests.push_back(ms_since(t0));
    dx = -dx;
    const auto t1 = Clock::now();
    frame();
    frames.push_back(ms_since(t1));
  }
  edit_counters(st, requests, frames);
}
BENCHMARK(edit_among_frames)
    ->ArgsProduct({{300, 600, 1200, 2400, 4000}, {0, 1}})
    ->ArgNames({"text_frames", "one_page"})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

/// The program's own interface around the canvas, as the window starts it: the app bar with its
/// preflight count, the control bar, the task bar, the canvas itself and every panel's body in the
/// default workspace.
app_ui::AppSeams program_seams() {
  app_ui::AppSeams seams = app_ui::default_app_seams();
  app_ui::theme::connect(seams);
  app_ui::canvas::connect(seams);
  app_ui::menus::connect(seams);
  app_ui::chrome::connect(seams, [](app_ui::VellumtroveApp& a) { return app_ui::panels::preflight_errors(a); });
  app_ui::chrome::connect_control_bar(seams);
  app_ui::taskbar::connect(seams);
  app_ui::toolbar::connect(seams);
  auto bodies = std::make_shared<app_ui::dock::BodyTable>();
  app_ui::panels::add_every_body(*bodies);
  app_ui::panel_docking::connect(seams, std::move(bodies));
  return seams;
}

/// `frames` text frames of a few words each, 20 to a page, in that program, the view on the first
/// page: what the window holds after frames were added one request at a time.
struct ProgramFrames {
  explicit ProgramFrames(std::size_t frames)
      : tk(std::make_shared<ui::Repaints>(), port),
        app(engine::command_registry(), engine::program_seams(), app_ui::Services{}, program_seams()) {
    doc::NewDocument spec;
    spec.pages = (frames + 19) / 20;
    spec.facing_pages = false;
    doc::Document d = doc::make_document(spec);
    const doc::LayerId layer = d.default_layer();
    for (std::size_t k = 0; k < frames; ++k) {
      const auto loc = d.page_loc(k / 20);
      const geom::Rect b = d.page(k / 20)->bounds();
      const double x = b.x0 + 40.0 + double(k % 4) * 120.0, y = b.y0 + 40.0 + double((k % 20) / 4) * 140.0;
      const auto made = d.add_text_frame(doc::SpreadRef::doc_spread(loc->spread), {x, y}, {x + 100, y + 120}, layer,
                                         "Frame " + std::to_string(k) + " holds a few words of text", {});
      if (made && k == 0) frame = made->first.value;
    }
    app.session.add_document(engine::DocState(std::move(d)));
    app.session.set_active(0);
  }
  void step() { headless_frame(app, tk, facts); }
  NoPort port;
  ui::ImGuiToolkit tk;
  app_ui::VellumtroveApp app;
  ui::ViewportInfo facts{{1920, 1080}, 1.0f, true, false, false, false, false};
  std::uint64_t frame = 0;
};

/// The frame after one edit in the program's interface (logic and every pass, headless), by
/// doubling text frames: the edit "frame.create" of one more frame on the first page, or
/// "transform.move" of the first frame by a point; the edit's own time beside it.
/// One timed step of `frame_after_edit`, a function of its own so that a profile can read its
/// inclusive cost.
[[gnu::noinline]] bool edit_then_frame(ProgramFrames& f, bool move, int k, double dx, std::vector<double>& requests,
                                       std::vector<double>& frames) {
  const auto t0 = Clock::now();
  const double x = 40.0 + double(k % 40) * 12.0, y = 700.0;
  const bool ran = move ? f.app.run("transform.move", {{"ids", {f.frame}}, {"dx", dx}, {"dy", 0.0}}).has_value()
                        : f.app.run("frame.create", {{"spread", 0}, {"rect", {x, y, x + 10, y + 10}}, {"text", "one more"}})
                              .has_value();
  requests.push_back(ms_since(t0));
  const auto t1 = Clock::now();
  f.step();
  frames.push_back(ms_since(t1));
  return ran;
}

void frame_after_edit(benchmark::State& st) {
  ProgramFrames f(static_cast<std::size_t>(st.range(0)));
  const bool move = st.range(1) != 0;
  for (int i = 0; i < 5; ++i) f.step();
  if (!f.app.ready()) st.SkipWithError("the interface did not start");
  std::vector<double> requests, frames;
  double dx = 1.0;
  int k = 0;
  for (auto _ : st) {
    if (!edit_then_frame(f, move, k++, dx, requests, frames)) st.SkipWithError("the edit failed");
    dx = -dx;
  }
  edit_counters(st, requests, frames);
}
BENCHMARK(frame_after_edit)
    ->ArgsProduct({{1000, 2000, 4000}, {0, 1}})
    ->ArgNames({"text_frames", "move"})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

}  // namespace
