// Delete Paragraph Style over a document of 100,000 paragraphs that never use the style, so the
// in-use scan reads every one: the first frame of a dialog just opened (it scans), the steady frame
// of an open dialog (the document unchanged, the answer read back), and the scan on its own.

#include <benchmark/benchmark.h>

#include <string>

#include "app-ui/app/app.h"
#include "app-ui/bench/frame_times.h"
#include "app-ui/dialogs/style/delete_style.h"
#include "doc/document.h"
#include "doc/story.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace {

using namespace vt;
using Json = base::json::Value;

constexpr std::size_t k_paragraphs = 100'000;

struct Fixture {
  app_ui::VellumtroveApp app{engine::command_registry(), engine::program_seams(), app_ui::Services{}};
  Fixture() {
    app.state.language = "";
    (void)app.run("file.new", Json{{"preset", "Letter"}});
    (void)app.run("style.paragraph.create", Json{{"name", "Body"}});
    (void)app.run("style.paragraph.create", Json{{"name", "Head"}});
    std::string text;
    text.reserve(k_paragraphs * 10);
    for (std::size_t i = 0; i < k_paragraphs; ++i) text += i + 1 < k_paragraphs ? "Paragraph\n" : "Paragraph";
    doc::Document& doc = app.session.active()->doc.make_mut();
    const doc::StoryId id{900'000};
    doc.stories.make_mut().insert_or_assign(id, base::Shared<doc::Story>(doc::Story::with_text(id, text, {})));
  }
  static app_ui::Dialog opened() {
    return app_ui::Dialog{.id = "deleteParagraphStyle", .fields = Json{{"name", "Body"}}};
  }
  void frame(ui::testing::Harness& h, app_ui::Dialog& d) {
    h.frame({}, [&] { app_ui::dialogs::style::delete_style(app, h.tk, d, app_ui::dialogs::style::k_delete_paragraph); });
  }
};

void first_frame(benchmark::State& st) {
  Fixture f;
  ui::testing::Harness h;
  app_ui::Dialog d = Fixture::opened();
  f.frame(h, d);
  bench::frame_times(st, [&] {
    d = Fixture::opened();
    f.frame(h, d);
  });
  st.counters["inUse"] = double(d.b("inUse"));
}
BENCHMARK(first_frame)->Unit(benchmark::kMillisecond);

void steady_frame(benchmark::State& st) {
  Fixture f;
  ui::testing::Harness h;
  app_ui::Dialog d = Fixture::opened();
  f.frame(h, d);
  bench::frame_times(st, [&] { f.frame(h, d); });
}
BENCHMARK(steady_frame)->Unit(benchmark::kMillisecond);

void in_use_scan(benchmark::State& st) {
  Fixture f;
  const doc::Document& doc = *f.app.session.active()->doc;
  for (auto _ : st)
    benchmark::DoNotOptimize(app_ui::dialogs::style::style_in_use(doc, app_ui::dialogs::style::k_delete_paragraph, "Body"));
}
BENCHMARK(in_use_scan)->Unit(benchmark::kMillisecond);

}  // namespace
