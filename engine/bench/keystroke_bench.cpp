// A keystroke through the engine into the threaded book (compose/bench/book.h) whose last frame is a
// two-column "heightOnly" auto-size frame, beside the same keystroke with auto-size off. The command
// types one letter on the middle page through `Session::execute`, with the composer's seams filled,
// so what auto-size adds is the refit of the last frame after every edit. Both books are fitted once
// before timing. Counters per keystroke: compositions by auto-size, of them those composed whole and
// the trials started inside the base composition; the pages the text fills (the book is cut to
// them, so that the last frame holds the text's tail) and the last frame's height.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "compose/bench/book.h"
#include "compose/entry.h"
#include "compose/resume.h"
#include "doc/item.h"
#include "engine/autosize_fit.h"
#include "engine/compose_seams.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

using base::json::Value;
using compose::bench::k_book_story;

/// Where the letters go: the text position of the first line on the middle page, set per book.
std::size_t g_typing_at = 0;
/// Compositions made by auto-size since the counters were reset: all, whole, trials started inside.
std::size_t g_trials = 0;
std::size_t g_whole = 0;
std::size_t g_inside = 0;

const Registry& registry() {
  static const Registry r(std::vector<CommandSpec>{
      {.id = "b.type", .label = "Typing", .params = "{}",
       .run =
           [](Session& s, const Value&) -> CmdResult {
             return s.edit([](doc::Document& d, doc::Selection&) -> CmdResult {
               d.stories.make_mut().at(k_book_story).make_mut().insert(g_typing_at, "e");
               return Value();
             });
           },
       .acts = true,
       .edits = true},
  });
  return r;
}

Seams composer_seams() {
  Seams seams = default_seams();
  fill_compose_seams(seams);
  // The same direct trials `fill_compose_seams` makes, counted.
  seams.autosize = autosize::autosize_seam([](const doc::Document& d, const doc::Story& s,
                                              std::span<const compose::FrameSpec> frames,
                                              const compose::cache::ComposeOptions& options) {
    compose::ComposedStory c = compose::compose(d, s, frames, options);
    ++g_trials;
    const bool started_inside = c.resume ? c.resume->started_at > 0 : c.frames.front().lines.empty();
    if (!options.resume || !started_inside) ++g_whole;
    if (options.resume && options.resume->frames_from && started_inside) ++g_inside;
    return c;
  });
  return seams;
}

/// The book of `pages` pages' worth of text, cut to the frames its text reaches, so that the last
/// frame holds the text's tail; the last frame in `mode`.
doc::Document book(std::size_t pages, doc::AutoSize mode) {
  compose::bench::BookShape shape{.pages = pages + pages / 10 + 2, .bytes = (std::size_t(1) << 20) * pages / 300,
                                  .paragraphs = 3000 * pages / 300};
  const compose::ComposedStory all = compose::compose_story(compose::bench::book(shape), k_book_story, {});
  shape.pages = 0;
  for (const compose::FrameText& f : all.frames) shape.pages += f.lines.empty() ? 0 : 1;
  doc::Document d = compose::bench::book(shape);
  d.update_item(compose::bench::book_frame_id(shape.pages - 1),
                [&](doc::Item& it) { std::get<doc::TextFrame>(it.content.kind).options.auto_size = mode; });
  return d;
}

void BM_Keystroke(benchmark::State& state) {
  const bool autosize = state.range(1) != 0;
  Session session(registry(), composer_seams());
  session.add_document(DocState(book(static_cast<std::size_t>(state.range(0)),
                                     autosize ? doc::AutoSize::height_only : doc::AutoSize::off)));
  const doc::Document& now = *session.active()->doc;
  const std::size_t pages = now.page_count();
  const compose::ComposedStory composed = compose::compose_story(now, k_book_story, {});
  const compose::FrameText* middle = composed.frame(compose::bench::book_frame_id(pages / 2));
  if (!middle || middle->lines.empty()) {
    state.SkipWithError("the middle page holds no text");
    return;
  }
  g_typing_at = middle->lines.front().start;
  // The first keystroke fits the last frame from its page size; the timed ones refit it.
  if (!session.execute("b.type", Value::object())) {
    state.SkipWithError("typing failed");
    return;
  }
  g_trials = g_whole = g_inside = 0;
  for (auto _ : state) {
    if (!session.execute("b.type", Value::object())) state.SkipWithError("typing failed");
  }
  const doc::Item* last = session.active()->doc->item(compose::bench::book_frame_id(pages - 1));
  const double n = double(state.iterations());
  state.counters["compositions"] = double(g_trials) / n;
  state.counters["whole"] = double(g_whole) / n;
  state.counters["trials_inside"] = double(g_inside) / n;
  state.counters["last_frame_height"] = last ? last->inner_bounds().height() : 0;
  state.counters["pages"] = double(pages);
}

BENCHMARK(BM_Keystroke)
    ->ArgsProduct({{30, 300}, {0, 1}})
    ->ArgNames({"pages", "autosize"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace vt::engine
