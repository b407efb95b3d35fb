// The New Document dialog: one whole dialog frame through the host on a headless toolkit with 12
// recent settings and 200 saved presets, on the recent, print and saved tabs (thumbnails
// included); the frame after a field change with a live preview of 1 and 9,999 pages open (body,
// the argument object and the preview's bookkeeping); and the preview's rebuild for 1 to 9,999
// pages.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/new_document/model.h"
#include "base/json.h"
#include "engine/cmd/file/new_document.h"
#include "engine/families.h"
#include "ui/tests/harness.h"

namespace {

using namespace vt;
using Json = base::json::Value;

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
  for (auto _ : st) {
    // A change every frame: the preview waits for the settings to settle, so each frame is the
    // body, the argument object and the bookkeeping with the preview open.
    b.app->dialog->fields["width"] = (++i % 2) ? "40p" : "41p";
    *b.now += 16.0;
    b.frame();
  }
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

}  // namespace
