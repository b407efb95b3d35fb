// The New Document dialog: one whole dialog frame through the host on a headless toolkit with 12
// recent settings and 200 saved presets, on the recent, print and saved tabs (thumbnails
// included); the frame after a field change with a live preview of 1 and 9,999 pages open (body,
// the argument object and the preview's bookkeeping); the preview's rebuild for 1 to 9,999 pages;
// and, in one run, the rebuild and "file.new" of the same settings, each followed by the canvas's
// first frame of the document it made (its layout and its texture rendered in full by the page
// renderer on a 1920 × 1080 canvas, as when no texture of the document exists yet).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/canvas/render.h"
#include "app-ui/canvas/transform.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/new_document/model.h"
#include "base/json.h"
#include "engine/cmd/file/new_document.h"
#include "engine/families.h"
#include "tools/layout.h"
#include "ui/null_toolkit.h"
#include "ui/tests/harness.h"
#include "ui/textures.h"

namespace {

using namespace vt;
using Json = base::json::Value;
using Clock = std::chrono::steady_clock;
const ui::Rect k_canvas{{0.0f, 0.0f}, {1920.0f, 1080.0f}};

double ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Dialog {
  std::shared_ptr<double> now = std::make_shared<double>(0.0);
  std::unique_ptr<app_ui::VellumtroveApp> app;
  ui::testing::Harness h;

  Dialog() {
    app_ui::AppSeams seams = app_ui::default_app_seams();
    seams.now_ms = [n = now] { return *n; };
    app = std::make_unique<app_ui::VellumtroveApp>(engine::command_registry(), engine::program_seams(),
                                                   app_ui::Services{}, std::move(seams));
  }
  void frame() {
    h.frame({}, [&] { app_ui::dialogs::show(*app, h.tk); });
  }
};

void dialog_frame(benchmark::State& st) {
  static constexpr const char* k_tabs[] = {"recent", "print", "saved"};
  Dialog b;
  for (int i = 0; i < 12; ++i) {
    doc::NewDocument s;
    s.width = 300.0 + 10.0 * i;
    b.app->state.recent_new_documents.push_back(s);
  }
  for (int i = 0; i < 200; ++i)
    if (!b.app->run("file.savePreset", Json{{"name", fmt::format("Preset {}", i)}, {"width", 400 + i}, {"height", 600}}))
      st.SkipWithError("a preset was refused");
  app_ui::dialogs::open_dialog(*b.app, "newDocument", Json{{"preview", false}, {"tab", k_tabs[st.range(0)]}});
  for (int i = 0; i < 3; ++i) b.frame();
  for (auto _ : st) {
    b.frame();
    benchmark::DoNotOptimize(b.app->dialog);
  }
  st.counters["cards"] = double(app_ui::new_document::cards(*b.app, k_tabs[st.range(0)]).size());
}
BENCHMARK(dialog_frame)->ArgName("tab")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void field_change_with_preview(benchmark::State& st) {
  Dialog b;
  app_ui::dialogs::open_dialog(*b.app, "newDocument",
                               Json{{"preview", true}, {"pages", std::to_string(st.range(0))}, {"facingPages", false}});
  for (int i = 0; i < 3; ++i) b.frame();
  if (!engine::cmd::file::new_doc::new_document_preview(b.app->session)) st.SkipWithError("no preview");
  int i = 0;
  std::vector<double> frames;
  for (auto _ : st) {
    // A change every frame: the preview waits for the settings to settle, so each frame is the
    // body, the argument object and the bookkeeping with the preview open.
    b.app->dialog->fields["width"] = (++i % 2) ? "40p" : "41p";
    *b.now += 16.0;
    const auto t0 = Clock::now();
    b.frame();
    frames.push_back(ms(t0, Clock::now()));
  }
  std::sort(frames.begin(), frames.end());
  if (!frames.empty()) st.counters["p99_ms"] = frames[std::min(frames.size() - 1, std::size_t(double(frames.size()) * 0.99))];
}
BENCHMARK(field_change_with_preview)->ArgName("pages")->Arg(1)->Arg(9999)->Unit(benchmark::kMillisecond);

void preview_rebuild(benchmark::State& st) {
  Dialog b;
  int i = 0;
  for (auto _ : st) {
    const Json params{{"pages", st.range(0)}, {"width", (++i % 2) ? 500 : 510}, {"height", 700}, {"facingPages", false}};
    auto r = engine::cmd::file::new_doc::preview_new_document(b.app->session, params);
    if (!r) st.SkipWithError("preview refused");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(preview_rebuild)->ArgName("pages")->Arg(1)->Arg(100)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond);


double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
  return v[v.size() / 2];
}

/// The object's canvas without a window, its texture rendered on the interface thread.
struct Canvas {
  ui::NullToolkit tk;
  // Outlives the object, whose cache holds the texture.
  ui::FakeTextures store{16384};
  app_ui::VellumtroveApp app{engine::command_registry(), engine::program_seams(), app_ui::Services{}};

  Canvas() {
    app.canvas_rect = k_canvas;
    app.canvas_cache.sync_render = true;
  }
  /// The active document's first canvas frame: its layout and its texture; false when no texture
  /// of it was made.
  bool first_frame() {
    state().origin = {-400.0, -36.0};
    state().zoom = 1.0;
    const engine::DocState& d = *app.session.active();
    const engine::CanvasLayout layout = engine::CanvasLayout::make(*d.doc, d.show_parents);
    app_ui::canvas::render::render_texture(app, tk, store, k_canvas, app_ui::canvas::Xf::make(k_canvas, state()),
                                           layout, false);
    const auto& shown = app.canvas_cache.shown;
    return shown && shown->document == &d.doc.get();
  }
  app_ui::state::View& state() { return *app.view_mut(); }
};

void first_frame_after_new(benchmark::State& st) {
  Canvas c;
  std::vector<double> rebuild, rebuild_frame, made, made_frame;
  int i = 0;
  for (auto _ : st) {
    const Json params{{"pages", st.range(0)}, {"width", (++i % 2) ? 500 : 510}, {"height", 700}, {"facingPages", false}};
    const auto t0 = Clock::now();
    if (!engine::cmd::file::new_doc::preview_new_document(c.app.session, params)) st.SkipWithError("preview refused");
    const auto t1 = Clock::now();
    if (!c.first_frame()) st.SkipWithError("the preview was not drawn");
    const auto t2 = Clock::now();
    const auto result = c.app.run("file.new", params);
    const auto t3 = Clock::now();
    if (!result) st.SkipWithError("file.new refused");
    if (!c.first_frame()) st.SkipWithError("the new document was not drawn");
    const auto t4 = Clock::now();
    rebuild.push_back(ms(t0, t1));
    rebuild_frame.push_back(ms(t1, t2));
    made.push_back(ms(t2, t3));
    made_frame.push_back(ms(t3, t4));
    st.PauseTiming();
    if (result) c.app.session.close_document(result->at("index").get<std::size_t>());
    st.ResumeTiming();
  }
  st.counters["rebuild_ms"] = median(rebuild);
  st.counters["rebuild_frame_ms"] = median(rebuild_frame);
  st.counters["file_new_ms"] = median(made);
  st.counters["file_new_frame_ms"] = median(made_frame);
}
BENCHMARK(first_frame_after_new)
    ->ArgName("pages")
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(9999)
    ->Unit(benchmark::kMillisecond);

}  // namespace
