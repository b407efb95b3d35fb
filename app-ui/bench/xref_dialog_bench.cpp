// One frame of New Cross-Reference on a 5 MB document of 300 placed stories: the paragraph list
// kept per revision (a hit), the same frame walking every story as it draws (the walk the list
// saves), and a frame after a one-character edit (a miss, which walks once).

#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/references.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace {

using namespace vt;
using Json = base::json::Value;

constexpr int k_stories = 300;
constexpr std::size_t k_bytes = 5'000'000;

// Fixture shared by the three benchmarks. The constructor builds the stories, puts the caret in
// the first one, opens the dialog and draws once, in that order, because frame() dereferences
// app.dialog.
struct Document {
  app_ui::VellumtroveApp app{engine::command_registry(), engine::program_seams(), app_ui::Services{}};
  ui::testing::Harness h;
  std::uint64_t first_story = 0;
  Document() {
    (void)app.run("file.new", Json{{"preset", "Letter"}, {"units", "points"}});
    std::string text;
    // 5,000,000 / 300 gives 16,666 bytes. Whole paragraphs are appended until that is reached, so
    // each story gets 193 paragraphs, 16,681 bytes.
    const std::size_t per_story = k_bytes / k_stories;
    for (int p = 0; text.size() < per_story; ++p)
      text += fmt::format("Paragraph {} of a long chapter, with enough words to wrap a line or two in its frame.\n", p);
    for (int i = 0; i < k_stories; ++i) {
      const Json made = *app.run("frame.create", Json{{"spread", 0},
                                                      {"rect", {20.0 + i % 10, 20.0 + i % 7, 300.0, 400.0}},
                                                      {"content", "text"},
                                                      {"text", text}});
      (void)made;
    }
    const Json inspected = *app.session.execute("document.inspect", Json::object());
    // The caret set from this id is where frame_after_edit later types.
    first_story = inspected["spreads"][0]["items"][0].value("story", std::uint64_t{0});
    (void)app.run("text.select", Json{{"story", first_story}, {"anchor", 0}, {"focus", 0}});
    (void)app.run("app.insertXrefDialog", Json::object());
    // Fills the kept list, so cached_frame does not time the first walk.
    frame();
  }
  void frame(bool walk = false) {
    h.frame({}, [&] {
      app_ui::dialogs::Action a = app_ui::dialogs::Action::none;
      // The walk comes on top of the normal draw, so walking_frame costs a cached frame plus one
      // walk.
      if (walk) benchmark::DoNotOptimize(app_ui::dialogs::xref_paragraphs(*app.session.active(), ""));
      app_ui::dialogs::draw_body(app, h.tk, *app.dialog, {600.0f, 500.0f}, a);
    });
  }
};

Document& document() {
  // Built on the first call, before any timing loop, and then kept. Characters typed by
  // frame_after_edit stay in it.
  static Document d;
  return d;
}

void cached_frame(benchmark::State& st) {
  Document& d = document();
  for (auto _ : st) d.frame();
  // Counted after the loop, so this walk is not timed.
  st.counters["paragraphs"] = double(app_ui::dialogs::xref_paragraphs(*d.app.session.active(), "").size());
}
BENCHMARK(cached_frame)->Unit(benchmark::kMillisecond);

void walking_frame(benchmark::State& st) {
  Document& d = document();
  for (auto _ : st) d.frame(true);
}
BENCHMARK(walking_frame)->Unit(benchmark::kMillisecond);

void frame_after_edit(benchmark::State& st) {
  Document& d = document();
  for (auto _ : st) {
    // The insert makes a new revision. Its own cost is kept out of the figure, leaving only the
    // frame that must rebuild the list.
    st.PauseTiming();
    (void)d.app.session.execute("text.insert", Json{{"text", "x"}});
    st.ResumeTiming();
    d.frame();
  }
}
BENCHMARK(frame_after_edit)->Unit(benchmark::kMillisecond);

}  // namespace
