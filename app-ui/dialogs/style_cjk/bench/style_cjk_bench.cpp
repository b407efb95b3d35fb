// The paragraph style dialog with CJK features on, drawn on Japanese Composition Settings over a
// document of 100,000 paragraphs (one in a thousand with its own kinsoku set): the steady frame,
// which reads the kinsoku list from its memo, beside the scan of every paragraph the memo saves.

#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/dialogs/style/char_sections.h"
#include "app-ui/dialogs/style/options.h"
#include "app-ui/dialogs/style_cjk/composition.h"
#include "app-ui/dialogs/style_cjk/fields.h"
#include "doc/document.h"
#include "doc/story.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace {

using namespace vt;
using Json = base::json::Value;

constexpr std::size_t k_paragraphs = 100'000;

// Each benchmark builds its own fixture before its timed loop. The order in the constructor
// matters: the sections are connected and the CJK features switched on before a frame is drawn,
// and the new document exists before the story goes into it.
struct Fixture {
  app_ui::VellumtroveApp app{engine::command_registry(), engine::program_seams(), app_ui::Services{}};
  app_ui::Dialog d{.id = "paragraphStyleOptions",
                   .fields = Json{{"name", "[Basic Paragraph]"}, {"section", "cjk.composition"}}};
  Fixture() {
    app_ui::dialogs::style::connect_char_sections();
    app_ui::dialogs::style_cjk::connect();
    app.seams.cjk_features = [](const app_ui::VellumtroveApp&) { return true; };
    (void)app.run("file.new", Json{{"preset", "Letter"}});
    doc::Document& doc = app.session.active()->doc.make_mut();
    std::string text;
    text.reserve(k_paragraphs * 4);
    // The last paragraph gets no line break, so 99,999 breaks separate 100,000 paragraphs and no
    // empty one trails.
    for (std::size_t i = 0; i < k_paragraphs; ++i) text += i + 1 < k_paragraphs ? "段落\n" : "段落";
    const doc::StoryId id{900'000};
    doc::Story story = doc::Story::with_text(id, text, {});
    // Visits 0, 1000 and so on to 99,000, which is 100 paragraphs. The remainder by 7000 starts
    // the names over after "Set 6000", so they carry seven distinct sets and the scan has
    // duplicates to drop.
    for (std::size_t i = 0; i < k_paragraphs; i += 1000) {
      doc::ParaFormat f = story.para_format(i);
      doc::Kinsoku k;
      k.name = fmt::format("Set {}", i % 7000);
      f.para.set_kinsoku(std::move(k));
      story.set_para_format(i, std::move(f));
    }
    doc.stories.make_mut().insert_or_assign(id, base::Shared<doc::Story>(std::move(story)));
  }
  const doc::Document& doc() { return *app.session.active()->doc; }
};

void composition_frame(benchmark::State& st) {
  Fixture f;
  ui::testing::Harness h;
  // An untimed first frame fills the memo, so the timed frames don't pay for the scan.
  h.frame({}, [&] { app_ui::dialogs::style::paragraph_style_options(f.app, h.tk, f.d); });
  for (auto _ : st) h.frame({}, [&] { app_ui::dialogs::style::paragraph_style_options(f.app, h.tk, f.d); });
  st.counters["sets"] = double(app_ui::dialogs::style_cjk::kinsoku_sets(f.doc())->size());
}
BENCHMARK(composition_frame)->Unit(benchmark::kMillisecond);

void kinsoku_scan(benchmark::State& st) {
  Fixture f;
  // Goes past the memo, so each iteration walks all the paragraphs; DoNotOptimize keeps the unused
  // result from being dropped.
  for (auto _ : st) benchmark::DoNotOptimize(app_ui::dialogs::style_cjk::kinsoku_sets_afresh(f.doc()));
}
BENCHMARK(kinsoku_scan)->Unit(benchmark::kMillisecond);

}  // namespace
