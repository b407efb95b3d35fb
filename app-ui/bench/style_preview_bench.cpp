// A keystroke in the paragraph style dialog to the recomposed canvas frame, with a style used by
// every paragraph of a 20,000-paragraph story threaded through 200 pages: previewed (the style edit
// run as a preview in the dialog's interaction), beside the same edit committed for real each
// keystroke (one undo step each). Each keystroke changes the left indent, so each recomposes. p50
// and p99 per keystroke; goal: the preview within 1.2× of the committed edit. Run in Release.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/bench/render_counts.h"
#include "app-ui/canvas/render.h"
#include "app-ui/canvas/transform.h"
#include "app-ui/dialogs/preview.h"
#include "app-ui/dialogs/style/preview.h"
#include "doc/new_document.h"
#include "doc/story.h"
#include "engine/families.h"
#include "engine/session.h"
#include "tools/layout.h"
#include "ui/null_toolkit.h"
#include "ui/textures.h"

namespace {

using namespace vt;
using namespace app_ui::bench;
using Json = base::json::Value;
using app_ui::Dialog;

const ui::Rect k_canvas{{0.0f, 0.0f}, {1920.0f, 1080.0f}};
constexpr std::size_t k_pages = 200;

/// The program over a document whose frames on every page thread one story of `paragraphs`
/// paragraphs, all in the style "Body".
struct Bench {
  explicit Bench(std::size_t paragraphs)
      : app(engine::command_registry(), engine::program_seams(), app_ui::Services{}) {
    app.session.recovery_dir = "/nonexistent-recovery";
    doc::NewDocument spec;
    spec.facing_pages = false;
    spec.pages = k_pages;
    app.session.add_document(engine::DocState(doc::make_document(spec)));
    app.session.set_active(0);
    app.canvas_rect = k_canvas;
    app.view_mut()->origin = {-400.0, -36.0};
    app.view_mut()->zoom = 1.0;
    std::string text;
    for (std::size_t i = 0; i < paragraphs; ++i)
      text += "Paragraph " + std::to_string(i) + " of the body text\n";
    (void)app.run("style.paragraph.create", Json{{"name", "Body"}, {"para", {{"leftIndent", 0}}}});
    std::vector<std::uint64_t> frames;
    for (std::size_t page = 0; page < k_pages; ++page) {
      Json params{{"spread", page}, {"rect", {36, 36, 576, 756}}, {"content", "text"}};
      if (page == 0) params["text"] = text;
      const auto made = app.run("frame.create", std::move(params));
      if (made && (*made)["id"].is_number()) frames.push_back((*made)["id"].get<std::uint64_t>());
    }
    for (std::size_t i = 1; i < frames.size(); ++i)
      (void)app.run("text.thread", Json{{"from", frames[i - 1]}, {"to", frames[i]}});
    story = app.session.active()->doc->item(doc::ItemId{frames.front()})->text_frame()->story;
    const std::size_t length = app.session.active()->doc->story(story)->text().size();
    app.session.active()->selection = doc::Selection::of_text(doc::TextSel{story, 0, length, {}, {}});
    (void)app.run("style.paragraph.apply", Json{{"name", "Body"}});
  }
  /// The canvas texture of the page in view, recomposed from the document as it now stands.
  void render() {
    const engine::CanvasLayout l = engine::CanvasLayout::make(*app.session.active()->doc, false);
    app_ui::canvas::render::render_texture(app, tk, store, k_canvas,
                                           app_ui::canvas::Xf::make(k_canvas, *app.view()), l, false);
  }

  ui::NullToolkit tk;
  ui::FakeTextures store{16384};
  app_ui::VellumtroveApp app;
  doc::StoryId story{};
};

void report(benchmark::State& st, const std::vector<double>& times) {
  st.counters["p50_ms"] = quantile(times, 0.5);
  st.counters["p99_ms"] = quantile(times, 0.99);
  st.counters["paragraphs"] = double(st.range(0));
}

void previewed(benchmark::State& st) {
  Bench b(std::size_t(st.range(0)));
  (void)counted_cache(b.app.canvas_cache, true);
  b.render();
  Dialog d = Dialog::make("paragraphStyleOptions", Json{{"name", "Body"}, {"preview", true}}, {});
  std::vector<double> times;
  int indent = 0;
  for (auto _ : st) {
    d.fields["p.leftIndent"] = (++indent % 20) + 1;
    const auto t0 = Clock::now();
    app_ui::dialogs::style::style_options_preview(b.app, d);
    b.render();
    times.push_back(ms_since(t0));
    if (d.field("status")) st.SkipWithError(d.s("status").c_str());
  }
  app_ui::dialogs::drop_preview(b.app, d);
  report(st, times);
}
BENCHMARK(previewed)->Arg(2000)->Arg(20000)->Iterations(15)->Unit(benchmark::kMillisecond);

void committed(benchmark::State& st) {
  Bench b(std::size_t(st.range(0)));
  (void)counted_cache(b.app.canvas_cache, true);
  b.render();
  std::vector<double> times;
  int indent = 0;
  for (auto _ : st) {
    const Json params{
        {"name", "Body"}, {"para", {{"leftIndent", (++indent % 20) + 1}}}, {"chars", Json::object()}};
    const auto t0 = Clock::now();
    const auto r = b.app.run("style.paragraph.edit", params);
    b.render();
    times.push_back(ms_since(t0));
    if (!r) st.SkipWithError(r.error().c_str());
  }
  report(st, times);
}
BENCHMARK(committed)->Arg(2000)->Arg(20000)->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
