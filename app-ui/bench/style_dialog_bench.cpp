// One frame of the paragraph style options dialog over 1,000 paragraph styles in 100 chains ten
// deep, editing the deepest style of a chain with a few fields set: what the body works out (the
// record, the Based On candidates and the two base objects), the settings summary, and the whole
// body drawn on General on a headless toolkit.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/dialogs/style/options.h"
#include "app-ui/dialogs/style/summary.h"
#include "doc/document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace {

using namespace vt;
using Json = base::json::Value;

struct Fixture {
  app_ui::VellumtroveApp app{engine::command_registry(), engine::program_seams(), app_ui::Services{}};
  app_ui::Dialog d{.id = "paragraphStyleOptions",
                   .fields = Json{{"name", "Chain 0 Level 9"},
                                  {"section", "general"},
                                  {"p.leftIndent", 14.0},
                                  {"p.spaceBefore", 3.0},
                                  {"c.size", 13.0}}};
  Fixture() {
    (void)app.run("file.new", Json{{"preset", "Letter"}});
    doc::Document& doc = app.session.active()->doc.make_mut();
    doc::Styles& styles = doc.styles.make_mut();
    for (int chain = 0; chain < 100; ++chain)
      for (int level = 0; level < 10; ++level) {
        doc::ParagraphStyle s;
        s.name = fmt::format("Chain {} Level {}", chain, level);
        if (level > 0) s.based_on = fmt::format("Chain {} Level {}", chain, level - 1);
        s.para.set_left_indent(double(level));
        styles.paragraph.push_back(std::move(s));
      }
  }
  const doc::Styles& styles() { return *app.session.active()->doc->styles; }
};

void base(benchmark::State& st) {
  Fixture f;
  for (auto _ : st) benchmark::DoNotOptimize(app_ui::dialogs::style::paragraph_frame(f.styles(), f.d));
}
BENCHMARK(base)->Unit(benchmark::kMillisecond);

void summary(benchmark::State& st) {
  Fixture f;
  const doc::ParagraphStyle record = *f.styles().para("Chain 0 Level 9");
  for (auto _ : st)
    benchmark::DoNotOptimize(app_ui::dialogs::style::paragraph_style_summary("en", f.d, record, f.styles()));
}
BENCHMARK(summary)->Unit(benchmark::kMillisecond);

void drawing(benchmark::State& st) {
  Fixture f;
  ui::testing::Harness h;
  for (auto _ : st) h.frame({}, [&] { app_ui::dialogs::style::paragraph_style_options(f.app, h.tk, f.d); });
}
BENCHMARK(drawing)->Unit(benchmark::kMillisecond);

}  // namespace
